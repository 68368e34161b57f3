// A sample source that converts another source to a fixed output rate, and
// can fold its channels to mono.
//
// Down-sampling averages the source frames under each output frame;
// up-sampling interpolates linearly in 16.16 fixed point. Every read passes
// through one work buffer made at construction.
//
// Where each output frame stands in the source (its first source frame and,
// when up-sampling, its fraction) is a function of the frame's index alone:
// the running span accumulator and the interpolation phase are those of one
// pass over the whole sound from frame 0. So the output never depends on how
// the reads are split: frames read one at a time, in windows, out of order or
// all at once are the same frames.
//
// Rule: check IsValid after construction; an invalid resampler (a source
// rate of 0, an output rate of 0, a source rate more than 2048 times the
// output rate, or an unusable channel count) has length 0 and reads nothing.
#pragma once

#include "Audio/Samples/ISampleSource.h"
#include "Core/Memory/SmartPtr.h"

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
    // The first source frame that down-sampled output frame i averages; frame
    // i averages up to the first frame of frame i + 1.
    uint64_t DownFrame(uint64_t i) const;
    // The source frame that up-sampled output frame i starts from; it
    // interpolates towards the frame after it.
    uint64_t UpFrame(uint64_t i) const;

    // Each writes the output frames [start, end), which need at most
    // kWorkFrames source frames.
    void ReadSameRate(int16_t* dst, uint32_t start, uint32_t end);
    void DownSample(int16_t* dst, uint32_t start, uint32_t end);
    void UpSample(int16_t* dst, uint32_t start, uint32_t end);

    // Puts the source frames [first, end) at the front of the work buffer,
    // taking those it kept from the last read rather than stepping the source
    // back over them.
    void Fill(uint32_t first, uint32_t end);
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

    // Up-sampling: the output frames of one period of the two rates, the
    // source step per output frame in 16.16, and the source frames a period
    // advances by.
    uint32_t period = 0;
    uint32_t step = 0;
    uint64_t framesPerPeriod = 0;

    // The last two source frames read, [keptEnd - keptCount, keptEnd): the
    // next up-sampled read starts on one of them.
    static constexpr uint32_t kKeptFrames = 2;
    int16_t kept[kKeptFrames * kMaxChannels] = {};
    uint32_t keptEnd = 0;
    uint32_t keptCount = 0;
};

} // namespace Pelvane
