// The player dashboard the game talks to: part of the SocialNetworkManager,
// it passes every call to the dashboard of the provider that declares the
// dashboard feature (28): the current provider when it does, else the first
// such provider in registration order. The search runs on every call, so a
// change of current provider, or a provider added later, counts at once.
// Without such a provider calls do nothing and queries answer false or an
// empty callback. Never released on its own.
#pragma once

#include "Services/Social/IPlayerDashboard.h"

namespace Pelvane
{

class SocialNetworkManager;

class PlayerDashboardForwarder : public IPlayerDashboard
{
public:
    static constexpr int kDashboardFeature = 28;

    // The manager whose providers the forwarder searches (its LoadSettings
    // binds it).
    void BindToManager(SocialNetworkManager* owner) { manager = owner; }
    SocialNetworkManager* GetManager() const { return manager; }

    // The dashboard calls reach, or null.
    IPlayerDashboard* FindDashboard() const;

    void ShowDashboard(int argument) override;
    bool IsPlayerSignedIn() override;
    void RequestScoreThreshold(const char* contest) override;
    void SubmitScore(const char* contest, int score, int threshold) override;
    // Part of the manager: nothing to destroy.
    void Release() override {}

    void SetScoreThresholdReceivedCallback(const ScoreThresholdCallback& callback) override;
    void SetScoreSubmittedCallback(const ScoreSubmittedCallback& callback) override;
    void SetSignedInCallback(const SignedInCallback& callback) override;
    void SetSignedUpCallback(const SignedUpCallback& callback) override;
    void SetScoreNotSubmittedCallback(const ScoreNotSubmittedCallback& callback) override;
    void SetPrizeShownCallback(const PrizeShownCallback& callback) override;

    ScoreThresholdCallback GetScoreThresholdReceivedCallback() const override;
    ScoreSubmittedCallback GetScoreSubmittedCallback() const override;
    SignedInCallback GetSignedInCallback() const override;
    SignedUpCallback GetSignedUpCallback() const override;
    ScoreNotSubmittedCallback GetScoreNotSubmittedCallback() const override;
    PrizeShownCallback GetPrizeShownCallback() const override;

    bool HasRewardCoverage() override;
    void ShowSignUp() override;

private:
    SocialNetworkManager* manager = nullptr;
};

} // namespace Pelvane
