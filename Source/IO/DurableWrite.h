// The two steps of a file replaced safely on a POSIX file system (write a
// temporary file, fsync it, rename it over the old one, sync the folder):
// writing every byte to a descriptor, and making a rename durable.
#pragma once

#include <cstddef>

namespace Pelvane
{

// Writes all count bytes, going on after short and interrupted writes;
// false on an error (errno tells which).
bool WriteAll(int fd, const void* bytes, size_t count);

// Makes a rename of path durable: the folder's entry itself must reach the
// disk. False when the folder cannot be opened or synced.
bool SyncParentFolder(const char* path);

} // namespace Pelvane
