// The debug switches' keys: actions bound by name in "Config/Input.txt"
// ("ToggleConsole", "ShowProfilingReport") whose handlers are not the
// game's. A game's start loads the bindings again, which drops every handler
// the game does not set itself, so each kept action found without a handler
// is given its handler back before the next update. Main thread only.
#pragma once

#include "Platform/Input/InputListener.h"

// Binds the action's handler now and keeps it bound.
void KeepActionBound(const char* action, const Pelvane::InputDelegate& handler);
