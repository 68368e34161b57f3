/*
 * Keeps a player's id, names, values and slot, and passes events and service operations on to the
 * identities linked to the player. Value lookups ask the user's own map first and then the
 * identities in link order, while the display name is looked up the other way round. The notifying
 * and forwarding calls walk a copy of the list and test each entry against the live one. Slot,
 * data path and links change before the identities are told, so they read back the new state.
 */
#include "Services/Users/User.h"

#include "Core/Log.h"
#include "Services/Users/UserStore.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Pelvane
{

User::User(UserStore* owner) : store(owner), id(NewId()), displayName("No Name")
{
}

User::User(UserStore* owner, const char* givenId) : store(owner), id(givenId != nullptr ? givenId : ""),
                                                    displayName("No Name")
{
}

User::~User() = default;

AsciiString User::NewId()
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes)
    {
        // getrandom may deliver fewer bytes than asked: after 10 of 16, the next pass requests 6
        // at offset 10. An interrupted call is simply repeated.
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            PELVANE_LOG_ERROR("No random bytes for a user id: %s", std::strerror(errno));
            return AsciiString();
        }
        filled += size_t(got);
    }
    char text[sizeof bytes * 2 + 1];
    // Each call writes two digits and a terminator that the next call overwrites. The zero padding
    // turns byte 10 into "0a", which keeps the id at 32 digits.
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(text + i * 2, 3, "%02x", bytes[i]);
    return AsciiString(text);
}

void User::SetDisplayName(const char* name)
{
    displayName = name != nullptr ? name : "";
}

const char* User::GetDisplayName() const
{
    for (const UserIdentity* identity : identities)
    {
        // Only null passes to the next identity; an empty name is an answer and hides the stored
        // one.
        if (const char* name = identity->GetDisplayName())
            return name;
    }
    return displayName.CStr();
}

void User::SetValue(const char* key, const char* value, bool save)
{
    if (key == nullptr)
        return;
    // A null value is stored as an empty text, so the key still counts as held.
    values[key] = value != nullptr ? value : "";
    if (store != nullptr)
        store->IndexValue(this, key, value != nullptr ? value : "", save);
}

bool User::HasValue(const char* key) const
{
    if (key == nullptr)
        return false;
    if (values.count(key) != 0)
        return true;
    for (const UserIdentity* identity : identities)
    {
        if (identity->HasValue(key) == 1)
            return true;
    }
    return false;
}

const char* User::GetValue(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    // The online service's user id is known by two names.
    if (std::strcmp(key, "tollamerId") == 0)
        key = "tlid";
    const auto found = values.find(key);
    // A stored empty text ends the search here, so it hides whatever the identities hold for the
    // key.
    if (found != values.end())
        return found->second.c_str();
    for (const UserIdentity* identity : identities)
    {
        const char* value = identity->GetValue(key);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return nullptr;
}

void User::SetSlot(int32_t number)
{
    slot = number;
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            identity->OnSlotAssigned(number);
    }
}

void User::ClearSlot()
{
    slot = -1;
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            identity->OnSlotCleared();
    }
}

void User::UpdateDataPath()
{
    // Without a store the prefix is empty, and id "ab" gives the relative path "ab/".
    dataPath = store != nullptr ? store->GetPrefix() : AsciiString();
    dataPath.Append(id.CStr());
    dataPath.Append("/");
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            identity->OnDataPathChanged();
    }
}

void User::PrepareSave()
{
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            identity->OnBeforeSave();
    }
}

void User::Update()
{
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            identity->Update();
    }
}

bool User::IsLinked(const UserIdentity* identity) const
{
    // Compares addresses without touching the object, so an entry of a copied list can be tested
    // even after its identity was unlinked and deleted.
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

void User::LinkIdentity(UserIdentity* identity)
{
    // A second link of the same identity is ignored, otherwise each walk would call it twice.
    if (identity == nullptr || IsLinked(identity))
        return;
    identities.push_back(identity);
    if (const char* name = identity->GetName())
        identityNames.insert(name);
}

void User::UnlinkIdentity(UserIdentity* identity)
{
    if (!IsLinked(identity))
        return;
    identities.erase(std::remove(identities.begin(), identities.end(), identity), identities.end());
    if (const char* name = identity->GetName())
        identityNames.erase(name);
    // Told last, when the identity is already off the list, so unlinking it again from this call
    // does nothing.
    identity->OnUnlinked(this);
}

void User::UnlinkAllIdentities()
{
    // Tests the live list on each pass, because OnUnlinked may itself unlink others.
    while (!identities.empty())
        UnlinkIdentity(identities.back());
}

int32_t User::ForwardPair(intptr_t a, intptr_t b)
{
    int32_t result = 0;
    for (UserIdentity* identity : Snapshot())
    {
        // The last identity called decides: answers 3 and then 0 return 0.
        if (IsLinked(identity))
            result = identity->ForwardPair(a, b);
    }
    return result;
}

bool User::AnyIdentityAccepts(intptr_t a)
{
    for (UserIdentity* identity : Snapshot())
    {
        // Only an answer of exactly 1 accepts, and the identities after it are not asked.
        if (IsLinked(identity) && identity->Accepts(a) == 1)
            return true;
    }
    return false;
}

int32_t User::SumIdentityCounts()
{
    int32_t sum = 0;
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            sum += identity->GetCount();
    }
    return sum;
}

int32_t User::FirstIdentityResult(intptr_t a)
{
    for (UserIdentity* identity : Snapshot())
    {
        if (!IsLinked(identity))
            continue;
        // Negative results count too: 0, -2, 5 returns -2 and the third identity is never asked.
        if (const int32_t result = identity->GetResult(a); result != 0)
            return result;
    }
    return 0;
}

bool User::AnyIdentityConfirms(intptr_t a)
{
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity) && identity->Confirms(a) == 1)
            return true;
    }
    return false;
}

void User::ConfirmSwitch(User* other, const Answer& done)
{
    if (identities.empty())
    {
        done.Call(0);
        return;
    }
    for (UserIdentity* identity : Snapshot())
    {
        // Every linked identity receives the same delegate, and none of their answers is combined
        // here.
        if (IsLinked(identity))
            identity->ConfirmSwitch(other, done);
    }
}

void User::RequestSwitch(User* other, const Answer& done)
{
    if (identities.empty())
    {
        done.Call(0);
        return;
    }
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            identity->RequestSwitch(other, done);
    }
}

int32_t User::FirstIdentityHandler(intptr_t a, intptr_t b, intptr_t c, intptr_t d, const HandlerCallback& callback)
{
    for (UserIdentity* identity : Snapshot())
    {
        if (!IsLinked(identity))
            continue;
        if (const int32_t result = identity->Handle(a, b, c, d, callback); result != 0)
            return result;
    }
    // Reached when no identity returned non-zero; the callback then gets its zeros from here.
    // After a non-zero result this method leaves the callback alone.
    callback.Call(0, 0);
    return 0;
}

int32_t User::ForwardToIdentities(int32_t operation, intptr_t a)
{
    int32_t result = 0;
    for (UserIdentity* identity : Snapshot())
    {
        if (IsLinked(identity))
            result = identity->Forward(operation, a);
    }
    return result;
}

} // namespace Pelvane
