// A buyer killed at random points: every receipt it reported queued is
// credited exactly once after its restart.
#include "Core/Strings/StringHash.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Users/KeyStore.h"
#include "Services/Store/WalletDocument.h"
#include "support/Runs/ChildProcess.h"
#include "support/Fakes/LocalStoreRig.h"
#include "support/Fakes/ReceiptKeys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace
{

using namespace std::chrono_literals;

Pelvane::WalletDocument ReadWallet(const std::filesystem::path& path)
{
    if (!std::filesystem::exists(path))
        return Pelvane::WalletDocument{};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    Pelvane::WalletDocument document;
    std::string why;
    EXPECT_TRUE(Pelvane::ReadWalletDocument(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<uint32_t>(bytes.size()), document, why))
        << why;
    return document;
}

int PackCount(const Pelvane::WalletDocument& document)
{
    for (const auto& [id, count] : document.items)
        if (id == "30001")
            return count;
    return 0;
}

TEST(StoreCrashTest, EveryQueuedReceiptIsCreditedOnceAfterAKill)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-storebuyer-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    {
        PelvaneTest::ReceiptKeys keys;
        ASSERT_TRUE(keys.IsMade());
        PelvaneTest::LocalStoreRig rig(folder);
        rig.Configure(keys.SettingsText(PelvaneTest::LocalStoreRig::kKeyName) + "store_confirm = accept\n",
                      keys.PrivatePem());
    }

    std::mt19937 random(4607);
    std::set<std::string> printed;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        PelvaneTest::ChildProcess buyer;
        ASSERT_TRUE(buyer.Start({STORE_BUYER_PROGRAM, folder.string()}, (folder / "buyer.err").string()));
        std::string line;
        ASSERT_TRUE(buyer.ReadLine(line, 60s)) << "no start line";
        ASSERT_EQ(line.rfind("start ", 0), 0u) << line;

        // After the restart the wallet holds every receipt reported so far,
        // each credited once (the copy the buyer kept before buying on).
        const Pelvane::WalletDocument wallet = ReadWallet(folder / "wallet-at-start.json");
        const std::set<std::string> credited(wallet.transactions.begin(), wallet.transactions.end());
        EXPECT_EQ(credited.size(), wallet.transactions.size()) << "a transaction credited twice";
        for (const std::string& tx : printed)
            EXPECT_EQ(credited.count(tx), 1u) << tx;
        // One pack per credited transaction: none lost, none doubled.
        EXPECT_EQ(PackCount(wallet), 100 * static_cast<int>(credited.size()));
        EXPECT_EQ(line, "start " + std::to_string(100 * credited.size()));
        // Killed by the test only after its last line: at most one receipt
        // was queued and not yet reported.
        EXPECT_LE(credited.size(), printed.size() + static_cast<size_t>(round));

        const int lines = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < lines; ++i)
        {
            ASSERT_TRUE(buyer.ReadLine(line, 60s)) << "no queued line";
            ASSERT_EQ(line.rfind("queued ", 0), 0u) << line;
            printed.insert(line.substr(7));
        }
        // Somewhere in the next purchase (or the one after).
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        buyer.Signal(SIGKILL);
        buyer.Wait(60s);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
