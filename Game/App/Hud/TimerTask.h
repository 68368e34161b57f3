// The countdown of the timed modes: the task that counts the game time down
// (or up, for a start time of 0 or below), shows it on the HUD's time
// texts, blinks and ticks it in the last ten seconds, flashes it green when
// time is added and ends the game when it runs out.
//
// One countdown is made by the application services' CreateSessionTasks,
// added to the task list (its start resets it) and kept in
// game_work.timerTask for the program's life; the power-up manager's reset
// with its countdown flag resets it again. Its Update always answers true.
//
// The time texts are "top.rightSide.timeText" (player 0),
// "redPlayer.timeText" and "bluePlayer.timeText" (the local versus
// players) and "timer.timeText" (online versus) of the mode's HUD screen.
// The text is written every frame (an equal text costs the text component
// nothing), the colour only when it changed.
//
// Two things the countdown asks are not kept by anyone yet: whether a super
// pomegranate is being sliced and whether an online rematch waits for the
// opponent. They come through ITimerNeighbours, whose default answers no to
// both.
//
// Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Game/App/Hud/HudComponents.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

// What the countdown asks of its neighbours.
class ITimerNeighbours
{
public:
    virtual ~ITimerNeighbours() = default;
    // True while any super-pomegranate control is active: the time holds.
    virtual bool IsSuperFruitActive() = 0;
    // True while a requested online rematch waits for the opponent to be
    // ready: the time holds.
    virtual bool IsRematchWaiting() = 0;
};

class TimerTask : public Task
{
public:
    // The start time of a new countdown.
    static constexpr float kDefaultStartTime = 90.0f;
    // The start time of arcade and the versus modes but two-player zen.
    static constexpr float kTimedStartTime = 60.9f;
    // Added to the two-player zen game time (the text shows whole seconds).
    static constexpr float kZenExtraTime = 0.9f;
    // The number of two-player zen game times ("vs_option_zen" 0 to 4).
    static constexpr int32_t kZenOptions = 5;
    static constexpr int32_t kTextSize = 64;

    // Opaque white: the time text's normal colour.
    static constexpr Pelvane::Colour kWhite{255, 255, 255, 255};
    // Red 255, green 100, blue 100: the last seconds and time up.
    static constexpr Pelvane::Colour kWarningRed{100, 100, 255, 255};
    // Red 60, green 255, blue 60: time was added.
    static const Pelvane::Colour& GetFlashGreen();

    TimerTask() = default;
    ~TimerTask() override = default;

    // Reset.
    void OnStart() override;
    // The countdown's frame; see the file comment. Always true.
    bool Update(float dt) override;

    // Starts the countdown afresh for the current mode (GetStartTime, but
    // never below 0), clears the stopped flag and the flash and puts the
    // time texts back to white.
    void Reset();
    // Adds seconds (the time peach): "bonus_star_impact" plays by the
    // player's time text and the text flashes green for the seconds plus
    // the fraction of the new remaining time.
    void AddTime(float seconds);
    // The time Reset starts from in the current mode: 60.9 in arcade and in
    // the versus modes but two-player zen, the chosen zen game time + 0.9
    // in two-player zen, the configured time elsewhere.
    float GetStartTime() const;

    // While stopped ("WaveManager" "pause") nothing is updated or shown.
    void SetStopped(bool stop) { stopped = stop ? 1 : 0; }
    bool IsStopped() const { return stopped != 0; }

    // The seconds left (or counted, for a configured time of 0 or below).
    float GetRemaining() const { return remaining; }
    // An online game takes the opponent's time left when it is larger.
    void SetRemaining(float seconds) { remaining = seconds; }
    // The configured start time; 0 or below counts up.
    void SetConfiguredTime(float seconds) { configured = seconds; }
    float GetConfiguredTime() const { return configured; }
    // The seconds of green flash still to show.
    float GetFlash() const { return flash; }
    // The colour and text of the last frame shown.
    Pelvane::Colour GetColour() const { return colour; }
    const char* GetText() const { return text; }

    // The two-player zen game time of an option (clamped to 0 to 4): 30,
    // 60, 90, 120 or 180 seconds.
    static float GetZenGameTime(int32_t option);

    // The tick of the last seconds alternates "Time-tock" and "Time-tick"
    // across the whole program, "Time-tock" first. The name the next tick
    // plays, and the alternation back to the program's start.
    static const char* GetNextTickSound();
    static void ResetTickSounds();

    // The game's countdown, game_work.timerTask (null before the session
    // made it), and its reset for the power-up manager's countdown hook.
    static TimerTask* GetGameTimer();
    static void ResetGameTimer();

    // The neighbours; null puts the default (no super fruit, no rematch
    // wait) back.
    static void SetNeighbours(ITimerNeighbours* neighbours);

private:
    // The text and, when withColour, the colour, to the mode's time texts
    // (when the HUD is loaded).
    void Show(bool withText, bool withColour);

    float remaining = 0.0f;
    float configured = kDefaultStartTime;
    float flash = 0.0f;
    Pelvane::Colour colour = kWhite;
    char text[kTextSize] = {};
    uint8_t stopped = 0;
    // The time texts of players 0, 1 and 2 and of online versus.
    HudComponent timeTexts[4] = {HudComponent("top.rightSide.timeText"), HudComponent("redPlayer.timeText"),
                                 HudComponent("bluePlayer.timeText"), HudComponent("timer.timeText")};
};
