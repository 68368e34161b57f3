#include "Game/Session/Bomb.h"

void Bomb::Init(uint32_t, int32_t, const Pelvane::Vector3*) {}
void Bomb::Update(float) {}
void Bomb::SetLaunchDelay(float seconds)
{
    launchDelay = seconds <= 0.0f ? 0.2f : seconds;
}
void Bomb::MakeSideBomb() {}
void Bomb::Defuse() {}
bool Bomb::IsOffscreen() const
{
    return false;
}
int32_t Bomb::CountBombs(int32_t, bool)
{
    return 0;
}
void Bomb::CancelPendingBombs() {}
void InstallBomb() {}
