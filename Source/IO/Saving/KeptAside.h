// Keeping a damaged file aside: its bytes are copied, as they are, to the
// first free "<path>.bad" (then ".bad.1" up to ".bad.<maxKept - 1>") of the
// same mounted file system, readable by its owner only, and the file is
// then deleted, so that its owner starts afresh and a later run does not
// meet the same damage again. The copy is streamed: the file may be empty,
// or too large to load.
#pragma once

#include <cstdint>
#include <string>

namespace Pelvane
{

// True, with the copy's path in keptName, when the file is kept aside (and
// deleted; a file that could not be deleted stays as well and is replaced
// by its owner's next write). False when no name was free or the copy could
// not be made: the file is then left as it is.
bool KeepFileAside(const char* path, uint32_t fileSystemId, int maxKept, std::string& keptName);

} // namespace Pelvane
