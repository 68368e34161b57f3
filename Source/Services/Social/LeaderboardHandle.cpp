/*
 * Carries out the calls the game makes on one leaderboard name. Text, visibility and score
 * requests go straight to the bound leaderboard; submitting and the best score use it just for its
 * id, then ask the manager's providers for their own leaderboard under that id. A handle starts
 * unbound, and SocialNetworkManager::GetLeaderboard binds it at lookup.
 */
#include "Services/Social/LeaderboardHandle.h"

#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialLeaderboard.h"
#include "Services/Social/SocialNetworkManager.h"

namespace Pelvane
{

LeaderboardHandle::LeaderboardHandle(SocialNetworkManager* owner, const char* handleName)
    : manager(owner), name(handleName != nullptr ? handleName : "")
{
}

const char* LeaderboardHandle::GetDisplayText() const
{
    return bound != nullptr ? bound->GetDisplayText() : "";
}

bool LeaderboardHandle::IsVisible() const
{
    return bound != nullptr && bound->IsVisible();
}

int LeaderboardHandle::RequestScores(const LeaderboardFilter& filter, int page, int pageSize,
                                     const LeaderboardCallback& callback)
{
    // The callback is not called here, so the caller learns of the refusal from the 1 alone.
    if (bound == nullptr)
    {
        return 1;
    }
    return bound->RequestScores(filter, page, pageSize, callback);
}

int LeaderboardHandle::SubmitScore(int64_t score)
{
    if (bound == nullptr || manager == nullptr)
    {
        return 1;
    }
    // A copy, so the id stays readable whatever a submission does to the bound leaderboard.
    const std::string id = bound->GetId();
    int result = 0;
    for (ISocialNetworkProvider* provider : manager->GetProviders())
    {
        if (SocialLeaderboard* leaderboard = provider->GetLeaderboard(id.c_str()))
        {
            const int answer = leaderboard->SubmitScore(score);
            if (answer != 0)
            {
                // A later 0 does not clear an earlier failure: answers 3, 0, 0 give 3, and 2, 0, 5
                // give 5.
                result = answer;
            }
        }
    }
    return result;
}

int64_t LeaderboardHandle::GetBestScore() const
{
    if (bound == nullptr || manager == nullptr)
    {
        return 0;
    }
    // Starting from 0 sets the floor: bests of -5 and 12 give 12, and -5 alone gives 0.
    int64_t best = 0;
    for (ISocialNetworkProvider* provider : manager->GetProviders())
    {
        if (const SocialLeaderboard* leaderboard = provider->GetLeaderboard(bound->GetId()))
        {
            const int64_t score = leaderboard->GetBestScore();
            if (score > best)
            {
                best = score;
            }
        }
    }
    return best;
}

} // namespace Pelvane
