#include "Game/Session/Progress/MatchmakingManager.h"

MatchmakingManager& MatchmakingManager::GetInstance()
{
    static MatchmakingManager instance;
    return instance;
}

int32_t MatchmakingManager::RequestScores(const char*, int64_t)
{
    return 0;
}

void MatchmakingManager::OnReportAchievement(const char*)
{
}

void MatchmakingManager::OnLocalScoresChanged()
{
}

void MatchmakingManager::SetNetworkChoiceCallback(const NetworkChoiceCallback& callback)
{
    m_networkChoice = callback;
}
