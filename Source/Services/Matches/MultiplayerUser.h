// The match player made from a network's SocialNetworkUser: its questions
// go to that user. The wrapper owns the user and releases it with itself;
// the id hash is taken once, when the wrapper is made.
#pragma once

#include "Services/Matches/IMultiplayerUser.h"

namespace Pelvane
{

class MultiplayerUser : public IMultiplayerUser
{
public:
    // Takes ownership of user, which must not be null.
    explicit MultiplayerUser(SocialNetworkUser* user);

    void Release() override;
    const char* GetId() const override;
    const char* GetDisplayName() const override;
    bool IsLocal() const override;
    SocialNetworkUser* GetSocialNetworkUser() const override { return user; }
    uint32_t GetIdHash() const override { return idHash; }

protected:
    ~MultiplayerUser() override;

private:
    SocialNetworkUser* user;
    uint32_t idHash;
};

} // namespace Pelvane
