/*
 * Presents a network user as a match player: questions are forwarded to the user at each call,
 * except the id hash, which is computed in the constructor and would not follow a later change of
 * id.
 */
#include "Services/Matches/MultiplayerUser.h"

#include "Core/Strings/StringHash.h"
#include "Services/Social/SocialNetworkUser.h"

#include <cstring>

namespace Pelvane
{

MultiplayerUser::MultiplayerUser(SocialNetworkUser* wrapped) : user(wrapped)
{
    const char* id = user->GetId();
    idHash = HashString(id, static_cast<unsigned>(std::strlen(id)));
}

MultiplayerUser::~MultiplayerUser()
{
    user->Release();
}

void MultiplayerUser::Release()
{
    delete this;
}

const char* MultiplayerUser::GetId() const
{
    return user->GetId();
}

const char* MultiplayerUser::GetDisplayName() const
{
    return user->GetDisplayName();
}

bool MultiplayerUser::IsLocal() const
{
    return user->IsLocal();
}

} // namespace Pelvane
