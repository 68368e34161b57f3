// A game end's credit committed in the background, with the online provider
// holding the amounts as the running game has it: the sync it asks for goes
// only once the credit is on disk, and a credit whose durable write fails
// puts the amounts back (the wallet's document, the provider's and the
// memory agree) and sends nothing.
#include "Services/Online/OnlinePeerFixture.h"

#include "IO/Saving/SaveCommit.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;

namespace
{

class GameEndCommitTest : public OnlineTest::OnlinePeerFixture
{
protected:
    void TearDown() override
    {
        SaveCommit::Close();
        OnlinePeerFixture::TearDown();
    }

    // The program's start, as CommitCrashTest has it.
    void Start()
    {
        SaveCommit::Open((root / "save").string());
        StartProvider();
        Json::Value section;
        section["lastSyncedServerTime"] = 5;
        provider->Catalogue().Replace(section);
        values->SetRecord(NamedValueStore::NamedRecord{"1", "Starfruit", 0});
        wallet->Load("save");
    }

    // The game end: its coins and the wallet's save, one commit in the
    // background, then the sync it asks for.
    void EndAGame(int coins, OnlineTest::HeardResult& synced)
    {
        {
            SaveCommit commit(SaveCommit::kInBackground);
            wallet->AddCurrency("1", coins);
            EXPECT_TRUE(wallet->Save());
            EXPECT_TRUE(commit.Commit());
        }
        provider->Sync(synced.Callback());
    }

    // What the current account holds of the starfruit: confirmed, open and
    // parked.
    int64_t HeldCoins()
    {
        TollamerAccount& account = *provider->GetCurrentAccount();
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

    std::map<std::string, std::string> SaveFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "save"))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadBytes(entry.path());
        return files;
    }

    void ExpectCoins(int coins)
    {
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), coins);
        EXPECT_EQ(LocalCoins(), coins) << "the wallet's document and the bank disagree";
        EXPECT_EQ(HeldCoins(), coins);
    }
};

TEST_F(GameEndCommitTest, TheSyncItAsksForGoesOnceTheCreditIsOnDisk)
{
    Start();
    wallet->AddCurrency("1", 100);
    ASSERT_TRUE(wallet->Save());
    const std::string device = std::as_const(provider->Device().GetData())["deviceId"].asString();

    OnlineTest::HeardResult synced;
    EndAGame(25, synced);
    // The game goes on with the coins in memory; nothing has gone out.
    EXPECT_TRUE(SaveCommit::IsInFlight());
    EXPECT_EQ(wallet->GetCurrencyAmount("1"), 125);
    EXPECT_EQ(synced.calls, 0);

    SaveCommit::Settle();
    ASSERT_TRUE(PumpUntil([&] { return synced.calls > 0; }));
    EXPECT_EQ(synced.result, 0);
    PelvaneTest::OnlineServicePeer::Wallet server;
    ASSERT_TRUE(peer->GetGuestWallet(device, server));
    EXPECT_EQ(server.currencies["1"], 125);
    ExpectCoins(125);

    // The next run finds the credit.
    StopProvider();
    Start();
    ExpectCoins(125);
}

TEST_F(GameEndCommitTest, ACreditWhoseDurableWriteFailsGoesBackAndSendsNothing)
{
    Start();
    wallet->AddCurrency("1", 100);
    ASSERT_TRUE(wallet->Save());
    const std::map<std::string, std::string> before = SaveFiles();
    // A folder in the journal's place: the writer thread cannot write it.
    const std::filesystem::path blocked = root / "save" / (std::string(SaveCommit::kJournalName) + ".tmp");
    std::filesystem::create_directories(blocked / "in-the-way");

    struct Heard
    {
        std::vector<std::pair<int, int>> changes;
        void On(const char*, int delta, int total) { changes.emplace_back(delta, total); }
    } heard;
    wallet->SetChangeListener(Wallet::ChangeListener(&heard, &Heard::On));
    OnlineTest::HeardResult synced;
    EndAGame(25, synced);
    SaveCommit::Settle();
    std::filesystem::remove_all(blocked);

    EXPECT_EQ(synced.calls, 1);
    EXPECT_EQ(synced.result, TollamerProvider::kResultNotSent);
    ExpectCoins(100);
    // The display heard the coins come and go back.
    EXPECT_EQ(heard.changes, (std::vector<std::pair<int, int>>{{25, 125}, {-25, 100}}));
    EXPECT_EQ(SaveFiles(), before) << "a file of the failed credit changed";

    // Nor does the next run find it, after this run's shutdown.
    StopProvider();
    Start();
    ExpectCoins(100);
}

} // namespace
