/*
 * Holds the rows of a leaderboard page and finds players in them by hashed id. Rows are copied in
 * with a plain pointer to their user, so the copy and its source point at the same user.
 * Destroying the list does not release those users; ReleaseEntries has to run first.
 */
#include "Services/Social/ILeaderboardView.h"

#include "Core/Strings/StringHash.h"
#include "Core/Strings/StringUtils.h"
#include "Services/Social/SocialNetworkUser.h"

namespace Pelvane
{

namespace
{

uint32_t HashUserId(const SocialNetworkUser& user)
{
    const char* id = user.GetId();
    return HashString(id, StrLength(id));
}

} // namespace

const char* LeaderboardEntry::GetField(int key) const
{
    const auto found = fields.find(key);
    return found != fields.end() ? found->second.c_str() : "";
}

void LeaderboardEntry::SetField(int key, const char* text)
{
    fields.insert_or_assign(key, std::string(text != nullptr ? text : ""));
}

ILeaderboardView::ILeaderboardView(const char* name) : leaderboardName(name != nullptr ? name : "") {}

// A negative index or one equal to the count gives null. The pointer leads into the vector, so
// adding or releasing entries can invalidate it.
const LeaderboardEntry* ILeaderboardView::GetEntry(int index) const
{
    if (index < 0 || index >= GetEntryCount())
    {
        return nullptr;
    }
    return &entries[static_cast<size_t>(index)];
}

bool ILeaderboardView::ContainsUser(const SocialNetworkUser* user) const
{
    if (user == nullptr)
    {
        return false;
    }
    const uint32_t wanted = HashUserId(*user);
    for (const LeaderboardEntry& entry : entries)
    {
        if (entry.user != nullptr && HashUserId(*entry.user) == wanted)
        {
            return true;
        }
    }
    return false;
}

// Empties the list as well, so a second call finds no rows and releases no user twice.
void ILeaderboardView::ReleaseEntries()
{
    for (LeaderboardEntry& entry : entries)
    {
        if (entry.user != nullptr)
        {
            entry.user->Release();
            entry.user = nullptr;
        }
    }
    entries.clear();
}

} // namespace Pelvane
