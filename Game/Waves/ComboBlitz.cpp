// The arcade combo blitz: heat from combos, blitz levels with their points,
// effects and sounds, and the meter that ends the blitz when it runs dry.
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/ComboBlitzControl.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int32_t kArcadeMode = 2;
constexpr float kMaxHeat = 14.0f;
// The heat a blitz starts above, and the least heat the HUD shows.
constexpr float kBlitzHeat = 2.9f;
// Units of displayed heat a second.
constexpr float kHeatRate = 5.0f;
// Levels past this one share its sound, effect and points.
constexpr int32_t kTopLevel = 6;

bool ValidPlayer(int32_t player)
{
    return player >= 0 && player < kWavePlayerCount;
}

// Returns 0 without save data, so a caller that uses the result as a count must check for save
// data first, as UpdateBlitz does.
int32_t AddStatistic(const char* name, int32_t delta, bool lifetime, bool notify)
{
    SaveData* save = game_work.saveData;
    if (save == nullptr)
        return 0;
    return save->AddValue(name, Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))), delta, lifetime,
                          notify);
}

void RemoveStatistic(const char* name)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->RemoveValue(Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))));
}

// The cast holds because UpdateBlitzMeter attaches this callback only to a ComboBlitzControl.
void SpeedControlClosed(HudControlBase* control)
{
    WaveManager::OnSpeedControlRemoved(static_cast<ComboBlitzControl*>(control));
}

} // namespace

// Adds heat and, on a gain, may start a blitz or raise its level. A quota above 0 means a blitz is
// running and is the heat still needed for the next level. Zero or negative amounts change the
// heat alone and leave the meter, quota and level untouched.
void WaveManager::UpdateBlitz(float amount, int32_t player)
{
    if (!ValidPlayer(player))
        return;
    heat[player] = std::clamp(heat[player] + amount, 0.0f, kMaxHeat);
    if (!(amount > 0.0f))
        return;

    // Any gain refills the meter, even when no level is reached.
    meter[player] = 1.0f;
    int32_t level = blitzLevel[player];
    bool reached = false;
    if (blitzQuota[player] > 0.0f)
    {
        // The whole amount counts here even when the heat is already at its cap. A call raises the
        // level by one at most, and any overshoot is lost when the quota is set again.
        blitzQuota[player] -= amount;
        if (blitzQuota[player] <= 0.0f)
        {
            level = game_work.saveData != nullptr ? AddStatistic("blitz_bonus", 1, false, false) : level + 1;
            reached = true;
        }
    }
    else if (heat[player] > kBlitzHeat)
    {
        // Clears a count left from before, so that the next level's addition continues from this
        // blitz's 1.
        RemoveStatistic("blitz_bonus");
        AddStatistic("blitz_bonus", 1, false, false);
        level = 1;
        reached = true;
    }

    if (reached)
    {
        SetBlitzLevel(player, level);
        blitzQuota[player] = kBlitzQuota;
        AddStatistic("total_blitz", 1, false, true);
        AddStatistic("blitz_count", 1, true, false);

        const int32_t n = std::clamp(level, 1, kTopLevel);
        char name[32];
        std::snprintf(name, sizeof(name), "blitz_%i", static_cast<int>(n));
        PowerUpManager::GetInstance().StartNamedEffect(
            Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))));
        if (game_work.soundPool != nullptr)
        {
            std::snprintf(name, sizeof(name), "combo-blitz-%i", static_cast<int>(n));
            game_work.soundPool->Play(name, 1.0f, 1.0f);
        }
        // Levels 1 to 5 give 5 to 25 points; level 6 and above give 30.
        const int32_t points = level >= kTopLevel ? 30 : 5 * level;
        GetGameAppServices().AddScore(points, player, 0, 0, false);
    }

    // Runs on every gain, but writes only when the level beats the stored best.
    if (game_work.saveData != nullptr && game_work.saveData->GetValue("best_blitz") < level)
        game_work.saveData->SetValue("best_blitz", level, false, false);
}

// Tops up a running meter only; an empty one stays empty until UpdateBlitz fills it.
void WaveManager::AdvanceBlitzMeter(float amount, int32_t player)
{
    if (ValidPlayer(player) && meter[player] > 0.0f)
        meter[player] = std::min(1.0f, meter[player] + amount);
}

// Serves player 0 alone, in arcade mode once the intro timer is exactly 0. It eases the displayed
// heat, makes sure the HUD control exists, passes the values on and only then drains the meter.
void WaveManager::UpdateBlitzMeter(float dt)
{
    if (game_work.gameMode != kArcadeMode || game_work.introTimer != 0.0f)
        return;
    // The step is scaled time; divided by the time scale it is the real time
    // that drives the HUD and the meter. While the time scale is 0 nothing
    // moves at all.
    const bool frozen = timeScale == 0.0f;
    if (!frozen)
    {
        // Heat below the blitz threshold is shown as none, so the display sinks to 0 instead of
        // resting at a low value.
        const float target = heat[0] >= kBlitzHeat ? heat[0] : 0.0f;
        // A step of 0.008 at time scale 0.5 is 0.016 s of real time and moves the display by at
        // most 0.08. dt must not be negative, or the clamp bounds would cross.
        const float most = kHeatRate * dt / timeScale;
        displayedHeat[0] += std::clamp(target - displayedHeat[0], -most, most);
    }

    if (speedControls[0] == nullptr && game_work.hudControls != nullptr)
    {
        auto* control = new ComboBlitzControl;
        control->Start();
        // The callback empties the slot when the control closes; without it the pointer would
        // dangle. An empty slot gets a new control on the next update.
        control->onClosed = HudClosedDelegate(&SpeedControlClosed);
        game_work.hudControls->AddControl(control, 0, "speedControl");
        speedControls[0] = control;
    }
    if (speedControls[0] != nullptr)
        speedControls[0]->SetValues(displayedHeat[0], meter[0]);

    const WaveInfo* wave = currentWave[0];
    // Without a wave, or with a speedLoss of 0 or less, the meter does not drain. The frozen test
    // also guards the division below.
    if (frozen || !(meter[0] > 0.0f) || wave == nullptr || !(wave->speedLoss > 0.0f))
        return;
    const float speed = std::min(1.0f, GetSpeedScale(0) / timeScale);
    // At full speed a full meter lasts speedLoss seconds of scaled time: with a speedLoss of 10, a
    // step of 0.02 takes 0.002.
    meter[0] -= speed * dt / wave->speedLoss;
    if (meter[0] <= 0.0f)
        ResetBlitz(0);
}

void WaveManager::ResetBlitz(int32_t player)
{
    if (!ValidPlayer(player))
        return;
    heat[player] = 0.0f;
    displayedHeat[player] = 0.0f;
    meter[player] = 0.0f;
    RemoveStatistic("blitz_bonus");
    SetBlitzLevel(player, 0);
    // With the quota at 0, the next blitz has to start through the heat threshold again.
    blitzQuota[player] = 0.0f;
    // UpdateBlitzMeter has already passed on this update's values before it drains the meter, so
    // the control is cleared here rather than an update later.
    if (speedControls[player] != nullptr)
        speedControls[player]->SetValues(0.0f, 0.0f);
}

void WaveManager::SetBlitzLevel(int32_t player, int32_t level)
{
    // An unchanged level returns early, so the trace records changes only.
    if (!ValidPlayer(player) || blitzLevel[player] == level)
        return;
    blitzLevel[player] = level;
    // The game trace follows the blitz the HUD shows: player 0's.
    if (player == 0)
        TraceSession("blitz", level);
}

float WaveManager::GetSmoothedHeat(int32_t player) const
{
    return ValidPlayer(player) ? displayedHeat[player] : 0.0f;
}

// Counts whole levels plus the share of the quota already earned, out of six: level 2 with half
// its quota left gives 2.5 / 6, about 0.42. From level 6 on it stays at 1.
float WaveManager::GetBlitzProgress(int32_t player) const
{
    if (!ValidPlayer(player))
        return 0.0f;
    float f = 1.0f - blitzQuota[player] / kBlitzQuota;
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    return std::min(1.0f, (static_cast<float>(blitzLevel[player]) + f) / static_cast<float>(kTopLevel));
}

void WaveManager::OnSpeedControlRemoved(ComboBlitzControl* control)
{
    WaveManager& waves = GetInstance();
    // Compares addresses only, so a control that fills no slot changes nothing.
    for (ComboBlitzControl*& slot : waves.speedControls)
        if (slot == control)
            slot = nullptr;
}
