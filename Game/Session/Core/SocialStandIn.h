// The social layer's stand-in until the online services are built: the
// session's online services when no layer installed its own. Nobody is
// signed in and nothing leaves the program; what the game reports is
// recorded, newest last, so that a run can be checked: the achievement
// handles reported (by social id) and the scores submitted to boards.
//
// Each record keeps its newest kMaxRecords entries. Main thread only.
#pragma once

#include "Core/AsciiString.h"
#include "Game/Session/Core/SessionServices.h"

#include <cstdint>
#include <deque>

class SocialStandIn : public OnlineServices
{
public:
    static constexpr size_t kMaxRecords = 256;

    struct SubmittedScore
    {
        Pelvane::AsciiString board;
        int64_t score = 0;
    };

    // Runs the program's service manager (Pelvane::ServiceManager::Update).
    void UpdateServiceManager(float frameTime) override;
    void SubmitScore(const char* board, int64_t score) override;
    void ReportAchievement(const char* socialId) override;

    const std::deque<Pelvane::AsciiString>& GetReportedAchievements() const { return reported; }
    const std::deque<SubmittedScore>& GetSubmittedScores() const { return submitted; }
    void Forget();

private:
    std::deque<Pelvane::AsciiString> reported;
    std::deque<SubmittedScore> submitted;
};

// The stand-in the session falls back to (GetOnlineServices with nothing
// installed).
SocialStandIn& GetSocialStandIn();
