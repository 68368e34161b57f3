// One player identity of the online service on this device: the anonymous
// "Guest" every installation starts with, or a member with a user name,
// password and e-mail. An account owns ten documents mirroring its server
// data, in its own folder below the product's (OnlineFolders::Account). An
// account whose name cannot be a folder ("", ".", ".."), or made while there
// is no save folder, lives in memory only and writes nothing.
//
// Accounts are kept in a process-wide registry, one per name, made on first
// use by GetAccount and deleted by Release (or all at once by DestroyAll at
// the provider's shutdown). The account is the provider's local user, so it
// is also a SocialNetworkUser.
//
// Passwords never go into "User.json" on disk: "password" and "newPassword"
// are held in memory and in the key store (one entry per account, see
// PasswordEntryName), and are put back into the user data when the account
// is loaded. Whoever saves the user document goes through SaveUser (or
// ApplyUserSection), which takes them out for the write. Main thread only.
#pragma once

#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Social/SocialNetworkUser.h"

#include <memory>
#include <string>

namespace Pelvane
{

class SocialNetworkUserList;

class TollamerAccount final : public SocialNetworkUser
{
public:
    static constexpr const char* kGuestName = "Guest";
    // The password of an account the service refused: the offline sign-in
    // never matches it.
    static constexpr const char* kRejectedPassword = "######NMJQJI######";

    // User document keys.
    static constexpr const char* kTollamerId = "tollamerId";
    static constexpr const char* kUserName = "username";
    static constexpr const char* kPassword = "password";
    static constexpr const char* kNewPassword = "newPassword";
    static constexpr const char* kEmail = "email";
    static constexpr const char* kIsMember = "isMember";
    static constexpr const char* kCountryId = "countryId";

    // The registered account of that name, else a new one whose documents are
    // loaded for that name with that persistence. Null for a null name.
    static TollamerAccount* GetAccount(const char* name, bool persistent);
    // The registered account of that name, or null; nothing is made.
    static TollamerAccount* FindAccount(const std::string& name);
    // Deletes every registered account (the provider's shutdown).
    static void DestroyAll();
    // The key-store entry holding an account's passwords.
    static std::string PasswordEntryName(const std::string& productId, const std::string& userName);

    // --- SocialNetworkUser
    void Release() override;
    // "tollamerId" when it is a text, else null.
    const char* GetId() const override;
    // "username" when it is a text, else "Guest".
    const char* GetDisplayName() const override;
    bool IsLocal() const override { return IsMember(); }
    SocialNetworkUserList* GetFriends() const override { return friends; }
    bool AreFriendsLoaded() const override { return false; }

    // "isMember" is true, or there is an "email" text.
    bool IsMember() const;
    // "password" when a text, else null.
    const char* GetPassword() const;
    const char* GetEmail() const;
    const char* GetNewPassword() const;
    const char* GetCountryId() const;
    int GetProviderId() const { return 4096; }

    // Gives the account a new name: the registry entry follows; a member's
    // documents move with their content (changes and parked syncs among
    // them) to the new name's folder, and its password entry with them. A
    // non-member's documents stay where they are, still found by the old
    // name.
    void Rename(const char* name);
    // Every document takes the flag; each is saved when it is on.
    void SetPersistent(bool flag);
    bool IsPersistent() const { return persistent; }
    // Empties the ten documents (persistent ones only are affected on disk).
    void ClearDocuments();
    // "password" is a text equal to text.
    bool CheckPassword(const char* text) const;
    // The user section of a reply: a member's name from the server renames
    // the account, then the section merges into the user document when it
    // is newer.
    void ApplyUserSection(const Json::Value& section);
    // Sets or removes (null) a user text member and keeps a password member
    // in the key store rather than in the file.
    void SetUserText(const char* key, const char* text, bool save);
    // Saves the user document (and the password entry).
    bool SaveUser();

    const std::shared_ptr<void>& GetImage() const { return image; }
    void SetImage(std::shared_ptr<void> newImage) { image = std::move(newImage); }

    TollamerDocument& User() { return *user; }
    TollamerDocument& Inventory() { return *inventory; }
    TollamerDocument& Bank() { return *bank; }
    TollamerDocument& Messages() { return *messages; }
    TollamerDocument& RealPurchases() { return *realPurchases; }
    TollamerDocument& VirtualPurchases() { return *virtualPurchases; }
    TollamerDocument& AchievementsUp() { return *achievementsUp; }
    TollamerDocument& LeaderboardUp() { return *leaderboardUp; }
    TollamerDocument& MetaData() { return *metaData; }
    TollamerDocument& Sync() { return *sync; }

private:
    TollamerAccount(const std::string& name, bool persistent);
    ~TollamerAccount() override;

    // The document of each file name, in the order they are made.
    void CreateDocuments(bool flag);
    void MakeDocuments(const std::string& folder, bool flag);
    // Moves every document to the folder of name, keeping its content.
    void MoveDocuments(const std::string& name);
    // Puts the passwords of the key-store entry back into the user data.
    void LoadPasswords();
    // Writes (or removes, when held is empty) the key-store entry.
    bool WritePasswords(const Json::Value& held);
    std::string PasswordEntry() const;

    std::unique_ptr<TollamerDocument> user;
    std::unique_ptr<TollamerDocument> inventory;
    std::unique_ptr<TollamerDocument> bank;
    std::unique_ptr<TollamerDocument> messages;
    std::unique_ptr<TollamerDocument> realPurchases;
    std::unique_ptr<TollamerDocument> virtualPurchases;
    std::unique_ptr<TollamerDocument> achievementsUp;
    std::unique_ptr<TollamerDocument> leaderboardUp;
    std::unique_ptr<TollamerDocument> metaData;
    std::unique_ptr<TollamerDocument> sync;
    std::shared_ptr<void> image;
    bool persistent;
    // The name whose folder holds the documents (and names the password
    // entry); false storable: that name cannot be a folder, the account
    // lives in memory only.
    std::string documentName;
    bool storable = true;
    SocialNetworkUserList* friends = nullptr;
};

} // namespace Pelvane
