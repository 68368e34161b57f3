/*
 * Asks the slot's user to confirm a pending switch and reports its answer to the completion as
 * done or refused.
 */
#include "Services/Users/SlotSwitchRequest.h"

#include "Services/Users/User.h"

namespace Pelvane
{

SlotSwitchRequest::SlotSwitchRequest(User* rememberedUser, User* user, const Completion& done)
    : remembered(rememberedUser), slotUser(user), completion(done)
{
}

void SlotSwitchRequest::ConfirmSwitch()
{
    if (slotUser == nullptr)
    {
        OnConfirmed(0); // nobody holds the slot to confirm it
        return;
    }
    // The answer is bound to this object, which must therefore still exist when it arrives.
    slotUser->ConfirmSwitch(remembered, User::Answer(this, &SlotSwitchRequest::OnConfirmed));
}

void SlotSwitchRequest::OnConfirmed(int32_t answer)
{
    completion.Call(slotUser, answer != 0 ? ResultDone : ResultRefused);
}

} // namespace Pelvane
