// A sample source over frames held in memory, recording the ranges read from
// it, for testing what sits on top of sources.
#pragma once

#include "Audio/Samples/ISampleSource.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// Frames are interleaved in one vector, and Read clips a request to the length worked out from it,
// logs the clipped range, then copies those frames out.
class ArraySource : public Pelvane::ISampleSource
{
public:
    ArraySource(uint32_t rate_, uint32_t channels_, std::vector<int16_t> samples_,
                uint32_t loopStart_ = Pelvane::kNoLoop)
        : samples(std::move(samples_)), rate(rate_), channels(channels_), loopStart(loopStart_)
    {
    }

    uint32_t GetSampleRate() const override { return rate; }
    uint32_t GetChannels() const override { return channels; }
    uint32_t GetLoopStart() const override { return loopStart; }
    // Zero channels gives length 0 instead of dividing by zero; a trailing partial frame is
    // dropped, so 5 stereo samples make 2 frames.
    uint32_t GetLength() const override { return channels == 0 ? 0 : uint32_t(samples.size() / channels); }
    void Read(int16_t* dst, uint32_t start, uint32_t end) override
    {
        // Clipping end before start keeps end - start from wrapping: with 100 frames, 250..400
        // becomes 100..100 and copies nothing.
        end = std::min(end, GetLength());
        start = std::min(start, end);
        // Empty ranges are logged too.
        reads.emplace_back(start, end);
        std::memcpy(dst, samples.data() + size_t(start) * channels, size_t(end - start) * channels * 2);
    }

    std::vector<int16_t> samples;
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    uint32_t rate;
    uint32_t channels;
    uint32_t loopStart;
};
