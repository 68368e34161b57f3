// The analytics queue file comes from the disk: reading it must stay in
// bounds, take at most the entry count and length it allows, and leave the
// entries as they were when it refuses the file.
#include "Providers/Analytics/AnalyticsQueueFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace File = Pelvane::AnalyticsQueueFile;
    const std::string earlier = "evt/?s=1&n=earlier";
    std::vector<std::string> entries{earlier};
    std::string why;
    const bool read = File::Decode(data, size, entries, why);
    if (!read)
    {
        if (why.empty() || entries.size() != 1 || entries[0] != earlier)
            __builtin_trap();
        return 0;
    }
    if (entries.empty() || entries[0] != earlier || entries.size() - 1 > File::kMaxEntries ||
        size > File::kMaxFileBytes)
        __builtin_trap();
    // What was read, written back, is the input less its empty entries.
    std::string written;
    File::AppendCount(written, 0);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        if (entries[i].empty() || entries[i].size() > File::kMaxEntryBytes)
            __builtin_trap();
        File::AppendEntry(written, entries[i]);
    }
    if (size == 0 ? entries.size() != 1 : written.size() > size)
        __builtin_trap();
    return 0;
}
