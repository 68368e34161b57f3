// The shared handle of one user slot: the user playing in it (or none) and
// an event telling its listeners, with the handle, whenever that changes.
// Held through SmartPtr by the user store and by whoever watches the slot.
#pragma once

#include "Core/Event.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"

namespace Pelvane
{

class User;

class UserHandleShare : public virtual __ReferenceCounterData
{
public:
    using ChangedEvent = Event1<SmartPtr<UserHandleShare>>;

    User* GetUser() const { return user; }
    // Sets the user and fires Changed (also when the user stays the same).
    void SetUser(User* newUser);

    ChangedEvent& Changed() { return changed; }

private:
    User* user = nullptr; // not owned
    ChangedEvent changed;
};

} // namespace Pelvane
