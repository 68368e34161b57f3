// The prize network's player dashboard (IPlayerDashboard), owned by the
// PrizeProvider: its pages, the player's sign-in, contest thresholds and
// score submissions through the provider's client. It keeps the six
// callbacks (in the base) and the contest of the latest score request.
#pragma once

#include "Services/Social/IPlayerDashboard.h"

#include <string>

class PrizeProvider;

class PrizePlayerDashboard : public Pelvane::IPlayerDashboard
{
public:
    explicit PrizePlayerDashboard(PrizeProvider& provider) : provider(provider) {}

    // Opens the network's dashboard page.
    void ShowDashboard(int argument) override;
    // Whether the network reports a signed-in player.
    bool IsPlayerSignedIn() override;
    // Keeps the contest as the current one and asks for the player's
    // threshold; the answer comes through the score threshold callback.
    void RequestScoreThreshold(const char* contest) override;
    // Submits the score with the threshold, asking for one good at most.
    // Without a signed-in player the score-not-submitted callback fires at
    // once with the score; the submission is made in either case. Without
    // the network (no address) nothing happens.
    void SubmitScore(const char* contest, int score, int threshold) override;
    void Release() override { delete this; }
    bool HasRewardCoverage() override;
    void ShowSignUp() override;

    // The contest of the latest RequestScoreThreshold (empty before one).
    const std::string& GetCurrentContest() const { return currentContest; }

private:
    ~PrizePlayerDashboard() override = default;

    PrizeProvider& provider;
    std::string currentContest;
};
