// The engine's one string hash.
//
// A case-insensitive hash of the lookup2 family (initial value 2053, only
// A-Z folded to a-z, bytes read as signed chars). It keys tags, sound and
// effect names, file-system ids and AsciiString, so its values are part of
// the engine's data: they must never change.
#pragma once

#include <cstdint>

namespace Pelvane
{

// Hashes len bytes at p. A null pointer or a text whose first byte is NUL
// hashes to 0 whatever len says, so 0 doubles as "the empty name".
uint32_t HashString(const char* p, unsigned len);

// The same hash over strlen(path) bytes with '\\' read as '/', so that a
// path hashes alike whichever separator it was written with. It has no
// early return: the empty path (and a null one) hashes to a non-zero value.
uint32_t HashPath(const char* path);

} // namespace Pelvane
