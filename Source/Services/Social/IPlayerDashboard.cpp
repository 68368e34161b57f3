/*
 * Keeps one slot for each of the dashboard's callbacks and ends the object's life. Setting a
 * callback replaces the earlier one, and the getters hand out copies. Nothing here invokes a
 * callback; that is left to the derived dashboard, which reads them through the getters.
 */
#include "Services/Social/IPlayerDashboard.h"

namespace Pelvane
{

// Requires an object created with new, and no use of the pointer afterwards. The virtual
// destructor lets the derived part be destroyed too.
void IPlayerDashboard::Release()
{
    delete this;
}

void IPlayerDashboard::SetScoreThresholdReceivedCallback(const ScoreThresholdCallback& callback)
{
    scoreThresholdReceived = callback;
}

void IPlayerDashboard::SetScoreSubmittedCallback(const ScoreSubmittedCallback& callback)
{
    scoreSubmitted = callback;
}

void IPlayerDashboard::SetSignedInCallback(const SignedInCallback& callback)
{
    signedIn = callback;
}

void IPlayerDashboard::SetSignedUpCallback(const SignedUpCallback& callback)
{
    signedUp = callback;
}

void IPlayerDashboard::SetScoreNotSubmittedCallback(const ScoreNotSubmittedCallback& callback)
{
    scoreNotSubmitted = callback;
}

void IPlayerDashboard::SetPrizeShownCallback(const PrizeShownCallback& callback)
{
    prizeShown = callback;
}

// Returned by value, so changing the result leaves the stored callback as it was until it is
// passed to the setter.
IPlayerDashboard::ScoreThresholdCallback IPlayerDashboard::GetScoreThresholdReceivedCallback() const
{
    return scoreThresholdReceived;
}

IPlayerDashboard::ScoreSubmittedCallback IPlayerDashboard::GetScoreSubmittedCallback() const
{
    return scoreSubmitted;
}

IPlayerDashboard::SignedInCallback IPlayerDashboard::GetSignedInCallback() const
{
    return signedIn;
}

IPlayerDashboard::SignedUpCallback IPlayerDashboard::GetSignedUpCallback() const
{
    return signedUp;
}

IPlayerDashboard::ScoreNotSubmittedCallback IPlayerDashboard::GetScoreNotSubmittedCallback() const
{
    return scoreNotSubmitted;
}

IPlayerDashboard::PrizeShownCallback IPlayerDashboard::GetPrizeShownCallback() const
{
    return prizeShown;
}

} // namespace Pelvane
