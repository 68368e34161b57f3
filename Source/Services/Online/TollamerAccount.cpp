// The accounts: their registry, their ten documents and folders, renaming,
// persistence, and the passwords kept in the key store rather than in the
// user document's file.
#include "Services/Online/TollamerAccount.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Saving/KeyStoreFile.h"
#include "IO/Saving/SaveCommit.h"
#include "Services/Online/OnlineFolders.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkUserList.h"

#include <json/reader.h>
#include <json/writer.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace Pelvane
{

namespace
{

constexpr const char* kPasswordKeys[] = {TollamerAccount::kPassword, TollamerAccount::kNewPassword};

// Removes the password members from a user document's data and gives them
// back, so that the data can be written without them.
Json::Value TakePasswords(Json::Value& data)
{
    Json::Value held(Json::objectValue);
    if (!data.isObject())
        return held;
    for (const char* key : kPasswordKeys)
        if (data.isMember(key))
        {
            held[key] = data[key];
            data.removeMember(key);
        }
    return held;
}

// Accounts by name, and every account made (the registry may lose a name to
// another account; every account is still deleted at the end).
std::map<std::string, TollamerAccount*>& Registry()
{
    static std::map<std::string, TollamerAccount*> registry;
    return registry;
}

std::vector<TollamerAccount*>& Everyone()
{
    static std::vector<TollamerAccount*> everyone;
    return everyone;
}

bool destroyingAll = false;

void Unregister(TollamerAccount* account)
{
    auto& registry = Registry();
    for (auto entry = registry.begin(); entry != registry.end();)
        entry = entry->second == account ? registry.erase(entry) : std::next(entry);
}

const char* TextOrNull(const Json::Value& data, const char* key)
{
    if (!data.isObject())
        return nullptr;
    const Json::Value& value = data[key];
    return value.isString() ? value.asCString() : nullptr;
}

std::string ProductId()
{
    const TollamerProvider* provider = TollamerProvider::GetInstance();
    return provider != nullptr ? provider->GetSetting("PRODUCT_ID") : "";
}

// The folder of an account's documents; false when there is no save folder
// or name cannot be a folder.
bool AccountFolder(const std::string& name, std::string& out)
{
    const TollamerProvider* provider = TollamerProvider::GetInstance();
    std::string saveFolder;
    if (provider != nullptr)
        saveFolder = provider->GetSaveFolder();
    else
        OnlineFolders::GetSaveFolder(saveFolder);
    // Without a save folder nothing is written: a bare file name would land
    // wherever the program happens to run.
    if (saveFolder.empty())
        return false;
    return OnlineFolders::Account(saveFolder, ProductId(), name, out);
}

KeyStoreFile PasswordFile(const std::string& entry)
{
    return KeyStoreFile("LocalKeyStore.", entry.c_str(), HashString("save", 4));
}

// Inside an open SaveCommit the files go with the commit.
void RemoveDocumentFiles(const std::string& path)
{
    for (const char* suffix : {"", TollamerDocument::kMetaSuffix, TollamerDocument::kPreviousSuffix})
        SaveCommit::Remove(path + suffix);
}

} // namespace

// --- Registry

TollamerAccount* TollamerAccount::GetAccount(const char* name, bool persistent)
{
    if (name == nullptr)
        return nullptr;
    if (TollamerAccount* found = FindAccount(name))
        return found;
    auto* account = new TollamerAccount(name, persistent);
    Registry()[name] = account;
    Everyone().push_back(account);
    return account;
}

TollamerAccount* TollamerAccount::FindAccount(const std::string& name)
{
    const auto found = Registry().find(name);
    return found != Registry().end() ? found->second : nullptr;
}

void TollamerAccount::DestroyAll()
{
    destroyingAll = true;
    std::vector<TollamerAccount*> accounts;
    accounts.swap(Everyone());
    Registry().clear();
    for (TollamerAccount* account : accounts)
        delete account;
    destroyingAll = false;
}

std::string TollamerAccount::PasswordEntryName(const std::string& productId, const std::string& userName)
{
    // '.' never occurs in an encoded segment, so no two pairs share a name.
    std::string product, user;
    if (!EncodeOnlinePathSegment(productId, product) || !EncodeOnlinePathSegment(userName, user))
        return {};
    return "online_password." + product + "." + user;
}

void TollamerAccount::Release()
{
    delete this;
}

// --- Construction

TollamerAccount::TollamerAccount(const std::string& name, bool flag)
    : persistent(flag), documentName(name), friends(new SocialNetworkUserList)
{
    CreateDocuments(flag);
}

TollamerAccount::~TollamerAccount()
{
    if (!destroyingAll)
    {
        Unregister(this);
        auto& everyone = Everyone();
        everyone.erase(std::remove(everyone.begin(), everyone.end(), this), everyone.end());
    }
    friends->Clear();
    delete friends;
}

void TollamerAccount::CreateDocuments(bool flag)
{
    std::string folder;
    storable = AccountFolder(documentName, folder);
    if (!storable)
    {
        PELVANE_LOG_WARNING("Online accounts: an account is kept in memory only (its name cannot be a folder)");
        persistent = flag = false;
    }
    MakeDocuments(folder, flag);
}

void TollamerAccount::MakeDocuments(const std::string& folder, bool flag)
{
    // A document of an account in memory only must never read or write the
    // bare name of a file: it gets no path at all.
    const auto make = [&](const char* file) {
        return std::make_unique<TollamerDocument>(storable ? folder + file : std::string(), flag);
    };
    user = make("User.json");
    bank = make("Bank.json");
    messages = make("Messages.json");
    realPurchases = make("RealPurchases.json");
    virtualPurchases = make("VirtualPurchases.json");
    inventory = make("Inventory.json");
    leaderboardUp = make("LeaderboardUp.json");
    achievementsUp = make("AchievementsUp.json");
    metaData = make("MetaData.json");
    sync = make("sync.json");
    for (const char* key : {kTollamerId, kIsMember, kUserName, kPassword})
        user->SetAlwaysUpload(key, true);
    // A user file written with its passwords in it hands them to the key
    // store now.
    bool plainOnDisk = false;
    for (const char* key : kPasswordKeys)
        plainOnDisk = plainOnDisk || (user->GetData().isObject() && user->GetData().isMember(key));
    LoadPasswords();
    if (persistent && plainOnDisk)
        SaveUser();
}

std::string TollamerAccount::PasswordEntry() const
{
    return storable ? PasswordEntryName(ProductId(), documentName) : std::string();
}

void TollamerAccount::LoadPasswords()
{
    Json::Value& data = user->GetData();
    if (!data.isObject())
        return;
    const std::string entry = PasswordEntry();
    AsciiString stored;
    if (entry.empty() || !PasswordFile(entry).Read(stored))
        return;
    Json::Value held;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* text = stored.CStr();
    if (!reader->parse(text, text + std::strlen(text), &held, nullptr) || !held.isObject())
    {
        PELVANE_LOG_WARNING("Online accounts: the password entry of an account does not read; it is ignored");
        return;
    }
    for (const char* key : kPasswordKeys)
        if (held[key].isString())
            data[key] = held[key];
}

bool TollamerAccount::WritePasswords(const Json::Value& held)
{
    const std::string entry = PasswordEntry();
    if (entry.empty())
        return true;
    const KeyStoreFile file = PasswordFile(entry);
    if (held.empty())
        return file.Remove();
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    if (!file.Replace(Json::writeString(writer, held).c_str()))
    {
        PELVANE_LOG_ERROR("Online accounts: the password entry of an account cannot be stored");
        return false;
    }
    return true;
}

// --- Questions

const char* TollamerAccount::GetId() const
{
    return TextOrNull(user->GetData(), kTollamerId);
}

const char* TollamerAccount::GetDisplayName() const
{
    const char* name = TextOrNull(user->GetData(), kUserName);
    return name != nullptr ? name : kGuestName;
}

bool TollamerAccount::IsMember() const
{
    const Json::Value& data = user->GetData();
    if (!data.isObject())
        return false;
    if (data[kIsMember].isBool() && data[kIsMember].asBool())
        return true;
    return data[kEmail].isString();
}

const char* TollamerAccount::GetPassword() const
{
    return TextOrNull(user->GetData(), kPassword);
}

const char* TollamerAccount::GetEmail() const
{
    return TextOrNull(user->GetData(), kEmail);
}

const char* TollamerAccount::GetNewPassword() const
{
    return TextOrNull(user->GetData(), kNewPassword);
}

const char* TollamerAccount::GetCountryId() const
{
    return TextOrNull(user->GetData(), kCountryId);
}

bool TollamerAccount::CheckPassword(const char* text) const
{
    const char* password = GetPassword();
    return text != nullptr && password != nullptr && std::strcmp(text, password) == 0;
}

// --- Changes

void TollamerAccount::SetUserText(const char* key, const char* text, bool save)
{
    Json::Value& data = user->GetData();
    if (!data.isObject())
        data = Json::Value(Json::objectValue);
    if (text == nullptr)
    {
        if (!data.isMember(key))
            return;
        data.removeMember(key);
        user->MarkChanged(key);
    }
    else
    {
        user->SetText(key, text, false);
    }
    if (save)
        SaveUser();
}

bool TollamerAccount::SaveUser()
{
    if (!persistent)
        return true;
    Json::Value& data = user->GetData();
    Json::Value held = TakePasswords(data);
    const bool saved = user->Save();
    for (const std::string& key : held.getMemberNames())
        data[key] = held[key];
    // Only strings are passwords; anything else the server sent is dropped
    // from the entry.
    Json::Value texts(Json::objectValue);
    for (const std::string& key : held.getMemberNames())
        if (held[key].isString())
            texts[key] = held[key];
    return WritePasswords(texts) && saved;
}

void TollamerAccount::Rename(const char* name)
{
    if (name == nullptr)
        return;
    const char* current = TextOrNull(user->GetData(), kUserName);
    if (current != nullptr && std::strcmp(current, name) == 0)
        return;
    const auto old = Registry().find(current != nullptr ? current : "");
    if (old != Registry().end() && old->second == this)
        Registry().erase(old);
    SetUserText(kUserName, name, persistent);
    Registry()[name] = this;
    if (IsMember())
        MoveDocuments(name);
}

void TollamerAccount::MoveDocuments(const std::string& name)
{
    if (name == documentName)
        return;
    std::string folder;
    const bool nowStorable = AccountFolder(name, folder);
    // The key-store entry and the files follow the documents.
    const std::string oldEntry = PasswordEntry();
    const bool wasPersistent = persistent;
    if (!nowStorable)
    {
        PELVANE_LOG_WARNING("Online accounts: a renamed account is kept in memory only (its name cannot be a folder)");
        persistent = false;
    }
    // The old files go and the new ones come in one commit: a crash leaves
    // the documents in one folder or the other, never in neither.
    SaveCommit commit;
    std::unique_ptr<TollamerDocument>* documents[] = {&user,          &inventory,      &bank,           &messages,
                                                      &realPurchases, &virtualPurchases, &achievementsUp, &leaderboardUp,
                                                      &sync,          &metaData};
    static const char* const kFiles[] = {"User.json",        "Inventory.json",     "Bank.json",
                                         "Messages.json",    "RealPurchases.json", "VirtualPurchases.json",
                                         "AchievementsUp.json", "LeaderboardUp.json", "sync.json",
                                         "MetaData.json"};
    for (size_t i = 0; i < std::size(documents); ++i)
    {
        std::unique_ptr<TollamerDocument>& document = *documents[i];
        const std::string newPath = nowStorable ? folder + kFiles[i] : std::string();
        // Whatever the new folder held belongs to no account now.
        if (nowStorable && wasPersistent)
            RemoveDocumentFiles(newPath);
        auto moved = std::make_unique<TollamerDocument>(newPath, false);
        moved->Replace(document->GetData());
        const Json::Value& meta = document->GetMeta();
        if (meta.isObject() && meta["hasChanged"].isObject())
            for (const std::string& key : meta["hasChanged"].getMemberNames())
                moved->MarkChanged(key);
        if (meta.isObject() && meta["alwaysUpload"].isObject())
            for (const std::string& key : meta["alwaysUpload"].getMemberNames())
                moved->SetAlwaysUpload(key, meta["alwaysUpload"][key].asBool());
        if (wasPersistent && storable)
            RemoveDocumentFiles(document->GetPath());
        moved->SetPersistent(persistent);
        document = std::move(moved);
    }
    documentName = name;
    storable = nowStorable;
    if (persistent)
    {
        SaveUser();
        for (size_t i = 1; i < std::size(documents); ++i)
            (*documents[i])->Save();
    }
    // The old password entry goes once the documents stand in their new
    // folder.
    if (commit.Commit() && wasPersistent && !oldEntry.empty() && oldEntry != PasswordEntry())
        PasswordFile(oldEntry).Remove();
}

void TollamerAccount::SetPersistent(bool flag)
{
    if (flag == persistent)
        return;
    if (flag && !storable)
    {
        PELVANE_LOG_WARNING("Online accounts: an account whose name cannot be a folder stays in memory");
        return;
    }
    persistent = flag;
    for (TollamerDocument* document : {user.get(), bank.get(), messages.get(), realPurchases.get(),
                                       virtualPurchases.get(), inventory.get(), leaderboardUp.get(),
                                       achievementsUp.get(), metaData.get(), sync.get()})
    {
        document->SetPersistent(flag);
        if (flag && document != user.get())
            document->Save();
    }
    if (flag)
        SaveUser();
}

void TollamerAccount::ClearDocuments()
{
    for (TollamerDocument* document : {user.get(), bank.get(), messages.get(), realPurchases.get(),
                                       virtualPurchases.get(), inventory.get(), leaderboardUp.get(),
                                       achievementsUp.get(), metaData.get(), sync.get()})
        document->Clear();
    if (persistent)
        WritePasswords(Json::Value(Json::objectValue));
}

void TollamerAccount::ApplyUserSection(const Json::Value& section)
{
    if (section.isNull())
        return;
    if (section.isObject() && section[kIsMember].isBool() && section[kIsMember].asBool() &&
        section[kUserName].isString())
    {
        const char* current = TextOrNull(user->GetData(), kUserName);
        const std::string serverName = section[kUserName].asString();
        if (current == nullptr || serverName != current)
            Rename(serverName.c_str());
        // The section makes the account a member: its documents belong in
        // the folder of its name from now on.
        MoveDocuments(serverName);
    }
    // The merge saves the document: the passwords leave the data for it and
    // come back after (the server's own, when it sends texts).
    Json::Value& data = user->GetData();
    Json::Value held = TakePasswords(data);
    Json::Value merged = section;
    if (merged.isObject())
        for (const char* key : kPasswordKeys)
            if (merged.isMember(key))
            {
                if (merged[key].isString())
                    held[key] = merged[key];
                merged.removeMember(key);
            }
    user->MergeIfNewer(merged);
    Json::Value& after = user->GetData();
    if (after.isObject())
        for (const std::string& key : held.getMemberNames())
            after[key] = held[key];
    if (persistent)
        SaveUser();
}

} // namespace Pelvane
