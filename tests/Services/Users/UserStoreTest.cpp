/*
 * Runs a user store against real files in a test save folder and checks what reaches its
 * documents, its slots, its listeners and the log. MakeStore wires the store to a clock, a key
 * store and a service manager, but leaves Initialise to the test, which can prepare documents
 * first. A second key store on the same shared folder plays another writer; its changes are taken
 * up when a test moves fakeNow forward and calls Update, or when a save meets them. The store uses
 * the key store and the manager until its own end, so it has to go before them. The last test
 * needs no store: it links identities to a bare User and checks how their answers are combined.
 */
#include "Services/Users/UserStore.h"

#include "Core/Strings/StringHash.h"
#include "IO/Saving/LocalKeyStore.h"
#include "IO/Saving/SaveFolderTest.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/IAuthenticationService.h"
#include "Services/Users/KeyStore.h"
#include "support/Fakes/FakeService.h"
#include "support/HeapCount.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

const uint32_t SaveId = HashString("save", 4);
// Both key stores of the fixture get this same group, and it leads the folder name that
// SharedUsers reads, so the two writers meet in one item.
const char* const Group = "SEED42";

// The time that FakeClock hands to the store. It is shared by the whole program, so SetUp puts it
// back to 1000, or a test would start from the time the test before it left behind.
int64_t fakeNow = 1000;
int64_t FakeClock()
{
    return fakeNow;
}

// Records the users the manager announces.
class RecordingProvider : public IProvider
{
public:
    explicit RecordingProvider(ServiceManagerBackend* backend) : IProvider(backend) {}
    bool Initialise() override { return true; }
    const char* GetName() const override { return "Provider_Recording"; }
    void Update() override {}
    // The id is copied as text, so it can still be compared after the user itself is gone.
    void OnUserCreated(User* user) override { created.push_back(user->GetId().CStr()); }
    void OnUserDestroyed(User* user) override { destroyed.push_back(user->GetId().CStr()); }

    std::vector<std::string> created;
    std::vector<std::string> destroyed;
};

// An identity that answers switch questions as told, at once or when asked.
class SwitchIdentity : public UserIdentity
{
public:
    const char* GetName() const override { return "switch"; }
    void RequestSwitch(User* other, const Answer& done) override
    {
        requested.push_back(other);
        // The answer is given inside the call, after the question is recorded, so a test can check
        // the outcome as soon as the store call returns.
        done.Call(requestAnswer);
    }
    void ConfirmSwitch(User* other, const Answer& done) override
    {
        confirmed.push_back(other);
        done.Call(confirmAnswer);
    }

    // With 0 the switch is refused and ConfirmSwitch is not reached; with 1 the request moves on
    // to confirmation.
    int32_t requestAnswer = 0;
    int32_t confirmAnswer = 1;
    std::vector<User*> requested;
    std::vector<User*> confirmed;
};

// Hears how switch requests end.
class RecordingAuthentication : public PelvaneTest::FakeService<IAuthenticationService>
{
public:
    // Carries the same name that RecordingProvider::GetName returns, the provider that SetUp adds
    // to the manager.
    RecordingAuthentication() : FakeService("Provider_Recording") {}

    void OnUserSwitchResult(User* user, int32_t result, int32_t fromStore) override
    {
        results.push_back({user, result, fromStore});
    }

    struct Result
    {
        User* user;
        int32_t result;
        int32_t fromStore;
    };
    std::vector<Result> results;
};

// Builds the text exactly as the store writes it: keys in alphabetical order, no spaces, one line
// break at the end. Tests compare whole documents byte for byte, so a change in the store's output
// has to be followed here. The arguments are bare members without their braces; an empty one gives
// {}.
std::string UsersDocument(const std::string& slots, const std::string& users)
{
    return "{\"name\":\"quendavor_userstore\",\"slots\":{" + slots + "},\"users\":{" + users + "},\"version\":100}\n";
}

// Builds one member of "users". The id and name are put in unescaped, so they must hold no quotes
// or backslashes, and idMap is raw JSON, either null or an object.
std::string UserEntry(const std::string& id, const std::string& name, const std::string& idMap = "null",
                      bool guest = true)
{
    return "\"" + id + "\":{\"displayName\":\"" + name + "\",\"idMap\":" + idMap +
           ",\"isGuest\":" + (guest ? "true" : "false") + "}";
}

// Has the form of the ids the store makes itself, 32 lower-case hex digits, yet is easy to tell
// from a generated one.
const std::string IdA(32, 'a');
const std::string IdB(32, 'b');

} // namespace

// A save folder, a shared key store folder beside it, a manager with a
// recording provider and a store on the injected clock.
class UserStoreTest : public SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        fakeNow = 1000;
        keyStore.emplace(PathOf("shared").c_str(), Group, SaveId);
        // Another application of the maker: same folder, its own save folder.
        std::filesystem::create_directories(PathOf("other-save"));
        auto* fs = new NativeFileSystem();
        fs->SetRoot(PathOf("other-save").c_str(), false);
        // The folder is mounted under the same hash that the second key store gets as its save id
        // just below, which ties that key store to other-save instead of the fixture's own save
        // folder.
        FileSystemRegistry::GetInstance().Mount(fs, HashString("othersave", 9), 0);
        otherApplication.emplace(PathOf("shared").c_str(), Group, HashString("othersave", 9));
        // The fixture keeps a plain pointer and does not delete the provider. Tests read it after
        // the store has ended, which works because the manager is still there.
        provider = new RecordingProvider(manager.GetBackend());
        manager.AddProvider(provider);
    }

    void TearDown() override
    {
        // Ending the store saves its users and announces their end, which needs the save folder,
        // the key store and the provider, so this comes before the base class clears up.
        store.reset();
        SaveFolderTest::TearDown();
    }

    // Returns a store that is wired but not initialised. The new store is built before the
    // assignment ends an older one, so a test that makes several resets store first; otherwise the
    // old one would do its last save after the new one exists.
    UserStore& MakeStore()
    {
        store = std::make_unique<UserStore>("User\\Store");
        store->SetClock(&FakeClock);
        store->SetKeyStore(&*keyStore);
        store->SetServiceManager(&manager);
        return *store;
    }

    // Reads the file itself and not a key store, so the checks see what is really on disk.
    std::string SharedUsers() const { return ReadText("shared/SEED42.com.quendavor.UserStore/Users"); }

    // Members end in reverse order, so the store, declared last, goes before the key stores and
    // the manager it points to. Keep it last.
    ServiceManager manager;
    RecordingProvider* provider = nullptr;
    std::optional<KeyStore> keyStore;
    std::optional<KeyStore> otherApplication;
    std::unique_ptr<UserStore> store;
};

// With nothing saved, Initialise has to create the slot and its user. The id is random, so it is
// read from the user once and then looked for in the data path, the announcement and both
// documents.
TEST_F(UserStoreTest, FirstStartMakesAGuestInSlotZeroAndWritesBothDocuments)
{
    UserStore& users = MakeStore();
    // The backslash given in MakeStore becomes a slash and a closing slash is added, so user data
    // paths can be made by appending the id.
    EXPECT_STREQ(users.GetPrefix().CStr(), "User/Store/");
    users.Initialise();

    ASSERT_EQ(users.GetSlotCount(), 1);
    User* user = users.GetUserHandle(0)->GetUser();
    ASSERT_NE(user, nullptr);
    const std::string id = user->GetId().CStr();
    // regex_match has to match the whole text, so a longer or shorter id fails too.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    EXPECT_STREQ(user->GetDisplayName(), "No Name");
    EXPECT_TRUE(user->IsGuest());
    EXPECT_EQ(user->GetSlot(), 0);
    EXPECT_EQ(std::string(user->GetDataPath().CStr()), "User/Store/" + id + "/");
    EXPECT_EQ(provider->created, std::vector<std::string>{id});

    EXPECT_EQ(SharedUsers(), UsersDocument("\"0\":\"" + id + "\"", UserEntry(id, "No Name")));
    AsciiString local;
    ASSERT_TRUE(LocalKeyStore::Read("LocalUsers", local));
    EXPECT_EQ(std::string(local.CStr()), "{\"slots\":{\"0\":{\"localGUID\":\"" + id + "\",\"tlauth\":\"\"}}}\n");

    // The store's end saves and announces every user.
    store.reset();
    EXPECT_EQ(provider->destroyed, std::vector<std::string>{id});
}

TEST_F(UserStoreTest, IdsAreFreshForEveryUser)
{
    UserStore& users = MakeStore();
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i)
    {
        User* user = users.CreateUser();
        ASSERT_NE(user, nullptr);
        ASSERT_TRUE(std::regex_match(user->GetId().CStr(), std::regex("[0-9a-f]{32}")));
        ids.insert(user->GetId().CStr());
    }
    // A set drops duplicates, so a single repeated id would leave fewer than 50.
    EXPECT_EQ(ids.size(), 50u);
}

TEST_F(UserStoreTest, TheSharedDocumentSetsUsersAndSlots)
{
    UserStore& users = MakeStore();
    users.Initialise();
    User* first = users.GetUserHandle(0)->GetUser();
    std::vector<User*> seen;
    // Writes down the user in the handle at the moment of each event, so the order of the changes
    // can be checked and not just the final state.
    struct Watcher
    {
        std::vector<User*>* seen;
        void OnChanged(SmartPtr<UserHandleShare> handle) { seen->push_back(handle->GetUser()); }
    } watcher{&seen};
    users.GetUserHandle(0)->Changed().Register(UserHandleShare::ChangedEvent::DelegateType(&watcher, &Watcher::OnChanged));

    // Slot 3 does not exist and a slot value that is not text is skipped.
    ASSERT_TRUE(otherApplication->Write(
        "Users", UsersDocument("\"0\":\"" + IdA + "\",\"3\":\"" + IdB + "\",\"x\":1",
                               UserEntry(IdA, "Ann", "{\"tlid\":\"T-1\",\"tlauth\":\"secret-auth\"}", false) + "," +
                                   UserEntry(IdB, "Bob"))
                     .c_str()));
    // The time goes to one second before the reload is due, then onto it: 1000 + ReloadSeconds - 1
    // must change nothing, 1000 + ReloadSeconds must reload. This pins the limit as inclusive.
    fakeNow += UserStore::ReloadSeconds - 1;
    users.Update();
    EXPECT_EQ(users.GetUserHandle(0)->GetUser(), first); // not due yet
    fakeNow += 1;
    users.Update();

    User* ann = users.FindUser(IdA.c_str());
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(users.FindUser(IdB.c_str()), nullptr);
    EXPECT_EQ(users.GetUserHandle(0)->GetUser(), ann);
    // The slot is emptied before it is filled, so a listener hears null and then Ann, and must
    // cope with a handle that has no user for a moment.
    EXPECT_EQ(seen, (std::vector<User*>{nullptr, ann}));
    // The replaced guest is still a known user; it only loses its slot, which -1 stands for.
    EXPECT_EQ(first->GetSlot(), -1);
    EXPECT_EQ(ann->GetSlot(), 0);
    EXPECT_FALSE(ann->IsGuest());
    EXPECT_STREQ(ann->GetDisplayName(), "Ann");
    EXPECT_STREQ(users.FindUserIdByValue("tlid", "T-1"), IdA.c_str());
    // The online service's id answers to its long name too, but only there.
    EXPECT_STREQ(ann->GetValue("tollamerId"), "T-1");
    EXPECT_FALSE(ann->HasValue("tollamerId"));
    EXPECT_TRUE(ann->HasValue("tlid"));
    EXPECT_EQ(ann->GetValue("missing"), nullptr);
    // The first guest, Ann and Bob. Bob counts although slot 3 was skipped, since users are made
    // from "users" and not from the slots.
    EXPECT_EQ(provider->created.size(), 3u);

    // A slot naming no known user empties it.
    seen.clear();
    ASSERT_TRUE(otherApplication->Write("Users", UsersDocument("\"0\":\"" + std::string(32, 'c') + "\"", "").c_str()));
    fakeNow += UserStore::ReloadSeconds;
    users.Update();
    EXPECT_EQ(users.GetUserHandle(0)->GetUser(), nullptr);
    ASSERT_FALSE(seen.empty());
    // How often the change is announced is left open; what matters is that there was an event and
    // that none of them showed a user.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), nullptr), std::ptrdiff_t(seen.size()));
    // Users the document lacks stay.
    EXPECT_NE(users.FindUser(IdA.c_str()), nullptr);

    // The secret values never reach the log.
    EXPECT_FALSE(log->Contains("secret-auth"));
}

// Without a shared store the timed reload finds the document it holds in the
// save folder: a frame that reloads then leaves the heap alone, and a
// document changed there is still taken up.
TEST_F(UserStoreTest, TheTimedReloadOfAnUnchangedDocumentLeavesTheHeapAlone)
{
    // The store saves through its key store when the fixture ends it: the
    // key store outlives the test.
    static KeyStore mirrorOnly("", Group, SaveId);
    UserStore& users = MakeStore();
    // Replaces the key store that MakeStore set. This has to come before Initialise, so that the
    // first load and save already use this one.
    users.SetKeyStore(&mirrorOnly);
    users.Initialise();
    User* first = users.GetUserHandle(0)->GetUser();
    ASSERT_NE(first, nullptr);
    // A text short enough for the string's inline buffer could be copied without the heap, and a
    // count of zero would then prove nothing.
    ASSERT_GT(users.GetLastUsersText().Length(), AsciiString::kInlineLength);
    // One reload runs before the measured one, so memory that is taken only the first time does
    // not spoil the count.
    fakeNow += UserStore::ReloadSeconds;
    users.Update();

    fakeNow += UserStore::ReloadSeconds;
    // Only Update stands between the two readings, because the test macros may allocate
    // themselves.
    const uint64_t before = PelvaneTest::HeapAllocations();
    users.Update();
    const uint64_t allocations = PelvaneTest::HeapAllocations() - before;
    // Where allocations cannot be counted, only this check is dropped; the others still run.
    if (PelvaneTest::HeapCountAvailable())
    {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(users.GetUserHandle(0)->GetUser(), first);

    ASSERT_TRUE(mirrorOnly.Write("Users", UsersDocument("\"0\":\"" + IdA + "\"", UserEntry(IdA, "Ann")).c_str()));
    fakeNow += UserStore::ReloadSeconds;
    users.Update();
    User* ann = users.FindUser(IdA.c_str());
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(users.GetUserHandle(0)->GetUser(), ann);
}

TEST_F(UserStoreTest, AConflictingSaveAdoptsTheOtherApplicationsDocumentAtOnce)
{
    UserStore& users = MakeStore();
    users.Initialise();
    const std::string mine = SharedUsers();

    // The other application changes the document between two saves.
    const std::string theirs = UsersDocument("\"0\":\"" + IdB + "\"", UserEntry(IdB, "Bob"));
    AsciiString stored;
    ASSERT_TRUE(otherApplication->Read("Users", stored));
    // Goes through only if the item still holds the text just read. After it, the text this store
    // remembers from its last save is out of date, which sets up the conflict.
    ASSERT_TRUE(otherApplication->WriteIfUnchanged("Users", theirs.c_str(), stored.CStr()));

    // Makes this store's own text differ from theirs. The change loses: the save below finds a
    // foreign text and takes that over instead of writing.
    users.GetUserHandle(0)->GetUser()->SetDisplayName("Changed here");
    users.SaveUsers();

    // The shared item keeps their text, and this store took it on the spot.
    EXPECT_EQ(SharedUsers(), theirs);
    ASSERT_NE(users.FindUser(IdB.c_str()), nullptr);
    EXPECT_EQ(users.GetUserHandle(0)->GetUser(), users.FindUser(IdB.c_str()));
    // The last known text is what the next save is compared with. It must now be theirs, or each
    // later save would run into the same conflict.
    EXPECT_EQ(std::string(users.GetLastUsersText().CStr()), theirs);

    // The next save starts from their text and goes through.
    users.SaveUsers();
    // The text differs from theirs because the first guest, which their document lacks, is still
    // known here and is written beside Bob.
    EXPECT_NE(SharedUsers(), theirs);
    EXPECT_NE(SharedUsers().find(IdB), std::string::npos);
    EXPECT_NE(SharedUsers(), mine);
}

TEST_F(UserStoreTest, ARememberedUserInAnotherSlotStartsOneSwitchRequest)
{
    // Written before the store exists, so Initialise finds both users and puts Ann in slot 0, and
    // the local document comes to remember her.
    ASSERT_TRUE(keyStore->Write("Users", UsersDocument("\"0\":\"" + IdA + "\"",
                                                       UserEntry(IdA, "Ann") + "," + UserEntry(IdB, "Bob"))
                                             .c_str()));
    UserStore& users = MakeStore();
    users.Initialise();
    User* ann = users.FindUser(IdA.c_str());
    User* bob = users.FindUser(IdB.c_str());
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(bob, nullptr);
    SwitchIdentity identity;
    // The identity belongs to Bob, the user in the slot. It is the one asked, and the user handed
    // to it is Ann, the one to switch to.
    bob->LinkIdentity(&identity);
    RecordingAuthentication authentication;
    authentication.SetEnabled(true);
    manager.GetBackend()->AddService(&authentication);

    struct Listener
    {
        std::vector<std::pair<User*, User*>> records;
        std::vector<std::pair<User*, int32_t>> results;
        void OnRecord(User* remembered, User* slotUser) { records.emplace_back(remembered, slotUser); }
        void OnResult(User* user, int32_t result) { results.emplace_back(user, result); }
    } listener;
    users.SlotRecordListeners().Register(UserStore::SlotRecordEvent::DelegateType(&listener, &Listener::OnRecord));
    users.SwitchResultListeners().Register(
        UserStore::SwitchResultEvent::DelegateType(&listener, &Listener::OnResult));

    // "LocalUsers" remembers Ann; the shared document now puts Bob in slot 0.
    const std::string remembered = std::string(users.GetLastLocalUsersText().CStr());
    ASSERT_NE(remembered.find(IdA), std::string::npos);
    ASSERT_TRUE(LocalKeyStore::Write(
        "LocalUsers", ("{\"slots\":{\"0\":{\"localGUID\":\"" + IdA + "\",\"tlauth\":\"auth-A\"}}}\n").c_str(),
        remembered.c_str()));
    ASSERT_TRUE(otherApplication->Write("Users", UsersDocument("\"0\":\"" + IdB + "\"",
                                                               UserEntry(IdA, "Ann") + "," + UserEntry(IdB, "Bob"))
                                                     .c_str()));
    fakeNow += UserStore::ReloadSeconds;
    users.Update();

    // The local document's tlauth is put on the remembered user, although another user holds the
    // slot.
    EXPECT_STREQ(ann->GetValue("tlauth"), "auth-A");
    ASSERT_NE(users.GetPendingSwitch(), nullptr);
    EXPECT_EQ(users.GetPendingSwitch()->GetRememberedUser(), ann);
    EXPECT_EQ(users.GetPendingSwitch()->GetSlotUser(), bob);
    EXPECT_EQ(identity.requested, std::vector<User*>{ann});
    EXPECT_EQ(listener.records, (std::vector<std::pair<User*, User*>>{{ann, bob}}));
    EXPECT_TRUE(listener.results.empty()); // refused: nothing confirmed
    EXPECT_FALSE(log->Contains("auth-A"));

    // A second mismatch replaces the request; this time the identity agrees,
    // the default confirmation runs and the listeners hear the result.
    SlotSwitchRequest* first = users.GetPendingSwitch();
    identity.requestAnswer = 1;
    ASSERT_TRUE(LocalKeyStore::Write(
        "LocalUsers", ("{\"slots\":{\"0\":{\"localGUID\":\"" + IdA + "\",\"tlauth\":\"auth-A2\"}}}\n").c_str(),
        users.GetLastLocalUsersText().CStr()));
    // Only tlauth differs from the text loaded before, and that is enough for the document to be
    // taken up again. The direct call does not wait for the timed reload, so the clock stays where
    // it is.
    users.LoadLocalUsers();
    EXPECT_NE(users.GetPendingSwitch(), first);
    EXPECT_STREQ(ann->GetValue("tlauth"), "auth-A2");
    EXPECT_EQ(identity.confirmed, std::vector<User*>{ann});
    // The result is reported for Bob, the user in the slot, while the identity was asked to
    // confirm Ann.
    EXPECT_EQ(listener.results, (std::vector<std::pair<User*, int32_t>>{{bob, SlotSwitchRequest::ResultDone}}));
    ASSERT_EQ(authentication.results.size(), 1u);
    EXPECT_EQ(authentication.results[0].user, bob);
    EXPECT_EQ(authentication.results[0].result, SlotSwitchRequest::ResultDone);
    EXPECT_EQ(authentication.results[0].fromStore, 1);

    // A switch handler takes the confirmed request in place of the default.
    struct Handler
    {
        SlotSwitchRequest* handled = nullptr;
        void Handle(SlotSwitchRequest* request) { handled = request; }
    } handler;
    users.SetSwitchHandler(UserStore::SwitchHandler(&handler, &Handler::Handle));
    ASSERT_TRUE(LocalKeyStore::Write(
        "LocalUsers", ("{\"slots\":{\"0\":{\"localGUID\":\"" + IdA + "\",\"tlauth\":\"auth-A3\"}}}\n").c_str(),
        users.GetLastLocalUsersText().CStr()));
    users.LoadLocalUsers();
    EXPECT_EQ(handler.handled, users.GetPendingSwitch());
    // Still the one confirmation from the round before: with a handler set, the identity is asked
    // for the switch but no longer told to confirm it.
    EXPECT_EQ(identity.confirmed.size(), 1u);
    // The identity and the service are locals of this test, while Bob and the manager live on
    // until the fixture ends, so both are taken out here.
    bob->UnlinkIdentity(&identity);
    manager.GetBackend()->RemoveService(&authentication);
}

TEST_F(UserStoreTest, HostileSharedDocumentsAreIgnoredAndLoseNothing)
{
    // The 64 arrays sit inside the outer object, which makes 65 levels in all.
    std::string deep = "{\"name\":";
    for (int i = 0; i < 64; ++i)
        deep += "[";
    deep += std::string(64, ']') + ",\"slots\":{},\"users\":{}}";
    std::string many;
    // Counting from 0 up to and including 256 gives 257 users, one more than the limit.
    for (int i = 0; i <= 256; ++i)
    {
        // Room for 32 digits and the closing zero. The number is padded with zeros on the left, so
        // 255 becomes thirty zeros and "ff", a distinct id of the right length for each user.
        char id[33];
        std::snprintf(id, sizeof id, "%032x", i);
        many += (i > 0 ? "," : "") + UserEntry(id, "Many");
    }
    // The name alone is as long as the limit, so the document around it is sure to push the size
    // over, whatever value the limit has.
    const std::string big =
        UsersDocument("", UserEntry(IdA, std::string(UserStore::MaxUsersSize, 'n')));
    const struct
    {
        const char* name;
        std::string text;
        const char* logged;
    } cases[] = {
        {"over 64 KiB", big, "over 65536 bytes"},
        {"64 levels deep", deep, "64 levels deep"},
        {"257 users", UsersDocument("", many), "more than 256 users"},
        {"not JSON", "{\"users\":", "unreadable (no JSON object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        store.reset();
        provider->created.clear();
        UserStore& users = MakeStore();
        users.Initialise();
        User* own = users.GetUserHandle(0)->GetUser();
        ASSERT_TRUE(otherApplication->Write("Users", c.text.c_str()));
        // Cleared after Initialise and the write, so the errors counted below come from the
        // reloads and the save that follow.
        log->Clear();

        fakeNow += UserStore::ReloadSeconds;
        users.Update();
        users.SaveUsers(); // must not write over their document
        fakeNow += UserStore::ReloadSeconds;
        users.Update();

        // Two reloads and a save meet the same bad text, yet it is reported once. Without that, a
        // bad document would fill the log with a line at each reload.
        EXPECT_EQ(log->Count(LogLevel::Error), 1);
        EXPECT_TRUE(log->Contains(c.logged));
        // A refused document is refused as a whole: in the case of 257 users, not even the first
        // 256 are taken.
        EXPECT_EQ(users.GetUsers().size(), 1u);
        EXPECT_EQ(users.GetUserHandle(0)->GetUser(), own);
        EXPECT_EQ(provider->created.size(), 1u);
        EXPECT_EQ(SharedUsers(), c.text);
    }
}

// Without a shared store the users document is the application's own file:
// a damaged one is kept aside with a log line, the users are saved anew in
// its place (no complaint of another writer), and the next start reads them.
TEST_F(UserStoreTest, ADamagedOwnUsersDocumentIsKeptAsideAndSavedAnew)
{
    {
        // The block ends only this reference. The store itself lives on until the first reset in
        // the loop, and leaves a local users document behind for the first case.
        UserStore& earlier = MakeStore();
        earlier.Initialise();
    }
    // The first text has its length given because it ends in a zero byte: nine characters and the
    // zero make 10. Without the length the string would stop before the zero.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", std::string("{\"users\":\0", 10)},
        {"cut short", "{\"users\":"},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE(what);
        // Ended before the key store is replaced below, since the store still points to the old
        // one and saves through it. For the same reason the damaged bytes are written after this,
        // or that save would overwrite them.
        store.reset();
        // Removes the copy of the round before, so the file checked below must come from this one.
        // Nothing happens if there is none.
        std::filesystem::remove(PathOf("KeyStore.Users.txt.bad"));
        // The local users document of the run before stays: it is read, not
        // blamed on another writer, before it is written anew.
        keyStore.emplace("", Group, SaveId);
        WriteText("KeyStore.Users.txt", bytes);
        log->Clear();
        UserStore& users = MakeStore();
        users.Initialise();
        const std::string id = users.GetUserHandle(0)->GetUser()->GetId().CStr();
        EXPECT_TRUE(ReadText("KeyStore.Users.txt.bad") == bytes);
        EXPECT_TRUE(log->Contains("kept as KeyStore.Users.txt.bad", LogLevel::Error)) << AllLines();
        EXPECT_EQ(log->Count(LogLevel::Error), 1) << AllLines();
        EXPECT_EQ(log->Count(LogLevel::Warning), 0) << AllLines();
        EXPECT_NE(ReadText("KeyStore.Users.txt").find(id), std::string::npos);

        store.reset();
        log->Clear();
        UserStore& again = MakeStore();
        again.Initialise();
        // The same id shows that the user was read from the saved document; a new guest would have
        // a new one.
        EXPECT_EQ(std::string(again.GetUserHandle(0)->GetUser()->GetId().CStr()), id);
        EXPECT_EQ(log->Count(LogLevel::Error) + log->Count(LogLevel::Warning), 0) << AllLines();
    }
}

TEST_F(UserStoreTest, DestroyedUsersLeaveTheirSlotAndIndexAndAreAnnouncedAtTheEnd)
{
    UserStore& users = MakeStore();
    users.Initialise();
    User* user = users.GetUserHandle(0)->GetUser();
    const std::string id = user->GetId().CStr();
    // With true as the last argument the value is saved at once: the next line finds it on disk
    // without a call to SaveUsers.
    user->SetValue("tlid", "T-9", true);
    EXPECT_NE(SharedUsers().find("T-9"), std::string::npos);

    // Takes the user out of its slot, both lookups and the saved document straight away, but the
    // provider hears of it only when the store ends.
    users.DestroyUser(user);
    EXPECT_EQ(users.GetUserHandle(0)->GetUser(), nullptr);
    EXPECT_EQ(users.FindUser(id.c_str()), nullptr);
    EXPECT_EQ(users.FindUserIdByValue("tlid", "T-9"), nullptr);
    EXPECT_EQ(SharedUsers().find(id), std::string::npos);
    EXPECT_TRUE(provider->destroyed.empty());

    // The empty slot takes a new guest.
    EXPECT_TRUE(users.AssignUserToSlot(0, true));
    EXPECT_FALSE(users.AssignUserToSlot(0, true)); // taken
    EXPECT_FALSE(users.AssignUserToSlot(1, true)); // no such slot
    const std::string next = users.GetUserHandle(0)->GetUser()->GetId().CStr();
    store.reset();
    // At the end, the user still in use is announced first and the one destroyed earlier after it.
    EXPECT_EQ(provider->destroyed, (std::vector<std::string>{next, id}));
}

namespace
{

// Answers every forwarded operation with its number.
class CountingIdentity : public UserIdentity
{
public:
    // One number serves all the forwarded calls, so a result shows which identity it came from. A
    // null display name means this identity has none to offer.
    explicit CountingIdentity(int32_t answer, const char* display = nullptr) : answer(answer), display(display) {}
    const char* GetName() const override { return display != nullptr ? display : "counting"; }
    const char* GetDisplayName() const override { return display; }
    int32_t HasValue(const char* key) const override { return std::string(key) == "card" ? 1 : 0; }
    const char* GetValue(const char* key) const override { return std::string(key) == "card" ? "from-identity" : ""; }
    int32_t ForwardPair(intptr_t, intptr_t) override { return answer; }
    int32_t Accepts(intptr_t) override { return answer; }
    int32_t GetCount() override { return answer; }
    int32_t GetResult(intptr_t) override { return answer; }
    int32_t Handle(intptr_t, intptr_t, intptr_t, intptr_t, const HandlerCallback&) override { return answer; }
    void OnUnlinked(User*) override { ++unlinked; }

    // Not const, so a test can change the answer after the identity is linked.
    int32_t answer;
    const char* display;
    int unlinked = 0;
};

} // namespace

TEST(UserTest, ForwardingFollowsItsRulesOverTheIdentities)
{
    struct Callback
    {
        std::vector<std::pair<int32_t, int32_t>> calls;
        void Call(int32_t a, int32_t b) { calls.emplace_back(a, b); }
    } callback;
    const User::HandlerCallback handlerCallback(&callback, &Callback::Call);

    User alone(nullptr);
    EXPECT_EQ(alone.ForwardPair(1, 2), 0);
    EXPECT_FALSE(alone.AnyIdentityAccepts(1));
    EXPECT_EQ(alone.FirstIdentityHandler(1, 2, 3, 4, handlerCallback), 0);
    // With no identity to handle the call, the callback is run once with two zeros, so the caller
    // still gets an answer.
    EXPECT_EQ(callback.calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));

    User user(nullptr);
    CountingIdentity zero(0);
    CountingIdentity two(2, "Shown");
    CountingIdentity three(3);
    // The order of linking is the order of asking, and the results below depend on it: the answers
    // come as 0, 2, 3.
    for (CountingIdentity* identity : {&zero, &two, &three})
        user.LinkIdentity(identity);
    EXPECT_EQ(user.ForwardPair(1, 2), 3);      // the last answer
    // The sum takes in all the identities: 0 + 2 + 3.
    EXPECT_EQ(user.SumIdentityCounts(), 5);
    EXPECT_EQ(user.FirstIdentityResult(1), 2); // the first non-zero
    callback.calls.clear();
    // The 0 counts as not handled, so the search goes on and ends at the 2.
    EXPECT_EQ(user.FirstIdentityHandler(1, 2, 3, 4, handlerCallback), 2);
    EXPECT_FALSE(user.AnyIdentityAccepts(1)); // only an answer of 1 accepts
    three.answer = 1;
    EXPECT_TRUE(user.AnyIdentityAccepts(1));
    EXPECT_TRUE(callback.calls.empty());          // handled: no fallback call
    // The first identity has no display name and is passed over, so the name comes from the
    // second.
    EXPECT_STREQ(user.GetDisplayName(), "Shown");
    EXPECT_TRUE(user.HasValue("card"));
    EXPECT_STREQ(user.GetValue("card"), "from-identity");
    user.SetValue("card", "", false);
    EXPECT_STREQ(user.GetValue("card"), ""); // a stored value wins, empty or not

    // The identities are declared after the user and so end before it; unlinking them here keeps
    // the user from holding pointers to objects that are gone.
    user.UnlinkAllIdentities();
    EXPECT_EQ(zero.unlinked + two.unlinked + three.unlinked, 3);
    EXPECT_TRUE(user.GetIdentityNames().empty());
    EXPECT_STREQ(user.GetDisplayName(), "No Name");
}
