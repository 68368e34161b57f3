/*
 * Keeps a player's texts and the one friend list the player owns, which goes when it is replaced
 * or the user is destroyed.
 */
#include "Services/Social/SocialNetworkUser.h"

#include "Services/Social/SocialNetworkUserList.h"

namespace Pelvane
{

SocialNetworkUser::~SocialNetworkUser()
{
    delete friends;
}

void SocialNetworkUser::Release()
{
    delete this;
}

void SocialNetworkUser::SetId(const char* text)
{
    if (text != nullptr)
    {
        id = text;
    }
}

void SocialNetworkUser::SetDisplayName(const char* text)
{
    if (text != nullptr)
    {
        displayName = text;
    }
}

void SocialNetworkUser::SetFriends(SocialNetworkUserList* list)
{
    // Setting the list already held must not delete it, or friends would point at freed memory.
    if (list == friends)
    {
        return;
    }
    delete friends;
    friends = list;
}

} // namespace Pelvane
