#include "Audio/Samples/MemorySample.h"
#include "Audio/Samples/StreamSample.h"

#include "ArraySource.h"

#include <gtest/gtest.h>

using Pelvane::kNoLoop;
using Pelvane::MemorySample;
using Pelvane::SmartPtr;
using Pelvane::StreamSample;

namespace
{

std::vector<int16_t> Ramp(uint32_t frames, uint32_t channels)
{
    std::vector<int16_t> out(size_t(frames) * channels);
    for (size_t i = 0; i < out.size(); ++i)
    {
        out[i] = int16_t(i);
    }
    return out;
}

// Claims far more frames than it holds, as a damaged header would; reads
// write only the frames asked for.
class HugeSource : public ArraySource
{
public:
    HugeSource() : ArraySource(44100, 2, {}, 0xFFFFFFF0u) {}
    uint32_t GetLength() const override { return 0xFFFFFFFEu; }
    void Read(int16_t* dst, uint32_t start, uint32_t end) override
    {
        reads.emplace_back(start, end);
        dst[size_t(end - start) * 2 - 1] = 42; // touches the last frame asked for
    }
};

} // namespace

TEST(MemorySample, DecodesEverythingOnceAndServesFramesFromMemory)
{
    SmartPtr<ArraySource> source(new ArraySource(22050, 2, Ramp(1000, 2), 300));
    SmartPtr<MemorySample> sample(new MemorySample(source.Get()));
    EXPECT_EQ(source->reads.size(), 1u);
    EXPECT_EQ(sample->GetLength(), 1000u);
    EXPECT_EQ(sample->GetLoopStart(), 300u);
    EXPECT_EQ(sample->GetSampleRate(), 22050u);
    EXPECT_EQ(sample->GetFrames(10, 20)[0], 20);
    EXPECT_EQ(sample->GetFrames(5000, 6000), sample->GetFrames(1000, 1000)); // clipped to the end
    int16_t out[4] = {0, 0, 7, 7};
    sample->Read(out, 999, 2000);
    EXPECT_EQ(out[1], 1999);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(source->reads.size(), 1u);
}

TEST(MemorySample, CapsTheAllocationAHeaderCanAskFor)
{
    SmartPtr<HugeSource> source(new HugeSource());
    SmartPtr<MemorySample> sample(new MemorySample(source.Get()));
    const uint32_t cap = uint32_t(MemorySample::kMaxBytes / 4);
    EXPECT_EQ(sample->GetLength(), cap);
    EXPECT_EQ(sample->GetLoopStart(), kNoLoop); // the loop lay beyond what was kept
    ASSERT_EQ(source->reads.size(), 1u);
    EXPECT_EQ(source->reads[0], std::make_pair(0u, cap));
    EXPECT_EQ(sample->GetFrames(cap - 1, cap)[1], 42);
}

TEST(StreamSample, ReusesTheWindowForOverlappingRequests)
{
    const std::vector<int16_t> frames = Ramp(10000, 2);
    SmartPtr<ArraySource> source(new ArraySource(44100, 2, frames, 5));
    SmartPtr<StreamSample> sample(new StreamSample(source.Get()));
    EXPECT_EQ(sample->GetLength(), 10000u);
    EXPECT_EQ(sample->GetLoopStart(), 5u);
    struct Step
    {
        uint32_t start;
        uint32_t end;
        std::vector<std::pair<uint32_t, uint32_t>> reads; // what the source is asked for
    } steps[] = {
        {0, 100, {{0, 100}}},
        {20, 80, {}},                // inside the window
        {50, 150, {{100, 150}}},     // moves on: only the new frames are decoded
        {30, 90, {{30, 50}}},        // steps back: only the frames before the window
        {5000, 5050, {{5000, 5050}}}, // elsewhere: decoded afresh
        {9990, 20000, {{9990, 10000}}}, // clipped to the length
    };
    for (const Step& step : steps)
    {
        source->reads.clear();
        const int16_t* got = sample->GetFrames(step.start, step.end);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(source->reads, step.reads) << step.start << ".." << step.end;
        const uint32_t end = std::min(step.end, 10000u);
        EXPECT_TRUE(std::equal(got, got + size_t(end - step.start) * 2, frames.begin() + size_t(step.start) * 2))
            << step.start << ".." << step.end;
    }
}

TEST(StreamSample, ReserveGrowsTheWindowAndEmptiesIt)
{
    SmartPtr<ArraySource> source(new ArraySource(44100, 1, Ramp(4000, 1)));
    SmartPtr<StreamSample> sample(new StreamSample(source.Get()));
    sample->GetFrames(0, 100);
    sample->Reserve(50); // already large enough: the window stays
    source->reads.clear();
    sample->GetFrames(10, 20);
    EXPECT_TRUE(source->reads.empty());
    sample->Reserve(2000);
    sample->GetFrames(10, 20);
    EXPECT_EQ(source->reads, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 20}}));
}
