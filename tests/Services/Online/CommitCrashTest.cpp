// Money and progress across a kill at every durable step, with the online
// provider holding the amounts as the running game has it: each operation
// runs in a program of its own (online-commit-run) that ends at its nth
// fsync or rename, the next start replays or drops the commit it left, and
// the amounts are then counted exactly once and agree between the wallet's
// document, the provider's documents and the server.
#include "OnlinePeerFixture.h"

#include "Core/NamedValueStore.h"
#include "IO/SaveCommit.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Store/StoreProduct.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace Pelvane;

namespace
{

Json::Value CatalogueSection()
{
    Json::Value section;
    section["lastSyncedServerTime"] = 5;
    Json::Value& items = section["items"];
    items["blade"]["catalogueId"] = "blade";
    return section;
}

class CommitCrashTest : public OnlineTest::OnlinePeerFixture
{
protected:
    void TearDown() override
    {
        SaveCommit::Close();
        OnlinePeerFixture::TearDown();
    }

    // The program's start: the replay of the save folder, then the provider
    // and the wallet over a value store that knows the game's currency.
    void Start()
    {
        SaveCommit::Open((root / "save").string());
        StartProvider();
        provider->Catalogue().Replace(CatalogueSection());
        values->SetRecord(NamedValueStore::NamedRecord{"1", "Starfruit", 0});
        wallet->Load("save");
    }

    // The state an operation starts from (the device's and the server's),
    // kept aside once.
    void KeepBefore()
    {
        StopProvider();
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
        // The first "online_host_dev" line is the one read: the old one goes.
        const size_t host = settingsText.find("online_host_dev");
        if (host != std::string::npos)
            settingsText.erase(host, settingsText.find('\n', host) + 1 - host);
        UseHost(peer->GetPort());
    }

    // What an account holds of the starfruit: confirmed, open and parked.
    static int64_t HeldCoins(TollamerAccount& account)
    {
        const Json::Value& entry = std::as_const(account.Bank().GetData())["currencies"]["1"];
        int64_t held = entry["quantity"].asInt64() + entry["differenceSinceLastSync"].asInt64();
        const Json::Value& syncs = std::as_const(account.Sync().GetData())["syncs"];
        for (const std::string& key : syncs.getMemberNames())
            held += syncs[key]["currencies"]["1"].asInt64();
        return held;
    }

    // The wallet document's own amount of the currency (its mirror of the
    // provider's).
    int LocalCoins() const
    {
        const NamedValueStore::NamedRecord* record = values->FindRecord("1");
        return record != nullptr ? record->value : 0;
    }

    // Walks every crash point of operation (online-commit-run's name of it):
    // before it, the state kept by KeepBefore; after each kill, check runs on
    // the next start (finished: the operation ran to its end).
    void Walk(const std::string& operation, const std::function<void(bool finished)>& check)
    {
        int killed = 0;
        for (uint64_t n = 1;; ++n)
        {
            SCOPED_TRACE(testing::Message() << operation << " killed at durable step " << n);
            ASSERT_LT(n, 400u) << "the operation never finished";
            RestoreBefore();
            PelvaneTest::ChildProcess run;
            const std::string errors = (root / "run-errors").string();
            ASSERT_TRUE(run.Start({COMMIT_RUN_PROGRAM, operation, root.string(), std::to_string(peer->GetPort()),
                                   std::to_string(n)},
                                  errors));
            const int status = run.Wait(std::chrono::seconds(120));
            const bool wasKilled = status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            const bool finished = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ASSERT_TRUE(wasKilled || finished) << "status " << status << ": " << ReadBytes(errors);
            Start();
            check(finished);
            StopProvider();
            if (HasFailure() || finished)
                break;
            ++killed;
        }
        EXPECT_GT(killed, 0) << "no durable step was walked";
    }
};

TEST_F(CommitCrashTest, TheHandoverPaysTheLocalAmountsOnce)
{
    // Coins earned before any inventory provider: the wallet's alone.
    SaveCommit::Open((root / "save").string());
    manager = std::make_unique<SocialNetworkManager>();
    values = std::make_unique<NamedValueStore>();
    values->SetRecord(NamedValueStore::NamedRecord{"1", "Starfruit", 0});
    wallet = std::make_unique<Wallet>(*values, *manager);
    wallet->Load("save");
    wallet->AddCurrency("1", 50);
    ASSERT_TRUE(wallet->Save());
    wallet.reset();
    values.reset();
    manager.reset();
    KeepBefore();
    Walk("handover", [this](bool) {
        // The first read hands over whatever was not handed over yet.
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), 50);
        EXPECT_TRUE(wallet->IsHandedOver());
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), 50);
        EXPECT_EQ(LocalCoins(), 50);
    });
}

TEST_F(CommitCrashTest, ARenamedMemberKeepsItsCoinsInOneFolder)
{
    Start();
    TollamerAccount* account = provider->GetCurrentAccount();
    ASSERT_NE(account, nullptr);
    account->User().SetBool(TollamerAccount::kIsMember, true, false);
    account->Rename("alice");
    account->SetPersistent(true);
    wallet->AddCurrency("1", 9);
    ASSERT_TRUE(wallet->Save());
    ASSERT_EQ(provider->GetCurrencyQuantity("1"), 9);
    KeepBefore();
    Walk("rename", [this](bool finished) {
        const bool inOld = std::filesystem::exists(AccountFolder("alice") / "Bank.json");
        const bool inNew = std::filesystem::exists(AccountFolder("alicia") / "Bank.json");
        EXPECT_NE(inOld, inNew) << "the bank is in " << (inOld ? "both folders" : "neither folder");
        if (finished)
            EXPECT_TRUE(inNew);
        const Json::Value bank = ReadDocument((inNew ? AccountFolder("alicia") : AccountFolder("alice")) / "Bank.json");
        EXPECT_EQ(bank["currencies"]["1"]["differenceSinceLastSync"].asInt(), 9);
    });
}

} // namespace
