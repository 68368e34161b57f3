// The paged leaderboard list of the results info box ("GCLeaderBoard"): one
// page per row of the info box's all-time list, showing either that list
// or the weekly one, chosen by the link's options ("all_time" or
// "weekly"; all time otherwise). Each page shows the row's position, score
// and name, or, for a row without points, its "noScoreText" in place of the
// score and plays "noScore"; then "yourScore" or "theirScore" as the row is
// the local player's or another's. Each filled row goes to the menus' trace:
// "leaderboard PERIOD ROW RANK SCORE|- you|them NAME".
//
// When it starts, every player of the all-time list missing from the weekly
// one is put into the weekly list without a score, so that both pages show
// the same players. The source reads the lists through the info box each
// time and holds no pointer of its own. Main thread only.
#pragma once

#include "Game/Menus/Lists/ListDataSource.h"

#include <cstdint>

class LeaderboardScoreList;

class LeaderboardDataSource : public ListDataSource
{
public:
    static constexpr const char* kTypeName = "GCLeaderBoard";
    static constexpr int32_t kAllTimePeriod = 0;
    static constexpr int32_t kWeeklyPeriod = 1;

    LeaderboardDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath,
                          const Pelvane::AsciiString& options);

    // Pads the weekly list, then Refresh.
    void OnStart() override;
    // The length of the all-time list (0 without it).
    int32_t GetCount() override;
    // 1 when both lists exist and both are done.
    int32_t IsReady() override;
    void FillPage(KestUI::Component* page, int32_t index) override;
    void PutPageToVars(int32_t, const Pelvane::AsciiString&) override {}

    int32_t GetPeriod() const { return period; }

private:
    static LeaderboardScoreList* AllTimeList();
    static LeaderboardScoreList* WeeklyList();

    int32_t period = kAllTimePeriod;
};
