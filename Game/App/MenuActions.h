// What the two menu actions of the input bindings do: "ShowPauseMenu" (P,
// Pause, the middle mouse button) and "RegressMenu" (Escape, Backspace, the
// right mouse button), as "Config/Input.txt" binds them. The session's
// handlers only note that they fired (TakeMenuActions); once the frame's
// input has been dispatched, the game application hands the noted actions
// to ActOnMenuActions, which acts on the screen in front the way a touch on
// that screen's own control would:
//   - the pause screen up: back resumes (its "RESUME" button);
//   - a game in play: either action pauses (the HUD's pause button);
//   - the results of a game: back cuts the fruit that leads to the title
//     menu, as a back key does on a menu fruit that takes one;
//   - anything else, the title menu among them: nothing (there is no way
//     out of the program without asking, and the title asks nothing).
// Main thread only.
#pragma once

#include <cstdint>

enum class MenuActionOutcome
{
    None,
    Paused,
    Resumed,
    Back,
};

// Acts on the actions (kMenuAction* bits of Game/Session/Blades/GameTouchInput.h)
// and says what it did.
MenuActionOutcome ActOnMenuActions(uint32_t actions);
