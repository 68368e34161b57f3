// Sample data decoded on demand into a sliding window: what music plays from.
//
// Consecutive requests that overlap reuse the frames already in the window.
// Rule: the pointer from GetFrames is valid until the next GetFrames or
// Reserve; only one thread (the audio thread) may use a stream sample.
#pragma once

#include "Audio/Samples/ISampleData.h"
#include "Core/Memory/SmartPtr.h"

#include <memory>

namespace Pelvane
{

class StreamSample : public ISampleData
{
public:
    explicit StreamSample(ISampleSource* source);

    uint32_t GetSampleRate() const override;
    uint32_t GetChannels() const override;
    uint32_t GetLoopStart() const override;
    uint32_t GetLength() const override;
    void Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame) override;

    // Grows the window to hold at least frames frames (emptying it).
    void Reserve(uint32_t frames) override;
    // The frames [start, end) clipped to the length, or null when the window
    // could not be allocated.
    const int16_t* GetFrames(uint32_t start, uint32_t end) override;
    void ReleaseFrames(const int16_t*) override {}

private:
    SmartPtr<ISampleSource> source;
    std::unique_ptr<int16_t[]> window;
    uint32_t channels = 0;
    uint32_t capacity = 0;
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0;
};

} // namespace Pelvane
