/*
 * Keeps scores and miss crosses in arrays indexed by player. A new miss count is compared with the
 * last one shown and replayed in single steps through SetMissCross, which marks the crosses. The
 * queries read those marks back.
 */
#include "Game/App/GameAppStandIn.h"

#include "Game/Session/GameWork.h"

int32_t GameAppStandIn::GetScore(int32_t player)
{
    return ValidPlayer(player) ? scores[player] : 0;
}

void GameAppStandIn::AddScore(int32_t points, int32_t player, int32_t, int32_t, bool)
{
    if (ValidPlayer(player))
        scores[player] += points;
}

void GameAppStandIn::ResetScore()
{
    for (int32_t& score : scores)
        score = 0;
}

void GameAppStandIn::OnMissesChanged(int32_t player, int32_t misses)
{
    if (!ValidPlayer(player))
        return;
    // SetMisses may tell the same count again (a reset of every player).
    if (misses > shownMisses[player])
    {
        for (int32_t m = shownMisses[player] + 1; m <= misses; ++m)
            SetMissCross(game_work.gameMode, player, 0, m);
    }
    else
    {
        // An equal count lands here and loops zero times. From 3 to 1, m is 2 then 1, taking back
        // crosses 3 and 2.
        for (int32_t m = shownMisses[player] - 1; m >= misses; --m)
            SetMissCross(game_work.gameMode, player, 1, m);
    }
    // Kept uncapped: after 5 misses, a fall to 2 tries crosses 5, 4 and 3, and only 3 exists.
    shownMisses[player] = misses;
}

void GameAppStandIn::SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses)
{
    if ((gameMode != 0 && gameMode != 5 && gameMode != 7) || !ValidPlayer(player))
        return;
    const int32_t cross = action == 0 ? misses : misses + 1;
    if (cross < 1 || cross > kCrosses || (action != 0 && action != 1))
        return;
    crossed[player][cross - 1] = action == 0;
}

bool GameAppStandIn::IsCrossed(int32_t player, int32_t cross) const
{
    // The range tests must come before the array read.
    return ValidPlayer(player) && cross >= 1 && cross <= kCrosses && crossed[player][cross - 1];
}

int32_t GameAppStandIn::CountCrossed(int32_t player) const
{
    int32_t count = 0;
    for (int32_t cross = 1; cross <= kCrosses; ++cross)
        count += IsCrossed(player, cross) ? 1 : 0;
    return count;
}
