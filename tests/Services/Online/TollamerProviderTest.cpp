// The online-service provider: start-up and the state file, the endpoint
// from the settings, the device document, stored values, and registration
// and sign-in against the tests' peer for each answer it can give.
#include "Services/Online/TollamerProvider.h"

#include "OnlinePeerFixture.h"

#include "Core/Shell/DeviceProperties.h"
#include "Services/Online/TollamerAccount.h"
#include "support/LogCapture.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Pelvane;
using OnlineTest::OnlineFixture;
using PelvaneTest::OnlineServicePeer;
namespace fs = std::filesystem;

namespace
{

// Reads a file that is plain JSON on disk, such as the state file; Device.json and User.json go
// through ReadDocument instead. A text that does not parse is recorded as a failure but does not
// end the test, so the caller goes on with whatever the reader left in the value.
Json::Value ParsedFile(const fs::path& path)
{
    const std::string text = OnlineFixture::ReadBytes(path);
    Json::Value value;
    Json::CharReaderBuilder builder;
    // newCharReader hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) << text;
    return value;
}

// Records what a result callback heard.
using Heard = OnlineTest::HeardResult;

// Counts the provider-changed events.
struct Changes
{
    int count = 0;
    // The account of the latest event, not owned and null until one arrives. Tests compare it by
    // address with the current account.
    SocialNetworkUser* user = nullptr;
    // Matches the delegate's signature. The error type is ignored, while the id is checked on each
    // call, so an event sent for another provider fails the test even when the count is right.
    void On(SocialNetworkErrorType, int id, SocialNetworkUser* changed)
    {
        EXPECT_EQ(id, TollamerProvider::kProviderId);
        ++count;
        user = changed;
    }
};

// Adds the peer to the online fixture. A test that needs the peer calls StartPeer before
// StartProvider, so that the host setting is in place when the provider starts; the endpoint is
// checked right after a start.
class TollamerProviderTest : public OnlineFixture
{
protected:
    // The provider stops first, while the peer and the base fixture still stand. The device
    // properties are static, so they are freed last, and what one test set does not reach the
    // next.
    void TearDown() override
    {
        StopProvider();
        peer.reset();
        OnlineFixture::TearDown();
        DeviceProperties::Free();
    }

    // A peer on loopback, and "online_host_dev" pointing at it.
    OnlineServicePeer& StartPeer()
    {
        // The peer works in its own folder below the test's root, apart from the files the
        // provider writes, and is given the fixture's key and vector constants.
        peer = std::make_unique<OnlineServicePeer>((root / "peer").string(), OnlineTest::kSyncKey,
                                                   OnlineTest::kSyncIv);
        // The port is asked of the constructed peer, so the host setting can only be written after
        // it.
        UseHost(peer->GetPort());
        return *peer;
    }

    // Ends as soon as one call was heard, so it does not show that there was just one; tests that
    // care compare heard.calls with 1 afterwards. Assert on it, because result and code mean
    // nothing before the callback has run.
    bool WaitFor(const Heard& heard) { return PumpUntil([&] { return heard.calls > 0; }); }

    // Needs a started provider. The reference stays with the account that was current at the call,
    // so ask again after a switch.
    TollamerAccount& Current() { return *provider->GetCurrentAccount(); }

    // Null until StartPeer. It outlives StopProvider, so one peer can serve several provider runs
    // within a test.
    std::unique_ptr<OnlineServicePeer> peer;
};

// --- Start-up

TEST_F(TollamerProviderTest, StartsOnceAsTheManagersInventoryAndFeatures)
{
    TollamerProvider& online = StartProvider();
    EXPECT_EQ(manager->FindProvider(TollamerProvider::kProviderId), &online);
    EXPECT_EQ(manager->GetInventoryProvider(), &online);
    EXPECT_EQ(manager->GetCurrentStoreId(), TollamerProvider::kDefaultStoreId);
    // The cast compares the interface part of the object, whose address can differ from the
    // provider's own when there are several bases.
    EXPECT_EQ(online.GetInventory(), static_cast<IInventoryProvider*>(&online));
    // A second start must change nothing: the instance stays the same, and the manager still lists
    // one provider rather than two.
    TollamerProvider::Start(*manager, *values, *catalogue);
    EXPECT_EQ(TollamerProvider::GetInstance(), &online);
    EXPECT_EQ(manager->GetProviders().size(), 1u);
    // Walks the whole range instead of just the declared kinds, so a feature that is claimed by
    // mistake fails too: kind 2 must answer true and kind 3 false.
    for (int kind = 0; kind < ISocialNetworkProvider::kFeatureCount; ++kind)
    {
        const bool declared = kind == 0 || kind == 1 || kind == 2 || kind == 11 || kind == 12 || kind == 16 ||
                              kind == 20 || kind == 23 || kind == 25 || kind == 26 || kind == 27;
        EXPECT_EQ(online.SupportsFeature(kind), declared) << kind;
    }
    EXPECT_EQ(online.ShowView(3, nullptr), 0);
    EXPECT_FALSE(online.IsSignedIn());
    StopProvider();
    EXPECT_EQ(TollamerProvider::GetInstance(), nullptr);
}

TEST_F(TollamerProviderTest, StateFileNamesTheAccountOfTheNextStart)
{
    const fs::path stateFile = SharedFolder() / TollamerProvider::kStateFile;
    // The rows go from no file, over JSON of the wrong shape, to text that breaks off and an
    // array. An empty or numeric username, or a string where the object belongs, all lead to
    // Guest; a non-empty string username gives kiwi, and the extra paymentProvider member beside
    // it does no harm.
    const struct
    {
        const char* content; // null: no file
        const char* account;
    } cases[] = {
        {nullptr, "Guest"},
        {R"({"signedInUser":{"username":""}})", "Guest"},
        {R"({"signedInUser":{"username":7}})", "Guest"},
        {R"({"signedInUser":"kiwi"})", "Guest"},
        {R"({"signedInUser":{"username":"kiwi"},"paymentProvider":"Google"})", "kiwi"},
        {"{\"signedInUser\":", "Guest"},
        {"[1,2]", "Guest"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content != nullptr ? c.content : "(none)");
        // Clears what the previous row left, so that neither its state file nor its account
        // folders can decide this row's account.
        fs::remove_all(OnlineRoot());
        if (c.content != nullptr)
        {
            fs::create_directories(SharedFolder());
            // The stream is a temporary and closes at the end of this statement, so the text is on
            // disk before the provider starts and reads it.
            std::ofstream(stateFile) << c.content;
        }
        PelvaneTest::LogCapture log;
        StartProvider();
        // The account found is current; a member's name is its folder.
        EXPECT_EQ(TollamerAccount::FindAccount(c.account), provider->GetCurrentAccount());
        EXPECT_TRUE(provider->GetCurrentAccount()->IsPersistent());
        StopProvider();
    }
    // The last file did not read: it is kept aside, never written over.
    EXPECT_EQ(ReadBytes(SharedFolder() / "tollamer.json.bad"), "[1,2]");
    // Both checks look at what the loop's last row left, as each pass begins by clearing the
    // folder; a row added after it would change them. "[1,2]" is valid JSON but no object, and so
    // counts as unread. A new state naming Guest takes its place.
    EXPECT_EQ(ParsedFile(stateFile)["signedInUser"]["username"], "Guest");
}

TEST_F(TollamerProviderTest, SettingTheSameAccountCurrentWritesTheStateOnce)
{
    StartProvider();
    const fs::path stateFile = SharedFolder() / TollamerProvider::kStateFile;
    // The start alone has already written the state. Comparing bytes fixes the exact form,
    // including the closing newline.
    EXPECT_EQ(ReadBytes(stateFile), "{\"signedInUser\":{\"username\":\"Guest\"}}\n");
    // Removing the file turns it into a probe: if setting the current account again wrote the
    // state, the file would be back at the check below.
    fs::remove(stateFile);
    provider->SetCurrentAccount(provider->GetCurrentAccount());
    EXPECT_FALSE(fs::exists(stateFile));

    TollamerAccount* member = TollamerAccount::GetAccount("kiwi", true);
    member->SetUserText(TollamerAccount::kUserName, "kiwi", false);
    member->SetUserText(TollamerAccount::kEmail, "k@i.wi", true);
    provider->SetCurrentAccount(member);
    EXPECT_EQ(provider->GetCurrentAccount(), member);
    EXPECT_EQ(ParsedFile(stateFile)["signedInUser"]["username"], "kiwi");

    // The next start takes the member up again.
    StopProvider();
    StartProvider();
    EXPECT_STREQ(provider->GetCurrentAccount()->GetDisplayName(), "kiwi");
    EXPECT_STREQ(provider->GetCurrentAccount()->GetEmail(), "k@i.wi");
}

// --- Endpoint

TEST_F(TollamerProviderTest, EndpointFromServerAndHostSettings)
{
    // The rows fix three choices. A loopback host gets http and others https;
    // "127.0.0.1.example.org" only looks like loopback and gets https. The path starts with /0.5
    // for dev, stag, stag2, china and live, but not for alpha, beta and devm. For alpha, a remote
    // host without a port gets :8080, while "localhost:9" keeps its own.
    const struct
    {
        const char* server;
        // The host is looked up under the server's name, with exceptions: stag2 reads the stag
        // host, and an unknown or empty server reads the live one. A path, a user part or port
        // 99999 in the value makes the host unusable, which ends like having no host at all.
        const char* settings;
        const char* endpoint; // "" : nothing is sent
        // The name reported by the provider, which need not be the one set: "somewhere" and ""
        // both become "live", whereas "stag2" keeps its name although it shares the host of stag.
        const char* name;
    } cases[] = {
        {"dev", "online_host_dev = 127.0.0.1:8123", "http://127.0.0.1:8123/0.5/sync/sync.php", "dev"},
        {"dev", "online_host_dev = 127.9.8.7", "http://127.9.8.7/0.5/sync/sync.php", "dev"},
        {"stag", "online_host_stag = sync.example.org", "https://sync.example.org/0.5/sync/sync.php", "stag"},
        {"stag2", "online_host_stag = sync.example.org", "https://sync.example.org/0.5/sync/sync.php", "stag2"},
        {"alpha", "online_host_alpha = alpha.example.org", "https://alpha.example.org:8080/sync/sync.php", "alpha"},
        {"alpha", "online_host_alpha = localhost:9", "http://localhost:9/sync/sync.php", "alpha"},
        {"beta", "online_host_beta = [::1]:9000", "http://[::1]:9000/sync/sync.php", "beta"},
        {"devm", "online_host_devm = 127.0.0.1.example.org", "https://127.0.0.1.example.org/sync/sync.php", "devm"},
        {"china", "online_host_china = 10.1.2.3:443", "https://10.1.2.3:443/0.5/sync/sync.php", "china"},
        {"somewhere", "online_host_live = live.example.org", "https://live.example.org/0.5/sync/sync.php", "live"},
        {"", "online_host_live = live.example.org", "https://live.example.org/0.5/sync/sync.php", "live"},
        {"dev", "", "", "dev"},
        {"dev", "online_host_dev = evil.example.org/x?y=", "", "dev"},
        {"dev", "online_host_dev = host:99999", "", "dev"},
        {"dev", "online_host_dev = user@host", "", "dev"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.server) + " / " + c.settings);
        providerSettings["SERVER"] = c.server;
        const std::string saved = settingsText;
        settingsText += std::string(c.settings) + "\n";
        PelvaneTest::LogCapture log;
        StartProvider();
        EXPECT_EQ(provider->GetEndpoint(), c.endpoint);
        EXPECT_EQ(provider->GetServerName(), c.name);
        // Checks both directions: the message must be logged when the endpoint is empty, and must
        // be absent when there is one.
        EXPECT_EQ(log.Contains("names no usable host"), *c.endpoint == '\0');
        StopProvider();
        settingsText = saved;
    }
}

TEST_F(TollamerProviderTest, WithoutAHostEveryRequestHearsItWasNotMade)
{
    StartProvider();
    Heard signIn, registration;
    provider->SignIn("bob", "pw", signIn.Callback());
    provider->Register("ann", "a@n.n", "pw", "pw", registration.Callback());
    // Nothing is pumped between the calls and these checks, so without a host the callback has to
    // run before SignIn and Register return.
    EXPECT_EQ(signIn.calls, 1);
    EXPECT_EQ(signIn.result, TollamerProvider::kResultNotSent);
    EXPECT_EQ(signIn.code, 0);
    EXPECT_EQ(registration.calls, 1);
    EXPECT_EQ(registration.result, TollamerProvider::kResultNotSent);
    // Neither left an account behind, nor changed the current one.
    EXPECT_EQ(TollamerAccount::FindAccount("bob"), nullptr);
    EXPECT_EQ(TollamerAccount::FindAccount("ann"), nullptr);
    EXPECT_STREQ(Current().GetDisplayName(), "Guest");
    EXPECT_EQ(provider->GetPendingAccount(), nullptr);
}

// --- Device document

TEST_F(TollamerProviderTest, DeviceDocumentFallsBackToPropertyZeroAndUs)
{
    // Drops the properties set so far, so the two set next are the only ones. With no country code
    // among them, the document has to fall back to "US".
    DeviceProperties::Free();
    DeviceProperties::Set(DeviceProperties::DeviceIdentifier, "device-zero");
    DeviceProperties::Set(DeviceProperties::HardwareModel, "Kiwi1,1");
    WriteDataFile("xml/sku.json", "{}");
    StartProvider();
    const Json::Value& device = provider->Device().GetData();
    EXPECT_EQ(device["deviceId"], "device-zero");
    EXPECT_EQ(device["devicetype"], "Kiwi1,1");
    EXPECT_EQ(device["localecountry"], "US");
    EXPECT_EQ(device["platform"], "iOS");
    EXPECT_EQ(device["productId"], OnlineTest::kProductId);
    EXPECT_EQ(device["hdBuild"], true);
    EXPECT_EQ(device["liteBuild"], false);
    EXPECT_EQ(device["marketingFamily"], "kivastorel");
    EXPECT_EQ(device["market"], "Apple");
    EXPECT_FALSE(device.isMember("uuid"));
    EXPECT_STREQ(provider->GetCountry(), "US");
    // What is written is what the device holds.
    EXPECT_EQ(ReadDocument(SharedFolder() / "Device.json")["deviceId"], "device-zero");

    // A locale country replaces "US"; an account's own country comes first.
    StopProvider();
    // Three inputs change between the stop and the next start: the country code is set, sku.json
    // is removed and HD_BUILD is erased. The new document then says NZ, and hdBuild turns from
    // true to false.
    DeviceProperties::Set(DeviceProperties::CountryCode, "NZ");
    fs::remove(root / "data" / "xml" / "sku.json");
    providerSettings.erase("HD_BUILD");
    StartProvider();
    EXPECT_EQ(provider->Device().GetData()["localecountry"], "NZ");
    EXPECT_EQ(provider->Device().GetData()["hdBuild"], false);
    EXPECT_STREQ(provider->GetCountry(), "NZ");
    // This takes effect without a restart: GetCountry answers FR on the next call, although the
    // device document was built with NZ.
    Current().SetUserText(TollamerAccount::kCountryId, "FR", false);
    EXPECT_STREQ(provider->GetCountry(), "FR");
}

// --- Stored values and the wallet documents

TEST_F(TollamerProviderTest, StoredValuesLiveInTheAccountsMetaData)
{
    StartProvider();
    EXPECT_FALSE(provider->HasStoredValue("level"));
    // A value that was not stored comes back as null, not as an empty string, so callers must test
    // it before reading.
    EXPECT_EQ(provider->GetStoredValue("level"), nullptr);
    provider->SetStoredValue("level", "12");
    EXPECT_TRUE(provider->HasStoredValue("level"));
    EXPECT_STREQ(provider->GetStoredValue("level"), "12");
    EXPECT_TRUE(Current().MetaData().GetMeta()["hasChanged"]["value"].asBool());
    StopProvider();
    // The test asks for no save before the stop, so a stored value must reach the disk through
    // SetStoredValue or the stop itself.
    StartProvider();
    EXPECT_STREQ(provider->GetStoredValue("level"), "12");
    EXPECT_TRUE(provider->SaveWalletDocuments());
}

// --- Registration and sign-in with the peer

TEST_F(TollamerProviderTest, RegistrationTurnsTheGuestIntoAMemberWithItsChanges)
{
    StartPeer();
    StartProvider();
    TollamerAccount* guest = provider->GetCurrentAccount();
    // Five coins are given to the guest before registering, so that the quantity read after the
    // switch shows whether the open difference moved to the new account.
    provider->AddCurrencyDifference("1", 5);
    Changes changes;
    // Registered after the start, so an event from start-up would not be counted, and the single
    // change expected below belongs to the switch to ann.
    manager->ProviderChanged.Register(Delegate3<void, SocialNetworkErrorType, int, SocialNetworkUser*>(
        &changes, &Changes::On));

    Heard heard;
    provider->Register("ann", "a@n.n", "ann-secret", "ann-secret", heard.Callback());
    // Asked before anything is pumped: the new account is pending while the request is out, and
    // becomes current only with the answer.
    ASSERT_NE(provider->GetPendingAccount(), nullptr);
    ASSERT_TRUE(WaitFor(heard));
    EXPECT_EQ(heard.result, TollamerProvider::kResultOk);
    EXPECT_EQ(heard.code, 0);
    EXPECT_TRUE(peer->HasMember("ann"));

    TollamerAccount& ann = Current();
    EXPECT_NE(&ann, guest);
    EXPECT_STREQ(ann.GetDisplayName(), "ann");
    EXPECT_TRUE(ann.IsMember());
    EXPECT_TRUE(ann.IsPersistent());
    EXPECT_STREQ(ann.GetPassword(), "ann-secret");
    // The password chosen for the registration has become the account's password, and the slot for
    // a new one is empty again.
    EXPECT_EQ(ann.GetNewPassword(), nullptr);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.user, &ann);
    EXPECT_EQ(provider->GetPendingAccount(), nullptr);
    // The guest's unsynced coins went with the player.
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 5);
    EXPECT_EQ(ParsedFile(SharedFolder() / TollamerProvider::kStateFile)["signedInUser"]["username"], "ann");
    const Json::Value user = ReadDocument(AccountFolder("ann") / "User.json");
    EXPECT_EQ(user["isMember"], true);
    // The account holds its password in memory, but User.json must carry neither password field.
    EXPECT_FALSE(user.isMember("password"));
    EXPECT_FALSE(user.isMember("newPassword"));
}

TEST_F(TollamerProviderTest, RegistrationRefusalsKeepTheGuest)
{
    OnlineServicePeer& server = StartPeer();
    server.GiveMember("taken", "pw");
    StartProvider();
    TollamerAccount* guest = provider->GetCurrentAccount();
    provider->AddCurrencyDifference("1", 3);
    const struct
    {
        const char* name;
        // Runs right before the row's request, so a mode set for one answer is used up by that
        // request and does not spill into the next row.
        std::function<void()> arrange;
        int result;
        // An HTTP 500 counts as refused with code -1, while a body that is not JSON or not base64
        // counts as not sent with code 0. The sign-in test expects otherwise for the body that is
        // not JSON: refused with -2.
        int code;
    } cases[] = {
        {"taken", [] {}, TollamerProvider::kResultRefused, OnlineServicePeer::kCodeNameTaken},
        {"ann", [&] { server.SetMode(OnlineServicePeer::Mode::Http500, 1); }, TollamerProvider::kResultRefused, -1},
        {"ann", [&] { server.SetMode(OnlineServicePeer::Mode::NonJson, 1); }, TollamerProvider::kResultNotSent, 0},
        {"ann", [&] { server.SetMode(OnlineServicePeer::Mode::NotBase64, 1); }, TollamerProvider::kResultNotSent, 0},
        {"ann", [&] { server.SetError(219); }, TollamerProvider::kResultRefused, 219},
        {"ann", [&] { server.SetError(535, true); }, TollamerProvider::kResultRefused, 535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code));
        c.arrange();
        Heard heard;
        provider->Register(c.name, "x@y.z", "pw", "pw", heard.Callback());
        ASSERT_TRUE(WaitFor(heard));
        EXPECT_EQ(heard.calls, 1);
        EXPECT_EQ(heard.result, c.result);
        EXPECT_EQ(heard.code, c.code);
        // The account of the refused name is gone; the guest stays with its
        // changes.
        EXPECT_EQ(TollamerAccount::FindAccount(c.name), nullptr);
        EXPECT_EQ(provider->GetPendingAccount(), nullptr);
        EXPECT_EQ(provider->GetCurrentAccount(), guest);
        // The quantity is read after each refusal and must stay 3: a failed registration neither
        // takes the coins along nor counts them twice.
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), 3);
    }
    // Five of the rows tried "ann", and none of them may have left a member on the peer.
    EXPECT_FALSE(server.HasMember("ann"));
}

TEST_F(TollamerProviderTest, RegistrationWithoutMatchingPasswordsSendsNothing)
{
    OnlineServicePeer& server = StartPeer();
    StartProvider();
    Heard heard;
    // The four calls break one condition each: passwords that differ in case, an empty name, an
    // empty address, and passwords that match but are empty.
    provider->Register("ann", "a@n.n", "pw", "pW", heard.Callback());
    provider->Register("", "a@n.n", "pw", "pw", heard.Callback());
    provider->Register("ann", "", "pw", "pw", heard.Callback());
    provider->Register("ann", "a@n.n", "", "", heard.Callback());
    // Unlike a missing host, bad input is turned down without the callback, so a caller must not
    // wait for one. The one counter serves all four calls.
    EXPECT_EQ(heard.calls, 0);
    EXPECT_EQ(provider->GetPendingAccount(), nullptr);
    EXPECT_FALSE(provider->HasPending());
    EXPECT_EQ(server.GetRequestCount(), 0u);
}

TEST_F(TollamerProviderTest, SignInAnswers)
{
    OnlineServicePeer& server = StartPeer();
    server.GiveMember("bob", "bob-secret");
    StartProvider();
    TollamerAccount* guest = provider->GetCurrentAccount();
    const struct
    {
        const char* name;
        const char* password;
        std::function<void()> arrange;
        int result;
        int code;
    } cases[] = {
        {"bob", "wrong", [] {}, TollamerProvider::kResultRefused, 217},
        {"nobody", "pw", [] {}, TollamerProvider::kResultRefused, 219},
        {"bob", "bob-secret", [&] { server.SetError(404); }, TollamerProvider::kResultRefused, 404},
        {"bob", "bob-secret", [&] { server.SetError(405); }, TollamerProvider::kResultRefused, 405},
        {"bob", "bob-secret", [&] { server.SetError(535); }, TollamerProvider::kResultRefused, 535},
        {"bob", "bob-secret", [&] { server.SetError(669, true); }, TollamerProvider::kResultRefused, 669},
        {"bob", "bob-secret", [&] { server.SetMode(OnlineServicePeer::Mode::Http500, 1); },
         TollamerProvider::kResultRefused, -1},
        {"bob", "bob-secret", [&] { server.SetMode(OnlineServicePeer::Mode::NonJson, 1); },
         TollamerProvider::kResultRefused, -2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code));
        // The peer is told its answer just before the sign-in. The first two rows arrange nothing
        // and get the peer's own answers to a wrong password and an unknown name.
        c.arrange();
        Heard heard;
        provider->SignIn(c.name, c.password, heard.Callback());
        ASSERT_TRUE(WaitFor(heard));
        EXPECT_EQ(heard.calls, 1);
        EXPECT_EQ(heard.result, c.result);
        EXPECT_EQ(heard.code, c.code);
        // A failed sign-in leaves no trace: the guest is still current and the tried name has no
        // account, so the next row for "bob" again begins as a first sign-in.
        EXPECT_EQ(provider->GetCurrentAccount(), guest);
        EXPECT_EQ(TollamerAccount::FindAccount(c.name), nullptr);
        EXPECT_FALSE(provider->IsSignedIn());
        // The guest's own documents were never touched.
        EXPECT_FALSE(fs::exists(AccountFolder(c.name) / "User.json"));
    }

    Heard heard;
    // The rows above have already sent requests, so the count is taken here and the successful
    // sign-in must add exactly one to it.
    const size_t before = server.GetRequests().size();
    provider->SignIn("bob", "bob-secret", heard.Callback());
    ASSERT_TRUE(WaitFor(heard));
    EXPECT_EQ(heard.result, TollamerProvider::kResultOk);
    // A sign-in carries no sync key: the server counts no difference from
    // it, and the next sync brings the open ones once.
    const std::vector<Json::Value> requests = server.GetRequests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_FALSE(requests.back().isMember("syncKey"));
    TollamerAccount& bob = Current();
    EXPECT_STREQ(bob.GetDisplayName(), "bob");
    EXPECT_TRUE(bob.IsMember());
    EXPECT_TRUE(bob.IsPersistent());
    EXPECT_NE(bob.GetId(), nullptr);
    EXPECT_FALSE(ReadDocument(AccountFolder("bob") / "User.json").isMember("password"));
}

TEST_F(TollamerProviderTest, KnownMemberSignsInOfflineAndARejectedPasswordStopsThat)
{
    OnlineServicePeer& server = StartPeer();
    server.GiveMember("bob", "bob-secret");
    StartProvider();
    TollamerAccount* guest = provider->GetCurrentAccount();
    Heard first;
    provider->SignIn("bob", "bob-secret", first.Callback());
    ASSERT_TRUE(WaitFor(first));
    ASSERT_EQ(first.result, TollamerProvider::kResultOk);
    TollamerAccount* bob = provider->GetCurrentAccount();
    // Back to the guest, so that the offline sign-in has a switch to make. The pointer to bob is
    // kept to show that the same account returns.
    provider->SetCurrentAccount(guest);

    // With the peer down, the stored password and id switch at once.
    ASSERT_TRUE(server.SetDown(true));
    Heard offline;
    provider->SignIn("bob", "bob-secret", offline.Callback());
    // Checked before any pumping, so the switch has to happen inside SignIn. The wait below only
    // asks that the callback came, and leaves its result open because the peer is down.
    EXPECT_EQ(provider->GetCurrentAccount(), bob);
    EXPECT_EQ(provider->GetPendingAccount(), nullptr);
    ASSERT_TRUE(WaitFor(offline));
    ASSERT_TRUE(server.SetDown(false));

    // A refused password is replaced by the mark that never matches, also
    // on the next start.
    provider->SetCurrentAccount(guest);
    Heard refused;
    // The peer is up again, so the refusal with 217 is its own answer. That answer makes the
    // stored password unusable; a failed connection would not show this.
    provider->SignIn("bob", "wrong", refused.Callback());
    ASSERT_TRUE(WaitFor(refused));
    EXPECT_EQ(refused.code, 217);
    EXPECT_EQ(provider->GetCurrentAccount(), guest);
    StopProvider();
    StartProvider();
    TollamerAccount* again = TollamerAccount::GetAccount("bob", true);
    EXPECT_STREQ(again->GetPassword(), TollamerAccount::kRejectedPassword);
    // Even the right password no longer matches locally, so bob cannot switch offline until the
    // peer has accepted a sign-in again.
    EXPECT_FALSE(again->CheckPassword("bob-secret"));
}

TEST_F(TollamerProviderTest, LoginWithIdKeepsTheGuestsUnsyncedChanges)
{
    OnlineServicePeer& server = StartPeer();
    StartProvider();
    TollamerAccount* guest = provider->GetCurrentAccount();
    provider->AddCurrencyDifference("1", 4);
    // A marker in the guest's documents: it has to be gone after LoginWithId, while the four coins
    // added above have to survive the same emptying.
    guest->SetUserText(TollamerAccount::kCountryId, "NZ", true);
    provider->LoginWithId("peer-42", "pw");
    // The guest keeps its account object and just takes on the id, unlike Register and SignIn,
    // which switch to another account.
    EXPECT_EQ(provider->GetCurrentAccount(), guest);
    EXPECT_STREQ(guest->GetId(), "peer-42");
    // The documents were emptied for the id's data, the coins kept.
    EXPECT_EQ(guest->GetCountryId(), nullptr);
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 4);
    // Waits on the peer without pumping the provider, so LoginWithId must have sent the request
    // itself. The assertion also guards front() against an empty list.
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(30)));
    EXPECT_EQ(server.GetRequests().front()["user"]["tollamerId"], "peer-42");

    // A member is left alone.
    TollamerAccount* member = TollamerAccount::GetAccount("kiwi", true);
    // The address is the marker here: were the member's documents emptied as the guest's were, it
    // would be lost.
    member->SetUserText(TollamerAccount::kEmail, "k@i.wi", true);
    provider->SetCurrentAccount(member);
    provider->LoginWithId("peer-43", "pw");
    EXPECT_EQ(member->GetId(), nullptr);
    EXPECT_STREQ(member->GetEmail(), "k@i.wi");
}

TEST_F(TollamerProviderTest, ShutdownWithARequestInFlightCallsNothing)
{
    OnlineServicePeer& server = StartPeer();
    // The peer holds its answers until ReleaseHeld, which keeps the request open for as long as
    // the test needs.
    server.SetMode(OnlineServicePeer::Mode::Slow);
    StartProvider();
    Heard heard;
    provider->Register("ann", "a@n.n", "pw", "pw", heard.Callback());
    // Waits until the peer has the request, so that the stop really meets one in flight and not
    // one still to be sent.
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(30)));
    EXPECT_TRUE(provider->HasPending());
    StopProvider();
    // The answer is let go only after the stop. It comes too late for the callback, and the
    // pending account for ann must be gone although no refusal arrived.
    server.ReleaseHeld();
    EXPECT_EQ(heard.calls, 0);
    EXPECT_EQ(TollamerAccount::FindAccount("ann"), nullptr);
}

} // namespace
