#include "Game/Session/Core/SocialOnlineServices.h"

#include "Services/Framework/ServiceManager.h"
#include "Services/Social/AchievementHandle.h"
#include "Services/Social/LeaderboardHandle.h"
#include "Services/Social/SocialNetworkManager.h"

namespace
{

Pelvane::SocialNetworkManager& Social()
{
    return Pelvane::SocialNetworkManager::GetInstance();
}

} // namespace

void SocialOnlineServices::UpdateServiceManager(float frameTime)
{
    Pelvane::ServiceManager::GetInstance().Update(frameTime);
}

void SocialOnlineServices::UpdateProviders()
{
    Social().UpdateProviders();
}

bool SocialOnlineServices::IsOverlayShowing()
{
    return Social().GetProvidersShowingView() != 0;
}

void SocialOnlineServices::ShowProviderView(int32_t kind)
{
    Social().ShowProviderView(kind, nullptr);
}

bool SocialOnlineServices::IsProviderSignedIn(int32_t providerId)
{
    return Social().IsProviderSignedIn(providerId);
}

void SocialOnlineServices::SubmitScore(const char* board, int64_t score)
{
    Social().GetLeaderboard(board != nullptr ? board : "")->SubmitScore(score);
}

void SocialOnlineServices::ReportAchievement(const char* socialId)
{
    Social().GetAchievement(socialId != nullptr ? socialId : "")->Complete();
}

SocialOnlineServices& GetSocialOnlineServices()
{
    static SocialOnlineServices instance;
    return instance;
}
