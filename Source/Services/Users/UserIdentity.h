// A provider-side account linked to a user (one online service's view of
// the player). The user consults its identities for values and display
// names and forwards its service operations to them; every operation has a
// default, so an identity overrides only what its service offers.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

namespace Pelvane
{

class User;

class UserIdentity
{
public:
    // Answer of a switch: 1 confirmed, 0 not.
    using Answer = Delegate1<void, int32_t>;
    // Callback of FirstIdentityHandler: (result, code).
    using HandlerCallback = Delegate2<void, int32_t, int32_t>;

    virtual ~UserIdentity() = default;

    virtual void OnUnlinked(User* /*user*/) {}
    virtual void OnDataPathChanged() {}
    virtual void OnBeforeSave() {}
    virtual void OnSlotAssigned(int32_t /*slot*/) {}
    virtual void OnSlotCleared() {}
    virtual const char* GetName() const = 0;
    // 1 when the identity holds a value for key, else 0.
    virtual int32_t HasValue(const char* /*key*/) const { return 0; }
    // The identity's value for key, or null.
    virtual const char* GetValue(const char* /*key*/) const { return nullptr; }
    virtual void Update() {}
    // The identity's display name, or null.
    virtual const char* GetDisplayName() const { return nullptr; }

    // The operations a user forwards, in its order.
    virtual int32_t ForwardPair(intptr_t /*a*/, intptr_t /*b*/) { return 0; }
    virtual int32_t Accepts(intptr_t /*a*/) { return 0; }
    virtual int32_t GetCount() { return 0; }
    virtual int32_t GetResult(intptr_t /*a*/) { return 0; }
    virtual int32_t Confirms(intptr_t /*a*/) { return 0; }
    // Confirms that other may take the slot from this identity's user; done
    // is called once with the answer, now or later.
    virtual void ConfirmSwitch(User* /*other*/, const Answer& /*done*/) {}
    // Asks whether the user may switch to other; done is called once with
    // the answer, now or later.
    virtual void RequestSwitch(User* /*other*/, const Answer& /*done*/) {}
    // A non-zero answer means this identity handles the call (and calls the
    // callback itself).
    virtual int32_t Handle(intptr_t /*a*/, intptr_t /*b*/, intptr_t /*c*/, intptr_t /*d*/,
                           const HandlerCallback& /*callback*/)
    {
        return 0;
    }
    // The four plain forwarded operations, by number 0..3.
    virtual int32_t Forward(int32_t /*operation*/, intptr_t /*a*/) { return 0; }
};

} // namespace Pelvane
