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

// The game task's exit: the instances go back to the pool and the
// particles still flying are dropped with them.
void ReturnAllParticleEffects()
{
    ParticleManager::GetInstance().Reset();
}

} // namespace

void InstallParticleHooks()
{
    GameHooks& hooks = GetGameHooks();
    hooks.updateParticles = UpdateParticles;
    hooks.drawParticles = DrawParticles;
    hooks.returnAllParticleEffects = ReturnAllParticleEffects;
}
