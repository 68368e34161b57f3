// Reading one binary screen file into a description tree for the UI
// manager's screen loader.
#pragma once

namespace KestUI
{

class ComponentDescription;

// The description tree of the screen file at path (through the mounted file
// systems), the caller's to delete. Null, with a log naming the file and the
// byte offset where reading went wrong, when the file cannot be opened or
// does not read cleanly as a screen file.
ComponentDescription* ReadScreenDescription(const char* path);

} // namespace KestUI
