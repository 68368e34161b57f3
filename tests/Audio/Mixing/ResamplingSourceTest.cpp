#include "Audio/Mixing/ResamplingSource.h"

#include "Audio/Samples/ArraySource.h"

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

TEST(ResamplingSource, AnySplitOfTheReadsGivesTheFramesOfOneRead)
{
    struct Case
    {
        uint32_t rate;
        uint32_t channels;
        bool toMono;
    } cases[] = {
        {8000, 1, false},  {8000, 2, false},  {8000, 2, true},  {22050, 1, false}, {22050, 2, false},
        {22050, 2, true},  {48000, 1, false}, {48000, 2, false}, {48000, 2, true}, {96000, 1, false},
        {96000, 2, false}, {96000, 2, true},  {44100, 2, true}, {11025, 2, false},
    };
    for (const Case& c : cases)
    {
        SmartPtr<ArraySource> source(new ArraySource(c.rate, c.channels, Wobble(c.rate / 3 + 7, c.channels)));
        SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), c.toMono, 44100));
        const uint32_t length = resampler->GetLength();
        const uint32_t co = resampler->GetChannels();
        std::vector<int16_t> whole(size_t(length) * co, kUntouched);
        resampler->Read(whole.data(), 0, length);

        for (uint32_t size : {1u, 7u, 1024u})
        {
            source->reads.clear();
            std::vector<int16_t> pieces(whole.size(), kUntouched);
            for (uint32_t start = 0; start < length; start += size)
            {
                resampler->Read(pieces.data() + size_t(start) * co, start, start + size);
            }
            ASSERT_EQ(whole, pieces) << c.rate << " Hz, " << c.channels << " channels, mono " << c.toMono
                                     << ", reads of " << size;
            // Reading on never steps the source back (a seek in a real file).
            for (size_t i = 1; i < source->reads.size(); ++i)
            {
                ASSERT_EQ(source->reads[i].first, source->reads[i - 1].second)
                    << c.rate << " Hz, reads of " << size << ", source read " << i;
            }
        }

        // Windows in a scrambled order, as a voice that seeks asks for them.
        std::vector<int16_t> scattered(whole.size(), kUntouched);
        const uint32_t window = 333;
        const uint32_t windows = (length + window - 1) / window;
        for (uint32_t w = 0; w < windows; ++w)
        {
            const uint32_t start = (w * 7919u % windows) * window;
            resampler->Read(scattered.data() + size_t(start) * co, start, start + window);
        }
        ASSERT_EQ(whole, scattered) << c.rate << " Hz, " << c.channels << " channels, mono " << c.toMono;
    }
}

// A ramp shows where each output frame stands in the source; read in windows,
// every frame stays within a source frame of where the rates put it.
TEST(ResamplingSource, OutputFramesStayWhereTheRatesPutThem)
{
    for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 48000u, 96000u})
    {
        const uint32_t frames = 4000;
        std::vector<int16_t> in(frames);
        for (uint32_t k = 0; k < frames; ++k)
        {
            in[k] = int16_t(8 * k - 16000);
        }
        SmartPtr<ArraySource> source(new ArraySource(rate, 1, in));
        SmartPtr<ResamplingSource> resampler(new ResamplingSource(source.Get(), false, 44100));
        const uint32_t length = resampler->GetLength();
        std::vector<int16_t> out(length, kUntouched);
        for (uint32_t start = 0; start < length; start += 1024)
        {
            resampler->Read(out.data() + start, start, start + 1024);
        }
        const double ratio = rate / 44100.0;
        // Down-sampling averages a span that starts at the output frame's
        // position: its centre lies half a span further on.
        const double centre = ratio > 1 ? (ratio - 1) / 2 : 0;
        double worst = 0;
        for (uint32_t i = 0; i < length; ++i)
        {
            const double at = (out[i] + 16000) / 8.0;
            worst = std::max(worst, std::abs(at - (i * ratio + centre)));
        }
        EXPECT_LE(worst, 1.0) << rate << " Hz";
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

    // The spans run on from one another across the passes of the read.
    uint32_t pairs = 0;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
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
    // The accumulator passes 44100 for the 3900th time on the last frame,
    // whose span would reach past the source: it falls short once.
    EXPECT_EQ(pairs, 3899u);
    EXPECT_EQ(pos, frames - 1);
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
