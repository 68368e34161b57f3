// The user store's pending switch of a slot: the user this application
// remembered in the slot, the user the shared document now puts there, and
// the completion told (slot user, result) when the switch ends.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

namespace Pelvane
{

class User;

class SlotSwitchRequest
{
public:
    static constexpr int32_t ResultDone = 1;
    static constexpr int32_t ResultRefused = 2;

    using Completion = Delegate2<void, User*, int32_t>;

    SlotSwitchRequest(User* remembered, User* slotUser, const Completion& completion);

    SlotSwitchRequest(const SlotSwitchRequest&) = delete;
    SlotSwitchRequest& operator=(const SlotSwitchRequest&) = delete;

    // The default confirmation: the slot user's ConfirmSwitch with the
    // remembered user; its answer completes the request.
    void ConfirmSwitch();
    // Calls the completion with the slot user and ResultDone for a non-zero
    // answer, else ResultRefused.
    void OnConfirmed(int32_t answer);

    User* GetRememberedUser() const { return remembered; }
    User* GetSlotUser() const { return slotUser; }

private:
    User* remembered; // not owned
    User* slotUser;   // not owned
    Completion completion;
};

} // namespace Pelvane
