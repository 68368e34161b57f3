// The video service's feed reply comes from the network: reading it must
// stay in bounds for any bytes, refuse what it cannot read without touching
// the entry, and read each thumbnail's time field without overrunning it.
#include "Core/Log.h"
#include "Media/VideoFeed.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void Quiet(Pelvane::LogLevel, const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::SetLogSink(&Quiet);
    Pelvane::Video::VideoEntry entry;
    entry.title = "kept";
    std::string error;
    const bool read = Pelvane::Video::ReadVideoEntry(data, size, entry, error);
    if (!read && (entry.title != "kept" || error.empty()))
        std::abort();
    if (read)
        for (const Pelvane::Video::MediaGroup::Thumbnail& thumbnail : entry.thumbnails)
            if (!std::isfinite(thumbnail.time))
                std::abort();

    // The same bytes as one time attribute.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const float time = Pelvane::Video::ParseThumbnailTime(text.c_str());
    if (!std::isfinite(time))
        std::abort();
    return 0;
}
