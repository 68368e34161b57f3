// The screen "adScreen" that full-screen ads and rewarded videos show in:
// the creative's picture ("creative"), the seconds left ("countdown") and a
// button that closes it early ("closeButton").
//
// One ad at a time for the whole program: Show refuses while another is up.
// The time runs on the frame steps the shell hands the game (each counted
// as at most kLongestStep, so a stall or a stay in the background does not
// eat the ad), through the application event hub's pre-update; an owner
// needs no update of its own. When the ad closes, by the button, by Close
// or at the end of its time, the screen goes and the owner's handler hears
// once whether it ran to the end and how long it was up. Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <functional>

namespace Pelvane
{

class AdScreen
{
public:
    static constexpr const char* kScreen = "adScreen";
    static constexpr const char* kCreative = "creative";
    static constexpr const char* kCountdown = "countdown";
    static constexpr const char* kCloseButton = "closeButton";
    // The longest an ad may ask for; longer asks are refused.
    static constexpr float kMaxSeconds = 120.0f;
    static constexpr float kLongestStep = 0.04f;

    struct Outcome
    {
        // The whole time ran out before the ad was closed.
        bool watched = false;
        // Seconds of game time it was up (at most the time asked).
        float secondsShown = 0.0f;
    };
    using Closed = std::function<void(const Outcome&)>;

    static AdScreen& Get();

    // Shows the creative for that many seconds of game time. False, with
    // nothing shown and the handler never called, when an ad is up
    // already, the creative is null, the seconds are not within
    // (0, kMaxSeconds], or the screen cannot be shown. The handler may
    // show the next ad.
    bool Show(const SmartPtr<Texture>& creative, float seconds, Closed closed);
    bool IsShowing() const { return showing; }
    // Closes the ad as its close button does (not watched unless its time
    // had run out); nothing when none is up.
    void Close();
    // Advances the ad by a frame step; the hub's pre-update calls it.
    void Update(float dt);
    float GetSecondsLeft() const { return showing ? total - elapsed : 0.0f; }

private:
    AdScreen() = default;
    void OnPreUpdate(float dt) { Update(dt); }
    void Finish(bool watched);
    void ShowCountdown();
    void Listen(bool on);

    SmartPtr<Texture> picture;
    Closed handler;
    float total = 0.0f;
    float elapsed = 0.0f;
    int shownSeconds = -1;
    bool showing = false;
};

} // namespace Pelvane
