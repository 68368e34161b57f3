/*
 * Runs the game clock. Reset picks a start value from the mode; Update then moves it each frame,
 * down for a countdown or up when the configured time is not positive, and ends the game when a
 * countdown runs out. The text colour is worked out anew each frame, and its changes also trigger
 * the tick sounds. The result goes to the save data and through Show to the time texts of the
 * current mode. AddTime extends the clock and starts a green flash that Update runs down.
 */
#include "Game/App/Hud/TimerTask.h"

#include "Core/Strings/StringHash.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/PowerUpManager.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int32_t kArcade = 2;
constexpr int32_t kTwoPlayerZen = 4;
constexpr int32_t kOnlineVersus = 6;
// Below this many seconds the time is up.
constexpr float kTimeUp = 0.5f;
// The blinking: eight times a second below 3 s, four below 6 s, twice below
// 11 s.
constexpr float kBlinkFast = 3.0f;
constexpr float kBlinkMedium = 6.0f;
constexpr float kBlinkSlow = 11.0f;
// Where the added-time stars show beside the time text, in virtual units.
constexpr float kStarOffsetX = -32.0f;
constexpr float kStarOffsetY = -3.0f;

constexpr float kZenGameTimes[TimerTask::kZenOptions] = {30.0f, 60.0f, 90.0f, 120.0f, 180.0f};

// The time texts by index: player 0, 1, 2, online versus.
constexpr int32_t kOnlineText = 3;

// The default source of the two outside conditions that hold the clock, answered straight from
// SuperFruit and game_work.
class NoNeighbours final : public ITimerNeighbours
{
public:
    bool IsSuperFruitActive() override { return SuperFruit::IsActive(); }
    // The rematch wait runs while its seconds are above 0.
    bool IsRematchWaiting() override { return game_work.versusTimer > 0.0f; }
};

NoNeighbours defaultNeighbours;
// Not owned; a replacement must outlive its use here.
ITimerNeighbours* neighbours = &defaultNeighbours;

// The program-wide tick alternation: "Time-tock" first.
bool nextTickIsTock = true;

void PlaySound(const char* name)
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, 1.0f, 1.0f);
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// The two-player zen option of the save data ("ZenTime" without one).
int32_t ZenOption()
{
    if (game_work.saveData != nullptr)
        return game_work.saveData->GetValue("vs_option_zen");
    return game_work.zenTime.Get();
}

bool IsVersusButZen(int32_t mode)
{
    return mode > 3 && mode != kTwoPlayerZen;
}

} // namespace

const Pelvane::Colour& TimerTask::GetFlashGreen()
{
    static const Pelvane::Colour green{60, 255, 60, 255};
    return green;
}

void TimerTask::OnStart()
{
    Reset();
}

float TimerTask::GetZenGameTime(int32_t option)
{
    // Options outside the table take its nearest end, so a bad saved value cannot read past it.
    if (option < 0)
        option = 0;
    if (option >= kZenOptions)
        option = kZenOptions - 1;
    return kZenGameTimes[option];
}

float TimerTask::GetStartTime() const
{
    const int32_t mode = game_work.gameMode;
    if (mode == kArcade || IsVersusButZen(mode))
        return kTimedStartTime;
    if (mode == kTwoPlayerZen)
        return GetZenGameTime(ZenOption()) + kZenExtraTime;
    return configured;
}

void TimerTask::Reset()
{
    // A configured time of 0 or less starts at 0, and Update then counts upwards.
    remaining = configured > 0.0f ? configured : 0.0f;
    stopped = 0;
    const int32_t mode = game_work.gameMode;
    if (mode == kArcade || IsVersusButZen(mode))
    {
        remaining = kTimedStartTime;
        // Before the first game the saved time left starts full too.
        SaveData* save = game_work.saveData;
        if (save != nullptr && save->timer == 0.0f && game_work.introTimer < 0.0f)
            save->timer = kTimedStartTime;
    }
    else if (mode == kTwoPlayerZen)
    {
        remaining = GetStartTime();
    }
    flash = 0.0f;
    colour = kWhite;
    // Colour alone is pushed; the text buffer still holds the previous time until Update formats
    // it.
    Show(false, true);
}

bool TimerTask::Update(float dt)
{
    if (!IsTimedMode())
    {
        if (game_work.saveData != nullptr)
            game_work.saveData->timer = -1.0f;
        return true;
    }
    // A finished or stopped clock keeps its last text, colour and saved time.
    if (game_work.gameOver != 0 || stopped != 0)
        return true;

    // Kept so that the end of Update can tell whether the colour changed, which decides both the
    // tick and the colour push.
    const Pelvane::Colour previous = colour;
    colour = kWhite;
    const int32_t mode = game_work.gameMode;
    const PowerUpManager& powers = PowerUpManager::GetInstance();
    // While paused or waiting for a rematch the colour stays at the white set above, and the time
    // is still saved and shown.
    if (game_work.paused == 0 && !neighbours->IsRematchWaiting())
    {
        if (configured <= 0.0f)
        {
            remaining += dt;
        }
        else if (mode == kArcade && powers.stoppedClockTime > 0.0f)
        {
            // Neither remaining nor flash moves while the power-up holds the clock, and the
            // time-up test is not reached.
            colour = kWarningRed;
        }
        else
        {
            // A zero step holds the time but still runs the checks below. The blink is computed
            // from remaining, so it holds too.
            float step = neighbours->IsSuperFruitActive() ? 0.0f : dt;
            if (mode == kArcade || mode == kOnlineVersus)
                step *= powers.clockSpeed;
            remaining -= step;
            // The flash uses the same scaled step as the clock, so both slow down or stop
            // together.
            if (flash > 0.0f)
                flash -= step;

            if (remaining < kTimeUp)
            {
                EndGame(-1, -1);
                // Set to zero after EndGame, so that the saved time and the text read exactly 0
                // and the tick test below fails.
                remaining = 0.0f;
                colour = kWarningRed;
                PlaySound("time-up");
                Fruit::Shared& fruit = Fruit::GetShared();
                // Breaks the running slice chain.
                fruit.lastSlicedType = -1;
                fruit.chainLength = 0;
            }
            else if (remaining < kBlinkSlow)
            {
                // The lowest bit of the scaled time picks the colour. At 10.6 s, 21.2 becomes 21,
                // odd, so red; at 10.4 s, 20.8 becomes 20, even, so white. The factor is the
                // number of colour changes a second.
                const float k = remaining * (remaining < kBlinkFast ? 8.0f : remaining < kBlinkMedium ? 4.0f : 2.0f);
                if ((static_cast<int32_t>(k) & 1) != 0)
                    colour = kWarningRed;
            }
            // Comes after the blink so that green wins over red.
            if (flash > 0.0f)
                colour = GetFlashGreen();
            // One tick for each colour change, so the ticking speeds up with the blinking. A
            // steady green flash is silent.
            if (remaining > 0.0f && remaining < kBlinkSlow && colour != previous)
            {
                PlaySound(GetNextTickSound());
                nextTickIsTock = !nextTickIsTock;
            }
        }
    }

    if (game_work.saveData != nullptr)
        game_work.saveData->timer = remaining;
    // Fractions are dropped: 75.9 s shows 1:15, and the last half second before time-up already
    // shows 0:00.
    const int32_t minutes = static_cast<int32_t>(remaining / 60.0f);
    const int32_t seconds = static_cast<int32_t>(remaining) % 60;
    std::snprintf(text, sizeof text, "%i:%02i", minutes, seconds);
    Show(true, colour != previous);
    return true;
}

void TimerTask::AddTime(float seconds)
{
    remaining += seconds;
    ParticleEffectInstance* stars =
        ParticleManager::GetInstance().SpawnEffect(Hash("bonus_star_impact"), nullptr, false);
    if (stars != nullptr)
    {
        // Without the time text the stars stay where the effect was spawned; the time is added
        // either way.
        if (KestUI::Component* timeText = timeTexts[0].Get())
        {
            Pelvane::Vector2 screen{0.0f, 0.0f};
            // The text's origin goes from local to screen to virtual space, the units of the star
            // offsets.
            timeText->LocalToScreen(screen, Pelvane::Vector2{0.0f, 0.0f});
            Pelvane::Vector3 point{0.0f, 0.0f, 0.0f};
            ScreenToVirtualPoint(point, Pelvane::Vector3{screen.x, screen.y, 0.0f});
            stars->position[0] = point.x + kStarOffsetX;
            stars->position[1] = point.y + kStarOffsetY;
            stars->position[2] = point.z;
        }
    }
    // The fraction makes the flash end on a whole second: 12.3 s plus 5 gives 17.3 s and a flash
    // of 5.3, which runs out at 12.0. Repeated calls add up.
    flash += seconds + (remaining - std::trunc(remaining));
}

void TimerTask::Show(bool withText, bool withColour)
{
    const int32_t mode = game_work.gameMode;
    int32_t first = 0;
    int32_t last = 0;
    if (mode == kOnlineVersus && withText)
        first = last = kOnlineText;
    else if (IsLocalVersusMode())
    {
        first = 1;
        last = 2;
    }
    for (int32_t i = first; i <= last; ++i)
    {
        // Null while the HUD screen is not loaded; the other texts are still served.
        KestUI::ComponentText* timeText = timeTexts[i].GetText();
        if (timeText == nullptr)
            continue;
        if (withText)
            timeText->SetText(Pelvane::AsciiString(text));
        if (withColour)
            timeText->SetColour(colour);
    }
}

const char* TimerTask::GetNextTickSound()
{
    // Asking does not advance the alternation; Update flips it after playing.
    return nextTickIsTock ? "Time-tock" : "Time-tick";
}

void TimerTask::ResetTickSounds()
{
    nextTickIsTock = true;
}

TimerTask* TimerTask::GetGameTimer()
{
    // Only the countdown is kept in this slot.
    return static_cast<TimerTask*>(game_work.timerTask);
}

void TimerTask::ResetGameTimer()
{
    // Does nothing while no timer is in the slot.
    if (TimerTask* timer = GetGameTimer())
        timer->Reset();
}

void TimerTask::SetNeighbours(ITimerNeighbours* replacement)
{
    neighbours = replacement != nullptr ? replacement : &defaultNeighbours;
}
