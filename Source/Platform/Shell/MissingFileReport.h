// A file the platform layer needs and cannot find or read is reported once
// per path, however often it is asked for: the first report of a path is
// logged, the later ones are not. Any thread.
#pragma once

namespace Pelvane
{

// True the first time path is reported in the process; the caller then logs.
bool IsFirstMissingFileReport(const char* path);

} // namespace Pelvane
