// The online login's backup and restore against the cloud store and the key
// store of a scratch save folder and the scripted online account: the
// record's bytes, the refusal codes, a matching login, no overwrite, the
// restore's merge of the device's items and starfruit, the secrets kept out
// of the record and the log; the support button's catalogue settings, the
// fixed account, the network preference and the news button on a small
// screen.
#include "Game/App/Online/OnlineLogin.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Vars/NamedValueStore.h"
#include "Crypto/Base64.h"
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Saving/CloudKeyValueStoreFile.h"
#include "IO/Saving/SaveFolderTest.h"
#include "IO/Documents/Settings.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "support/Runs/ChildExit.h"
#include "support/Fakes/ScriptedOnlineAccount.h"
#include "support/Fakes/SocialRecording.h"
#include "UI/Scripts/ScriptTestSupport.h"
#include "UI/Animation/UIAnimation.h"

#include <gtest/gtest.h>

#include <json/reader.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::NamedValueStore;

namespace
{

const char* const kCloudFile = Pelvane::CloudKeyValueStoreFile::FileName;
// The key store keeps the password in a file of its own, apart from the cloud record. Its content
// is the text followed by one NUL byte, which the comparisons below spell out.
const char* const kKeyStoreFile = "LocalKeyStore.TollamerLoginBackup.txt";
// A distinctive text, so that finding it in the record, the cloud file or the log can only mean
// that the password leaked there.
const char* const kPassword = "Kiwi-Secret-77";

// The defaults describe a guest: no id and not a signed-in account. A backup needs the signed-in
// form, which BackUp builds.
OnlineUser User(const char* name, const char* password, bool signedIn = false, const char* id = "")
{
    OnlineUser user;
    user.name = name;
    user.password = password;
    user.id = id;
    user.signedInAccount = signedIn;
    return user;
}

// Returns -1 for a name the wallet does not know, so a test expecting 0 also proves that the name
// is present.
int32_t Count(const char* id)
{
    for (const NamedValueStore::NamedValue& value : NamedValueStore::GetInstance().GetValues())
    {
        if (value.name == id)
            return value.value;
    }
    return -1;
}

// Reads through a fresh CoinValue, while the tests set the amount as a store record under
// CoinValue::kCurrency.
int32_t Starfruit()
{
    return CoinValue().GetStarfruitCurrency();
}

class OnlineLoginTest : public SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        game_work.Reset();
        ResetOnlineAccount();
        InstallScriptedOnlineAccount();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        ResetStartupServices();
        SocialRecording::RemoveRecordingNetwork();
        ClearStartupCalls();
        RemoveOnlineLogin();
        settings.Parse("login_backup_placeholder = Tamarind\n");
        // The global instance points at this fixture's member. TearDown has to set it back to null
        // before the member is destroyed, or later readers would follow a dangling pointer.
        Pelvane::Settings::SetInstance(&settings);
        // The wallet is process-wide and keeps its names: every count to 0.
        NamedValueStore& store = NamedValueStore::GetInstance();
        // The loop ends at the first index without a name, where GetNameAt returns null.
        for (size_t i = 0; const char* name = store.GetNameAt(i); ++i)
            store.SetValue({name, 0});
        store.SetRecord({CoinValue::kCurrency, "", 0});
        // Present and reachable is the starting state for every test here; a test about a missing
        // network switches it off itself.
        account().SetProviderPresent(true);
        account().SetReachable(true);
    }

    void TearDown() override
    {
        RemoveOnlineLogin();
        ResetOnlineAccount();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        ResetStartupServices();
        SocialRecording::RemoveRecordingNetwork();
        Pelvane::Settings::SetInstance(nullptr);
        game_work.Reset();
        // The base class goes last, in reverse of SetUp, so that everything above is taken down
        // while the scratch folder's fixture is still in place.
        SaveFolderTest::TearDown();
    }

    static ScriptedOnlineAccount& account() { return GetScriptedOnlineAccount(); }
    static int Status() { return game_work.iCloudStatusCode.Get(); }

    // A signed-in login of that user, backed up through the status callback.
    void BackUp(const char* name, const char* password)
    {
        // The user has to be in place before the status callback runs, because the callback
        // receives only two numbers and takes name, password and id from the account. Result 0
        // with code 0 is the successful login that triggers the backup.
        account().SetLocalUser(User(name, password, true, "id-1"));
        account().SetSignedIn(true);
        OnTollamerLoginStatus(0, 0);
    }

    // The record's bytes as the cloud file holds them.
    std::vector<uint8_t> StoredRecord() const
    {
        Json::Value root;
        std::istringstream in(ReadText(kCloudFile));
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
        // The buffer is far larger than the 136 bytes of a record, so a record of a wrong size
        // shows its real length to the caller.
        std::vector<uint8_t> bytes(4096);
        const int size = Pelvane::Base64Decode(root["saveData_0"].asCString(), bytes.data(), bytes.size());
        EXPECT_EQ(root["NumBytes"].asInt(), size);
        // A negative decode result becomes an empty vector; cast directly, it would turn into an
        // enormous size.
        bytes.resize(static_cast<size_t>(std::max(size, 0)));
        return bytes;
    }

    // A device that holds items, packs and starfruit, on which a guest
    // user (not a signed-in account) plays and a backup of "fruitfan"
    // exists.
    void PrepareRestore(int32_t deviceStarfruit)
    {
        InitLoginBackup();
        // The backup must come first, made as the signed-in user. Only then does the device switch
        // to the guest, so that the restore finds a backup that differs from the current user.
        BackUp("fruitfan", kPassword);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(Status(), 6);
        account().SetLocalUser(User("guest", "", false));
        account().SetSignedIn(false);
        NamedValueStore& store = NamedValueStore::GetInstance();
        // Three kinds of entries for the merge to choose from. After a completed restore only
        // 40002 keeps its count of 3; 50101 and 30001 end at 0, although 50101 has a catalogue
        // product as well.
        store.SetValue({"40002", 3});
        store.SetValue({"50101", 2});
        store.SetValue({"30001", 4});
        store.SetRecord({CoinValue::kCurrency, "", deviceStarfruit});
        AddProduct("40002");
        AddProduct("50101");
        // Moves the status away from the 6 of the backup, so that each outcome of the restore (2,
        // 3 or 4) shows as a change and 1 means that nothing was decided yet.
        game_work.iCloudStatusCode.Set(1);
        ClearStartupCalls();
    }

    // A product of the store's catalogue with its settings text.
    static void AddProduct(const char* id, const char* json = "")
    {
        // The record is a local that ends with this call, so tests never keep its address and look
        // the product up again by its id through Product.
        Pelvane::StoreProduct record;
        record.SetCatalogueId(id);
        record.customJSON = json;
        Pelvane::ProductCatalogue::GetInstance().AddProduct(&record);
    }

    static Pelvane::StoreProduct* Product(const char* id)
    {
        return Pelvane::ProductCatalogue::GetInstance().FindProduct(Pelvane::AsciiString(id));
    }

    // Compares whole entries, arguments included: a call logged with a different user name or
    // number does not count.
    size_t CallsNamed(const std::string& call) const
    {
        const std::vector<std::string>& calls = GetStartupCalls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }

    Pelvane::Settings settings;
};

// --- The record

TEST(TollamerUserInfoTest, TheRecordHoldsItsTwoTextsAtTheirPlacesAndRefusesAnyOtherSize)
{
    // The record is 136 bytes: 4 zero bytes, a 68-byte name field at 4 and a 64-byte password
    // field at 72. Each field keeps one byte for its NUL, so the longest name has 67 characters,
    // at bytes 4 to 70, with the NUL at 71.
    TollamerUserInfo info;
    info.userName = std::string(TollamerUserInfo::kMaxName, 'n');
    info.password = "ref";
    uint8_t bytes[TollamerUserInfo::kSize];
    ASSERT_TRUE(WriteTollamerUserInfo(info, bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(bytes[4], 'n');
    EXPECT_EQ(bytes[70], 'n');
    EXPECT_EQ(bytes[71], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 72)), "ref");
    EXPECT_EQ(bytes[135], 0);

    TollamerUserInfo back;
    ASSERT_TRUE(ReadTollamerUserInfo(bytes, sizeof bytes, back));
    EXPECT_EQ(back.userName, info.userName);
    EXPECT_EQ(back.password, "ref");
    // One byte short is already refused: the size must match exactly, not just be large enough for
    // the texts.
    EXPECT_FALSE(ReadTollamerUserInfo(bytes, 135, back));
    EXPECT_FALSE(ReadTollamerUserInfo(bytes, 32, back));

    // A field filled to its end has no NUL: no record.
    uint8_t unended[TollamerUserInfo::kSize];
    // Starts from a valid record and fills only bytes 72 to 135, so the name is still well formed
    // and the missing NUL of the password field is the sole reason for the refusal.
    std::memcpy(unended, bytes, sizeof unended);
    std::memset(unended + 72, 'p', 64);
    EXPECT_FALSE(ReadTollamerUserInfo(unended, sizeof unended, back));

    // Texts longer than the fields leave the bytes untouched.
    const struct
    {
        // Each pair is one character over in one field while the other fits: 68 against a limit of
        // 67 for the name, 64 against 63 for the password.
        size_t name, password;
    } tooLong[] = {{68, 3}, {3, 64}};
    for (const auto& lengths : tooLong)
    {
        TollamerUserInfo big;
        big.userName = std::string(lengths.name, 'a');
        big.password = std::string(lengths.password, 'b');
        // The 7 is a sentinel. A written record begins with a zero byte, so finding 7 afterwards
        // shows that the lengths were checked before the first byte was stored.
        uint8_t out[TollamerUserInfo::kSize] = {7};
        EXPECT_FALSE(WriteTollamerUserInfo(big, out)) << lengths.name << " " << lengths.password;
        EXPECT_EQ(out[0], 7);
    }
}

// --- The backup

TEST_F(OnlineLoginTest, ABackupHoldsAKeyStoreReferenceInPlaceOfThePasswordInOwnerOnlyFiles)
{
    InitLoginBackup();
    ASSERT_TRUE(IsICloudUsable());
    BackUp("fruitfan", kPassword);
    EXPECT_EQ(Status(), 6);

    const std::vector<uint8_t> record = StoredRecord();
    // ASSERT, because the reads at offsets 4 and 72 below rely on the full size; a shorter record
    // would be read past its end.
    ASSERT_EQ(record.size(), TollamerUserInfo::kSize);
    const std::string bytes(record.begin(), record.end());
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
    EXPECT_STREQ(bytes.c_str() + 4, "fruitfan");
    // The password field names the key-store entry. Whoever reads the cloud record alone learns
    // the user name but has to go to the local key store for the password.
    EXPECT_STREQ(bytes.c_str() + 72, kPasswordReference);
    EXPECT_EQ(ReadText(kCloudFile).find(kPassword), std::string::npos);

    EXPECT_EQ(ReadText(kKeyStoreFile), std::string(kPassword) + '\0');
    // The mask keeps only the permission bits, and 0600 means read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(StatOf(kKeyStoreFile).st_mode & 0777, 0600u);
    EXPECT_EQ(StatOf(kCloudFile).st_mode & 0777, 0600u);
    EXPECT_EQ(AllLines().find(kPassword), std::string::npos);
}

TEST_F(OnlineLoginTest, AUserWithoutPasswordIsBackedUpWithThePlaceholderSetting)
{
    InitLoginBackup();
    // With an empty password the login_backup_placeholder setting from SetUp is what goes into the
    // key store.
    BackUp("fruitfan", "");
    EXPECT_EQ(Status(), 6);
    EXPECT_EQ(ReadText(kKeyStoreFile), std::string("Tamarind") + '\0');

    // The same user later matches the backup through the placeholder.
    game_work.iCloudStatusCode.Set(1);
    // The current user's password is still empty, so the comparison has to apply the same
    // placeholder to it. Compared raw, the user would not match and a sign-in would start instead
    // of status 2.
    RestoreLoginFromiCloudBackup();
    EXPECT_EQ(Status(), 2);
    EXPECT_TRUE(game_work.hasIdFromICloud.Get());
}

TEST_F(OnlineLoginTest, ASecondLoginDoesNotOverwriteTheBackup)
{
    InitLoginBackup();
    BackUp("fruitfan", kPassword);
    // Reset to 0 so that the second login's outcome is visible: a status still at 0 means no
    // backup was made, whereas a leftover 6 from the first would hide that.
    game_work.iCloudStatusCode.Set(0);
    BackUp("otherplayer", "another-secret");
    EXPECT_EQ(Status(), 0);
    const std::vector<uint8_t> record = StoredRecord();
    ASSERT_EQ(record.size(), TollamerUserInfo::kSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data()) + 4, "fruitfan");
    // The key store is checked too. Replacing only the password would leave the first user's name
    // paired with the second user's secret.
    EXPECT_EQ(ReadText(kKeyStoreFile), std::string(kPassword) + '\0');
}

TEST_F(OnlineLoginTest, ANameOrPasswordLongerThanTheRecordMakesNoBackupAndIsReportedWithoutIt)
{
    const std::string longName(TollamerUserInfo::kMaxName + 1, 'n');
    // The letter plus 63 more characters make 64, one over the limit.
    const std::string longPassword = "P" + std::string(TollamerUserInfo::kMaxPassword, 'w');
    const struct
    {
        std::string name, password;
    } cases[] = {{longName, kPassword}, {"fruitfan", longPassword}};
    InitLoginBackup();
    for (const auto& c : cases)
    {
        // Cleared for each case, so the message found below belongs to this attempt and not to the
        // one before.
        log->Clear();
        game_work.iCloudStatusCode.Set(0);
        BackUp(c.name.c_str(), c.password.c_str());
        EXPECT_EQ(Status(), 0) << c.name;
        EXPECT_FALSE(HostExists(kCloudFile));
        // The lengths must be checked before the password is stored; otherwise a name that does
        // not fit would leave a password in the key store with no record referring to it.
        EXPECT_FALSE(HostExists(kKeyStoreFile));
        EXPECT_NE(AllLines().find("not made"), std::string::npos);
        EXPECT_EQ(AllLines().find(c.password), std::string::npos);
        EXPECT_EQ(AllLines().find(c.name), std::string::npos);
    }
}

TEST_F(OnlineLoginTest, AHostileCloudStoreGivesNoRecordAndADamagedOneIsNeverOverwritten)
{
    // Each text is valid JSON but fails in its own way: a count that is too large, negative or a
    // string, and a part that is missing, not base64 or a number. The 5600 characters decode to
    // 4200 bytes instead of 136. In the last case count and data agree on 3 bytes, which is still
    // not the size of a record.
    const std::string cases[] = {
        R"({"NumBytes": 70000, "saveData_0": "AAAA"})",
        R"({"NumBytes": -1, "saveData_0": "AAAA"})",
        R"({"NumBytes": "136", "saveData_0": "AAAA"})",
        R"({"NumBytes": 136})",
        R"({"NumBytes": 136, "saveData_0": "not base64 !"})",
        R"({"NumBytes": 136, "saveData_0": 5})",
        R"({"NumBytes": 136, "saveData_0": ")" + std::string(5600, 'A') + R"("})",
        R"({"NumBytes": 3, "saveData_0": "AAAA"})",
    };
    for (const std::string& text : cases)
    {
        WriteText(kCloudFile, text);
        // Init runs again for each case so that the store reads the file just written.
        InitLoginBackup();
        // A readable store with a bad record still counts as usable; only the load is refused.
        // This separates it from the damaged file further down.
        ASSERT_TRUE(IsICloudUsable()) << text;
        TollamerUserInfo record;
        EXPECT_FALSE(LoadLoginBackup(record)) << text;
    }

    // A file that is not JSON: iCloud is not usable and the file stays.
    const std::string damaged = "{\"NumBytes\": 136, \"saveData_0\": \"AAAA\"";
    WriteText(kCloudFile, damaged);
    InitLoginBackup();
    EXPECT_FALSE(IsICloudUsable());
    // The login itself succeeds, yet neither file is touched: with iCloud unusable, the key store
    // must not receive a password either.
    BackUp("fruitfan", kPassword);
    EXPECT_EQ(ReadText(kCloudFile), damaged);
    EXPECT_FALSE(HostExists(kKeyStoreFile));
}

TEST_F(OnlineLoginTest, ABackupWrittenByAnotherRunningCopyReachesThisOne)
{
    // The store is loaded before the fork, while it is empty, so this process can learn of the
    // backup only by noticing that the file changed.
    InitLoginBackup();
    ASSERT_TRUE(IsICloudUsable());
    TollamerUserInfo record;
    ASSERT_FALSE(LoadLoginBackup(record));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The other copy backs up its login into the same save folder.
        InitLoginBackup();
        // The child saves only the record and puts nothing into the key store. It leaves through
        // _exit, which skips static destructors and exit handlers, so that it does not run the
        // test program's own shutdown; its exit code tells the parent whether the save worked.
        TollamerUserInfo theirs;
        theirs.userName = "fruitfan";
        theirs.password = kPasswordReference;
        ::_exit(SaveLoginBackup(theirs) ? 0 : 1);
    }
    // Waiting for the exit puts the child's save before the update below, so the change is certain
    // to be on disk when the parent looks.
    ASSERT_EQ(PelvaneTest::WaitForChildExit(child, 60000), 0) << "the other copy did not save in time";

    log->Clear();
    // The post-update event is what makes the store look at its file again; without it
    // LoadLoginBackup would still answer from the old content.
    Pelvane::ApplicationEvents::GetInstance().RaisePostUpdate(1.0f);
    EXPECT_TRUE(log->Contains("Cloud store: its file changed (another copy of the game saved)")) << AllLines();
    ASSERT_TRUE(LoadLoginBackup(record));
    EXPECT_EQ(record.userName, "fruitfan");
    RestoreLoginFromiCloudBackup();
    EXPECT_TRUE(game_work.hasIdFromICloud.Get());
    EXPECT_EQ(AllLines().find("fruitfan"), std::string::npos);
    EXPECT_EQ(AllLines().find(kPasswordReference), std::string::npos);
}

// --- The status codes

TEST_F(OnlineLoginTest, ARefusalCodeClearsTheBackupAndItsPassword)
{
    InitLoginBackup();
    // The backup is made anew for each code because the code before it cleared everything. From
    // the second round on this also shows that a cleared store accepts a new backup.
    for (const int32_t code : {217, 219, 404, 405, 535, 669})
    {
        BackUp("fruitfan", kPassword);
        ASSERT_EQ(Status(), 6) << code;
        log->Clear();
        OnTollamerLoginStatus(0, code);
        EXPECT_EQ(Status(), 4) << code;
        // The record is gone from the store: no backup, not one of a wrong size.
        TollamerUserInfo record;
        EXPECT_FALSE(LoadLoginBackup(record)) << code;
        const std::string cloudText = ReadText(kCloudFile);
        // The keys themselves must be gone. Left with empty or short data, the next load would
        // find a record of the wrong size and log that, which the check after these excludes.
        EXPECT_EQ(cloudText.find("NumBytes"), std::string::npos) << cloudText;
        EXPECT_EQ(cloudText.find("saveData_"), std::string::npos) << cloudText;
        EXPECT_FALSE(log->Contains("Size of data retrieved from cloud")) << code;
        // The key-store file remains but holds only the closing NUL, which is an empty password.
        EXPECT_EQ(ReadText(kKeyStoreFile), std::string(1, '\0'));
        EXPECT_FALSE(game_work.hasIdFromICloud.Get());
    }
    // Another code changes nothing; 914 is told apart.
    BackUp("fruitfan", kPassword);
    // 500 is a server's failure and says nothing about the account, so status and record stay as
    // the backup left them.
    OnTollamerLoginStatus(0, 500);
    EXPECT_EQ(Status(), 6);
    // 914 changes the status to 5 but, unlike the refusal codes, keeps the record, as the load at
    // the end shows.
    OnTollamerLoginStatus(0, 914);
    EXPECT_EQ(Status(), 5);
    TollamerUserInfo record;
    EXPECT_TRUE(LoadLoginBackup(record));
}

TEST_F(OnlineLoginTest, ASuccessfulLoginSetsTheIdAndRunsTheFollowUps)
{
    InitLoginBackup();
    BackUp("fruitfan", kPassword);
    // The id comes from the account's user as set by BackUp, not from the callback's arguments.
    EXPECT_STREQ(game_work.tollamerId.Get().CStr(), "id-1");
    // Exactly one call each for one successful login; SetUp emptied the call log before, so
    // nothing earlier is counted.
    for (const char* call : {"Menus.RefreshConsumableCounter", "Menus.RefreshListDataSources",
                             "Menus.ReadRewardedVideoSettings", "Menus.CreateLocationOffers"})
        EXPECT_EQ(CallsNamed(call), 1u) << call;
}

// --- The restore

TEST_F(OnlineLoginTest, AMatchingLoginSetsTwoAndSignsNothingIn)
{
    InitLoginBackup();
    BackUp("fruitfan", kPassword);
    // Runs with and without the signed-in flag: name and password alone decide whether the current
    // user matches the backup.
    for (const bool signedIn : {true, false})
    {
        account().SetLocalUser(User("fruitfan", kPassword, signedIn));
        game_work.iCloudStatusCode.Set(1);
        RestoreLoginFromiCloudBackup();
        EXPECT_EQ(Status(), 2);
        EXPECT_EQ(account().GetSignInCount(), 0);
        // The callback is registered even when no sign-in follows, so that a later login still
        // reports here.
        EXPECT_EQ(account().GetStatusCallback(), &OnTollamerLoginStatus);
    }
}

TEST_F(OnlineLoginTest, ARestoreSignsInAndCarriesTheItemsAndStarfruitOverOnceItCompleted)
{
    PrepareRestore(500);
    // The restore only starts a sign-in with the backed-up name and the password fetched from the
    // key store. The merge waits in a pending state until the status callback reports success.
    RestoreLoginFromiCloudBackup();
    ASSERT_TRUE(account().HasPendingSignIn());
    EXPECT_EQ(account().GetPendingName(), "fruitfan");
    EXPECT_EQ(account().GetPendingPassword(), kPassword);
    // Nothing is merged before the sign-in completed.
    EXPECT_EQ(Status(), 1);
    EXPECT_TRUE(IsLoginMergePending());
    EXPECT_EQ(Starfruit(), 500);

    // Completing with code 0 reports through the registered status callback, which sets status 3
    // and merges.
    ASSERT_TRUE(account().CompleteSignIn(0));
    EXPECT_EQ(Status(), 3);
    EXPECT_EQ(Count("40002"), 3);
    EXPECT_EQ(Count("50101"), 0);
    EXPECT_EQ(Count("30001"), 0);
    // The device's 500 is kept, not added a second time to what the account holds.
    EXPECT_EQ(Starfruit(), 500);
    EXPECT_TRUE(Product("40002")->IsPurchased()) << "the merged item's product is owned";
    EXPECT_FALSE(IsLoginMergePending());
    EXPECT_EQ(AllLines().find(kPassword), std::string::npos);
    // The call log is searched besides the text log, because the sign-in itself passes the
    // password through the account.
    for (const std::string& call : GetStartupCalls())
        EXPECT_EQ(call.find(kPassword), std::string::npos) << call;
}

TEST_F(OnlineLoginTest, ARestoreMergesOnceHoweverManyGamesEndBeforeItCompletes)
{
    PrepareRestore(500);
    RestoreLoginFromiCloudBackup();
    // A second restore while the first sign-in is still pending must not start another; otherwise
    // two completions could each merge the same items.
    RestoreLoginFromiCloudBackup();
    EXPECT_EQ(account().GetSignInCount(), 1);
    ASSERT_TRUE(account().CompleteSignIn(0));
    EXPECT_EQ(Count("40002"), 3);

    // Later games find the account signed in and matching the backup.
    RestoreLoginFromiCloudBackup();
    EXPECT_EQ(Status(), 2);
    EXPECT_EQ(account().GetSignInCount(), 1);
    EXPECT_EQ(Count("40002"), 3);
    EXPECT_EQ(Starfruit(), 500);
}

TEST_F(OnlineLoginTest, TheMergeNeverLeavesTheStarfruitBelowTheAccountsAmount)
{
    // The result is the larger of the two amounts, not their sum: device 500 and account 800 give
    // 800, not 1300, and an empty device takes the account's 120.
    const struct
    {
        int32_t device, account, expected;
    } cases[] = {{500, 0, 500}, {500, 800, 800}, {0, 120, 120}};
    for (const auto& c : cases)
    {
        PrepareRestore(c.device);
        // Set before the restore, because the amount has to be there when the completed sign-in
        // triggers the merge.
        account().SetAccountStarfruit(c.account);
        RestoreLoginFromiCloudBackup();
        ASSERT_TRUE(account().CompleteSignIn(0));
        EXPECT_EQ(Starfruit(), c.expected) << c.device << " " << c.account;
        // Next case afresh.
        TearDown();
        SetUp();
    }
}

TEST_F(OnlineLoginTest, ARefusedRestoreSignInDropsTheMerge)
{
    PrepareRestore(500);
    RestoreLoginFromiCloudBackup();
    // 405 is one of the refusal codes, so besides dropping the merge it gives status 4 and clears
    // the backup.
    ASSERT_TRUE(account().CompleteSignIn(405));
    EXPECT_EQ(Status(), 4);
    EXPECT_FALSE(IsLoginMergePending());
    // The device keeps its items after a refused sign-in; only the step of carrying them to the
    // account is dropped.
    EXPECT_EQ(Count("40002"), 3);
    EXPECT_FALSE(Product("40002")->IsPurchased());
    // A later sign-in of its own merges nothing.
    account().SetLocalUser(User("fruitfan", kPassword, false));
    account().SignIn("fruitfan", kPassword);
    ASSERT_TRUE(account().CompleteSignIn(0));
    // Here the account's own counts replace the device's. The 0 shows that no merge from the
    // refused restore was still waiting to put the 3 back.
    EXPECT_EQ(Count("40002"), 0);
    EXPECT_NE(Status(), 3);
}

TEST_F(OnlineLoginTest, ARestoreSignInThatEndsWithoutSuccessIsTriedAgainAtTheNextGameEnd)
{
    // (result, code): not sent, no answer, an unreadable answer, a server error.
    const std::pair<int32_t, int32_t> outcomes[] = {{2, 0}, {4, -1}, {4, -2}, {0, 500}};
    for (const auto& [result, code] : outcomes)
    {
        SCOPED_TRACE(std::to_string(result) + " " + std::to_string(code));
        PrepareRestore(500);
        RestoreLoginFromiCloudBackup();
        ASSERT_TRUE(IsLoginMergePending());
        // The callback is called directly, because CompleteSignIn takes only a code and could not
        // deliver the other results.
        OnTollamerLoginStatus(result, code);
        EXPECT_FALSE(IsLoginMergePending());
        EXPECT_EQ(Status(), 1) << "the backup stays";
        RestoreLoginFromiCloudBackup();
        // Two for each case, not a running total, since SetUp installs the scripted account anew
        // at the end of each round.
        EXPECT_EQ(account().GetSignInCount(), 2) << "the next game end signs in again";
        ASSERT_TRUE(account().CompleteSignIn(0));
        EXPECT_EQ(Count("40002"), 3) << "merged once";
        EXPECT_EQ(Starfruit(), 500);
        TearDown();
        SetUp();
    }
}

TEST_F(OnlineLoginTest, NoSignInWithoutNetworkOrWithABackupThatIsNotOurs)
{
    PrepareRestore(500);
    account().SetReachable(false);
    RestoreLoginFromiCloudBackup();
    EXPECT_EQ(account().GetSignInCount(), 0);
    // The flag tells that a backup with a user was found. It is set even though the missing
    // network stops the sign-in.
    EXPECT_TRUE(game_work.hasIdFromICloud.Get());

    // A record whose password field names another key-store entry, or holds
    // a password in clear, is never followed.
    account().SetReachable(true);
    // Only the exact kPasswordReference is followed. The cloud record comes from outside this
    // device, so it must not be able to choose which key-store entry is read and sent, nor supply
    // a password itself.
    for (const char* field : {"keystore:LocalUsers", kPassword})
    {
        TollamerUserInfo foreign;
        foreign.userName = "fruitfan";
        foreign.password = field;
        ASSERT_TRUE(SaveLoginBackup(foreign));
        RestoreLoginFromiCloudBackup();
        EXPECT_EQ(account().GetSignInCount(), 0) << field;
    }
    // iCloud unusable: only the status callback is registered.
    RemoveOnlineLogin();
    RestoreLoginFromiCloudBackup();
    EXPECT_EQ(account().GetSignInCount(), 0);
    EXPECT_EQ(account().GetStatusCallback(), &OnTollamerLoginStatus);
}

// --- The support button

TEST_F(OnlineLoginTest, TheSupportButtonTakesOnlyStringSettingsOfTheCatalogueProduct)
{
    const struct
    {
        // The columns after the text are the expected results. The rows together show the
        // defaults: disabled, position 0,0, size 100 by 100, no address, and build info appended.
        const char* text; // null: no product
        bool enabled;
        float left, top, width, height;
        const char* url;
        uint8_t appendBuildInfo;
    } cases[] = {
        {R"({"button_enabled":"true","top":"12"})", true, 0, 12, 100, 100, "", 1},
        {R"({"button_enabled":"true","top":12})", true, 0, 0, 100, 100, "", 1},
        {R"({"button_enabled":"yes","left":"7.5","width":"40","height":"30","base_url":"https://help.example/",
            "append_build_info":"false"})",
         false, 7.5f, 0, 40, 30, "https://help.example/", 0},
        {"not json {", false, 0, 0, 100, 100, "", 1},
        {R"(["top","12"])", false, 0, 0, 100, 100, "", 1},
        {nullptr, false, 0, 0, 100, 100, "", 1},
    };
    for (const auto& c : cases)
    {
        Pelvane::ProductCatalogue::GetInstance().Clear();
        if (c.text != nullptr)
            AddProduct("60011", c.text);
        // Starts from the opposite flag and an impossible position, so a default that was never
        // written cannot pass for a correct one.
        game_work.socialButtonEnabled.Set(!c.enabled);
        game_work.supportButtonPosition = Pelvane::Vector2{-1.0f, -1.0f};
        ConfigureSupportButton();
        const std::string label = c.text != nullptr ? c.text : "(none)";
        EXPECT_EQ(game_work.socialButtonEnabled.Get(), c.enabled) << label;
        EXPECT_FLOAT_EQ(game_work.supportButtonPosition.x, c.left) << label;
        EXPECT_FLOAT_EQ(game_work.supportButtonPosition.y, c.top) << label;
        EXPECT_FLOAT_EQ(game_work.supportButtonSize.x, c.width) << label;
        EXPECT_FLOAT_EQ(game_work.supportButtonSize.y, c.height) << label;
        EXPECT_STREQ(game_work.supportButtonUrl.CStr(), c.url) << label;
        // The flag is 1 unless the setting says "false", whereas the enabled flag is off unless
        // its text is "true".
        EXPECT_EQ(game_work.supportButtonAppendBuildInfo, c.appendBuildInfo) << label;
    }
}

// --- The social callbacks

TEST_F(OnlineLoginTest, TheFixedAccountSignsInOnlyWithItsSettingAndNeverLogsIt)
{
    const char* const secret = "Qx7#pLm9!rTz2&w";
    // The fixed account's network, as the social-network manager holds it.
    SocialRecording::InstallRecordingNetwork(SocialRecording::kGameSettings, kFixedAccountProviderId, "Fixed");
    // Keeps only what follows the prefix, which is the user name and the password as the network
    // received them.
    const auto logins = [] { return SocialRecording::JournalAfter("login Fixed "); };
    // These are the arguments that succeed further down, so the missing setting is the only reason
    // why nothing happens here.
    OnFixedAccountRequest(0, 1, 4, 1);
    EXPECT_TRUE(logins().empty());

    settings.Parse((std::string("fixed_account_password = ") + secret + "\n").c_str());
    // Each row differs in one argument from the accepted 1, 4, 1, which shows that all three are
    // checked.
    for (const auto& args : {std::vector<int32_t>{1, 4, 0}, {0, 4, 1}, {1, 2, 1}})
        OnFixedAccountRequest(0, args[0], args[1], args[2]);
    EXPECT_TRUE(logins().empty());
    OnFixedAccountRequest(0, 1, 4, 1);
    EXPECT_EQ(logins(), std::vector<std::string>{std::string("Quendavoruser ") + secret});
    // The account's call log names the provider and the user but leaves the password out, although
    // the network did receive it.
    EXPECT_EQ(CallsNamed("Account.SignInProvider 4 Quendavoruser"), 1u);
    EXPECT_EQ(AllLines().find(secret), std::string::npos);
}

TEST_F(OnlineLoginTest, TheNetworkPreferenceIsAppliedAtOnceWithoutASocialNetworkElseAsked)
{
    // Installing comes first: the two calls after it then register the login's own callbacks,
    // which the check below confirms for the preference.
    InstallOnlineLogin();
    GetSocialNetworks().SetCallbacks();
    GetPlaySetup().SetNetworkPreferenceCallback();
    ASSERT_EQ(account().GetPreferenceCallback(), &OnNetworkPreferenceSet);

    // No network available: preference 1, opted out, the matchmaking told.
    GetPlaySetup().CheckNetworkPreference(false);
    EXPECT_TRUE(GetNetworkOptOut());
    EXPECT_FALSE(IsNetworkPreferencePending());
    EXPECT_EQ(CallsNamed("Play.OnNetworkPreferenceChanged 0"), 1u);

    // Game Center registered (and so available) and the player in: it is
    // asked to connect, unless silent.
    SocialRecording::InstallRecordingNetwork();
    // Put back to false so that the checks below do not simply see the opt-out of the first part.
    SetNetworkOptOut(false);
    // The argument means silent: the question stays pending, but Game Center is not asked to
    // connect.
    CheckNetworkPreference(true);
    EXPECT_TRUE(IsNetworkPreferencePending());
    EXPECT_TRUE(SocialFakes::JournalOf("connect").empty());
    CheckNetworkPreference(false);
    EXPECT_EQ(SocialFakes::JournalOf("connect"), std::vector<std::string>{"connect GameCenter"});
    EXPECT_EQ(CallsNamed("Account.ConnectGameCenter"), 1u);

    // Game Center's answer: signed in (state 1) means not opted out.
    account().ReportNetworkPreference(0);
    EXPECT_FALSE(GetNetworkOptOut());
    EXPECT_FALSE(IsNetworkPreferencePending());
    // The manager's change event: Game Center without a local user.
    CheckNetworkPreference(false);
    // The null user is passed on as state 0, not signed in. That answers the pending question with
    // an opt-out, the counterpart of the answer before it.
    Pelvane::SocialNetworkManager::GetInstance().ProviderChanged.Fire(Pelvane::SocialNetworkErrorNone,
                                                                      kGameCenterProviderId, nullptr);
    EXPECT_TRUE(GetNetworkOptOut());
    EXPECT_FALSE(IsNetworkPreferencePending());
}

TEST_F(OnlineLoginTest, InstalledTheStartUpCallsReachTheLoginAndAreStillLogged)
{
    InstallOnlineLogin();
    // Fetched after the install, so it refers to the installed backup. After RemoveOnlineLogin the
    // test asks for the backup again instead of using this reference.
    LoginBackup& backup = GetLoginBackup();
    backup.Init();
    EXPECT_TRUE(backup.IsICloudUsable());
    GetSocialNetworks().SetCallbacks();
    GetSocialNetworks().SetPostCallback();
    EXPECT_EQ(account().GetSocialCallbacks().newsChanged, &OnNewsChanged);
    EXPECT_EQ(account().GetSocialCallbacks().account, &OnFixedAccountRequest);
    EXPECT_EQ(account().GetPostCallback(), &OnSocialPost);
    backup.RestoreLoginFromiCloudBackup();
    EXPECT_EQ(account().GetStatusCallback(), &OnTollamerLoginStatus);
    // Compared as one list, so order and count matter. The restore's own use of iCloud adds no
    // second "Login.IsICloudUsable", and registering the status callback is the last call logged.
    const std::vector<std::string> expected = {"Login.Init", "Login.IsICloudUsable", "Social.SetCallbacks",
                                               "Social.SetPostCallback", "Login.Restore",
                                               "Account.SetStatusCallback"};
    EXPECT_EQ(GetStartupCalls(), expected);

    // The video id and a counted post.
    SaveData save;
    // The save data lives on the stack, so the global pointer must be cleared again before the
    // test ends.
    game_work.saveData = &save;
    Pelvane::SocialNetworkManager::GetInstance().GetVideoCallback().Call(true, "vid-9", "link");
    EXPECT_STREQ(game_work.tollamerVidId.Get().CStr(), "vid-9");
    // Only the post reported with 1 is counted; the one with 0 leaves the value at 1.
    account().ReportPost(1);
    account().ReportPost(0);
    EXPECT_EQ(save.GetValue("twitterbook_posts"), 1);
    game_work.saveData = nullptr;

    RemoveOnlineLogin();
    EXPECT_FALSE(GetLoginBackup().IsICloudUsable());
}

// --- The news button

class CountedNews : public NewsItem
{
public:
    explicit CountedNews(bool unreadContent) : unread(unreadContent) {}
    // Counts instead of deleting. The tests can therefore keep their items on the stack and still
    // see how often the login gave up its hold on each.
    void Release() override { ++releases; }
    bool HasUnreadContent() override { return unread; }
    bool unread;
    int releases = 0;
};

class NewsButtonTest : public ScriptTest::ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        game_work.Reset();
        RemoveOnlineLogin();
        // The news functions take no component, so the button and its icon have to be found in
        // this tree; names and nesting must stay as they are here.
        KestUI::Component* screen = Add<ScriptTest::TestScreen>("mainscreen");
        button = Add("newsButton", screen);
        icon = Add("notificationIcon", button);
        // Both start disabled so that an enabled state later can only come from the code under
        // test.
        button->SetEnabled(false);
        icon->SetEnabled(false);
        // The animations are made long so that they are still running when a test asks whether
        // they play.
        for (const char* name : {"newsButtonIn", "newsButtonOut"})
            button->AddAnimation(AsciiString(name), 0, AsciiString())->ExtendDuration(1000);
    }

    void TearDown() override
    {
        // The pending item points at an object on the finished test's stack, so it is cleared
        // before the remaining teardown can use it.
        game_work.pendingNewsItem = nullptr;
        RemoveOnlineLogin();
        ScriptFixture::TearDown();
    }

    bool Playing(const char* name) const { return button->IsAnimationPlaying(AsciiString(name), false); }

    KestUI::Component* button = nullptr;
    KestUI::Component* icon = nullptr;
};

TEST_F(NewsButtonTest, NewsShowsTheButtonOnceWithItsIconAndHidesIt)
{
    CountedNews news(true);
    // News arrives before the game marked news as available: kept, not shown.
    OnNewsChanged(0, &news);
    EXPECT_FALSE(button->IsEnabled());

    ShowNewsButton();
    EXPECT_TRUE(IsNewsButtonShown());
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_TRUE(Playing("newsButtonIn"));
    EXPECT_TRUE(icon->IsEnabled());

    // The animation is stopped by hand, so the second ShowNewsButton would be caught if it started
    // it again for a button already shown.
    button->StopAnimation(AsciiString("newsButtonIn"), false);
    ShowNewsButton();
    EXPECT_FALSE(Playing("newsButtonIn"));

    HideNewsButton();
    EXPECT_FALSE(IsNewsButtonShown());
    EXPECT_FALSE(IsNewsAvailable());
    EXPECT_TRUE(Playing("newsButtonOut"));
    // Hiding removes the mark but does not release the item.
    EXPECT_EQ(news.releases, 0);
}

TEST_F(NewsButtonTest, NewNewsReplacesAndReleasesTheOldAndAFailureClearsIt)
{
    CountedNews first(false);
    CountedNews second(false);
    ShowNewsButton(); // news available, nothing pending: no button yet
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_TRUE(IsNewsAvailable());

    // The reverse order of the test above: the mark is already set, so the arriving item brings
    // the button up at once.
    OnNewsChanged(0, &first);
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_FALSE(icon->IsEnabled()); // nothing unread
    // The same item reported again must not be released, because it is both the old and the new
    // one and would be given up while still pending.
    OnNewsChanged(0, &first);
    EXPECT_EQ(first.releases, 0);
    OnNewsChanged(0, &second);
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(game_work.pendingNewsItem, &second);
    // A nonzero code with no item releases the pending one exactly once and leaves the pointer
    // null, so nothing keeps pointing at released news.
    OnNewsChanged(3, nullptr);
    EXPECT_EQ(second.releases, 1);
    EXPECT_EQ(game_work.pendingNewsItem, nullptr);
}

TEST_F(NewsButtonTest, WithoutTheButtonNothingHappensButTheMark)
{
    // Taken out of its parent before the delete, so that the screen keeps no pointer to it.
    button->RemoveFromParent();
    delete button;
    button = nullptr;
    CountedNews news(true);
    OnNewsChanged(0, &news);
    ShowNewsButton();
    // The mark is set independently of the button, while the shown state needs a real button and
    // stays false.
    EXPECT_TRUE(IsNewsAvailable());
    EXPECT_FALSE(IsNewsButtonShown());
}

} // namespace
