#include "Audio/ResamplingSource.h"

#include "ArraySource.h"

#include <gtest/gtest.h>

#include <cmath>

using Pelvane::kNoLoop;
using Pelvane::ResamplingSource;
using Pelvane::SmartPtr;

namespace
{

constexpr int16_t kUntouched = 0x7777;

int FloorDiv2(int a, int b)
{
    return int(std::floor((a + b) / 2.0));
}

// Source frames that rise and fall through negative and positive values, so
// that rounding direction shows.
std::vector<int16_t> Wobble(uint32_t frames, uint32_t channels)
{
    std::vector<int16_t> out(size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
    {
        for (uint32_t c = 0; c < channels; ++c)
        {
            out[size_t(i) * channels + c] = int16_t(((i * 7919 + c * 104729) % 20001) - 10000);
        }
    }
    return out;
}

} // namespace

TEST(ResamplingSource, ConvertsLengthAndLoopStartToTheOutputRate)
{
    SmartPtr<ArraySource> source(new ArraySource(22050, 1, std::vector<int16_t>(100000), 88200));
    SmartPtr<ResamplingSource> up(new ResamplingSource(source.Get(), false, 44100));
    ASSERT_TRUE(up->IsValid());
    EXPECT_EQ(up->GetLength(), 200000u);
    EXPECT_EQ(up->GetLoopStart(), 176400u);
    EXPECT_EQ(up->GetSampleRate(), 44100u);

    SmartPtr<ArraySource> noLoop(new ArraySource(48000, 2, std::vector<int16_t>(2 * 48001)));
    SmartPtr<ResamplingSource> down(new ResamplingSource(noLoop.Get(), true, 44100));
    EXPECT_EQ(down->GetLength(), 44100u); // floor(48001 * 44100 / 48000)
    EXPECT_EQ(down->GetLoopStart(), kNoLoop);
    EXPECT_EQ(down->GetChannels(), 1u);
}

TEST(ResamplingSource, LoopStartThatLandsOnTheEndMeansNoLoop)
{
    // Five frames at twice the output rate make two; source frame 4 (a valid
    // loop there) converts to 2, which is past the converted sound.
    SmartPtr<ArraySource> kept(new ArraySource(88200, 1, std::vector<int16_t>(5), 3));
    EXPECT_EQ(SmartPtr<ResamplingSource>(new ResamplingSource(kept.Get(), false, 44100))->GetLoopStart(), 1u);
    SmartPtr<ArraySource> lost(new ArraySource(88200, 1, std::vector<int16_t>(5), 4));
    SmartPtr<ResamplingSource> resampler(new ResamplingSource(lost.Get(), false, 44100));
    EXPECT_EQ(resampler->GetLength(), 2u);
    EXPECT_EQ(resampler->GetLoopStart(), kNoLoop);
}

TEST(ResamplingSource, RefusesRatesAndChannelCountsItCannotServe)
{
    struct Case
    {
        uint32_t rate;
        uint32_t channels;
        uint32_t outputRate;
    } cases[] = {
        {0, 1, 44100},           // would divide by zero
        {44100, 1, 0},           // no output rate
        {44100, 0, 44100},       // no channels
        {44100, 9, 44100},       // more than a sound may have
        {2048 * 44100 + 44100, 1, 44100}, // a pass would cover 0 output frames and never end
    };
    for (const Case& c : cases)
    {
        SmartPtr<ArraySource> source(new ArraySource(c.rate, c.channels, std::vector<int16_t>(90)));
        SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), false, c.outputRate));
        EXPECT_FALSE(resampler->IsValid()) << c.rate << " Hz, " << c.channels << " channels";
        EXPECT_EQ(resampler->GetLength(), 0u);
        int16_t out[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        resampler->Read(out, 0, 2); // must return, writing nothing
        EXPECT_EQ(out[0], kUntouched);
    }
    SmartPtr<ArraySource> edge(new ArraySource(2048 * 44100, 1, std::vector<int16_t>(4096)));
    EXPECT_TRUE(SmartPtr<ResamplingSource>(new ResamplingSource(edge.Get(), false, 44100))->IsValid());
}

TEST(ResamplingSource, DoublingTheRateKeepsEverySourceFrameAndFloorsTheMidpoints)
{
    for (uint32_t channels : {1u, 2u})
    {
        const uint32_t frames = 5000; // more than one pass
        const std::vector<int16_t> in = Wobble(frames, channels);
        SmartPtr<ArraySource> source(new ArraySource(22050, channels, in));
        SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), false, 44100));
        std::vector<int16_t> out(size_t(2 * frames) * channels, kUntouched);
        resampler->Read(out.data(), 0, 2 * frames);
        for (uint32_t i = 0; i + 1 < frames; ++i)
        {
            for (uint32_t c = 0; c < channels; ++c)
            {
                const int a = in[size_t(i) * channels + c];
                const int b = in[size_t(i + 1) * channels + c];
                ASSERT_EQ(out[size_t(2 * i) * channels + c], a) << "frame " << 2 * i;
                ASSERT_EQ(out[size_t(2 * i + 1) * channels + c], FloorDiv2(a, b)) << "frame " << 2 * i + 1;
            }
        }
    }
}

// Down-sampling starts its span pattern afresh with each read, so only the
// other paths promise this.
TEST(ResamplingSource, ReadsInPiecesMatchOneWholeRead)
{
    struct Case
    {
        uint32_t rate;
        bool toMono;
    } cases[] = {{22050, false}, {22050, true}, {11025, false}, {44100, true}, {44100, false}};
    for (const Case& c : cases)
    {
        SmartPtr<ArraySource> source(new ArraySource(c.rate, 2, Wobble(c.rate / 4, 2)));
        SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), c.toMono, 44100));
        const uint32_t length = resampler->GetLength();
        const uint32_t co = resampler->GetChannels();
        std::vector<int16_t> whole(size_t(length) * co, kUntouched);
        resampler->Read(whole.data(), 0, length);
        std::vector<int16_t> pieces(whole.size(), kUntouched);
        // Piece boundaries on source frames (multiples of 4 output frames
        // here), where an up-sampled read starts cleanly.
        for (uint32_t start = 0; start < length; start += 880)
        {
            resampler->Read(pieces.data() + size_t(start) * co, start, start + 880);
        }
        EXPECT_EQ(whole, pieces) << c.rate << " Hz, mono " << c.toMono;
    }
}

TEST(ResamplingSource, DownSamplingAveragesOneOrTwoFramesAndLeavesNoGaps)
{
    // Source frame k holds 2k + 2, so an output of one frame is even and an
    // average of two neighbours is odd.
    const uint32_t frames = 48000;
    std::vector<int16_t> in(frames);
    for (uint32_t k = 0; k < frames; ++k)
    {
        in[k] = int16_t((2 * k + 2) % 30000);
    }
    SmartPtr<ArraySource> source(new ArraySource(48000, 1, in));
    SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), false, 44100));
    const uint32_t length = resampler->GetLength();
    ASSERT_EQ(length, 44100u);
    std::vector<int16_t> out(length, kUntouched);
    resampler->Read(out.data(), 0, length);

    // Within each pass the spans run on from one another; a pass starts at
    // the source frame under its first output frame.
    uint32_t pairs = 0;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        if (i % ((44100u << 11) / 48000) == 0)
        {
            pos = uint32_t(uint64_t(48000) * i / 44100);
        }
        ASSERT_LT(pos, frames);
        if (out[i] == in[pos])
        {
            pos += 1;
        }
        else
        {
            ASSERT_LT(pos + 1, frames);
            ASSERT_EQ(out[i], (in[pos] + in[pos + 1]) / 2) << "frame " << i;
            pos += 2;
            ++pairs;
        }
    }
    EXPECT_NEAR(double(pairs), 3900.0, 40.0); // about 48000 - 44100 frames folded in
}

TEST(ResamplingSource, FoldsChannelsToMonoTruncatingTowardZero)
{
    struct Case
    {
        int16_t left;
        int16_t right;
        int16_t mono;
    } cases[] = {{-3, 2, 0}, {3, -2, 0}, {-3, -2, -2}, {5, 8, 6}, {-32768, -32767, -32767}, {32767, 32767, 32767}};
    std::vector<int16_t> in;
    for (const Case& c : cases)
    {
        in.push_back(c.left);
        in.push_back(c.right);
    }
    SmartPtr<ArraySource> source(new ArraySource(44100, 2, in));
    SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), true, 44100));
    std::vector<int16_t> out(std::size(cases), kUntouched);
    resampler->Read(out.data(), 0, uint32_t(out.size()));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(out[i], cases[i].mono) << cases[i].left << ", " << cases[i].right;
    }
}

TEST(ResamplingSource, EmptyReadsWriteNothingAndReadsPastTheEndAreClipped)
{
    SmartPtr<ArraySource> source(new ArraySource(22050, 1, Wobble(100, 1)));
    SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), false, 44100));
    ASSERT_EQ(resampler->GetLength(), 200u);
    std::vector<int16_t> out(300, kUntouched);
    resampler->Read(out.data(), 100, 100);
    resampler->Read(out.data(), 250, 400);
    EXPECT_EQ(out, std::vector<int16_t>(300, kUntouched));

    resampler->Read(out.data(), 190, 1000);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_NE(out[i], kUntouched);
    }
    EXPECT_EQ(out[10], kUntouched);
    // The last source frame is held at the end rather than read past.
    EXPECT_EQ(out[9], source->samples[99]);
}
