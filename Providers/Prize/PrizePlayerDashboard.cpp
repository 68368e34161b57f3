/*
 * Passes dashboard requests to the PrizeClient, which is fetched from the provider on each call
 * because it is null until PrizeProvider::Initialise makes it. Without a client a page or score
 * request sends nothing, and the sign-in query answers false.
 */
#include "Providers/Prize/PrizePlayerDashboard.h"

#include "Providers/Prize/PrizeProvider.h"

void PrizePlayerDashboard::ShowDashboard(int)
{
    if (PrizeClient* client = provider.GetClient())
        client->OpenDashboard(provider.GetInterfaceOrientation());
}

bool PrizePlayerDashboard::IsPlayerSignedIn()
{
    const PrizeClient* client = provider.GetClient();
    return client != nullptr && client->IsLoggedIn();
}

void PrizePlayerDashboard::RequestScoreThreshold(const char* contest)
{
    // Stored before the client is tested, so it is kept even when nothing is sent;
    // PrizeProvider::OnScoreReceived reads it back to choose the threshold it reports.
    currentContest = contest != nullptr ? contest : "";
    if (PrizeClient* client = provider.GetClient())
        client->RequestScore(currentContest);
}

void PrizePlayerDashboard::SubmitScore(const char* contest, int score, int threshold)
{
    PrizeClient* client = provider.GetClient();
    // Without the network (its address unset) there is nobody to tell.
    if (client == nullptr || !client->IsConnected())
        return;
    client->SubmitScore(contest != nullptr ? contest : "", score, threshold);
    if (!IsPlayerSignedIn())
        provider.FireSignedOutSubmit(score);
}

bool PrizePlayerDashboard::HasRewardCoverage()
{
    return provider.HasRewardsCoverage();
}

void PrizePlayerDashboard::ShowSignUp()
{
    if (PrizeClient* client = provider.GetClient())
        client->OpenSignup(provider.GetInterfaceOrientation());
}
