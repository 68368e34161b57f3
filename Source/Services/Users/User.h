// A player of this device as the online services know it: a generated id, a
// display name, a guest flag, named values (the online service's "tlid" and
// "tlauth" among them), the slot it plays in, and the provider identities
// linked to it, which it consults and forwards its service operations to.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Users/UserIdentity.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Pelvane
{

class UserStore;

class User
{
public:
    using Answer = UserIdentity::Answer;
    using HandlerCallback = UserIdentity::HandlerCallback;

    // A new user with a fresh id (16 random bytes as 32 lower-case hex
    // digits), "No Name", a guest in no slot. store may be null.
    explicit User(UserStore* store);
    // A user with a known id (loaded from the users document).
    User(UserStore* store, const char* id);
    virtual ~User();

    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // A fresh user id, or an empty text when the system has no random bytes
    // to give (logged).
    static AsciiString NewId();

    const AsciiString& GetId() const { return id; }
    const AsciiString& GetDataPath() const { return dataPath; }

    void SetDisplayName(const char* name);
    // The first display name an identity gives, else the stored one.
    const char* GetDisplayName() const;
    const char* GetStoredDisplayName() const { return displayName.CStr(); }

    // Sets a value; a user of a store also indexes it there (saving when
    // save is set).
    void SetValue(const char* key, const char* value, bool save);
    // Whether the user holds key, else whether an identity does.
    bool HasValue(const char* key) const;
    // The stored value ("tollamerId" reads "tlid"), also when empty; else the
    // first non-empty identity value; else null.
    const char* GetValue(const char* key) const;
    const std::map<std::string, std::string>& GetValues() const { return values; }

    bool IsGuest() const { return isGuest; }
    void SetGuest(bool guest) { isGuest = guest; }

    int32_t GetSlot() const { return slot; }
    bool IsInSlot() const { return slot >= 0; }
    void SetSlot(int32_t number);
    void ClearSlot();

    // dataPath = store prefix + id + "/", told to the identities.
    void UpdateDataPath();
    // Tells the identities that the user is about to be saved.
    void PrepareSave();
    void Update();

    // Links an identity (not owned: it must outlive the link).
    void LinkIdentity(UserIdentity* identity);
    // Removes the identity and its name, then tells it; it is not deleted.
    void UnlinkIdentity(UserIdentity* identity);
    void UnlinkAllIdentities();
    const std::vector<UserIdentity*>& GetIdentities() const { return identities; }
    const std::set<std::string>& GetIdentityNames() const { return identityNames; }

    // Forwarding to the identities, in link order. Without identities each
    // answers 0; the switch operations then answer 0 through their delegate
    // at once, so that nobody waits for an answer that cannot come.
    virtual int32_t ForwardPair(intptr_t a, intptr_t b);
    virtual bool AnyIdentityAccepts(intptr_t a);
    virtual int32_t SumIdentityCounts();
    virtual int32_t FirstIdentityResult(intptr_t a);
    virtual bool AnyIdentityConfirms(intptr_t a);
    virtual void ConfirmSwitch(User* other, const Answer& done);
    virtual void RequestSwitch(User* other, const Answer& done);
    virtual int32_t FirstIdentityHandler(intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                         const HandlerCallback& callback);
    virtual int32_t ForwardToIdentities(int32_t operation, intptr_t a);

private:
    // The identities as they are now: a copy that calls walk, since an
    // identity may unlink itself (or another) while it is called. One that
    // an earlier call unlinked is skipped.
    std::vector<UserIdentity*> Snapshot() const { return identities; }
    bool IsLinked(const UserIdentity* identity) const;

    UserStore* store;
    AsciiString id;
    AsciiString dataPath;
    AsciiString displayName;
    std::map<std::string, std::string> values;
    std::vector<UserIdentity*> identities; // not owned
    std::set<std::string> identityNames;
    bool isGuest = true;
    int32_t slot = -1;
};

} // namespace Pelvane
