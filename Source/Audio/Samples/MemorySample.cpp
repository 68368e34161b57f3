/*
 * Copies a whole source into one buffer at construction, or takes over a ready one, and serves all
 * later reads from it. No method changes the buffer afterwards, so pointers from GetFrames last as
 * long as the object.
 */
#include "Audio/Samples/MemorySample.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

MemorySample::MemorySample(ISampleSource* source)
{
    if (source == nullptr)
    {
        return;
    }
    rate = source->GetSampleRate();
    channels = source->GetChannels();
    loopStart = source->GetLoopStart();
    length = channels == 0 ? 0 : source->GetLength();
    // The length comes from the file's header, so the allocation is capped.
    const size_t maxFrames = channels == 0 ? 0 : kMaxBytes / (sizeof(int16_t) * channels);
    // Stereo data is cut at 16777216 frames. This has to come before the loop check, since the cut
    // can leave the loop start past the end.
    if (length > maxFrames)
    {
        PELVANE_LOG_WARNING("Sound of %u frames cut to %zu frames", length, maxFrames);
        length = static_cast<uint32_t>(maxFrames);
    }
    if (loopStart >= length)
    {
        loopStart = kNoLoop;
    }
    // Zero filling makes any frames the source fails to write silent.
    buffer.assign(static_cast<size_t>(channels) * length, 0);
    source->Read(buffer.data(), 0, length);
}

MemorySample::MemorySample(uint32_t rate_, uint32_t channels_, uint32_t loopStart_, std::vector<int16_t> samples)
    : buffer(std::move(samples)), rate(rate_), channels(channels_), loopStart(loopStart_)
{
    // Seven samples in two channels give a length of 3, and the resize drops the seventh.
    length = channels == 0 ? 0 : static_cast<uint32_t>(buffer.size() / channels);
    buffer.resize(static_cast<size_t>(length) * channels);
}

void MemorySample::Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame)
{
    const uint32_t end = std::min(endFrame, length);
    const uint32_t start = std::min(startFrame, end);
    if (start == end)
    {
        return;
    }
    std::memcpy(dst, buffer.data() + static_cast<size_t>(start) * channels,
                static_cast<size_t>(end - start) * channels * sizeof(int16_t));
}

// The end is ignored because all frames are in memory. A start at or past the length gives the end
// of the buffer, where nothing may be read.
const int16_t* MemorySample::GetFrames(uint32_t start, uint32_t)
{
    return buffer.data() + static_cast<size_t>(std::min(start, length)) * channels;
}

} // namespace Pelvane
