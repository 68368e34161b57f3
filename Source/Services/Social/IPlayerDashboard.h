// A prize network's player dashboard: its screens, the player's sign-in,
// contest score thresholds and score submissions. The network answers
// through six callbacks, which the game sets and reads through the social
// network manager's forwarder. Destroyed through Release.
#pragma once

#include "Core/Delegate.h"

namespace Pelvane
{

class IPlayerDashboard
{
public:
    // (result code, provider id, threshold): the threshold of a contest.
    using ScoreThresholdCallback = Delegate3<void, int, int, int>;
    // (result code, provider id, failure flag): a submission's outcome.
    using ScoreSubmittedCallback = Delegate3<void, int, int, int>;
    // (result code, provider id, 0): the player signed in.
    using SignedInCallback = Delegate3<void, int, int, int>;
    using SignedUpCallback = Delegate0<void>;
    // (score): a score submitted while no player was signed in.
    using ScoreNotSubmittedCallback = Delegate1<void, int>;
    using PrizeShownCallback = Delegate0<void>;

    IPlayerDashboard() = default;
    IPlayerDashboard(const IPlayerDashboard&) = delete;
    IPlayerDashboard& operator=(const IPlayerDashboard&) = delete;

    virtual void ShowDashboard(int argument) = 0;
    virtual bool IsPlayerSignedIn() = 0;
    // The answer arrives through the score threshold callback.
    virtual void RequestScoreThreshold(const char* contest) = 0;
    // Without a signed-in player the score-not-submitted callback fires.
    virtual void SubmitScore(const char* contest, int score, int threshold) = 0;
    virtual void Release();

    virtual void SetScoreThresholdReceivedCallback(const ScoreThresholdCallback& callback);
    virtual void SetScoreSubmittedCallback(const ScoreSubmittedCallback& callback);
    virtual void SetSignedInCallback(const SignedInCallback& callback);
    virtual void SetSignedUpCallback(const SignedUpCallback& callback);
    virtual void SetScoreNotSubmittedCallback(const ScoreNotSubmittedCallback& callback);
    virtual void SetPrizeShownCallback(const PrizeShownCallback& callback);

    virtual ScoreThresholdCallback GetScoreThresholdReceivedCallback() const;
    virtual ScoreSubmittedCallback GetScoreSubmittedCallback() const;
    virtual SignedInCallback GetSignedInCallback() const;
    virtual SignedUpCallback GetSignedUpCallback() const;
    virtual ScoreNotSubmittedCallback GetScoreNotSubmittedCallback() const;
    virtual PrizeShownCallback GetPrizeShownCallback() const;

    // Whether the network grants rewards where the player is.
    virtual bool HasRewardCoverage() = 0;
    virtual void ShowSignUp() = 0;

    virtual ~IPlayerDashboard() = default;

private:
    ScoreThresholdCallback scoreThresholdReceived;
    ScoreSubmittedCallback scoreSubmitted;
    SignedInCallback signedIn;
    SignedUpCallback signedUp;
    ScoreNotSubmittedCallback scoreNotSubmitted;
    PrizeShownCallback prizeShown;
};

} // namespace Pelvane
