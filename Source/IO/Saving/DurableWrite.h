// The steps of a file replaced safely on a POSIX file system: write a
// temporary file, fsync it, rename it over the old one, sync the folder.
//
// Every fsync and rename done here is a durable step, counted for the
// process. The test setting "io_crash_at_step" (SetCrashAtStep) ends the
// process with SIGKILL just before its Nth step, so that a test can walk
// every point at which a crash can cut a save short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pelvane
{

// Writes all count bytes, going on after short and interrupted writes;
// false on an error (errno tells which).
bool WriteAll(int fd, const void* bytes, size_t count);

// fsync of an open file, counted as a durable step.
bool SyncDescriptor(int fd);

// Makes a rename of path durable: the folder's entry itself must reach the
// disk. False when the folder cannot be opened or synced.
bool SyncParentFolder(const char* path);

// rename(2), counted as a durable step. It always happens at once: a
// writer whose file belongs to a commit goes through SaveCommit::Rename.
bool RenameNow(const char* from, const char* to);

// Writes bytes (mode 0600) to "<file>.tmp", syncs it and renames it over
// file; inside an open SaveCommit the rename waits for the commit (and one in
// the background syncs the temporary file itself). False,
// with the cause in why, when the file is as it was (and an open commit
// then fails).
bool ReplaceFileDurably(const std::string& file, const std::string& bytes, std::string& why);

// The durable steps so far; the crash point (0: none). The game reads the
// setting "io_crash_at_step" at start.
uint64_t GetDurableSteps();
void SetCrashAtStep(uint64_t step);

} // namespace Pelvane
