// A sample source that converts another source to a fixed output rate, and
// can fold its channels to mono.
//
// Down-sampling averages the source frames under each output frame;
// up-sampling interpolates linearly in 16.16 fixed point. Every read passes
// through one work buffer made at construction.
//
// Rule: check IsValid after construction; an invalid resampler (a source
// rate of 0, an output rate of 0, a source rate more than 2048 times the
// output rate, or an unusable channel count) has length 0 and reads nothing.
#pragma once

#include "Audio/ISampleSource.h"
#include "Core/SmartPtr.h"

#include <memory>

namespace Pelvane
{

class ResamplingSource : public ISampleSource
{
public:
    // Source frames in the work buffer: 2048 for a pass, plus the one frame
    // that up-sampling looks ahead to.
    static constexpr uint32_t kWorkFrames = 2049;
    static constexpr uint32_t kMaxChannels = 8;

    ResamplingSource(ISampleSource* source, bool toMono, uint32_t outputRate);

    bool IsValid() const { return work != nullptr; }

    uint32_t GetSampleRate() const override { return outputRate; }
    uint32_t GetChannels() const override;
    uint32_t GetLoopStart() const override { return loopStart; }
    uint32_t GetLength() const override { return length; }
    void Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame) override;

private:
    void ReadSameRate(int16_t* dst, uint32_t s0, uint32_t s1);
    // Both write n output frames from the frames in the work buffer (m asked
    // for, available actually there); frames they cannot make are silence.
    void DownSample(int16_t* dst, uint32_t n, uint32_t m, uint32_t available);
    void UpSample(int16_t* dst, uint32_t start, uint32_t n, uint32_t available);
    // The mono value of work frame i (the average of its channels).
    int32_t MonoOf(uint32_t frame) const;

    SmartPtr<ISampleSource> source;
    std::unique_ptr<int16_t[]> work;
    uint32_t sourceRate = 0;
    uint32_t sourceChannels = 0;
    uint32_t sourceLength = 0;
    uint32_t length = 0;
    uint32_t loopStart = kNoLoop;
    uint32_t outputRate;
    bool toMono;
};

} // namespace Pelvane
