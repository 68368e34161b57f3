// The debug console's switches of the debug settings:
//   "console = 1"      the key bound to "ToggleConsole" (F1) shows and hides
//                      the console (UIManager::SetConsoleActive); opening it
//                      focuses its input, which shows the keyboard;
//   "editorLink = FILE" every message of the UI's editor link is appended to
//                      FILE (made 0600, emptied at start, never read); the
//                      console's watched component reports its property
//                      changes there.
// The shipped settings have neither: the key does nothing and no file is
// made.
#pragma once

namespace Pelvane
{
class KeyValueFile;
} // namespace Pelvane

// Reads both switches and sets up what they turn on (once). True when the
// console's key is listened to.
bool SetupDebugConsole(const Pelvane::KeyValueFile& debugSettings);
bool IsDebugConsoleSwitchedOn();
