// A player of this device as the online services know it: the accounts
// (per-service identities) linked to it. The online services fill it in; the
// user does not own its identities, which must stay alive while linked.
#pragma once

#include "Core/Delegate.h"
#include "IO/IUserIdentity.h"

#include <vector>

namespace Pelvane
{

class User
{
public:
    User() = default;
    virtual ~User() = default;

    User(const User&) = delete;
    User& operator=(const User&) = delete;

    void LinkIdentity(IUserIdentity* identity);
    void UnlinkIdentity(IUserIdentity* identity);
    const std::vector<IUserIdentity*>& GetIdentities() const { return identities; }

    // Passes the request to each linked identity, which calls done with its
    // result. A user without identities cannot be authenticated: done is
    // called at once with false, so that a caller waiting for it is answered.
    virtual void Authenticate(User* other, const Delegate1<void, bool>& done);

private:
    std::vector<IUserIdentity*> identities; // not owned
};

} // namespace Pelvane
