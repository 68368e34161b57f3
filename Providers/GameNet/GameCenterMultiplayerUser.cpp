/*
 * Wraps a social-network user as a match player; Make first builds that user with its id, name and
 * local flag, then hands it over.
 */
#include "Providers/GameNet/GameCenterMultiplayerUser.h"

#include "Services/Social/SocialNetworkUser.h"

GameCenterMultiplayerUser::GameCenterMultiplayerUser(Pelvane::SocialNetworkUser* user) : MultiplayerUser(user) {}

GameCenterMultiplayerUser* GameCenterMultiplayerUser::Make(const char* id, const char* displayName, bool local)
{
    auto* user = new Pelvane::SocialNetworkUser;
    user->SetId(id);
    user->SetDisplayName(displayName);
    user->SetIsLocal(local);
    return new GameCenterMultiplayerUser(user);
}
