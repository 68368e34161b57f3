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
    // A copy: an identity may unlink itself while answering.
    const std::vector<IUserIdentity*> asked = identities;
    for (IUserIdentity* identity : asked)
        identity->Authenticate(other, done);
}

} // namespace Pelvane
