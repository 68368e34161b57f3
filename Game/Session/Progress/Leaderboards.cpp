#include "Game/Session/Progress/Leaderboards.h"

#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameWork.h"

namespace
{

const char* const kModeBoards[kGameModeCount] = {
    "CLASSIC_SCORES", "0", "ARCADE_SCORES", "ZEN_SCORES", "0", "0", "0", "0",
};

} // namespace

const char* GetLeaderboardName(int32_t mode, int32_t index)
{
    if (index < 0)
        index = 0;
    // Entry mode + index of an eight-entry table: anything past its end has
    // no board rather than reading beyond it.
    if (mode < 0 || mode >= kGameModeCount || index >= kGameModeCount - mode)
        return nullptr;
    return kModeBoards[mode + index];
}

const char* GetCurrentLeaderboardName(int32_t index)
{
    return GetLeaderboardName(game_work.gameMode, index);
}

const char* GetTotalLeaderboardName()
{
    return "TOTAL_FRUIT_SCORE";
}
