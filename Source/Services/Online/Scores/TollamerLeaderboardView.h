// The rows of one online leaderboard as DownloadScores hands them out. The
// view owns the player of every row: they go with it.
#pragma once

#include "Services/Social/ILeaderboardView.h"

namespace Pelvane
{

class TollamerLeaderboardView final : public ILeaderboardView
{
public:
    explicit TollamerLeaderboardView(const char* leaderboardName) : ILeaderboardView(leaderboardName) {}

    void Release() override { delete this; }

private:
    // Releases the player of every row.
    ~TollamerLeaderboardView() override;
};

} // namespace Pelvane
