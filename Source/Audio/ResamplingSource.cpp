/*
 * Converts 16-bit frames between sample rates by mapping each requested output range onto a source
 * range and fetching just that. Read clips the range, cuts a long one into passes that fit the
 * work buffer, and hands each pass to a copy, an averager or an interpolator, depending on which
 * rate is higher. The constructor settles the rates, channel count, lengths and buffer that Read
 * relies on. The work buffer is shared by all reads of one object, so two reads must not overlap
 * in time.
 */
#include "Audio/ResamplingSource.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

namespace Pelvane
{

namespace
{

int16_t Saturate(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

// Rounds down, and stops one below kNoLoop so that a scaled position cannot be taken for the
// no-loop mark. 1000 frames from 44100 Hz to 48000 Hz give 1088.
uint32_t ScaleFrames(uint64_t frames, uint32_t to, uint32_t from)
{
    return uint32_t(std::min<uint64_t>(frames * to / from, kNoLoop - 1));
}

} // namespace

// Each early return leaves work null and length 0, which is what IsValid and the clipping in Read
// go by.
ResamplingSource::ResamplingSource(ISampleSource* source_, bool toMono_, uint32_t outputRate_)
    : source(source_), outputRate(outputRate_), toMono(toMono_)
{
    if (source == nullptr)
    {
        return;
    }
    sourceRate = source->GetSampleRate();
    sourceChannels = source->GetChannels();
    // A pass covers (Ro << 11) / Rs output frames; at 0 the reader would never
    // advance, so rates that far apart are refused along with zero rates.
    if (sourceRate == 0 || outputRate == 0 || (uint64_t(outputRate) << 11) / sourceRate == 0 ||
        sourceChannels == 0 || sourceChannels > kMaxChannels)
    {
        PELVANE_LOG_ERROR("Cannot resample %u channels from %u Hz to %u Hz", sourceChannels, sourceRate, outputRate);
        return;
    }
    work.reset(new (std::nothrow) int16_t[size_t(kWorkFrames) * sourceChannels]);
    if (work == nullptr)
    {
        return;
    }
    sourceLength = source->GetLength();
    length = ScaleFrames(sourceLength, outputRate, sourceRate);
    const uint32_t sourceLoop = source->GetLoopStart();
    if (sourceLoop != kNoLoop)
    {
        loopStart = ScaleFrames(sourceLoop, outputRate, sourceRate);
        // Both values were rounded down, so a loop start near the end can land on the length: at
        // half rate, length 11 and loop start 10 both become 5. Nothing would be left to repeat.
        if (loopStart >= length)
        {
            loopStart = kNoLoop;
        }
    }
}

uint32_t ResamplingSource::GetChannels() const
{
    return toMono ? 1 : sourceChannels;
}

int32_t ResamplingSource::MonoOf(uint32_t frame) const
{
    const int16_t* p = work.get() + size_t(frame) * sourceChannels;
    int32_t sum = 0;
    for (uint32_t c = 0; c < sourceChannels; ++c)
    {
        sum += p[c];
    }
    // The cast keeps the division signed; an unsigned divisor would turn a negative sum into a
    // huge positive one.
    return sum / int32_t(sourceChannels);
}

void ResamplingSource::Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame)
{
    uint32_t end = std::min(endFrame, length);
    uint32_t start = std::min(startFrame, length);
    // An invalid resampler has length 0 and leaves here, before the divisions by the rates.
    if (start >= end)
    {
        return;
    }
    const uint64_t rs = sourceRate;
    const uint64_t ro = outputRate;
    const uint32_t co = GetChannels();

    // Long reads go in passes that each need at most 2048 source frames.
    while (rs * end / ro - rs * start / ro > kWorkFrames - 1)
    {
        // From 44100 Hz to 48000 Hz c is 2229, which needs at most 2048 source frames. The nested
        // call therefore does not split again.
        const uint32_t c = uint32_t((ro << 11) / rs);
        Read(dst, start, start + c);
        dst += size_t(c) * co;
        start += c;
    }

    // Both ends round down the same way, so the source range of one read starts where that of the
    // read before it ended.
    const uint32_t s0 = uint32_t(rs * start / ro);
    const uint32_t s1 = uint32_t(rs * end / ro);
    const uint32_t n = end - start;
    const uint32_t m = s1 - s0;

    if (rs == ro)
    {
        ReadSameRate(dst, s0, s1);
        return;
    }
    // One frame more than the range is fetched when the source has it: the averager may stretch
    // its last span over it, and the interpolator needs it as a right-hand neighbour.
    const uint32_t e = s1 < sourceLength ? 1 : 0;
    source->Read(work.get(), s0, s1 + e);
    if (rs > ro)
    {
        DownSample(dst, n, m, std::min(m + e, sourceLength - s0));
    }
    else
    {
        UpSample(dst, start, n, std::min(m + e, sourceLength - s0));
    }
}

void ResamplingSource::ReadSameRate(int16_t* dst, uint32_t s0, uint32_t s1)
{
    if (!toMono || sourceChannels == 1)
    {
        source->Read(dst, s0, s1);
        return;
    }
    source->Read(work.get(), s0, s1);
    for (uint32_t i = 0; i < s1 - s0; ++i)
    {
        dst[i] = Saturate(MonoOf(i));
    }
}

// Averages q or q + 1 source frames per output frame, spreading the remainder r with an
// accumulator. From 48000 Hz to 44100 Hz, q is 1 and r is 3900; the accumulator first exceeds
// 44100 at the twelfth output (46800), which averages two frames.
void ResamplingSource::DownSample(int16_t* dst, uint32_t n, uint32_t m, uint32_t available)
{
    const uint32_t q = sourceRate / outputRate;
    const uint32_t r = sourceRate % outputRate;
    const uint32_t co = GetChannels();
    uint32_t accumulator = 0;
    uint32_t pos = 0;
    uint32_t i = 0;
    for (; i < n; ++i)
    {
        uint32_t span = q;
        if (pos + span > m)
        {
            break;
        }
        accumulator += r;
        if (accumulator > outputRate)
        {
            accumulator -= outputRate;
            // The look-ahead frame may be missing at the very end of the source.
            if (pos + q + 1 > available)
            {
                break;
            }
            span = q + 1;
        }
        const int16_t* in = work.get() + size_t(pos) * sourceChannels;
        int16_t* out = dst + size_t(i) * co;
        if (toMono)
        {
            int64_t sum = 0;
            for (uint32_t k = 0; k < span * sourceChannels; ++k)
            {
                sum += in[k];
            }
            out[0] = Saturate(sum / int64_t(span * sourceChannels));
        }
        else
        {
            for (uint32_t c = 0; c < sourceChannels; ++c)
            {
                int64_t sum = 0;
                for (uint32_t k = 0; k < span; ++k)
                {
                    sum += in[k * sourceChannels + c];
                }
                out[c] = Saturate(sum / int64_t(span));
            }
        }
        pos += span;
    }
    // The frames the averaging could not reach are silence, not whatever the
    // destination held before.
    if (i < n)
    {
        std::memset(dst + size_t(i) * co, 0, size_t(n - i) * co * sizeof(int16_t));
    }
}

void ResamplingSource::UpSample(int16_t* dst, uint32_t start, uint32_t n, uint32_t available)
{
    const uint32_t co = GetChannels();
    if (available == 0)
    {
        std::memset(dst, 0, size_t(n) * co * sizeof(int16_t));
        return;
    }
    // The two rates line up again every period outputs: 160 outputs for 147 source frames from
    // 44100 Hz to 48000 Hz. The phase in that cycle comes from start alone, so no state is carried
    // between reads.
    const uint32_t g = std::gcd(outputRate, sourceRate);
    const uint32_t period = outputRate / g;
    const uint32_t step = uint32_t((uint64_t(sourceRate) << 16) / outputRate);
    const uint32_t phase = start % period;
    uint32_t fraction = uint32_t(uint64_t(phase) * step) & 0xFFFF;
    uint64_t countdown = period - phase;

    // prev and next hold one frame each: a mono value, or every channel.
    int32_t prev[kMaxChannels];
    int32_t next[kMaxChannels];
    const uint32_t width = toMono ? 1 : sourceChannels;
    auto load = [&](int32_t* into, uint32_t frame)
    {
        if (toMono)
        {
            into[0] = MonoOf(frame);
            return;
        }
        const int16_t* p = work.get() + size_t(frame) * sourceChannels;
        for (uint32_t c = 0; c < sourceChannels; ++c)
        {
            into[c] = p[c];
        }
    };
    load(next, 0);
    std::copy(next, next + width, prev);
    uint32_t pointer = 1;

    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t f = fraction;
        // The step is rounded down (60211 for 60211.2), so after 160 outputs the fraction would
        // stand at 65504 instead of wrapping to 0. Setting it to 0 here stops the error from
        // building up.
        if (i == countdown)
        {
            f = 0;
            countdown += period;
        }
        // A fraction below step means the position has just crossed into a new source frame. With
        // step 60211 the fractions run 0, 60211, 54886: the first and third move on, the second
        // stays between the same two frames.
        if (f < step)
        {
            std::copy(next, next + width, prev);
            // Once the frames run out, next keeps its value and prev equals it, so the last frame
            // is held.
            if (pointer < available)
            {
                load(next, pointer);
                ++pointer;
            }
        }
        int16_t* out = dst + size_t(i) * co;
        for (uint32_t c = 0; c < width; ++c)
        {
            // An arithmetic shift floors, as the interpolation must.
            out[c] = Saturate(prev[c] + ((int64_t(next[c] - prev[c]) * f) >> 16));
        }
        fraction = (f + step) & 0xFFFF;
    }
}

} // namespace Pelvane
