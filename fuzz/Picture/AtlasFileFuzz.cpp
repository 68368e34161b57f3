// The atlas file reader over arbitrary bytes; what it accepts is written back
// and must read again.
#include "Core/Log.h"
#include "Picture/Atlas/AtlasFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void Quiet(Pelvane::LogLevel, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Pelvane::SetLogSink(&Quiet), true);
    (void)quiet;
    if (size > 0xFFFFFFFFu)
    {
        return 0;
    }
    Pelvane::AtlasFileData atlas;
    if (Pelvane::ReadAtlasFile(data, static_cast<uint32_t>(size), atlas))
    {
        const std::vector<uint8_t> written = Pelvane::WriteAtlasFile(atlas);
        Pelvane::AtlasFileData again;
        if (!Pelvane::ReadAtlasFile(written.data(), static_cast<uint32_t>(written.size()), again) ||
            again.pages.size() != atlas.pages.size())
        {
            std::abort();
        }
    }
    return 0;
}
