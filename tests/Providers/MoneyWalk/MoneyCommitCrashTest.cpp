// What pays the player, across a kill at every durable step, with the
// online provider holding the amounts as the running game has it: a pack
// paid for with real money through the purchase store, the coins and the
// record of a game's end, a push notification's gift. Each operation runs in
// a program of its own (money-commit-run) that ends at its nth fsync or
// rename; the next start (a run of the program too) replays or drops the
// commit it left and does what a start does (the store credits its queue,
// the push services deliver the unacknowledged gift again). Then the payment
// is counted exactly once or, where it never happened, not at all, and the
// wallet's document, the bank, the inventory, the store's queue, the game's
// record and the server agree.
#include "Services/Online/OnlinePeerFixture.h"

#include "Core/Shell/DeviceProperties.h"
#include "Core/Vars/NamedValueStore.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/File.h"
#include "IO/Saving/SaveCommit.h"
#include "Providers/Store/LocalStore.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Users/KeyStore.h"
#include "support/Fakes/ReceiptKeys.h"
#include "support/Runs/ChildProcess.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr const char* kSaveContainerFile = "save2.bin";
constexpr uint32_t kSaveContainerSize = 102400;
constexpr int kStartCoins = 40;

// What an operation pays when it happens.
struct Payment
{
    const char* operation;
    int coins;
    int bombs;
    // How the payment is known to have happened.
    enum Kind
    {
        kReceipt, // the wallet holds the receipt's transaction
        kGame,    // the game's record counts the game
        kGift,    // the wallet holds the notification's transaction (always, after its redelivery)
    } kind;
};

// A case's name in the test's messages.
void PrintTo(const Payment& payment, std::ostream* out)
{
    *out << payment.operation;
}

class MoneyCommitCrashTest : public OnlineTest::OnlinePeerFixture, public testing::WithParamInterface<Payment>
{
protected:
    void SetUp() override
    {
        OnlinePeerFixture::SetUp();
        DeviceProperties::Free();
        DeviceProperties::Set(DeviceProperties::DeviceIdentifier, "walking-device");
        ASSERT_TRUE(receiptKeys.IsMade());
        std::filesystem::create_directories(root / "data" / "Config");
        std::ofstream(root / "data" / "Config" / "catalogue.xml")
            << "<?xml version=\"1.0\"?>\n<catalogue>\n"
               "  <currency id=\"1\" description=\"Starfruit\"/>\n"
               "  <product catalogueId=\"30001\" name=\"Starfruit\" categoryId=\"30000\" qtyInPack=\"100\" "
               "consumable=\"true\" customParameters=\"walk.starfruit\" paymentMethod=\"realMoneyOnly\"/>\n"
               "  <product catalogueId=\"30003\" name=\"Bomb Deflects\" categoryId=\"40000\" qtyInPack=\"3\" "
               "consumable=\"true\" customParameters=\"walk.bombs\" paymentMethod=\"realMoneyOnly\"/>\n"
               "</catalogue>\n";
        std::ofstream(root / "data" / "Config" / "storeProducts.xml")
            << "<?xml version=\"1.0\"?>\n<storeProducts>\n"
               "  <product sku=\"walk.starfruit\" title=\"100 Starfruit\" cents=\"99\" consumable=\"true\"/>\n"
               "  <product sku=\"walk.bombs\" title=\"3 Bomb Deflects\" cents=\"99\" consumable=\"true\"/>\n"
               "</storeProducts>\n";
        // A classic game pays half its score.
        std::ofstream(root / "data" / "Config" / "CoinCalculations.xml")
            << "<?xml version=\"1.0\"?>\n<CoinValues><ClassicValues><Value name=\"score\" percent=\"0.5\"/>"
               "</ClassicValues></CoinValues>\n";
        std::ofstream(root / "store.cfg") << receiptKeys.SettingsText("receipts");
        KeyStore keys((root / "keys").c_str(), "TESTGROUP", HashString("save", 4));
        ASSERT_TRUE(keys.Write("receipts", receiptKeys.PrivatePem().c_str()));
    }

    void TearDown() override
    {
        Stop();
        SaveCommit::Close();
        OnlinePeerFixture::TearDown();
        DeviceProperties::Free();
    }

    // The game's start as far as the amounts go: the replay, the save
    // container with the wallet, the provider and its catalogue.
    void Start()
    {
        SaveCommit::Open((root / "save").string());
        container = new ContainerFileSystem;
        container->OpenImage((root / "save").c_str(), kSaveContainerFile, kSaveContainerSize);
        const char* name = Wallet::kSaveFileSystemName;
        FileSystemRegistry::GetInstance().Mount(container,
                                                HashString(name, static_cast<unsigned>(std::strlen(name))), 1);
        StartProvider();
        Json::Value section;
        section["lastSyncedServerTime"] = 5;
        Json::Value& items = section["items"];
        items["30001"]["catalogueId"] = "30001";
        items["30001"]["usedToBuyCurrencyId"] = "1";
        items["30001"]["qtyInCoinPack"] = 100;
        items["30003"]["catalogueId"] = "30003";
        items["30003"]["bundleOfCatalogueId"] = "40001";
        items["30003"]["qtyInPack"] = 3;
        items["40001"]["catalogueId"] = "40001";
        provider->Catalogue().Replace(section);
        values->SetRecord(NamedValueStore::NamedRecord{"1", "Starfruit", 0});
        for (const char* id : {"30001", "30003", "40001"})
            values->SetValue({id, 0});
        wallet->Load(Wallet::kSaveFileSystemName);
    }

    void Stop()
    {
        StopProvider();
        if (container != nullptr)
            FileSystemRegistry::GetInstance().Unmount(container);
        container = nullptr;
    }

    void KeepBefore()
    {
        Stop();
        for (const char* name : {"save", "peer"})
        {
            std::filesystem::remove_all(root / (std::string(name) + "-before"));
            std::filesystem::copy(root / name, root / (std::string(name) + "-before"),
                                  std::filesystem::copy_options::recursive);
        }
    }
    void RestoreBefore()
    {
        peer.reset();
        for (const char* name : {"save", "peer"})
        {
            std::filesystem::remove_all(root / name);
            std::filesystem::copy(root / (std::string(name) + "-before"), root / name,
                                  std::filesystem::copy_options::recursive);
        }
        peer = std::make_unique<PelvaneTest::OnlineServicePeer>((root / "peer").string(), OnlineTest::kSyncKey,
                                                                OnlineTest::kSyncIv);
        const size_t host = settingsText.find("online_host_dev");
        if (host != std::string::npos)
            settingsText.erase(host, settingsText.find('\n', host) + 1 - host);
        UseHost(peer->GetPort());
    }

    // The transactions of the receipts in the store's queue file.
    std::vector<std::string> QueuedTransactions() const
    {
        std::vector<std::string> queued;
        Json::Value queue;
        std::istringstream in(ReadBytes(root / "save" / LocalStore::kQueueFile));
        if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &queue, nullptr))
            return queued;
        for (const Json::Value& entry : queue["entries"])
        {
            Json::Value receipt;
            std::istringstream text(entry["receipt"].asString());
            if (Json::parseFromStream(Json::CharReaderBuilder(), text, &receipt, nullptr))
                queued.push_back(receipt["tx"].asString());
            else
                queued.push_back("unreadable");
        }
        return queued;
    }

    // The games the game's record counts.
    int GamesCounted() const
    {
        const uint32_t id = HashString(kSaveFileSystemName, static_cast<unsigned>(std::strlen(kSaveFileSystemName)));
        if (!File::Exists(kSaveFileName, id))
            return 0;
        File file(kSaveFileName, FileModeRead, id);
        SaveData record;
        if (!file.Load() || ReadSaveDocument(file.GetData(), file.GetSize(), record) < 0)
        {
            ADD_FAILURE() << "the game's record does not read";
            return -1;
        }
        return record.GetValue("games");
    }

    // What an account holds of the starfruit: confirmed, open and parked.
    static int64_t HeldCoins(TollamerAccount& account)
    {
        const Json::Value& entry = std::as_const(account.Bank().GetData())["currencies"]["1"];
        int64_t held = entry["qty"].asInt64() + entry["differenceSinceLastSync"].asInt64();
        const Json::Value& syncs = std::as_const(account.Sync().GetData())["syncs"];
        for (const std::string& key : syncs.getMemberNames())
            held += syncs[key]["currencies"]["1"].asInt64();
        return held;
    }

    int LocalCoins() const
    {
        const NamedValueStore::NamedRecord* record = values->FindRecord("1");
        return record != nullptr ? record->value : 0;
    }
    int LocalBombs() const
    {
        const NamedValueStore::NamedValue* value = values->FindValue("40001");
        return value != nullptr ? value->value : 0;
    }

    // Walks every crash point of the payment; after each kill the next
    // start runs, then the checks.
    void Walk(const Payment& payment, const std::string& device)
    {
        PelvaneTest::ChildProcess runs;
        const std::string errors = (root / "run-errors").string();
        ASSERT_TRUE(runs.Start({MONEY_RUN_PROGRAM, payment.operation, root.string()}, errors, true));
        const auto run = [&](uint64_t n, std::string& outcome) {
            return runs.WriteLine(std::to_string(n) + " " + std::to_string(peer->GetPort())) &&
                   runs.ReadLine(outcome, std::chrono::seconds(120));
        };
        int killed = 0;
        for (uint64_t n = 1;; ++n)
        {
            SCOPED_TRACE(testing::Message() << payment.operation << " killed at durable step " << n);
            ASSERT_LT(n, 400u) << "the operation never finished";
            RestoreBefore();
            std::string outcome;
            ASSERT_TRUE(run(n, outcome)) << ReadBytes(errors);
            const bool finished = outcome == "finished";
            ASSERT_TRUE(finished || outcome == "killed") << outcome << ": " << ReadBytes(errors);
            if (finished && n == 1)
                ADD_FAILURE() << "the operation made no durable step: " << ReadBytes(errors);
            // Once the receipt is queued the store has been paid.
            const std::vector<std::string> queued = QueuedTransactions();
            ASSERT_LE(queued.size(), 1u);
            // The game's next start, where it does more than the replay:
            // the store credits a queued receipt, the push services deliver
            // the gift again.
            if (payment.kind == Payment::kGift || !queued.empty())
            {
                std::string restart;
                ASSERT_TRUE(run(0, restart)) << ReadBytes(errors);
                ASSERT_EQ(restart, "finished") << "the next start failed: " << ReadBytes(errors);
            }
            Start();
            Check(payment, device, finished, queued);
            Stop();
            if (HasFailure() || finished)
                break;
            ++killed;
        }
        EXPECT_GT(killed, 0) << "no durable step was walked";
    }

    void Check(const Payment& payment, const std::string& device, bool finished,
               const std::vector<std::string>& queued)
    {
        const std::vector<std::string> transactions = wallet->MakeDocument().transactions;
        bool paid = false;
        switch (payment.kind)
        {
        case Payment::kReceipt:
            EXPECT_LE(transactions.size(), 1u) << "one receipt, credited as more";
            paid = transactions.size() == 1;
            // The store was paid: its receipt is credited, under its own
            // transaction.
            if (!queued.empty())
                EXPECT_EQ(transactions, queued) << "the paid receipt was not credited as itself";
            EXPECT_TRUE(QueuedTransactions().empty()) << "a receipt is still queued after the start";
            break;
        case Payment::kGame:
            paid = GamesCounted() == 1;
            EXPECT_LE(GamesCounted(), 1);
            break;
        case Payment::kGift:
            paid = wallet->HasTransaction("push:walk-gift");
            EXPECT_TRUE(paid) << "the redelivered gift was not paid";
            break;
        }
        if (finished)
            EXPECT_TRUE(paid) << "the finished operation paid nothing";
        const int coins = kStartCoins + (paid ? payment.coins : 0);
        const int bombs = paid ? payment.bombs : 0;
        // The top bar's amount is the wallet's.
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), coins);
        EXPECT_EQ(LocalCoins(), coins) << "the wallet's document and the bank disagree";
        EXPECT_EQ(HeldCoins(*provider->GetCurrentAccount()), coins);
        EXPECT_EQ(wallet->GetItemCount("40001"), bombs);
        EXPECT_EQ(LocalBombs(), bombs) << "the wallet's document and the inventory disagree";

        // Whatever the kill left open or parked reaches the server once.
        OnlineTest::HeardResult heard;
        provider->Sync(heard.Callback());
        ASSERT_TRUE(PumpUntil([&] { return heard.calls > 0; }));
        EXPECT_EQ(heard.result, 0);
        PelvaneTest::OnlineServicePeer::Wallet server;
        ASSERT_TRUE(peer->GetGuestWallet(device, server));
        EXPECT_EQ(server.currencies["1"], coins) << "the server holds " << server.currencies["1"];
        EXPECT_EQ(server.items["40001"], bombs) << "the server holds " << server.items["40001"];
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), coins);
        EXPECT_EQ(LocalCoins(), coins);
    }

    PelvaneTest::ReceiptKeys receiptKeys;
    ContainerFileSystem* container = nullptr;
};

TEST_P(MoneyCommitCrashTest, IsCountedOnceWhereverAKillCutsItShort)
{
    // The guest with some starfruit, known to the server.
    Start();
    wallet->AddCurrency("1", kStartCoins);
    ASSERT_TRUE(wallet->Save());
    const std::string device = std::as_const(provider->Device().GetData())["deviceId"].asString();
    OnlineTest::HeardResult heard;
    provider->Sync(heard.Callback());
    ASSERT_TRUE(PumpUntil([&] { return heard.calls > 0; }));
    ASSERT_EQ(heard.result, 0);
    KeepBefore();
    Walk(GetParam(), device);
}

// One suite each, so that the walks run side by side.
INSTANTIATE_TEST_SUITE_P(StarfruitPack, MoneyCommitCrashTest,
                         testing::Values(Payment{"starfruit", 100, 0, Payment::kReceipt}));
INSTANTIATE_TEST_SUITE_P(BombDeflectPack, MoneyCommitCrashTest,
                         testing::Values(Payment{"bombs", 0, 3, Payment::kReceipt}));
INSTANTIATE_TEST_SUITE_P(GameEnd, MoneyCommitCrashTest, testing::Values(Payment{"gameend", 30, 0, Payment::kGame}));
INSTANTIATE_TEST_SUITE_P(PushGift, MoneyCommitCrashTest, testing::Values(Payment{"gift", 25, 0, Payment::kGift}));

} // namespace
