/*
 * Keeps one window of decoded frames and moves it to each new request, decoding just the part it
 * lacks where the two overlap at one end. GetFrames does this work, growing the window through
 * Reserve when a request is too large. Read goes straight to the source and leaves the window as
 * it is.
 */
#include "Audio/Samples/StreamSample.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Pelvane
{

StreamSample::StreamSample(ISampleSource* source_) : source(source_)
{
    channels = source == nullptr ? 0 : source->GetChannels();
}

uint32_t StreamSample::GetSampleRate() const
{
    return source == nullptr ? 0 : source->GetSampleRate();
}

uint32_t StreamSample::GetChannels() const
{
    return channels;
}

uint32_t StreamSample::GetLoopStart() const
{
    return source == nullptr ? kNoLoop : source->GetLoopStart();
}

uint32_t StreamSample::GetLength() const
{
    return source == nullptr ? 0 : source->GetLength();
}

void StreamSample::Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame)
{
    if (source != nullptr)
    {
        source->Read(dst, startFrame, endFrame);
    }
}

void StreamSample::Reserve(uint32_t frames)
{
    if (capacity >= frames)
    {
        return;
    }
    window.reset(new (std::nothrow) int16_t[size_t(frames) * channels]);
    capacity = window == nullptr ? 0 : frames;
    // The new buffer holds no decoded frames, so the empty range keeps GetFrames from reusing any.
    windowStart = 0;
    windowEnd = 0;
}

const int16_t* StreamSample::GetFrames(uint32_t startFrame, uint32_t endFrame)
{
    const uint32_t length = GetLength();
    const uint32_t end = std::min(endFrame, length);
    const uint32_t start = std::min(startFrame, end);
    const size_t frameSize = size_t(channels);
    if (windowStart <= start && end <= windowEnd && window != nullptr)
    {
        return window.get() + (start - windowStart) * frameSize;
    }
    // Must come before the overlap tests: growing empties the window, and the tests then fall
    // through to a full read.
    Reserve(end - start);
    // A null source also ends here or at the return above, since its length is 0, so source is not
    // null below.
    if (window == nullptr || capacity < end - start)
    {
        return nullptr;
    }
    int16_t* buffer = window.get();
    if (start >= windowStart && start < windowEnd)
    {
        // The front of the request is the back of the window.
        const uint32_t kept = windowEnd - start;
        // With window [100, 200) and request [150, 250), 50 frames move to the front and [200,
        // 250) is decoded. The two areas may overlap, hence memmove.
        std::memmove(buffer, buffer + (start - windowStart) * frameSize, kept * frameSize * sizeof(int16_t));
        source->Read(buffer + kept * frameSize, windowEnd, end);
    }
    else if (end > windowStart && end <= windowEnd)
    {
        // The back of the request is the front of the window.
        const uint32_t gap = windowStart - start;
        // With window [100, 200) and request [50, 150), 50 frames move up by 50 first, because the
        // read then overwrites the front.
        std::memmove(buffer + gap * frameSize, buffer, (end - windowStart) * frameSize * sizeof(int16_t));
        source->Read(buffer, start, windowStart);
    }
    else
    {
        source->Read(buffer, start, end);
    }
    windowStart = start;
    windowEnd = end;
    return buffer;
}

} // namespace Pelvane
