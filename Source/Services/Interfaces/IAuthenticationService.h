// The service that signs a player in with the maker's accounts. The user
// store tells it how a switch of the player in a slot ended.
#pragma once

#include "Services/Framework/IService.h"
#include "Services/Framework/ServiceAggregate.h"

#include <cstdint>

namespace Pelvane
{

class User;
class IAuthenticationServiceAggregate;

class IAuthenticationService : public IService
{
public:
    using BaseAggregateType = IAuthenticationServiceAggregate;

    // A switch request of the user store ended: user is the slot's user,
    // result 1 done or 2 refused; fromStore is 1 when the store reports it.
    virtual void OnUserSwitchResult(User* user, int32_t result, int32_t fromStore) = 0;
};

class IAuthenticationServiceAggregate : public ServiceAggregate<IAuthenticationService>
{
public:
    static const char* GetServiceName() { return "IAuthenticationService"; }

    void OnUserSwitchResult(User* user, int32_t result, int32_t fromStore) override
    {
        ForEachEnabled([&](IAuthenticationService& member) { member.OnUserSwitchResult(user, result, fromStore); });
    }
};

} // namespace Pelvane
