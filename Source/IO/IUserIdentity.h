// A user's account with one online service, as the user store links it.
#pragma once

#include "Core/Delegate.h"

namespace Pelvane
{

class User;

class IUserIdentity
{
public:
    virtual ~IUserIdentity() = default;

    // Authenticates other with this service and calls done once with the
    // result, now or later.
    virtual void Authenticate(User* other, const Delegate1<void, bool>& done) = 0;
};

} // namespace Pelvane
