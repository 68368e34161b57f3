// One leaderboard of the online service, made by the provider for every
// leaderboard id of the social network settings. Scores are written into
// the current account's leaderboard upload document and reach the server
// with the next sync; the score tables come back in the product's
// leaderboards document, one list of rows per period ("daily", "weekly",
// "allTime"), and the player's own best in the upload document. The key in
// every document is the online id (GetProviderId).
//
// Main thread only; destroyed through Release.
#pragma once

#include "Services/Social/SocialLeaderboard.h"

namespace Pelvane
{

class TollamerProvider;

class TollamerLeaderboard final : public SocialLeaderboard
{
public:
    static constexpr int kResultOk = 0;
    static constexpr int kResultNoScores = 4;
    // The field of a row that holds the score's time ("ts", in seconds).
    static constexpr int kTimeField = 1;

    explicit TollamerLeaderboard(TollamerProvider& provider) : provider(provider) {}

    // DownloadScores for the filter's period; the page is not used: the
    // document holds the rows the server chose to send.
    int RequestScores(const LeaderboardFilter& filter, int page, int pageSize,
                      const LeaderboardCallback& callback) override;
    // The stored rows of a period (7: this week's, 1: today's, any other:
    // all) in a new view handed to the callback, which owns it: (0, view)
    // and 0 when there are rows, else (4, view) and 4. Without a callback
    // the view is released here.
    int DownloadScores(int periodDays, const LeaderboardCallback& callback);
    // Records the score for the next sync; 0, or 1 when there is no account
    // or no online id to record it under.
    int SubmitScore(int64_t score) override;
    // The greater of the submitted score and the server's all-time best.
    int64_t GetBestScore() const override;
    void Release() override { delete this; }

private:
    ~TollamerLeaderboard() override = default;

    TollamerProvider& provider;
};

} // namespace Pelvane
