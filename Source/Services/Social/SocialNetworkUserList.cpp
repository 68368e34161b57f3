/*
 * Keeps user pointers in the order they were added, without checking for nulls or duplicates; only
 * Clear releases the users.
 */
#include "Services/Social/SocialNetworkUserList.h"

#include "Core/Strings/StringUtils.h"
#include "Services/Social/SocialNetworkUser.h"

namespace Pelvane
{

SocialNetworkUser* SocialNetworkUserList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
    {
        return nullptr;
    }
    return users[static_cast<size_t>(index)];
}

SocialNetworkUser* SocialNetworkUserList::FindById(const char* id) const
{
    if (id == nullptr)
    {
        return nullptr;
    }
    for (SocialNetworkUser* user : users)
    {
        // Add accepts a null pointer, so a null entry is skipped before its id is read.
        if (user != nullptr && StrCompare(user->GetId(), id) == 0)
        {
            return user;
        }
    }
    return nullptr;
}

void SocialNetworkUserList::Add(SocialNetworkUser* user)
{
    users.push_back(user);
}

void SocialNetworkUserList::Clear()
{
    // Release runs once per entry, so a user must be in the list only once when this is called.
    for (SocialNetworkUser* user : users)
    {
        if (user != nullptr)
        {
            user->Release();
        }
    }
    users.clear();
}

} // namespace Pelvane
