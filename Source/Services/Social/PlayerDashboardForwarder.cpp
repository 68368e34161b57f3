/*
 * Passes dashboard calls on to a provider's own dashboard, which FindDashboard looks up afresh for
 * each call. The forwarder keeps nothing but the manager pointer: callbacks are handed to the
 * dashboard found at that moment and read back from the one found later. Until BindToManager has
 * run, the search finds nothing and calls take their empty path.
 */
#include "Services/Social/PlayerDashboardForwarder.h"

#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkManager.h"

namespace Pelvane
{

// Picks the provider first and asks for its dashboard last. The result may change between two
// calls, so callers here use it at once and do not store it.
IPlayerDashboard* PlayerDashboardForwarder::FindDashboard() const
{
    if (manager == nullptr)
    {
        return nullptr;
    }
    ISocialNetworkProvider* provider = manager->GetCurrentProvider();
    // The current provider wins over registration order when it declares the feature. With
    // providers A and B both declaring it and B current, B is used; with a current provider that
    // does not declare it, A is.
    if (provider == nullptr || !provider->SupportsFeature(kDashboardFeature))
    {
        // Cleared so that a current provider without the feature is not used when the loop finds
        // no candidate.
        provider = nullptr;
        for (ISocialNetworkProvider* candidate : manager->GetProviders())
        {
            if (candidate->SupportsFeature(kDashboardFeature))
            {
                provider = candidate;
                break;
            }
        }
    }
    // The declared feature alone decides the choice. If the chosen provider answers null, the
    // result is null and no other provider is tried.
    return provider != nullptr ? provider->GetPlayerDashboard() : nullptr;
}

void PlayerDashboardForwarder::ShowDashboard(int argument)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->ShowDashboard(argument);
    }
}

bool PlayerDashboardForwarder::IsPlayerSignedIn()
{
    IPlayerDashboard* dashboard = FindDashboard();
    // The null test comes first, so without a dashboard the player counts as signed out.
    return dashboard != nullptr && dashboard->IsPlayerSignedIn();
}

void PlayerDashboardForwarder::RequestScoreThreshold(const char* contest)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->RequestScoreThreshold(contest);
    }
}

void PlayerDashboardForwarder::SubmitScore(const char* contest, int score, int threshold)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->SubmitScore(contest, score, threshold);
    }
}

// The callback goes to the dashboard reachable now and no copy stays here. Set it once the
// provider has declared its feature, and again after a change that makes another dashboard the one
// reached; the other setters work the same way.
void PlayerDashboardForwarder::SetScoreThresholdReceivedCallback(const ScoreThresholdCallback& callback)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->SetScoreThresholdReceivedCallback(callback);
    }
}

void PlayerDashboardForwarder::SetScoreSubmittedCallback(const ScoreSubmittedCallback& callback)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->SetScoreSubmittedCallback(callback);
    }
}

void PlayerDashboardForwarder::SetSignedInCallback(const SignedInCallback& callback)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->SetSignedInCallback(callback);
    }
}

void PlayerDashboardForwarder::SetSignedUpCallback(const SignedUpCallback& callback)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->SetSignedUpCallback(callback);
    }
}

void PlayerDashboardForwarder::SetScoreNotSubmittedCallback(const ScoreNotSubmittedCallback& callback)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->SetScoreNotSubmittedCallback(callback);
    }
}

void PlayerDashboardForwarder::SetPrizeShownCallback(const PrizeShownCallback& callback)
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->SetPrizeShownCallback(callback);
    }
}

IPlayerDashboard::ScoreThresholdCallback PlayerDashboardForwarder::GetScoreThresholdReceivedCallback() const
{
    // Reads from the dashboard reachable now, which need not be the one an earlier setter reached.
    // Without one, a default-made callback is returned, as in the getters below.
    const IPlayerDashboard* dashboard = FindDashboard();
    return dashboard != nullptr ? dashboard->GetScoreThresholdReceivedCallback() : ScoreThresholdCallback();
}

IPlayerDashboard::ScoreSubmittedCallback PlayerDashboardForwarder::GetScoreSubmittedCallback() const
{
    const IPlayerDashboard* dashboard = FindDashboard();
    return dashboard != nullptr ? dashboard->GetScoreSubmittedCallback() : ScoreSubmittedCallback();
}

IPlayerDashboard::SignedInCallback PlayerDashboardForwarder::GetSignedInCallback() const
{
    const IPlayerDashboard* dashboard = FindDashboard();
    return dashboard != nullptr ? dashboard->GetSignedInCallback() : SignedInCallback();
}

IPlayerDashboard::SignedUpCallback PlayerDashboardForwarder::GetSignedUpCallback() const
{
    const IPlayerDashboard* dashboard = FindDashboard();
    return dashboard != nullptr ? dashboard->GetSignedUpCallback() : SignedUpCallback();
}

IPlayerDashboard::ScoreNotSubmittedCallback PlayerDashboardForwarder::GetScoreNotSubmittedCallback() const
{
    const IPlayerDashboard* dashboard = FindDashboard();
    return dashboard != nullptr ? dashboard->GetScoreNotSubmittedCallback() : ScoreNotSubmittedCallback();
}

IPlayerDashboard::PrizeShownCallback PlayerDashboardForwarder::GetPrizeShownCallback() const
{
    const IPlayerDashboard* dashboard = FindDashboard();
    return dashboard != nullptr ? dashboard->GetPrizeShownCallback() : PrizeShownCallback();
}

bool PlayerDashboardForwarder::HasRewardCoverage()
{
    IPlayerDashboard* dashboard = FindDashboard();
    // False can mean either no dashboard or a dashboard that answers false.
    return dashboard != nullptr && dashboard->HasRewardCoverage();
}

void PlayerDashboardForwarder::ShowSignUp()
{
    if (IPlayerDashboard* dashboard = FindDashboard())
    {
        dashboard->ShowSignUp();
    }
}

} // namespace Pelvane
