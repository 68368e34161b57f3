/*
 * Fills two entries of the game's hooks table with functions that hand each call to the one
 * ParticleManager: effects in the first, one drawing pass in the second.
 */
#include "Game/Session/Effects/ParticleHooks.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Effects/ParticleManager.h"

namespace
{

void UpdateParticles(float dt, bool paused)
{
    ParticleManager::GetInstance().UpdateEffects(dt, paused);
}

void DrawParticles(int32_t pass, float dt, bool paused)
{
    ParticleManager::GetInstance().UpdateAndDraw(dt, paused, pass);
}

} // namespace

void InstallParticleHooks()
{
    GameHooks& hooks = GetGameHooks();
    hooks.updateParticles = UpdateParticles;
    hooks.drawParticles = DrawParticles;
}
