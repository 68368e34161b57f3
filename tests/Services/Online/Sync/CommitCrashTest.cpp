// Money and progress across a kill at every durable step, with the online
// provider holding the amounts as the running game has it: each operation
// runs in a program of its own (online-commit-run) that ends at its nth
// fsync or rename, the next start replays or drops the commit it left, and
// the amounts are then counted exactly once and agree between the wallet's
// document, the provider's documents and the server.
#include "Services/Online/OnlinePeerFixture.h"

#include "Core/Shell/DeviceProperties.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Saving/SaveCommit.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Store/StoreProduct.h"
#include "support/Runs/ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <map>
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
    void SetUp() override
    {
        OnlinePeerFixture::SetUp();
        // The device's name, which the server knows its guest by (the
        // operation's program names itself the same).
        Pelvane::DeviceProperties::Free();
        Pelvane::DeviceProperties::Set(Pelvane::DeviceProperties::DeviceIdentifier, "walking-device");
    }

    void TearDown() override
    {
        SaveCommit::Close();
        OnlinePeerFixture::TearDown();
        Pelvane::DeviceProperties::Free();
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

    // The catalogue's blade, priced as the shop sells it (20 starfruit).
    StoreProduct& Blade()
    {
        StoreProduct* blade = catalogue->FindProduct(AsciiString("blade"));
        if (blade == nullptr)
        {
            StoreProduct record;
            record.SetCatalogueId("blade");
            record.catalogueId = AsciiString("blade");
            catalogue->AddProduct(&record);
            blade = catalogue->FindProduct(AsciiString("blade"));
        }
        blade->isBoughtWithCurrencyId = "1";
        blade->cost = 20;
        blade->qtyInPack = 1;
        return *blade;
    }

    // Every file of the save folder with its bytes.
    std::map<std::string, std::string> SaveFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "save"))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadBytes(entry.path());
        return files;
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
        int64_t held = entry["qty"].asInt64() + entry["differenceSinceLastSync"].asInt64();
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
    // before each run, the state kept by KeepBefore; after each kill, check
    // runs on the next start (finished: the operation ran to its end).
    void Walk(const std::string& operation, const std::function<void(bool finished)>& check)
    {
        PelvaneTest::ChildProcess runs;
        const std::string errors = (root / "run-errors").string();
        ASSERT_TRUE(runs.Start({COMMIT_RUN_PROGRAM, operation, root.string()}, errors, true));
        int killed = 0;
        for (uint64_t n = 1;; ++n)
        {
            SCOPED_TRACE(testing::Message() << operation << " killed at durable step " << n);
            ASSERT_LT(n, 400u) << "the operation never finished";
            RestoreBefore();
            std::string outcome;
            ASSERT_TRUE(runs.WriteLine(std::to_string(n) + " " + std::to_string(peer->GetPort())));
            ASSERT_TRUE(runs.ReadLine(outcome, std::chrono::seconds(120))) << ReadBytes(errors);
            const bool finished = outcome == "finished";
            ASSERT_TRUE(finished || outcome == "killed") << outcome << ": " << ReadBytes(errors);
            if (finished && n == 1)
                ADD_FAILURE() << "the operation made no durable step: " << ReadBytes(errors);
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

TEST_F(CommitCrashTest, ACoinPurchaseDebitsAndCreditsTogether)
{
    Start();
    wallet->AddCurrency("1", 100);
    ASSERT_TRUE(wallet->Save());
    KeepBefore();
    Walk("coin", [this](bool finished) {
        const int coins = wallet->GetCurrencyAmount("1");
        const int blades = wallet->GetItemCount("blade");
        EXPECT_TRUE((coins == 100 && blades == 0) || (coins == 80 && blades == 1))
            << coins << " starfruit, " << blades << " blades";
        if (finished)
            EXPECT_EQ(blades, 1);
        EXPECT_EQ(LocalCoins(), coins) << "the wallet's document and the bank disagree";
        EXPECT_EQ(HeldCoins(*provider->GetCurrentAccount()), coins);
    });
}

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

// What the kill left parked or open goes with one more sync; then the server
// and the device hold the coins once.
#define EXPECT_SYNCED_ONCE(device, coins)                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        OnlineTest::HeardResult heard;                                                                       \
        provider->Sync(heard.Callback());                                                                    \
        ASSERT_TRUE(PumpUntil([&] { return heard.calls > 0; }));                                             \
        EXPECT_EQ(heard.result, 0);                                                                          \
        PelvaneTest::OnlineServicePeer::Wallet server;                                                       \
        ASSERT_TRUE(peer->GetGuestWallet(device, server));                                                   \
        EXPECT_EQ(server.currencies["1"], coins) << "the server holds " << server.currencies["1"];         \
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), coins);                                                    \
        EXPECT_EQ(LocalCoins(), coins);                                                                      \
        EXPECT_EQ(HeldCoins(*provider->GetCurrentAccount()), coins);                                         \
    } while (false)

TEST_F(CommitCrashTest, ASyncCountsItsDifferencesOnceOnTheServerAndOnTheDevice)
{
    Start();
    wallet->AddCurrency("1", 7);
    ASSERT_TRUE(wallet->Save());
    const std::string device = std::as_const(provider->Device().GetData())["deviceId"].asString();
    KeepBefore();
    Walk("sync", [this, &device](bool) { EXPECT_SYNCED_ONCE(device, 7); });
}

TEST_F(CommitCrashTest, AReplyAppliedDuringAFlightKeepsWhatWasEarnedMeanwhile)
{
    Start();
    wallet->AddCurrency("1", 7);
    ASSERT_TRUE(wallet->Save());
    const std::string device = std::as_const(provider->Device().GetData())["deviceId"].asString();
    KeepBefore();
    Walk("flight", [this, &device](bool finished) {
        // Killed before the 3 starfruit were saved, they were never earned.
        const int earned = wallet->GetCurrencyAmount("1");
        EXPECT_TRUE(earned == 7 || earned == 10) << earned;
        if (finished)
            EXPECT_EQ(earned, 10);
        EXPECT_SYNCED_ONCE(device, earned);
    });
}

TEST_F(CommitCrashTest, ARegistrationTakesTheGuestsCoinsOnce)
{
    Start();
    wallet->AddCurrency("1", 5);
    ASSERT_TRUE(wallet->Save());
    KeepBefore();
    Walk("register", [this](bool finished) {
        TollamerAccount* guest = TollamerAccount::GetAccount(TollamerAccount::kGuestName, true);
        TollamerAccount* ann = TollamerAccount::FindAccount("ann");
        ASSERT_NE(guest, nullptr);
        const int64_t withGuest = HeldCoins(*guest);
        const int64_t withAnn = ann != nullptr ? HeldCoins(*ann) : 0;
        EXPECT_EQ(withGuest + withAnn, 5) << withGuest << " with the guest, " << withAnn << " with the member";
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), provider->GetCurrentAccount() == ann ? withAnn : withGuest);
        if (finished)
        {
            ASSERT_NE(ann, nullptr);
            EXPECT_EQ(withAnn, 5);
            EXPECT_TRUE(ann->IsPersistent());
        }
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

TEST_F(CommitCrashTest, AnOfflineSignInKeepsWhatTheSessionEarns)
{
    peer->GiveMember("bob", "bob-secret");
    Start();
    TollamerAccount* guest = provider->GetCurrentAccount();
    OnlineTest::HeardResult online;
    provider->SignIn("bob", "bob-secret", online.Callback());
    ASSERT_TRUE(PumpUntil([&] { return online.calls > 0; }));
    ASSERT_EQ(online.result, 0);
    provider->SetCurrentAccount(guest);
    KeepBefore();
    Walk("signin", [](bool finished) {
        // The member's documents as its folder holds them.
        TollamerAccount* bob = TollamerAccount::GetAccount("bob", true);
        ASSERT_NE(bob, nullptr);
        const int64_t held = HeldCoins(*bob);
        EXPECT_TRUE(held == 0 || held == 4) << held;
        if (finished)
            EXPECT_EQ(held, 4) << "the offline session's starfruit were not kept";
        EXPECT_EQ(HeldCoins(*TollamerAccount::GetAccount(TollamerAccount::kGuestName, true)), 0);
    });
}


TEST_F(CommitCrashTest, APurchaseWhoseSaveFailsBuysNothingAndKeepsTheOldFiles)
{
    Start();
    wallet->AddCurrency("1", 100);
    ASSERT_TRUE(wallet->Save());
    std::filesystem::path bank;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "save"))
        if (entry.path().filename() == "Bank.json")
            bank = entry.path();
    ASSERT_FALSE(bank.empty());
    StopProvider();

    // A folder where a file of the commit is written first (the provider's
    // bank, the wallet's document, the journal itself), and a full disk: no
    // file of the process can grow past a few bytes.
    const auto folderAt = [](const std::filesystem::path& path) {
        return std::pair{std::function<void()>([path] { std::filesystem::create_directories(path / "in-the-way"); }),
                         std::function<void()>([path] { std::filesystem::remove_all(path); })};
    };
    rlimit fileSize{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fileSize), 0);
    const auto fullDisk = std::pair{std::function<void()>([fileSize] {
                                        ::signal(SIGXFSZ, SIG_IGN);
                                        rlimit full = fileSize;
                                        full.rlim_cur = 16;
                                        ::setrlimit(RLIMIT_FSIZE, &full);
                                    }),
                                    std::function<void()>([fileSize] {
                                        ::setrlimit(RLIMIT_FSIZE, &fileSize);
                                        ::signal(SIGXFSZ, SIG_DFL);
                                    })};
    const std::pair<const char*, std::pair<std::function<void()>, std::function<void()>>> cases[] = {
        {"a folder in the bank's place", folderAt(bank.string() + ".tmp")},
        {"a folder in the wallet's place", folderAt(root / "save" / "wallet.jsontmp")},
        {"a folder in the journal's place", folderAt(root / "save" / (std::string(SaveCommit::kJournalName) + ".tmp"))},
        {"a full disk", fullDisk},
    };
    for (const auto& [name, blocking] : cases)
    {
        SCOPED_TRACE(name);
        Start();
        const std::map<std::string, std::string> before = SaveFiles();
        blocking.first();
        struct Heard
        {
            int reason = -1;
            void On(int r) { reason = r; }
        } heard;
        StoreProduct& blade = Blade();
        blade.onPurchaseFailed = Delegate1<void, int>(&heard, &Heard::On);
        const bool bought = blade.Purchase();
        blocking.second();
        EXPECT_FALSE(bought);
        EXPECT_EQ(heard.reason, StoreProduct::kFailedNotSaved) << "the player was not told";
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), 100);
        EXPECT_EQ(wallet->GetItemCount("blade"), 0);
        EXPECT_EQ(LocalCoins(), 100);
        EXPECT_EQ(SaveFiles(), before) << "a file of the failed purchase changed";
        // The next run finds the old amounts, and the game's shutdown wrote
        // nothing of the failed purchase either.
        StopProvider();
        Start();
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), 100);
        EXPECT_EQ(wallet->GetItemCount("blade"), 0);
        EXPECT_EQ(LocalCoins(), 100);
        StopProvider();
    }
}

} // namespace
