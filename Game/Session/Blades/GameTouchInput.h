// The game's touch input: sixteen touches, one blade each, reached through
// the named bindings of "Config/Input.txt", and the touch tracker that the
// HUD controls and the game task ask about held, released and new touches.
//
// SetupGameInput runs once, at the game task's first start: it loads the
// bindings, makes the sixteen blades (object type 3) and binds each touch's
// axes and button to the handlers below, plus the two menu actions. The
// handlers run inside the input manager's dispatch, on the main thread.
// Touches are recorded even while slicing is off; only the blades wait for
// `slicingEnabled`.
#pragma once

#include "Core/Math/Vector3.h"

#include <cstdint>

namespace Pelvane
{
struct InputEvent;
}

class TouchTracker
{
public:
    static constexpr uint32_t kTouchCount = 16;
    // Bits of a state word.
    static constexpr uint32_t kDownNow = 0x1;
    static constexpr uint32_t kDownBefore = 0x2;

    // Every state word cleared.
    TouchTracker();
    virtual ~TouchTracker() = default;

    // A new frame: each touch's down-now bit moves to down-before.
    void Update(float dt);
    // Down in this frame and the one before. A touch index above 15 is
    // neither held nor just released.
    bool IsHeld(uint32_t touch) const;
    // Down in the frame before and not in this one.
    bool IsJustReleased(uint32_t touch) const;
    // The first touch down in this frame whose position lies in the
    // rectangle (edges included): only that touch when touch is below 16,
    // else all of them in order. -1 when none.
    int32_t FindTouchInRect(float xMin, float xMax, float yMin, float yMax, uint32_t touch) const;
    // Exactly one touch went down in this frame, and it was not down in the
    // frame before.
    bool IsSingleNewTap() const;

    // Virtual screen units, origin at the screen centre, y up; z stays 0.
    Pelvane::Vector3 position[kTouchCount];
    uint32_t state[kTouchCount];
};

TouchTracker& GetTouchTracker();

// Loads the bindings, makes and binds the sixteen blades. False when a
// blade could not be made.
bool SetupGameInput();

// The binding handlers; each answers whether it consumed the event.
bool OnTouchAxis(const Pelvane::InputEvent& event);
bool OnTouchButton(const Pelvane::InputEvent& event);
bool OnTouchReleased(const Pelvane::InputEvent& event);
bool OnShowPauseMenu();
bool OnRegressMenu();

// The menu actions the two handlers above took since the last call, as
// bits: kMenuActionPause when "ShowPauseMenu" set `backPressed` (a game in
// play, not paused) or fired in a paused game, kMenuActionBack for every
// "RegressMenu". Taking them
// clears them; the game application acts on them once the frame's input has
// been dispatched (the session leaves what they mean on screen to it).
constexpr uint32_t kMenuActionPause = 0x1;
constexpr uint32_t kMenuActionBack = 0x2;
uint32_t TakeMenuActions();

// The binding names of touch i (0 to 15): "TouchMove_X<i>", its y twin
// "TouchMove_Y<i>", "TouchDown_<i>" and "TouchReleased_<i>".
struct TouchBindingNames
{
    char moveX[16];
    char moveY[16];
    char down[16];
    char released[20];
};
TouchBindingNames FormatTouchBindingNames(int32_t touch);

// Fills the session hooks of the touch input and the blades (setupInput,
// updateTouches, hasNewTap and those of the blades).
void InstallTouchInput();
