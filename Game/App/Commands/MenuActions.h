// What the two menu actions of the input bindings do: "ShowPauseMenu" (P,
// Pause, the middle mouse button) and "RegressMenu" (Escape, Backspace, the
// right mouse button), as "Config/Input.txt" binds them. The session's
// handlers only note that they fired (TakeMenuActions); once the frame's
// input has been dispatched, the game application hands the noted actions
// to ActOnMenuActions, which acts on the screen in front the way a touch on
// that screen's own control would:
//   - the pause screen up: either action resumes (its "RESUME" button), so
//     P and the middle button toggle the pause;
//   - a game in play: either action pauses (the HUD's pause button);
//   - the results of a game, or the two-player end: back cuts the fruit
//     that leads to the title menu, as a back key does on a menu fruit that
//     takes one;
//   - a menu screen with a way back (the games network's matchmaker and
//     view, the versus games, the shop, the starfruit packs, the gift cart,
//     the toy store, the extras and the pages over them): back presses its
//     back, close or cancel button, the one of the panel in front first
//     (the toy store's basket before the store);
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
