// A player of a games-network match: the match framework's player made from
// the network's own user (the local player's copy, or one built from the
// lobby's word on the other player). It owns that user.
#pragma once

#include "Services/Matches/MultiplayerUser.h"

namespace Pelvane
{
class SocialNetworkUser;
}

class GameCenterMultiplayerUser : public Pelvane::MultiplayerUser
{
public:
    // Takes ownership of user, which must not be null.
    explicit GameCenterMultiplayerUser(Pelvane::SocialNetworkUser* user);

    // A new player holding a new user of that id and display name.
    static GameCenterMultiplayerUser* Make(const char* id, const char* displayName, bool local);

    // The held user.
    Pelvane::SocialNetworkUser* GetUser() const { return GetSocialNetworkUser(); }

protected:
    ~GameCenterMultiplayerUser() override = default;
};
