// A player of a match, as the match framework sees them: the network's own
// user behind it, and a hash of its id that keys per-player records without
// holding on to the id text. Destroyed through Release.
#pragma once

#include <cstdint>

namespace Pelvane
{

class SocialNetworkUser;

class IMultiplayerUser
{
public:
    IMultiplayerUser() = default;
    IMultiplayerUser(const IMultiplayerUser&) = delete;
    IMultiplayerUser& operator=(const IMultiplayerUser&) = delete;

    virtual void Release() = 0;
    virtual const char* GetId() const = 0;
    virtual const char* GetDisplayName() const = 0;
    virtual bool IsLocal() const = 0;
    // The network's user this player stands for.
    virtual SocialNetworkUser* GetSocialNetworkUser() const = 0;
    // The engine's case-insensitive string hash of GetId.
    virtual uint32_t GetIdHash() const = 0;

protected:
    virtual ~IMultiplayerUser() = default;
};

} // namespace Pelvane
