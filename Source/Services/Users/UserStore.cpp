/*
 * Keeps the registered users and the slots they play in, and keeps both in step with two JSON
 * documents. Initialise loads the shared document, fills empty slots and saves; Update then
 * repeats the load on a timer and updates the users in slots. A save builds the whole text from
 * the live users and hands it over with the text last seen, so that a document changed elsewhere
 * is loaded instead. A load merges the document's users first and its slots second, then goes on
 * to the local document, whose remembered users can start a slot switch.
 */
#include "Services/Users/UserStore.h"

#include "Core/Time/Clock.h"
#include "Core/Memory/MicroBuffer.h"
#include "Core/Log.h"
#include "IO/Saving/LocalKeyStore.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/IAuthenticationService.h"
#include "Services/Users/KeyStore.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace Pelvane
{

namespace
{

// This document goes through GetKeyStore and so follows SetKeyStore; LocalUsersKey is used with
// the static LocalKeyStore calls, which SetKeyStore does not redirect.
constexpr const char* UsersKey = "Users";
constexpr const char* LocalUsersKey = "LocalUsers";

// The slot number a member name gives: decimal digits only, else -1.
int32_t SlotNumberOf(const std::string& name)
{
    // Nine digits reach 999999999 at most, which fits an int32_t, so the loop below cannot
    // overflow.
    if (name.empty() || name.size() > 9)
        return -1;
    int32_t number = 0;
    for (const char c : name)
    {
        if (c < '0' || c > '9')
            return -1;
        // "12" gives 1, then 1 * 10 + 2 = 12. Leading zeros are accepted, so "007" also names slot
        // 7.
        number = number * 10 + (c - '0');
    }
    return number;
}

// The inverse of SlotNumberOf: the names written by the Build methods must be ones it can read
// back.
std::string SlotName(size_t slot)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(slot));
    return text;
}

// One line of compact JSON and a line break.
std::string WriteDocument(const Json::Value& root)
{
    // Saves and loads compare whole texts, so changing a writer setting makes unchanged users look
    // like a changed document.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

// The deepest nesting of arrays and objects, counted without parsing.
uint32_t NestingDepth(const char* text)
{
    // Brackets inside strings do not count: {"a":["}"]} has a depth of 2. Counting in a flat loop
    // lets a deeply nested text be refused before the parser recurses into it.
    uint32_t depth = 0;
    uint32_t deepest = 0;
    bool inString = false;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (inString)
        {
            // An escaped character is skipped so that \" does not end the string; the check on
            // c[1] keeps the loop from stepping over the terminating NUL.
            if (*c == '\\' && c[1] != '\0')
                ++c;
            else if (*c == '"')
                inString = false;
        }
        else if (*c == '"')
            inString = true;
        else if (*c == '{' || *c == '[')
            deepest = std::max(deepest, ++depth);
        else if ((*c == '}' || *c == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

// Parses a document of the store. The texts hold secrets: the reader's
// messages are not logged.
bool ParseDocument(const char* text, Json::Value& root)
{
    // The reader can throw as well as return false, and both end as false here. A root that is not
    // an object is refused too, because the callers look up members by name.
    try
    {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text, text + std::strlen(text), &root, &errors) && root.isObject();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

UserStore::UserStore(const char* prefixText)
{
    std::string path = prefixText != nullptr ? prefixText : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    prefix = path.c_str();
    // The store starts with one slot, number 0. Loading does not add slots: records with a number
    // outside the vector are skipped.
    slots.emplace_back(new UserHandleShare());
}

UserStore::~UserStore()
{
    // Saving comes first because the texts are built from the users deleted below.
    SaveUsers();
    for (User* user : users)
    {
        GetManager().NotifyUserDestroyed(user);
        delete user;
    }
    // Users taken out by DestroyUser are deleted only here, so pointers to them stay valid as long
    // as the store lives.
    for (User* user : removedUsers)
    {
        GetManager().NotifyUserDestroyed(user);
        delete user;
    }
    // Watchers may keep a slot's handle: it must not point at a deleted user.
    for (const SmartPtr<UserHandleShare>& handle : slots)
    {
        if (handle->GetUser() != nullptr)
            handle->SetUser(nullptr);
    }
}

KeyStore& UserStore::GetKeyStore() const
{
    return keyStore != nullptr ? *keyStore : KeyStore::GetInstance();
}

ServiceManager& UserStore::GetManager() const
{
    return manager != nullptr ? *manager : ServiceManager::GetInstance();
}

void UserStore::SetClock(Clock source)
{
    clock = source;
}

int64_t UserStore::Now() const
{
    return clock != nullptr ? clock() : GetTimeSeconds();
}

void UserStore::Initialise()
{
    // The next reload is counted from now, so the first Update does not at once repeat the load
    // below.
    nextReloadTime = Now() + ReloadSeconds;
    LoadUsers();
    if (slots.empty())
        slots.emplace_back(new UserHandleShare());
    // Slots are filled after the load so that users named by the document get their places first.
    // The calls pass false, and one save at the end covers them all.
    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        if (slots[slot]->GetUser() == nullptr)
            AssignUserToSlot(int32_t(slot), false);
    }
    SaveUsers();
}

void UserStore::Update()
{
    if (Now() >= nextReloadTime)
    {
        // The time is counted from now and not from the missed due time: after a pause of 60
        // seconds one reload follows, not twelve.
        nextReloadTime = Now() + ReloadSeconds;
        LoadUsers();
    }
    // A user's update may change the slots.
    MicroBuffer<User*, 8> playing;
    for (const SmartPtr<UserHandleShare>& handle : slots)
    {
        if (handle->GetUser() != nullptr)
            playing.PushBack(handle->GetUser());
    }
    for (User* user : playing)
    {
        // An earlier user's update may have destroyed this one, which takes it out of users. A
        // user that only left its slot is still updated this time.
        if (std::find(users.begin(), users.end(), user) != users.end())
            user->Update();
    }
}

SmartPtr<UserHandleShare> UserStore::GetUserHandle(int32_t slot) const
{
    if (slot < 0 || size_t(slot) >= slots.size())
    {
        PELVANE_LOG_ERROR("There is no user slot %d", int(slot));
        return SmartPtr<UserHandleShare>();
    }
    return slots[size_t(slot)];
}

User* UserStore::FindUser(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    const auto found = usersById.find(id);
    return found != usersById.end() ? found->second : nullptr;
}

// The returned pointer belongs to the index entry: it lasts until IndexValue replaces that entry
// or DestroyUser erases it, so copy it if it is kept longer.
const char* UserStore::FindUserIdByValue(const char* key, const char* value) const
{
    if (key == nullptr || value == nullptr)
        return nullptr;
    const auto byKey = valueIndex.find(key);
    if (byKey == valueIndex.end())
        return nullptr;
    const auto byValue = byKey->second.find(value);
    return byValue != byKey->second.end() ? byValue->second.c_str() : nullptr;
}

// Both containers must hold the same users: the map serves lookups and gives the saved order, the
// vector serves iteration. The id must be new, or the earlier user would drop out of the map.
void UserStore::Register(User* user)
{
    usersById[user->GetId().CStr()] = user;
    users.push_back(user);
}

User* UserStore::CreateUser()
{
    // Ids are random: a repeat is all but impossible, and is drawn again.
    AsciiString id;
    for (int attempt = 0; attempt < 4 && (id.IsEmpty() || FindUser(id.CStr()) != nullptr); ++attempt)
        id = User::NewId();
    // Checked again because the loop may also end on its fourth draw with an id that is already
    // taken.
    if (id.IsEmpty() || FindUser(id.CStr()) != nullptr)
    {
        PELVANE_LOG_ERROR("No user could be created: no fresh id");
        return nullptr;
    }
    User* user = new User(this, id.CStr());
    // The providers hear of the user before it is registered, so FindUser does not find it yet
    // during this call.
    GetManager().NotifyUserCreated(user);
    Register(user);
    return user;
}

void UserStore::DestroyUser(User* user)
{
    // Only the registered user itself passes: null, a user of another store or a second call for
    // the same user changes nothing.
    if (user == nullptr || FindUser(user->GetId().CStr()) != user)
        return;
    // This clears the slot that the user itself reports; the loop after it clears handles that
    // still point at the user.
    RemoveUserFromSlots(user, false);
    for (const SmartPtr<UserHandleShare>& handle : slots)
    {
        if (handle->GetUser() == user)
            handle->SetUser(nullptr);
    }
    usersById.erase(user->GetId().CStr());
    // The index stores ids, not pointers, so the entries of this user are found by comparing the
    // id in each one.
    for (auto& [key, byValue] : valueIndex)
    {
        for (auto entry = byValue.begin(); entry != byValue.end();)
        {
            if (entry->second == user->GetId().CStr())
                entry = byValue.erase(entry);
            else
                ++entry;
        }
    }
    const auto found = std::find(users.begin(), users.end(), user);
    if (found != users.end())
    {
        *found = users.back();
        users.pop_back();
    }
    // Deletion waits for the destructor, since the identities unlinked next, and switch requests
    // made earlier, may still refer to the user.
    removedUsers.push_back(user);
    user->UnlinkAllIdentities();
    SaveUsers();
}

// Fills an empty slot only, with an unused guest if there is one and a new user otherwise. With
// save set it saves even when nothing changed.
bool UserStore::AssignUserToSlot(int32_t slot, bool save)
{
    bool changed = false;
    if (slot >= 0 && size_t(slot) < slots.size() && slots[size_t(slot)]->GetUser() == nullptr)
    {
        // The last guest in no slot, in id order.
        User* candidate = nullptr;
        for (const auto& [id, user] : usersById)
        {
            if (user->IsGuest() && !user->IsInSlot())
                candidate = user;
        }
        const bool created = candidate == nullptr;
        if (created)
            candidate = CreateUser();
        if (candidate != nullptr)
        {
            candidate->UpdateDataPath();
            changed = PutUserInSlot(candidate, slot, false);
            // The slot may have been taken while the user was being created; a user made just for
            // it is then destroyed again, while an existing guest is kept.
            if (!changed && created)
                DestroyUser(candidate);
        }
    }
    if (save)
        SaveUsers();
    return changed;
}

// An occupied slot is refused, so callers that replace a user must remove the old one first. A
// null user is accepted for an empty slot: it counts as a change and fires Changed.
bool UserStore::PutUserInSlot(User* user, int32_t slot, bool save)
{
    bool changed = false;
    if (slot >= 0 && size_t(slot) < slots.size() && slots[size_t(slot)]->GetUser() == nullptr)
    {
        // A user plays in one slot at most.
        if (user != nullptr && user->IsInSlot() && user->GetSlot() != slot)
            RemoveUserFromSlot(user->GetSlot(), false);
        // The user learns its slot before the handle changes, because SetUser runs the listeners
        // at once and they may ask the user for its slot.
        if (user != nullptr)
            user->SetSlot(slot);
        slots[size_t(slot)]->SetUser(user);
        changed = true;
    }
    if (save)
        SaveUsers();
    return changed;
}

bool UserStore::RemoveUserFromSlot(int32_t slot, bool save)
{
    bool changed = false;
    if (slot >= 0 && size_t(slot) < slots.size())
    {
        if (User* user = slots[size_t(slot)]->GetUser())
        {
            // Cleared before the handle for the same reason: listeners then see a user that is
            // already out of the slot.
            user->ClearSlot();
            slots[size_t(slot)]->SetUser(nullptr);
            changed = true;
        }
    }
    if (save)
        SaveUsers();
    return changed;
}

bool UserStore::RemoveUserFromSlots(User* user, bool save)
{
    // Unlike RemoveUserFromSlot, this returns without saving when there is nothing to remove.
    if (user == nullptr || !user->IsInSlot())
        return false;
    const bool changed = RemoveUserFromSlot(user->GetSlot(), false);
    if (save)
        SaveUsers();
    return changed;
}

void UserStore::IndexValue(User* user, const char* key, const char* value, bool save)
{
    if (user == nullptr || key == nullptr || value == nullptr)
        return;
    // A value under a key leads to one user: indexing the same pair for another user replaces the
    // earlier id.
    valueIndex[key][value] = user->GetId().CStr();
    if (save)
        SaveUsers();
}

std::string UserStore::BuildUsersText() const
{
    Json::Value root(Json::objectValue);
    root["name"] = "quendavor_userstore";
    root["version"] = 100;
    Json::Value& slotMembers = root["slots"] = Json::Value(Json::objectValue);
    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        if (const User* user = slots[slot]->GetUser())
            slotMembers[SlotName(slot)] = user->GetId().CStr();
    }
    Json::Value& userMembers = root["users"] = Json::Value(Json::objectValue);
    // Walking the map gives id order, so the text does not depend on the order in which users were
    // created or removed.
    for (const auto& [id, user] : usersById)
    {
        Json::Value entry(Json::objectValue);
        entry["displayName"] = user->GetDisplayName();
        // Becomes an object with the first value; a user without values is written with null,
        // which ApplyUsers skips.
        Json::Value idMap(Json::nullValue);
        for (const auto& [key, value] : user->GetValues())
            idMap[key] = value;
        entry["idMap"] = idMap;
        entry["isGuest"] = user->IsGuest();
        userMembers[id] = entry;
    }
    return WriteDocument(root);
}

std::string UserStore::BuildLocalUsersText() const
{
    Json::Value root(Json::objectValue);
    Json::Value& slotMembers = root["slots"] = Json::Value(Json::objectValue);
    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        if (const User* user = slots[slot]->GetUser())
        {
            Json::Value record(Json::objectValue);
            record["localGUID"] = user->GetId().CStr();
            const auto tlauth = user->GetValues().find("tlauth");
            // A missing value is written as an empty string because LoadLocalUsers skips records
            // whose "tlauth" is not a string.
            record["tlauth"] = tlauth != user->GetValues().end() ? tlauth->second : std::string();
            slotMembers[SlotName(slot)] = record;
        }
    }
    return WriteDocument(root);
}

void UserStore::SaveUsers()
{
    // The users prepare before the text is built, so that what they change here is still part of
    // this save.
    for (User* user : users)
        user->PrepareSave();
    const std::string text = BuildUsersText();
    SaveLocalUsers();
    if (GetKeyStore().WriteIfUnchanged(UsersKey, text.c_str(), lastUsersText.CStr()))
    {
        // Remembered only after a successful write: it is the text that the next save must find in
        // the store.
        lastUsersText = text.c_str();
        return;
    }
    // Another application changed the document since this store read it (or
    // it could not be stored): what is stored now wins, and is adopted.
    LoadUsers();
}

// Checks run from cheap to costly: size and depth on the raw text, the user count once it is
// parsed. 65536 bytes, 63 levels and 256 users pass; 65537 bytes, 64 levels or 257 users do not.
// The reason put in why never quotes the document, since it is logged.
bool UserStore::ParseUsers(const AsciiString& text, Json::Value& root, std::string& why) const
{
    // Other applications write this document: its size and shape are
    // bounded before it is believed.
    if (text.Length() > MaxUsersSize || NestingDepth(text.CStr()) >= MaxUsersDepth)
    {
        why = "over " + std::to_string(MaxUsersSize) + " bytes or " + std::to_string(MaxUsersDepth) + " levels deep";
        return false;
    }
    if (!ParseDocument(text.CStr(), root))
    {
        why = "no JSON object: cut short or not a users document";
        return false;
    }
    if (root["users"].isObject() && root["users"].size() > MaxUsers)
    {
        why = "more than " + std::to_string(MaxUsers) + " users";
        return false;
    }
    return true;
}

void UserStore::LoadUsers()
{
    // The timed reload mostly finds the document it last applied (or last
    // refused): that is told without copying it.
    if ((!lastUsersText.IsEmpty() && GetKeyStore().Holds(UsersKey, lastUsersText)) ||
        (!refusedUsersText.IsEmpty() && GetKeyStore().Holds(UsersKey, refusedUsersText)))
        return;
    // While this is set, SaveLocalUsers reads the local document before writing it. Each way out
    // from here on must reset it.
    loading = true;
    AsciiString text;
    // A document refused once is not parsed (nor logged) again until it
    // changes.
    if (!GetKeyStore().Read(UsersKey, text) || text.IsEmpty() || text == lastUsersText || text == refusedUsersText)
    {
        loading = false;
        return;
    }
    Json::Value root;
    std::string why;
    if (ParseUsers(text, root, why))
    {
        // Applied before the text is remembered. From then on saves are checked against this text,
        // and the timed reload skips it.
        ApplyUsers(root);
        lastUsersText = text;
    }
    else if (!GetKeyStore().GetGroupFolder().IsEmpty())
    {
        // Another application's document is never saved over.
        PELVANE_LOG_ERROR("The shared users document is unreadable (%s): its users are not used, and it is not "
                          "saved over",
                          why.c_str());
        // lastUsersText keeps its old value, which differs from the stored text, so later saves do
        // not match it and leave the document as it is.
        refusedUsersText = text;
    }
    else
    {
        // Without a shared store the document is this application's own
        // file, damaged: it is kept aside, and the users held now are saved
        // in its place.
        std::string kept;
        if (GetKeyStore().KeepAside(UsersKey, kept))
            PELVANE_LOG_ERROR("The users document is damaged (%s); it is kept as %s and the users held now are "
                              "saved in its place",
                              why.c_str(), kept.c_str());
        else
        {
            PELVANE_LOG_ERROR("The users document is damaged (%s) and cannot be kept aside; its users are not used, "
                              "and it is not saved over",
                              why.c_str());
            refusedUsersText = text;
        }
    }
    // Runs with loading still set and the slots already updated: the remembered users are compared
    // with the new slot users before the local document is rewritten.
    SaveLocalUsers();
    loading = false;
}

// Merges and does not replace: users, values and slots that the document leaves out stay as they
// are. Members of the wrong type are skipped or fall back to a default, so one bad entry does not
// stop the rest.
void UserStore::ApplyUsers(const Json::Value& root)
{
    const Json::Value& members = root["users"];
    if (members.isObject())
    {
        for (const std::string& id : members.getMemberNames())
        {
            const Json::Value& entry = members[id];
            if (!entry.isObject() || id.empty())
                continue;
            User* user = FindUser(id.c_str());
            const bool isNew = user == nullptr;
            if (isNew)
            {
                user = new User(this, id.c_str());
                GetManager().NotifyUserCreated(user);
            }
            const Json::Value& idMap = entry["idMap"];
            if (idMap.isObject())
            {
                for (const std::string& key : idMap.getMemberNames())
                {
                    if (idMap[key].isString())
                        user->SetValue(key.c_str(), idMap[key].asCString(), false);
                }
            }
            user->SetGuest(entry["isGuest"].isBool() && entry["isGuest"].asBool());
            user->SetDisplayName(entry["displayName"].isString() ? entry["displayName"].asCString() : "");
            if (isNew)
            {
                // A new user is registered only once its values, guest flag and name are set, so
                // lookups do not return a half-filled one.
                user->UpdateDataPath();
                Register(user);
            }
        }
    }
    // Slots come after the users because they name them by id, and those ids must already be
    // registered.
    const Json::Value& slotMembers = root["slots"];
    if (slotMembers.isObject())
    {
        for (const std::string& name : slotMembers.getMemberNames())
        {
            const int32_t slot = SlotNumberOf(name);
            if (slot < 0 || size_t(slot) >= slots.size() || !slotMembers[name].isString())
                continue;
            // An id that no user has gives null, which empties the slot.
            User* wanted = FindUser(slotMembers[name].asCString());
            User* current = slots[size_t(slot)]->GetUser();
            if (current != nullptr && current != wanted)
                RemoveUserFromSlot(slot, false);
            // current is the user from before the removal. If the slot held A and the document
            // names B, A is removed and B put in, so listeners hear of null and then of B; if it
            // names A again, nothing happens.
            if (current == nullptr || current != wanted)
                PutUserInSlot(wanted, slot, false);
        }
    }
}

void UserStore::SaveLocalUsers()
{
    // The stored document is read before the first write of the run (the
    // users document may have been missing or damaged, and not loaded): a
    // write is checked against what was read.
    if (loading || lastLocalUsersText.IsEmpty())
        LoadLocalUsers();
    const std::string text = BuildLocalUsersText();
    // When the write is refused the old text is kept, so the next save is still checked against
    // what was last read or written.
    if (LocalKeyStore::Write(LocalUsersKey, text.c_str(), lastLocalUsersText.CStr()))
        lastLocalUsersText = text.c_str();
}

void UserStore::LoadLocalUsers()
{
    AsciiString text;
    // A text this store has already read or written ends here, so switch requests and record
    // listeners arise only from a text that is new to it.
    if (!LocalKeyStore::Read(LocalUsersKey, text) || text.IsEmpty() || text == lastLocalUsersText)
        return;
    Json::Value root;
    if (text.Length() > MaxUsersSize || NestingDepth(text.CStr()) >= MaxUsersDepth || !ParseDocument(text.CStr(), root))
    {
        PELVANE_LOG_ERROR("The local users document is not valid: ignored");
        return;
    }
    const Json::Value& slotMembers = root["slots"];
    if (slotMembers.isObject())
    {
        for (const std::string& name : slotMembers.getMemberNames())
        {
            const Json::Value& record = slotMembers[name];
            const int32_t slot = SlotNumberOf(name);
            if (!record.isObject() || slot < 0 || size_t(slot) >= slots.size() || !record["localGUID"].isString() ||
                !record["tlauth"].isString())
                continue;
            // Null when the remembered user is no longer registered; no switch is started then,
            // but the listeners are still told.
            User* remembered = FindUser(record["localGUID"].asCString());
            User* slotUser = slots[size_t(slot)]->GetUser();
            // If the record names A for slot 0 and the shared document put B there, A gets its
            // recorded "tlauth" back and B is asked whether it may switch to A.
            if (remembered != nullptr && slotUser != nullptr && remembered != slotUser)
            {
                remembered->SetValue("tlauth", record["tlauth"].asCString(), false);
                if (pendingSwitch != nullptr)
                    retiredSwitches.push_back(std::move(pendingSwitch));
                // Must be in place before RequestSwitch, because the answer may arrive within that
                // call and OnSwitchConfirmed works on pendingSwitch.
                pendingSwitch = std::make_unique<SlotSwitchRequest>(
                    remembered, slotUser, SlotSwitchRequest::Completion(this, &UserStore::OnSwitchResult));
                slotUser->RequestSwitch(remembered, User::Answer(this, &UserStore::OnSwitchConfirmed));
            }
            // Fired for each usable record, whether or not a switch was started; either user may
            // be null.
            slotRecordListeners.Fire(remembered, slotUser);
        }
    }
    lastLocalUsersText = text;
}

void UserStore::OnSwitchConfirmed(int32_t answer)
{
    // A refusal leaves the request pending; it stays readable through GetPendingSwitch until
    // another one replaces it.
    if (answer != 1 || pendingSwitch == nullptr)
        return;
    // The handler takes over the decision but not the ownership: the request still belongs to the
    // store.
    if (!switchHandler.IsEmpty())
        switchHandler.Call(pendingSwitch.get());
    else
        pendingSwitch->ConfirmSwitch();
}

void UserStore::OnSwitchResult(User* user, int32_t result)
{
    // The authentication service, if there is one, hears the result before the listeners do.
    if (IAuthenticationServiceAggregate* authentication = GetAuthenticationService())
        authentication->OnUserSwitchResult(user, result, 1);
    switchResultListeners.Fire(user, result);
}

IAuthenticationServiceAggregate* UserStore::GetAuthenticationService() const
{
    return GetManager().GetServiceAggregate<IAuthenticationService>();
}

} // namespace Pelvane
