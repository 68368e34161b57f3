// The wave service's part in online versus: the messages of the local
// player's cuts and combos go to the match, and the session's notices reach
// the match flow.
#include "Game/Session/Core/GameWork.h"
#include "Game/Waves/MultiplayerTutorialControl.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/VersusPackets.h"
#include "Game/Waves/WaveManager.h"

void WaveManager::SendVersusSlice(uint16_t fruitId, uint32_t angle, float speed, int32_t points)
{
    VersusSlicePacket slice;
    slice.waveNumber = static_cast<uint32_t>(GetWaveNumber());
    slice.fruitId = fruitId;
    slice.angle = static_cast<uint16_t>(angle);
    slice.speed = speed;
    slice.points = points;
    VersusMatch::SendPacket(slice, false);
}

void WaveManager::SendVersusCombo(int32_t waveNumber, int32_t value, int32_t x, int32_t y)
{
    VersusComboPacket combo(static_cast<uint32_t>(waveNumber), value, x, y);
    VersusMatch::SendPacket(combo, false);
}

void WaveManager::OnVersusTimeout()
{
    VersusMatch::OnRematchWaitOver();
}

void WaveManager::OnMatchEnded()
{
    VersusMatch::Quit(VersusMatch::kQuitReasonOther);
}

void WaveManager::CloseVersusControl()
{
    MultiplayerTutorialControl::CloseRunning();
}
