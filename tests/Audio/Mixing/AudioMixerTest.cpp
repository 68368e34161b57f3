/*
 * Checks the mixer's arithmetic and its handling of voices. The gain and frame-count functions are
 * tested on their own, the mixing operations through a mixer that is called directly, and the rest
 * through whole passes whose output is compared with computed samples. Voices added to a mixer
 * wait as pending until a pass takes them over, so tests run a pass before they look at sound or
 * at active voices.
 */
#include "Audio/AudioTestUtil.h"

#include "Audio/Mixing/AudioMixMath.h"
#include "Audio/Mixing/AudioMixer.h"
#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Mixing/PositionalVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Pelvane;
using AudioTest::kPass;
using AudioTest::RunPass;

namespace
{

// A stereo mixer with both buffers, whose mixing operations a test calls
// directly, as a voice would.
struct ProbeMixer : AudioMixer
{
    // No voice is attached to this mixer in the tests, so the constructor itself asks for the mono
    // buffer that they read back.
    ProbeMixer()
    {
        needsMono = true;
        const float angles[2] = {-kStereoAngle, kStereoAngle};
        SetChannelAngles(2, angles);
    }
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

// The distance is cut to whole radians after full turns are taken off: 0.9 counts as 0 and gives
// full gain, 2.5 counts as 2, and 7.0 is 0.72 past a full turn, so it counts as 0 again. A NaN
// angle must give 0, since a NaN gain would spoil the mix.
TEST(AudioMixMath, AngularGainFallsOffByWholeRadians)
{
    const struct
    {
        float a, b, gain;
    } cases[] = {
        {0.0f, 0.0f, 1.0f},         {0.0f, 0.9f, 1.0f},        {0.0f, 1.0f, 0.7550874f},
        {0.0f, kStereoAngle, 0.7550874f}, {0.0f, 2.5f, 0.3250790f}, {-kStereoAngle, kStereoAngle, 0.3250790f},
        {0.0f, 3.1f, 0.0797949f},   {0.0f, 7.0f, 1.0f},         {0.0f, -7.0f, 1.0f},
        {1.0e30f, 0.0f, AngularGain(std::fmod(1.0e30f, 6.28318f), 0.0f)},
        {kNaN, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(AngularGain(c.a, c.b), c.gain, 1e-6f) << c.a << " vs " << c.b;
    }
}

// Covers both directions: how many source frames an output length needs, and how many output
// frames a source length gives. At rate 2 an odd frame yields nothing more, so 1001 frames give
// 500. A negative rate needs no frames at all.
TEST(AudioMixMath, FrameConversionsStayInRange)
{
    EXPECT_EQ(FramesNeeded(1764, 1.0f, 0.0f), 1764u);
    EXPECT_EQ(FramesNeeded(1764, 2.0f, 0.0f), 3529u);
    EXPECT_EQ(FramesNeeded(100, -1.0f, 0.0f), 0u);
    EXPECT_EQ(OutputFramesFor(1000, 1.0f, 0.0f), 1000u);
    EXPECT_EQ(OutputFramesFor(1001, 2.0f, 0.0f), 500u);
    EXPECT_EQ(OutputFramesFor(0, 2.0f, 0.0f), 0u);
    // A rate that is zero, negative, or slowing down before it gets there
    // never consumes the frames.
    EXPECT_EQ(OutputFramesFor(1000, 0.0f, 0.0f), kFramesUnbounded);
    EXPECT_EQ(OutputFramesFor(1000, -1.0f, 0.0f), kFramesUnbounded);
    EXPECT_EQ(OutputFramesFor(100000, 0.5f, -10.0f), kFramesUnbounded);
    // A ramping rate inverts FramesNeeded closely enough.
    const uint32_t out = OutputFramesFor(FramesNeeded(1000, 1.0f, 4.0f), 1.0f, 4.0f);
    // The round trip is approximate, so a tenth either way is accepted.
    EXPECT_NEAR(static_cast<double>(out), 1000.0, 100.0);
}

TEST(AudioMixer, MonoFoldsIntoBothChannelsAndPannedGivesAngularGain)
{
    SmartPtr<AudioMixer> mixer = AudioTest::StereoMixer();
    mixer->AddSource(AudioTest::ConstantSource(10000, 10000));
    std::vector<int16_t> out = RunPass(*mixer);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 10000);
    EXPECT_EQ(out[2 * kPass - 1], 10000);

    // Without this the plain source would go on playing and be added to the panned voice.
    mixer->RemoveAll();
    SmartPtr<PositionalVoice> panned(new PositionalVoice(AudioTest::ConstantSource(10000, 10000)));
    panned->SetPan(0.0f, 1.0f);
    mixer->AddVoice(panned);
    out = RunPass(*mixer);
    // Gains work as 16.16 fixed point and the result is cut, not rounded: 0.7550874 becomes 49485,
    // and 10000 * 49485 >> 16 is 7550. The expected value repeats these steps so that it matches
    // exactly.
    const int expected = (10000 * static_cast<int>(0.7550874f * 65536.0f)) >> 16;
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(out[1], expected);

    // Hard left: full gain on the left, the cross-feed on the right.
    panned->SetPan(-kStereoAngle, 1.0f);
    out = RunPass(*mixer);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], (10000 * static_cast<int>(0.3250790f * 65536.0f)) >> 16);
}

TEST(AudioMixer, StereoSampleFeedsEachChannelWithCrossFeed)
{
    SmartPtr<AudioMixer> mixer = AudioTest::StereoMixer();
    mixer->AddSource(AudioTest::ConstantSource(10000, 10000, 2));
    const std::vector<int16_t> out = RunPass(*mixer);
    const int cross = (10000 * static_cast<int>(0.3250790f * 65536.0f)) >> 16;
    // Each side gets its own channel at full gain plus the other one at the cross-feed gain: 10000
    // + 3250 = 13250.
    EXPECT_EQ(out[0], 10000 + cross);
    EXPECT_EQ(out[1], 10000 + cross);
}

// The last four arguments of MixMono are gain, gain slope, pitch and pitch slope; the slopes are
// per second at 44100 Hz.
TEST(AudioMixer, FullScaleSumsSaturateAndGainsAreClamped)
{
    ProbeMixer mixer;
    mixer.PrepareAndMix(4, true);
    const int16_t high[4] = {32767, 32767, -32768, -32768};
    // Gain 4 would overflow the 32-bit product; it plays at full scale.
    mixer.MixMono(0, 4, 1, high, 4, 4.0f, 0.0f, 1.0f, 0.0f);
    // Adds a second full-scale sound to a buffer that is already full. 32767 + 32767 would wrap to
    // -2 in 16 bits, so the sum has to stop at the limit.
    mixer.MixMono(0, 4, 1, high, 4, 1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(mixer.GetMonoBuffer()[0], 32767);
    EXPECT_EQ(mixer.GetMonoBuffer()[3], -32768);

    // Negative gains, and ramps that run past 0, give silence, not a flipped sign.
    mixer.PrepareAndMix(64, true);
    const std::vector<int16_t> loud(64, 30000);
    mixer.MixMono(0, 64, 1, loud.data(), 64, -0.5f, 0.0f, 1.0f, 0.0f);
    // A slope of -44100 takes 1 off the gain per frame, so it falls from 0.05 to below 0 by the
    // second frame. The next call repeats this at pitch 1.5, to cover resampled reads as well.
    mixer.MixMono(0, 64, 1, loud.data(), 64, 0.05f, -44100.0f, 1.0f, 0.0f);
    mixer.MixMono(0, 64, 1, loud.data(), 64, 0.05f, -44100.0f, 1.5f, 0.0f);
    for (int k = 0; k < 64; ++k)
    {
        EXPECT_GE(mixer.GetMonoBuffer()[k], 0) << k;
    }
    EXPECT_EQ(mixer.GetMonoBuffer()[63], 0);
}

// The slope takes 1/64 off the gain per frame, about 512 at full scale. The comparison is strict,
// so a gain that was held for several frames and then stepped would fail.
TEST(AudioMixer, GainRampInsideOneCallDecreasesEveryFrame)
{
    ProbeMixer mixer;
    mixer.PrepareAndMix(64, true);
    const std::vector<int16_t> loud(64, 32767);
    mixer.MixMono(0, 64, 1, loud.data(), 64, 1.0f, -44100.0f / 64.0f, 1.0f, 0.0f);
    for (int k = 1; k < 64; ++k)
    {
        EXPECT_LT(mixer.GetMonoBuffer()[k], mixer.GetMonoBuffer()[k - 1]) << k;
    }
}

TEST(AudioMixer, ResampledReadsStepByPitchAndStopAtTheLastFrame)
{
    ProbeMixer mixer;
    mixer.PrepareAndMix(100, true);
    std::vector<int16_t> counting(40);
    for (int i = 0; i < 40; ++i)
    {
        // Each sample holds its own index, so the output tells which source frame was read.
        counting[i] = static_cast<int16_t>(i);
    }
    mixer.MixMono(0, 10, 1, counting.data(), 40, 1.0f, 0.0f, 2.0f, 0.0f);
    for (int k = 0; k < 10; ++k)
    {
        EXPECT_EQ(mixer.GetMonoBuffer()[k], 2 * k);
    }

    // Far more output than the frames handed in: the reads hold the last
    // frame (the sanitizer build catches any read past the vector).
    const std::vector<int16_t> few(counting.begin(), counting.begin() + 10);
    mixer.PrepareAndMix(100, true);
    // At pitch 3 the reads go 0, 3, 6, 9 and would then reach 12. With only 10 frames given,
    // output 3 and everything after it stays at 9.
    mixer.MixMono(0, 100, 1, few.data(), 10, 1.0f, 0.0f, 3.0f, 0.0f);
    EXPECT_EQ(mixer.GetMonoBuffer()[3], 9);
    EXPECT_EQ(mixer.GetMonoBuffer()[99], 9);

    // Pitch at or below 0, or a slope that drives it there, never reads backwards.
    mixer.PrepareAndMix(100, true);
    // The pointer is moved 5 frames into the vector, so a backward read would pick up a value
    // below 5 and show in the sums.
    mixer.MixMono(0, 100, 1, few.data() + 5, 5, 1.0f, 0.0f, -1.0f, 0.0f);
    mixer.MixMono(0, 100, 1, few.data() + 5, 5, 1.0f, 0.0f, 1.5f, -1.0e9f);
    // The first holds frame 0 (5); the second moves one frame (6) and stops there.
    EXPECT_EQ(mixer.GetMonoBuffer()[0], 5 + 5);
    EXPECT_EQ(mixer.GetMonoBuffer()[99], 5 + 6);
}

TEST(AudioMixer, ChannelCountIsBoundedAndBuffersFollowIt)
{
    SmartPtr<AudioMixer> mixer = AudioTest::StereoMixer();
    const float many[11] = {};
    // A refused count, too large or 0, must leave the two channels that were set before.
    EXPECT_FALSE(mixer->SetChannelAngles(11, many));
    EXPECT_FALSE(mixer->SetChannelAngles(0, many));
    EXPECT_EQ(mixer->GetChannelCount(), 2u);

    SmartPtr<PositionalVoice> voice(new PositionalVoice(AudioTest::ConstantSource(1000, 100000)));
    mixer->AddVoice(voice);
    // Plays one pass in stereo first, so the voice is already active when the channel count
    // changes under it.
    RunPass(*mixer);
    const float four[4] = {0.0f, 1.5f, 3.0f, -1.5f};
    ASSERT_TRUE(mixer->SetChannelAngles(4, four));
    const std::vector<int16_t> out = RunPass(*mixer);
    ASSERT_EQ(out.size(), 4u * kPass);
    // Looks at the last frame of the pass. The voice is at angle 0, so channel 0 has full gain;
    // channel 3 at -1.5 is one whole radian away and gets 755.
    EXPECT_EQ(out[4 * (kPass - 1)], 1000);
    EXPECT_EQ(out[4 * (kPass - 1) + 3], (1000 * static_cast<int>(0.7550874f * 65536.0f)) >> 16);
}

// The voice is gone from the count and no longer attached as soon as RemoveVoice returns. The pass
// afterwards must be silent, and the voice must have no mixer left once it has run.
TEST(AudioMixer, VoiceAddedAndRemovedBeforeUpdateNeverRenders)
{
    SmartPtr<AudioMixer> mixer = AudioTest::StereoMixer();
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::ConstantSource(1000, 100000));
    EXPECT_TRUE(voice->IsAttached());
    EXPECT_EQ(mixer->GetVoiceCount(), 1u);
    mixer->RemoveVoice(voice);
    EXPECT_FALSE(voice->IsAttached());
    EXPECT_EQ(mixer->GetVoiceCount(), 0u);
    const std::vector<int16_t> out = RunPass(*mixer);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(mixer->GetVoiceCount(), 0u);
    EXPECT_EQ(voice->GetMixer(), nullptr);
}

TEST(AudioMixer, DumpListsVoicesWithFullAddresses)
{
    SmartPtr<AudioMixer> mixer = AudioTest::StereoMixer();
    SmartPtr<MixerVoice> playing = mixer->AddSource(AudioTest::ConstantSource(1, 100));
    RunPass(*mixer);
    // Added after the pass, so it is still pending when the dump is made, while the first voice is
    // already active.
    SmartPtr<MixerVoice> pending = mixer->AddSource(AudioTest::CountingSource(100));

    char address[32];
    // Sixteen upper-case digits with leading zeros, so the text has the same width for every
    // address.
    std::snprintf(address, sizeof address, "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(playing.Get())));
    const std::string expectedActive = std::string("<ActiveVoice ptr=\"") + address + "\">constant</ActiveVoice>\r\n";
    const std::string dump = mixer->Dump().CStr();
    // Searching backwards from position 0 can match only at the very start, so this means that the
    // dump begins with the tag.
    EXPECT_EQ(dump.rfind("<AudioMixer>\r\n", 0), 0u);
    EXPECT_NE(dump.find(expectedActive), std::string::npos) << dump;
    EXPECT_NE(dump.find("\">counting</PendingVoice>\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("</AudioMixer>\r\n"), std::string::npos);
}
