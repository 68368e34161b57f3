// The registry of the players of this device and of the numbered slots that
// say who is playing.
//
// Two documents keep it: "Users" in the key store, shared by every
// application of the maker on the device (the users and who is in each
// slot), and "LocalUsers" in this application's device-local key store (who
// this application last had in each slot, with that user's "tlauth"). The
// shared document is re-read every 5 seconds; when it puts another user in a
// slot than the one remembered, the store starts a switch request that the
// users' identities confirm. Providers hear of every user created and
// destroyed through the service manager.
//
// The documents hold secrets ("tlauth" and the values of "idMap"): they are
// stored readable by their owner only and never logged. A "Users" document
// larger than MaxUsersSize, nested MaxUsersDepth levels deep or with more
// than MaxUsers users is ignored (one log line) and changes nothing.
//
// Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Event.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Services/Users/SlotSwitchRequest.h"
#include "Services/Users/User.h"
#include "Services/Users/UserHandleShare.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Json
{
class Value;
}

namespace Pelvane
{

class IAuthenticationServiceAggregate;
class KeyStore;
class ServiceManager;

class UserStore
{
public:
    static constexpr uint32_t MaxUsersSize = 64 * 1024;
    static constexpr uint32_t MaxUsersDepth = 64;
    static constexpr uint32_t MaxUsers = 256;
    static constexpr int64_t ReloadSeconds = 5;

    // Handles a confirmed switch request in place of the default.
    using SwitchHandler = Delegate1<void, SlotSwitchRequest*>;
    // (user, result) of a completed switch request.
    using SwitchResultEvent = Event2<User*, int32_t>;
    // (remembered user, slot user) of every record of "LocalUsers".
    using SlotRecordEvent = Event2<User*, User*>;
    // Seconds now (the engine's calendar clock unless replaced).
    using Clock = int64_t (*)();

    // prefix: the folder of the users' data ("UserStore/"); backslashes
    // become "/", and a missing trailing "/" is added.
    explicit UserStore(const char* prefix);
    // Saves "Users", then tells the providers of every user's end.
    ~UserStore();

    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // Loads "Users", fills every empty slot with a user and saves. Called
    // once the providers are initialised.
    void Initialise();
    // Re-reads "Users" when it is due, then updates the users in slots.
    void Update();

    // The slot's handle; slot must exist.
    SmartPtr<UserHandleShare> GetUserHandle(int32_t slot) const;
    int32_t GetSlotCount() const { return int32_t(slots.size()); }
    User* FindUser(const char* id) const;
    const std::vector<User*>& GetUsers() const { return users; }
    // The id of the user holding value under key, or null.
    const char* FindUserIdByValue(const char* key, const char* value) const;

    User* CreateUser();
    void DestroyUser(User* user);

    bool AssignUserToSlot(int32_t slot, bool save);
    bool PutUserInSlot(User* user, int32_t slot, bool save);
    bool RemoveUserFromSlot(int32_t slot, bool save);
    bool RemoveUserFromSlots(User* user, bool save);

    void SaveUsers();
    void LoadUsers();
    void SaveLocalUsers();
    void LoadLocalUsers();

    void IndexValue(User* user, const char* key, const char* value, bool save);

    // The service aggregate "IAuthenticationService", or null.
    IAuthenticationServiceAggregate* GetAuthenticationService() const;

    // Registration of the handler and listeners the store calls.
    void SetSwitchHandler(const SwitchHandler& handler) { switchHandler = handler; }
    SwitchResultEvent& SwitchResultListeners() { return switchResultListeners; }
    SlotRecordEvent& SlotRecordListeners() { return slotRecordListeners; }
    SlotSwitchRequest* GetPendingSwitch() const { return pendingSwitch.get(); }

    // The store's clock and key store (tests); null restores the defaults.
    void SetClock(Clock clock);
    void SetKeyStore(KeyStore* store) { keyStore = store; }
    // The manager told of users created and destroyed; by default the
    // game's (its owner sets itself).
    void SetServiceManager(ServiceManager* owner) { manager = owner; }

    const AsciiString& GetPrefix() const { return prefix; }
    const AsciiString& GetLastUsersText() const { return lastUsersText; }
    const AsciiString& GetLastLocalUsersText() const { return lastLocalUsersText; }

    // The answers of the identities and of the request (public: they are the
    // targets of delegates the store hands out).
    void OnSwitchConfirmed(int32_t answer);
    void OnSwitchResult(User* user, int32_t result);

private:
    KeyStore& GetKeyStore() const;
    ServiceManager& GetManager() const;
    int64_t Now() const;
    void Register(User* user);
    std::string BuildUsersText() const;
    std::string BuildLocalUsersText() const;
    bool ParseUsers(const AsciiString& text, Json::Value& root, std::string& why) const;
    void ApplyUsers(const Json::Value& root);

    AsciiString prefix;
    AsciiString lastUsersText;
    AsciiString lastLocalUsersText;
    std::vector<User*> users;
    std::vector<SmartPtr<UserHandleShare>> slots;
    std::map<std::string, User*> usersById; // owns the registered users
    std::map<std::string, std::map<std::string, std::string>> valueIndex;
    std::vector<User*> removedUsers;
    SwitchHandler switchHandler;
    std::unique_ptr<SlotSwitchRequest> pendingSwitch;
    // Replaced requests: an identity may still answer them.
    std::vector<std::unique_ptr<SlotSwitchRequest>> retiredSwitches;
    SwitchResultEvent switchResultListeners;
    SlotRecordEvent slotRecordListeners;
    int64_t nextReloadTime = 0;
    bool loading = false;
    Clock clock = nullptr;
    KeyStore* keyStore = nullptr;
    ServiceManager* manager = nullptr;
    // A hostile "Users" text already refused, so that it is logged once.
    AsciiString refusedUsersText;
};

} // namespace Pelvane
