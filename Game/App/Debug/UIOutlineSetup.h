// The debug setting "uiOutlines": when set, the UI draws the outlines of
// every drawn component's screen bounds and a cross at its origin, over each
// layer. Off in the shipped settings.
#pragma once

namespace Pelvane
{
class KeyValueFile;
}

// Switches the UI manager's outlines on or off as the settings say.
void ApplyUIOutlineSetting(const Pelvane::KeyValueFile& debugSettings);
