// The saved queue of analytics requests, "analytics_queue.dat": big-endian
// throughout and without a byte-order marker.
//
//   offset 0   u32  count of request strings
//   offset 4   u32  length of the first string, then its bytes (no NUL)
//   ...             further (length, bytes) entries, oldest first
//
// The file comes from the disk, so nothing in it is trusted: a reader takes
// at most kMaxEntries entries of at most kMaxEntryBytes each, and a file
// that claims more, ends inside an entry or carries bytes after its last
// entry is refused as a whole (the caller keeps it aside). Empty strings
// are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

namespace AnalyticsQueueFile
{

constexpr uint32_t kMaxEntries = 100;
constexpr uint32_t kMaxEntryBytes = 8 * 1024;
// The largest file a full queue makes.
constexpr uint32_t kMaxFileBytes = 4 + kMaxEntries * (4 + kMaxEntryBytes);

// Appends the file's header for count entries, then each entry as
// AppendEntry writes it.
void AppendCount(std::string& out, uint32_t count);
void AppendEntry(std::string& out, const std::string& entry);

// Reads the file's bytes into entries (appended). False, with the reason in
// why and entries untouched, for a file that breaks a bound or its layout.
bool Decode(const uint8_t* data, size_t size, std::vector<std::string>& entries, std::string& why);

} // namespace AnalyticsQueueFile

} // namespace Pelvane
