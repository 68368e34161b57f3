// Handing a web address to the desktop's opener.
#pragma once

namespace Pelvane
{

// Opens an http or https URL with the desktop's opener ("xdg-open"), started
// directly with an argument list (no shell). Any other scheme, and text with
// spaces or control characters, is refused. True when the opener ran and
// reported success.
bool OpenURL(const char* url);

// Whether OpenURL would hand this text on.
bool IsOpenableURL(const char* url);

// Replaces the opener program (tests); null restores "xdg-open".
void SetURLOpener(const char* program);

} // namespace Pelvane
