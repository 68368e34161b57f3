/*
 * Holds one factory pointer, null until set, which the setter replaces and the getter returns.
 */
#include "Providers/GameNet/GameNetMatchmaking.h"

namespace
{

GameNetMatchmakingFactory installed = nullptr;

} // namespace

void SetGameNetMatchmakingFactory(GameNetMatchmakingFactory factory)
{
    installed = factory;
}

GameNetMatchmakingFactory GetGameNetMatchmakingFactory()
{
    return installed;
}
