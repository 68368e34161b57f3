#include "IO/User.h"

#include <algorithm>

namespace Pelvane
{

void User::LinkIdentity(IUserIdentity* identity)
{
    if (identity != nullptr && std::find(identities.begin(), identities.end(), identity) == identities.end())
        identities.push_back(identity);
}

void User::UnlinkIdentity(IUserIdentity* identity)
{
    identities.erase(std::remove(identities.begin(), identities.end(), identity), identities.end());
}

void User::Authenticate(User* other, const Delegate1<void, bool>& done)
{
    if (identities.empty())
    {
        done.Call(false);
        return;
    }
    // A copy: an identity may unlink itself while answering. One unlinked by
    // an earlier answer may already be destroyed, so it is no longer asked.
    const std::vector<IUserIdentity*> asked = identities;
    for (IUserIdentity* identity : asked)
    {
        if (std::find(identities.begin(), identities.end(), identity) != identities.end())
            identity->Authenticate(other, done);
    }
}

} // namespace Pelvane
