// Sample data decoded whole into memory: what sound effects play from.
//
// All decoding happens when the sample is built, so reading it on the audio
// thread never waits on a decoder.
#pragma once

#include "Audio/Samples/ISampleData.h"

#include <cstddef>
#include <vector>

namespace Pelvane
{

class MemorySample : public ISampleData
{
public:
    // The most sample data one sound may decode to. A source that claims
    // more (a damaged or hostile header) is cut to this many bytes.
    static constexpr size_t kMaxBytes = size_t(64) << 20;

    // Reads the whole source at once.
    explicit MemorySample(ISampleSource* source);
    // Takes frames that are already decoded (or generated). A trailing
    // partial frame is dropped.
    MemorySample(uint32_t rate, uint32_t channels, uint32_t loopStart, std::vector<int16_t> samples);

    uint32_t GetSampleRate() const override { return rate; }
    uint32_t GetChannels() const override { return channels; }
    uint32_t GetLoopStart() const override { return loopStart; }
    uint32_t GetLength() const override { return length; }
    void Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame) override;

    void Reserve(uint32_t) override {}
    const int16_t* GetFrames(uint32_t start, uint32_t end) override;
    void ReleaseFrames(const int16_t*) override {}

private:
    std::vector<int16_t> buffer;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t loopStart = kNoLoop;
    uint32_t length = 0;
};

} // namespace Pelvane
