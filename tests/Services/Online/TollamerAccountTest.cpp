// The online accounts: what they answer, their registry, folders that names
// cannot leave, renaming with the documents, and passwords that live in the
// key store and never in the user file.
#include "Services/Online/TollamerAccount.h"

#include "OnlineFixture.h"
#include "support/LogCapture.h"

#include <json/reader.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace Pelvane;
using OnlineTest::OnlineFixture;
namespace fs = std::filesystem;

namespace
{

// A malformed literal fails the test and prints its text, but the caller still gets a value back,
// since EXPECT does not stop the test.
Json::Value Parsed(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) << text;
    return value;
}

// Works on real files below the fixture's root, so the tests can compare what an account answers
// with what it left on disk.
class TollamerAccountTest : public OnlineFixture
{
protected:
    // The key-store file of an account's passwords.
    fs::path PasswordFile(const std::string& name) const
    {
        // The entry name is made from the product and the account name, so a rename changes this
        // path. The file lies directly in the save folder, outside "online/".
        return root / "save" / ("LocalKeyStore." + TollamerAccount::PasswordEntryName(OnlineTest::kProductId, name) +
                                ".txt");
    }
};

TEST_F(TollamerAccountTest, AnswersFromTheUserDocument)
{
    StartProvider();
    // Members of the wrong type count as missing: the number 5 is no username and the text "true"
    // is no membership. An email alone makes a member, even next to "isMember":false.
    const struct
    {
        const char* user; // the user document's members
        const char* displayName;
        bool member;
        const char* id;
    } cases[] = {
        {R"({})", "Guest", false, nullptr},
        {R"({"username":"kiwi","tollamerId":"77"})", "kiwi", false, "77"},
        {R"({"username":5,"tollamerId":7})", "Guest", false, nullptr},
        {R"({"isMember":true})", "Guest", true, nullptr},
        {R"({"isMember":false,"email":"a@b.c"})", "Guest", true, nullptr},
        {R"({"isMember":"true"})", "Guest", false, nullptr},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.user);
        // A new name for each row, because a known name would return the earlier account. The
        // accounts are not persistent, so the documents can be set in memory without files.
        TollamerAccount* account = TollamerAccount::GetAccount(("case" + std::to_string(n++)).c_str(), false);
        account->User().GetData() = Parsed(c.user);
        EXPECT_STREQ(account->GetDisplayName(), c.displayName);
        EXPECT_EQ(account->IsMember(), c.member);
        EXPECT_EQ(account->IsLocal(), c.member);
        // A missing id, or one that is not text, is answered with null rather than an empty
        // string, so callers have to check for it.
        if (c.id == nullptr)
            EXPECT_EQ(account->GetId(), nullptr);
        else
            EXPECT_STREQ(account->GetId(), c.id);
        EXPECT_EQ(account->GetProviderId(), TollamerProvider::kProviderId);
    }
}

TEST_F(TollamerAccountTest, RegistryHoldsOneAccountPerName)
{
    StartProvider();
    EXPECT_EQ(TollamerAccount::GetAccount(nullptr, true), nullptr);
    TollamerAccount* first = TollamerAccount::GetAccount("melon", false);
    // The true is ignored because the name is already registered; the existing account comes back
    // as it was made.
    EXPECT_EQ(TollamerAccount::GetAccount("melon", true), first);
    // Taken again, its persistence is unchanged.
    EXPECT_FALSE(first->IsPersistent());
    EXPECT_EQ(TollamerAccount::FindAccount("melon"), first);
    // Takes the account out of the registry, so the old pointer must not be used from here on. The
    // same name then gets an account anew.
    first->Release();
    EXPECT_EQ(TollamerAccount::FindAccount("melon"), nullptr);
    EXPECT_NE(TollamerAccount::GetAccount("melon", false), nullptr);
}

TEST_F(TollamerAccountTest, DocumentsAreWrittenOnlyOnceTheAccountIsPersistent)
{
    StartProvider();
    TollamerAccount* account = TollamerAccount::GetAccount("lime", false);
    account->Inventory().GetData()["items"]["blade"]["count"] = 3;
    EXPECT_FALSE(fs::exists(AccountFolder("lime") / "Inventory.json"));
    // Becoming persistent writes all the documents at once, the untouched ones included, each with
    // its "_meta" file beside it. The inventory changed earlier in memory must be among them with
    // its content.
    account->SetPersistent(true);
    for (const char* file : {"User.json", "Bank.json", "Messages.json", "RealPurchases.json", "VirtualPurchases.json",
                             "Inventory.json", "LeaderboardUp.json", "AchievementsUp.json", "MetaData.json", "sync.json"})
    {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::exists(AccountFolder("lime") / file));
        EXPECT_TRUE(fs::exists(AccountFolder("lime") / (std::string(file) + "_meta")));
    }
    EXPECT_EQ(ReadDocument(AccountFolder("lime") / "Inventory.json")["items"]["blade"]["count"], 3);
    // "ClearDocuments" empties what is on disk.
    account->ClearDocuments();
    // Read from the file again, so a clear that only emptied memory would fail here.
    EXPECT_TRUE(ReadDocument(AccountFolder("lime") / "Inventory.json")["items"].isNull());
}

TEST_F(TollamerAccountTest, NamesNeverLeaveTheOnlineFolder)
{
    StartProvider();
    // Created before the accounts, so it hears the notices logged while they are being made and
    // renamed.
    PelvaneTest::LogCapture log;
    // Covers both dot names, separators, the escape sign itself and the empty name. Escaping "%"
    // as "%25" keeps a name that contains an escape from sharing a folder with the name it would
    // decode to.
    for (const char* name : {"..", ".", "a/b", "%", "../../escape", ""})
    {
        SCOPED_TRACE(name);
        TollamerAccount* account = TollamerAccount::GetAccount(name, true);
        ASSERT_NE(account, nullptr);
        // The password is set as well as the email, so the walk below also covers the key-store
        // file names made from these account names.
        account->SetUserText(TollamerAccount::kPassword, "pw", false);
        account->SetUserText(TollamerAccount::kEmail, "x@y.z", true);
    }
    // Each is one folder of its own below the product's.
    EXPECT_TRUE(fs::exists(ProductFolder() / "a%2Fb" / "User.json"));
    EXPECT_TRUE(fs::exists(ProductFolder() / "%25" / "User.json"));
    EXPECT_TRUE(fs::exists(ProductFolder() / "%2E%2E%2F%2E%2E%2Fescape" / "User.json"));
    // A member renamed by the server moves into its name's folder, still
    // below the product's; a name that cannot be a folder keeps it in memory.
    TollamerAccount::FindAccount("a/b")->Rename("../up");
    // The email set above makes "a/b" a member, so its documents move. In the new name the dots
    // become "%2E" and the slash "%2F", which leaves one folder name instead of a step upwards.
    EXPECT_TRUE(fs::exists(ProductFolder() / "%2E%2E%2Fup" / "User.json"));
    TollamerAccount::FindAccount("%")->Rename("..");
    // The file must leave the old folder even though ".." offers no new one; the account goes on
    // in memory.
    EXPECT_FALSE(fs::exists(ProductFolder() / "%25" / "User.json"));
    // Everything written is below "online/", or a key-store entry in the
    // save folder itself.
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
            continue;
        // Taken relative to the root, so the checks compare plain text starting with "save/".
        const fs::path relative = fs::relative(entry.path(), root);
        const std::string text = relative.string();
        const bool inOnline = text.rfind("save/online/", 0) == 0;
        // The parent check matters besides the prefix: without it, a file inside a folder whose
        // name starts with "LocalKeyStore." would pass too.
        const bool keyStore = relative.parent_path() == "save" && text.rfind("save/LocalKeyStore.", 0) == 0;
        EXPECT_TRUE(inOnline || keyStore) << text;
    }
    // The names that cannot be a folder are kept in memory, and said so.
    EXPECT_TRUE(log.Contains("kept in memory only"));
}

TEST_F(TollamerAccountTest, PasswordsLiveInTheKeyStoreNotInTheUserFile)
{
    StartProvider();
    TollamerAccount* account = TollamerAccount::GetAccount("peach", true);
    account->SetUserText(TollamerAccount::kEmail, "p@e.ch", false);
    // Only the last of these three calls passes true, yet the user file read below holds the email
    // set before it, so one save covers the batch.
    account->SetUserText(TollamerAccount::kPassword, "pit-secret", false);
    account->SetUserText(TollamerAccount::kNewPassword, "stone-secret", true);
    EXPECT_STREQ(account->GetPassword(), "pit-secret");
    EXPECT_TRUE(account->CheckPassword("pit-secret"));
    // A leading part of the password is not enough, and null never matches.
    EXPECT_FALSE(account->CheckPassword("pit"));
    EXPECT_FALSE(account->CheckPassword(nullptr));

    const Json::Value onDisk = ReadDocument(AccountFolder("peach") / "User.json");
    ASSERT_TRUE(onDisk.isObject());
    EXPECT_EQ(onDisk["email"], "p@e.ch");
    EXPECT_FALSE(onDisk.isMember("password"));
    EXPECT_FALSE(onDisk.isMember("newPassword"));
    // No file below "online/" holds them, read plain or decrypted.
    for (const auto& entry : fs::recursive_directory_iterator(OnlineRoot()))
    {
        if (!entry.is_regular_file())
            continue;
        // A file that does not read as a document comes back null, and its raw bytes are searched
        // instead. Both passwords contain "secret", so one search covers them.
        const Json::Value decrypted = ReadDocument(entry.path());
        const std::string text =
            decrypted.isNull() ? ReadBytes(entry.path()) : TollamerDocument::CompactText(decrypted);
        EXPECT_EQ(text.find("secret"), std::string::npos) << entry.path();
    }
    const std::string stored = ReadBytes(PasswordFile("peach"));
    EXPECT_NE(stored.find("pit-secret"), std::string::npos);
    struct stat info = {};
    ASSERT_EQ(::stat(PasswordFile("peach").c_str(), &info), 0);
    // The mask drops the file-type bits that stat also reports. What is left must be read and
    // write for the owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next run of the program finds them again.
    StopProvider();
    StartProvider();
    // The restart has ended the old accounts, so everything answered from here comes from the
    // files and the key store.
    TollamerAccount* again = TollamerAccount::GetAccount("peach", true);
    EXPECT_STREQ(again->GetPassword(), "pit-secret");
    EXPECT_STREQ(again->GetNewPassword(), "stone-secret");
    EXPECT_STREQ(again->GetEmail(), "p@e.ch");

    // Cleared documents take their passwords with them.
    again->ClearDocuments();
    // The password has to go from memory as well as from the key store, or the cleared account
    // would go on answering with it.
    EXPECT_EQ(again->GetPassword(), nullptr);
    EXPECT_FALSE(fs::exists(PasswordFile("peach")));
}

TEST_F(TollamerAccountTest, AUserFileWithItsPasswordHandsItToTheKeyStore)
{
    StartProvider();
    {
        // A user file as an earlier version wrote it.
        fs::create_directories(AccountFolder("plum"));
        // Written and closed in its own scope before the account is made, so the account meets the
        // password in the file when it first loads.
        TollamerDocument user((AccountFolder("plum") / "User.json").string(), true);
        user.Replace(Parsed(R"({"lastSyncedServerTime":5,"username":"plum","password":"old-secret"})"));
    }
    TollamerAccount* account = TollamerAccount::GetAccount("plum", true);
    EXPECT_STREQ(account->GetPassword(), "old-secret");
    // The password moves rather than being copied: it is gone from the user file as soon as the
    // account has loaded, without an explicit save here.
    EXPECT_FALSE(ReadDocument(AccountFolder("plum") / "User.json").isMember("password"));
    EXPECT_NE(ReadBytes(PasswordFile("plum")).find("old-secret"), std::string::npos);
}

TEST_F(TollamerAccountTest, RenameMovesAMembersDocumentsWithTheirContent)
{
    StartProvider();
    TollamerAccount* account = TollamerAccount::GetAccount("fig", true);
    // The email makes this account a member, and that is what lets Rename move its documents;
    // without it they would stay where they are.
    account->SetUserText(TollamerAccount::kEmail, "f@i.g", false);
    account->SetUserText(TollamerAccount::kPassword, "fig-secret", true);
    account->Inventory().GetData()["items"]["bomb"]["differenceSinceLastSync"] = 2;
    // Writing through GetData does not set the change mark here, so it is set by hand before
    // saving. The check after the rename needs it in the meta data.
    account->Inventory().MarkChanged("items");
    account->Inventory().Save();

    account->Rename("Fig2");
    EXPECT_STREQ(account->GetDisplayName(), "Fig2");
    EXPECT_EQ(TollamerAccount::FindAccount("Fig2"), account);
    // The open difference moved with the files, marked as before.
    const Json::Value moved = ReadDocument(AccountFolder("Fig2") / "Inventory.json");
    EXPECT_EQ(moved["items"]["bomb"]["differenceSinceLastSync"], 2);
    EXPECT_TRUE(account->Inventory().GetMeta()["hasChanged"]["items"].asBool());
    EXPECT_FALSE(fs::exists(AccountFolder("fig") / "Inventory.json"));
    // The key-store entry is named after the account, so it has to move too; otherwise the
    // password would be lost under the new name and left behind under the old one.
    EXPECT_FALSE(fs::exists(PasswordFile("fig")));
    EXPECT_STREQ(account->GetPassword(), "fig-secret");
    EXPECT_NE(ReadBytes(PasswordFile("Fig2")).find("fig-secret"), std::string::npos);

    // The same name again changes nothing.
    const std::string before = ReadBytes(AccountFolder("Fig2") / "User.json");
    account->Rename("Fig2");
    EXPECT_EQ(ReadBytes(AccountFolder("Fig2") / "User.json"), before);
}

TEST_F(TollamerAccountTest, RenameKeepsANonMembersDocumentsWhereTheyAre)
{
    StartProvider();
    TollamerAccount* account = TollamerAccount::GetAccount("pear", true);
    // No email and no "isMember", so this account is not a member and its rename must leave the
    // files alone.
    account->Bank().GetData()["currencies"]["1"]["differenceSinceLastSync"] = 9;
    account->Bank().Save();
    account->Rename("pear2");
    // The new name is added to the registry next to the old one, and both lead to the same account
    // object.
    EXPECT_EQ(TollamerAccount::FindAccount("pear2"), account);
    // Its files stay in the first name's folder, so that name still finds it.
    EXPECT_EQ(TollamerAccount::FindAccount("pear"), account);
    EXPECT_EQ(ReadDocument(AccountFolder("pear") / "Bank.json")["currencies"]["1"]["differenceSinceLastSync"], 9);
    EXPECT_FALSE(fs::exists(AccountFolder("pear2")));
}

TEST_F(TollamerAccountTest, UserSectionRenamesAndMergesWhenNewer)
{
    StartProvider();
    TollamerAccount* account = TollamerAccount::GetAccount("guava", true);
    account->SetUserText(TollamerAccount::kPassword, "guava-secret", true);
    // A null section is ignored: no rename, no members, and the name stays "Guest".
    account->ApplyUserSection(Json::Value());
    EXPECT_STREQ(account->GetDisplayName(), "Guest");

    // The user document has no server time yet, so a section stamped 10 is newer and is merged. It
    // also makes the account a member and names it, so the documents move to the "Guava" folder.
    account->ApplyUserSection(Parsed(
        R"({"lastSyncedServerTime":10,"isMember":true,"username":"Guava","countryId":"NZ","tollamerId":"g1"})"));
    EXPECT_STREQ(account->GetDisplayName(), "Guava");
    EXPECT_STREQ(account->GetCountryId(), "NZ");
    EXPECT_STREQ(account->GetId(), "g1");
    // The server's section has no password, and taking it over must not lose the one held under
    // the first name.
    EXPECT_STREQ(account->GetPassword(), "guava-secret");
    EXPECT_EQ(TollamerAccount::FindAccount("Guava"), account);
    const Json::Value onDisk = ReadDocument(AccountFolder("Guava") / "User.json");
    EXPECT_EQ(onDisk["countryId"], "NZ");
    EXPECT_FALSE(onDisk.isMember("password"));

    // An older section changes nothing.
    account->ApplyUserSection(Parsed(R"({"lastSyncedServerTime":9,"countryId":"FR"})"));
    // The document stands at time 10, so the section stamped 9 is dropped whole and "FR" never
    // arrives.
    EXPECT_STREQ(account->GetCountryId(), "NZ");
}

} // namespace
