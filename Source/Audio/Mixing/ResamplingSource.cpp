#include "Audio/Mixing/ResamplingSource.h"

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

uint32_t ScaleFrames(uint64_t frames, uint32_t to, uint32_t from)
{
    return uint32_t(std::min<uint64_t>(frames * to / from, kNoLoop - 1));
}

} // namespace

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
    if (sourceRate < outputRate)
    {
        period = outputRate / std::gcd(outputRate, sourceRate);
        step = uint32_t((uint64_t(sourceRate) << 16) / outputRate);
        // The fraction restarts at 0 with each period. Frame 0 of a period
        // takes the next source frame, and so does each wrap of the fraction
        // after it.
        framesPerPeriod = 1 + ((uint64_t(period - 1) * step) >> 16);
    }
    sourceLength = source->GetLength();
    length = ScaleFrames(sourceLength, outputRate, sourceRate);
    const uint32_t sourceLoop = source->GetLoopStart();
    if (sourceLoop != kNoLoop)
    {
        loopStart = ScaleFrames(sourceLoop, outputRate, sourceRate);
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
    return sum / int32_t(sourceChannels);
}

uint64_t ResamplingSource::DownFrame(uint64_t i) const
{
    // Each output frame spans q source frames, and one more whenever the
    // accumulator, growing by r a frame, has passed the output rate: after i
    // frames it has done so ceil(i r / Ro) - 1 times.
    const uint64_t q = sourceRate / outputRate;
    const uint64_t r = sourceRate % outputRate;
    const uint64_t extra = i * r == 0 ? 0 : (i * r - 1) / outputRate;
    return i * q + extra;
}

uint64_t ResamplingSource::UpFrame(uint64_t i) const
{
    const uint64_t k = i / period;
    const uint64_t j = i % period;
    return k * framesPerPeriod + ((j * step) >> 16);
}

void ResamplingSource::Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame)
{
    const uint32_t end = std::min(endFrame, length);
    uint32_t start = std::min(startFrame, length);
    if (start >= end)
    {
        return;
    }
    const uint64_t rs = sourceRate;
    const uint64_t ro = outputRate;
    const uint32_t co = GetChannels();

    // Passes of output frames that each need at most 2048 source frames, or
    // 2040 and the frames on either side when up-sampling.
    uint64_t passFrames = kWorkFrames - 1;
    if (rs > ro)
    {
        passFrames = (ro << 11) / rs;
    }
    else if (rs < ro)
    {
        passFrames = ro * (kWorkFrames - 9) / rs;
    }
    while (start < end)
    {
        const uint32_t passEnd = uint32_t(std::min<uint64_t>(end, start + passFrames));
        if (rs == ro)
        {
            ReadSameRate(dst, start, passEnd);
        }
        else if (rs > ro)
        {
            DownSample(dst, start, passEnd);
        }
        else
        {
            UpSample(dst, start, passEnd);
        }
        dst += size_t(passEnd - start) * co;
        start = passEnd;
    }
}

void ResamplingSource::Fill(uint32_t first, uint32_t end)
{
    const size_t frameSize = sourceChannels;
    uint32_t from = first;
    const uint32_t keptStart = keptEnd - keptCount;
    if (keptCount > 0 && first >= keptStart && first < keptEnd)
    {
        from = std::min(end, keptEnd);
        std::memcpy(work.get(), kept + (first - keptStart) * frameSize, (from - first) * frameSize * sizeof(int16_t));
    }
    if (from < end)
    {
        source->Read(work.get() + (from - first) * frameSize, from, end);
    }
    keptCount = std::min(kKeptFrames, end - first);
    keptEnd = end;
    std::memcpy(kept, work.get() + (end - keptCount - first) * frameSize, keptCount * frameSize * sizeof(int16_t));
}

void ResamplingSource::ReadSameRate(int16_t* dst, uint32_t start, uint32_t end)
{
    if (!toMono || sourceChannels == 1)
    {
        source->Read(dst, start, end);
        return;
    }
    Fill(start, end);
    for (uint32_t i = 0; i < end - start; ++i)
    {
        dst[i] = Saturate(MonoOf(i));
    }
}

void ResamplingSource::DownSample(int16_t* dst, uint32_t start, uint32_t end)
{
    // Output frames never run past the source: the length is the floor of
    // the source length in output frames, and DownFrame (length) is at most
    // the source length.
    const uint64_t first = DownFrame(start);
    Fill(uint32_t(first), uint32_t(DownFrame(end)));
    const uint32_t q = sourceRate / outputRate;
    const uint32_t r = sourceRate % outputRate;
    // The accumulator as the frames before start left it: r for each of
    // them, less the output rate for each extra frame they took.
    uint64_t accumulator = uint64_t(start) * r - (first - uint64_t(start) * q) * outputRate;
    const uint32_t co = GetChannels();
    uint32_t pos = 0;
    for (uint32_t i = 0; i < end - start; ++i)
    {
        uint32_t span = q;
        accumulator += r;
        if (accumulator > outputRate)
        {
            accumulator -= outputRate;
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
}

void ResamplingSource::UpSample(int16_t* dst, uint32_t start, uint32_t end)
{
    // At the end of the source the last frame is held: it stands in for
    // the frames after it.
    const uint64_t last = sourceLength - 1;
    const uint64_t first = std::min(UpFrame(start), last);
    Fill(uint32_t(first), uint32_t(std::min(UpFrame(end - 1) + 1, last)) + 1);

    const uint32_t co = GetChannels();
    const uint32_t width = toMono ? 1 : sourceChannels;
    auto sample = [&](uint32_t frame, uint32_t c)
    {
        return toMono ? MonoOf(frame) : int32_t(work[size_t(frame) * sourceChannels + c]);
    };
    uint64_t periods = start / period;
    uint32_t phase = start % period;
    for (uint32_t i = 0; i < end - start; ++i)
    {
        const uint64_t scaled = uint64_t(phase) * step;
        const uint64_t at = periods * framesPerPeriod + (scaled >> 16);
        const int64_t f = int64_t(scaled & 0xFFFF);
        const uint32_t prev = uint32_t(std::min(at, last) - first);
        const uint32_t next = uint32_t(std::min(at + 1, last) - first);
        int16_t* out = dst + size_t(i) * co;
        for (uint32_t c = 0; c < width; ++c)
        {
            const int32_t a = sample(prev, c);
            const int32_t b = sample(next, c);
            // An arithmetic shift floors, as the interpolation must.
            out[c] = Saturate(a + ((int64_t(b - a) * f) >> 16));
        }
        if (++phase == period)
        {
            phase = 0;
            ++periods;
        }
    }
}

} // namespace Pelvane
