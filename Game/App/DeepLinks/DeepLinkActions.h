// Deep-link actions: what the game does for one deep link (a URL or a push
// notification the player followed), made from its options by
// CreateDeepLinkAction and run once by the game task's next update
// (game_work.pendingAction). Actions open a screen (the purchase screen,
// the item shop at an item, the merchandise store, the gift shop ...) or
// start a game in a given mode.
//
// The gift actions only open their screen here: the gift itself is paid by
// the deep-link handler's inbox (Game/App/DeepLinks/DeepLinkHandler.h), which checks
// where it came from and pays each notification once.
//
// Also here: the delayed-action and wait-for-animation tasks and the screen
// switch the actions share. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Pelvane
{
class DeepLinkOptions;
}

class DeepLinkAction : public PendingAction
{
public:
    // A short name of the action's kind for the game trace ("iapScreen",
    // "startGame" ...).
    virtual const char* GetKindName() const = 0;
};

// The action for the options, or null when they ask for none:
// "openScreen" makes the screen action of its text ("IAPScreen",
// "PrizeDash", "Movie", "senseiScreen", "parvelleScreen", "socialPage",
// "lorrikCart", with "highlightItem" for the three lists; any other text
// none); "giveCurrency" (else "giveItem") makes a gift action opening that
// screen; else "startGame" makes a start-game action in place of it.
DeepLinkAction* CreateDeepLinkAction(const Pelvane::DeepLinkOptions& options);

// The game's mode for a start-game text: 3 "zen", 2 "arcade", 0 any other.
int32_t GetDeepLinkGameMode(const std::string& text);

// The screen switch of the actions: the scene reset, the screens and the
// playfield cleared, "topBar" found or loaded enabled and animated out
// (hideTopBar) or in, then the screen shown with its "animateIn".
void ShowDeepLinkScreen(const char* screen, bool hideTopBar);

// The toy start of a URL naming the toy, held while another game runs.
class ToyStartAction final : public DeepLinkAction
{
public:
    void Run() override;
    const char* GetKindName() const override { return "toy"; }
};

// Runs its payload once the summed frame times reach the delay, then leaves
// the task list; owns the payload.
class DelayedActionTask final : public Task
{
public:
    DelayedActionTask(PendingAction* payload, float delay);
    bool Update(float dt) override;

    float GetDelay() const { return delay; }

private:
    std::unique_ptr<PendingAction> payload;
    float delay;
};

// Turns the swipe list of a screen to a page once an animation of the
// screen has played: it waits for the animation to start and stop, then
// sets the page (no jump) until it has done so 21 times. It never waits
// longer than kLongestWait seconds, whatever the screen does.
class WaitForScreenAnimTask final : public Task
{
public:
    static constexpr float kLongestWait = 10.0f;
    static constexpr int32_t kPageSettings = 21;

    WaitForScreenAnimTask(const char* screen, int32_t page, const char* animation);
    bool Update(float dt) override;

    int32_t GetPageSettings() const { return pageSettings; }
    bool IsStarted() const { return started; }

private:
    Pelvane::AsciiString screen;
    Pelvane::AsciiString animation;
    int32_t page;
    int32_t pageSettings = 0;
    bool started = false;
    float waited = 0.0f;
};
