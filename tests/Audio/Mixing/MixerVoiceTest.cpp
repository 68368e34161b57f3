/*
 * Runs whole passes on a mixer and compares the samples that come out with exact expected values.
 * Its sources hold either a constant, which shows the gain applied, or their own frame index,
 * which shows the position played. A pass yields interleaved stereo, so frame f has its left
 * sample at 2 * f. Changes made to a voice are taken in by the following pass, so tests run one
 * before reading the result.
 */
#include "Audio/AudioTestUtil.h"

#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Mixing/PositionalVoice.h"
#include "Audio/Mixing/VoiceGroup.h"
#include "Audio/Samples/IAudioCursor.h"

#include <gtest/gtest.h>

using namespace Pelvane;
using AudioTest::kPass;
using AudioTest::RunPass;

namespace
{

struct MixerVoiceTest : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so voices never carry over from one test to
    // another.
    SmartPtr<AudioMixer> mixer = AudioTest::StereoMixer();
};

} // namespace

TEST_F(MixerVoiceTest, GainChangeBetweenPassesIsHeardFromTheNextPass)
{
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::ConstantSource(10000, 100000));
    EXPECT_EQ(RunPass(*mixer)[0], 10000);
    voice->SetGain(0.5f);
    // The getter reports the gain in use, not the one requested, so it still answers 1 until a
    // pass has run.
    EXPECT_EQ(voice->GetGain(), 1.0f);
    EXPECT_EQ(RunPass(*mixer)[0], 5000);
    EXPECT_EQ(voice->GetGain(), 0.5f);
}

TEST_F(MixerVoiceTest, FadeToSilenceRemovesTheVoiceAfterHalfASecond)
{
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::ConstantSource(10000, 1000000));
    voice->SetStopWhenSilent(true);
    RunPass(*mixer);
    voice->FadeGain(0.0f, 0.5f);
    uint32_t frames = 0;
    int16_t previous = 10000;
    // The frame limit ends the loop if the voice is never removed. The source is far longer than
    // that, so only the fade can end the voice.
    while (mixer->GetVoiceCount() != 0 && frames < 44100)
    {
        const std::vector<int16_t> out = RunPass(*mixer);
        EXPECT_LE(out[0], previous);
        previous = out[0];
        frames += kPass;
    }
    EXPECT_GE(frames, 22050u);
    // 0.5 s is 22050 frames, but removal shows only between whole passes, hence the allowance of
    // two.
    EXPECT_LE(frames, 22050u + 2 * kPass);
    EXPECT_FALSE(voice->IsAttached());
}

TEST_F(MixerVoiceTest, RampEndingWithinTwoFramesSnapsToItsTarget)
{
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::ConstantSource(10000, 100000));
    // 2 frames from 0.5 to 0.6.
    voice->RampGain(0.5f, 0.6f, 2.0f / 44100.0f);
    const std::vector<int16_t> out = RunPass(*mixer);
    // The gain is applied in 16-bit fixed point: 0.6 truncates to 39321, and 10000 * 39321 >> 16
    // gives 5999, not 6000.
    EXPECT_EQ(out[0], (10000 * static_cast<int>(0.6f * 65536.0f)) >> 16);
    EXPECT_EQ(out[2 * kPass - 2], out[0]);
}

TEST_F(MixerVoiceTest, LoopWrapsToTheLoopStartWithoutAGap)
{
    mixer->AddSource(AudioTest::CountingSource(5000, 1000));
    std::vector<int16_t> heard;
    for (int pass = 0; pass < 6; ++pass)
    {
        const std::vector<int16_t> out = RunPass(*mixer);
        for (uint32_t f = 0; f < kPass; ++f)
        {
            heard.push_back(out[2 * f]);
        }
    }
    int expected = 0;
    for (size_t i = 0; i < heard.size(); ++i)
    {
        ASSERT_EQ(heard[i], expected) << "output frame " << i;
        // Frame 4999 is the last of 5000, and the loop re-enters at 1000.
        expected = expected == 4999 ? 1000 : expected + 1;
    }
    EXPECT_EQ(mixer->GetVoiceCount(), 1u);
}

TEST_F(MixerVoiceTest, SampleWithoutLoopIsDroppedThePassAfterItsLastFrame)
{
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::CountingSource(3000));
    RunPass(*mixer);
    const std::vector<int16_t> second = RunPass(*mixer);
    // These indexes need the sound to end inside the second pass, so kPass must lie between 1501
    // and 2999.
    EXPECT_EQ(second[2 * (2999 - kPass)], 2999);
    EXPECT_EQ(second[2 * (3000 - kPass)], 0);
    EXPECT_EQ(mixer->GetVoiceCount(), 1u);
    RunPass(*mixer);
    EXPECT_EQ(mixer->GetVoiceCount(), 0u);
    EXPECT_EQ(voice->GetMixer(), nullptr);
}

TEST_F(MixerVoiceTest, StartAtSyncsToAnotherVoiceAndIsClamped)
{
    SmartPtr<MixerVoice> old = mixer->AddSource(AudioTest::CountingSource(20000));
    RunPass(*mixer);
    RunPass(*mixer);
    SmartPtr<MixerVoice> next(new MixerVoice(AudioTest::CountingSource(20000)));
    next->StartAt(0, old);
    mixer->AddVoice(next);
    RunPass(*mixer);
    ASSERT_NE(next->GetCursor(), nullptr);
    // A cursor stands at the first frame of the pass just mixed, so after three passes the old
    // voice reads 2 * kPass.
    EXPECT_EQ(next->GetCursor()->GetPosition(), old->GetCursor()->GetPosition());
    EXPECT_EQ(next->GetCursor()->GetPosition(), 2 * kPass);

    // A negative sum starts at the beginning; a huge one does not wrap.
    next->StartAt(-100000, old);
    RunPass(*mixer);
    EXPECT_EQ(next->GetCursor()->GetPosition(), 0u);
    next->StartAtSeconds(1.0e20f, old);
    RunPass(*mixer);
    // The clamp is to the length, one past the last frame.
    EXPECT_EQ(next->GetCursor()->GetPosition(), 20000u);
}

TEST_F(MixerVoiceTest, RestartCancelsAPendingStartAt)
{
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::CountingSource(20000));
    RunPass(*mixer);
    RunPass(*mixer);
    voice->StartAt(5000, nullptr);
    voice->Restart();
    const std::vector<int16_t> out = RunPass(*mixer);
    // Neither the requested 5000 nor the old position is heard: frames 0 and 1 come out.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 1);
}

TEST_F(MixerVoiceTest, PausedVoiceIsSilentAndKeepsItsPlace)
{
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::CountingSource(20000));
    RunPass(*mixer);
    voice->SetPaused(true);
    EXPECT_EQ(RunPass(*mixer)[0], 0);
    EXPECT_TRUE(voice->IsPaused());
    EXPECT_EQ(RunPass(*mixer)[0], 0);
    voice->SetPaused(false);
    // One pass was played before the pause, so the two silent passes did not move the cursor.
    EXPECT_EQ(RunPass(*mixer)[0], static_cast<int16_t>(kPass));
}

TEST_F(MixerVoiceTest, PitchOctaveUpPlaysEverySecondFrame)
{
    SmartPtr<MixerVoice> voice = mixer->AddSource(AudioTest::CountingSource(20000));
    voice->SetPitchOctaves(1.0f);
    const std::vector<int16_t> out = RunPass(*mixer);
    EXPECT_EQ(voice->GetPitch(), 2.0f);
    // One octave doubles the step, so output frame 10 plays source frame 20.
    EXPECT_EQ(out[2 * 10], 20);
    EXPECT_EQ(RunPass(*mixer)[0], static_cast<int16_t>(2 * kPass));
}

TEST_F(MixerVoiceTest, GroupForwardsItsChildrenWithItsGain)
{
    SmartPtr<VoiceGroup> group(new VoiceGroup);
    SmartPtr<MixerVoice> groupVoice = mixer->AddSource(SmartPtr<IAudioSource>(group.Get()));
    groupVoice->SetGain(0.5f);
    SmartPtr<MixerVoice> mono = group->AddSource(AudioTest::ConstantSource(10000, 100000));
    SmartPtr<PositionalVoice> panned(new PositionalVoice(AudioTest::ConstantSource(10000, 100000)));
    panned->SetPan(kStereoAngle, 1.0f);
    group->AddVoice(panned);
    std::vector<int16_t> out = RunPass(*mixer);
    // The group takes its children in during its own voice's update, so they
    // play from the pass after they were added.
    out = RunPass(*mixer);
    // The panned voice reaches the left ear at about 0.325: 5000 * 21304 >> 16 = 1625, so left
    // totals 6625 and right 10000.
    const int cross = (5000 * static_cast<int>(0.3250790f * 65536.0f)) >> 16;
    EXPECT_EQ(out[0], 5000 + cross);
    EXPECT_EQ(out[1], 5000 + 5000);
    EXPECT_EQ(group->GetVoiceCount(), 2u);
    EXPECT_EQ(mixer->GetVoiceCount(), 1u);
    EXPECT_NE(std::string(mixer->Dump().CStr()).find("<ActiveVoice"), std::string::npos);

    // Both faders falling together: the product falls faster than either.
    group->RemoveVoice(panned);
    groupVoice->RampGain(1.0f, 0.0f, kPass / 44100.0f);
    mono->RampGain(1.0f, 0.0f, kPass / 44100.0f);
    out = RunPass(*mixer);
    EXPECT_EQ(out[0], 10000);
    EXPECT_LT(out[2 * 100], out[0]);
    // The exact product is 10000 * (1 - 100 / kPass) squared. The expected value leaves out the
    // small squared term, which the tolerance covers.
    EXPECT_NEAR(out[2 * 100], 10000.0 * (1.0 - 100.0 * 2.0 / kPass), 60.0);
}

TEST(SampleAudioSource, RefusesDataOfMoreThanTwoChannels)
{
    // Thirty samples divide evenly into two or three channels, so only the channel count can cause
    // the refusal.
    std::vector<int16_t> samples(30, 1);
    SmartPtr<ISampleData> data(new MemorySample(44100, 3, kNoLoop, samples));
    EXPECT_FALSE(SampleAudioSource::Create(data, "surround"));
    EXPECT_FALSE(SampleAudioSource::Create(nullptr, "none"));
    SmartPtr<ISampleData> stereo(new MemorySample(44100, 2, kNoLoop, samples));
    EXPECT_TRUE(SampleAudioSource::Create(stereo, "stereo"));
}

TEST(SampleCursor, AdvanceWrapsLongJumpsInOneStep)
{
    // The loop is a single frame, so a jump past the end can land only on 4999.
    SmartPtr<SampleAudioSource> source = AudioTest::CountingSource(5000, 4999);
    IAudioCursor* cursor = source->CreateCursor();
    EXPECT_TRUE(cursor->Advance(0xFFFFFFFFu));
    EXPECT_EQ(cursor->GetPosition(), 4999u);
    // The cursor is a raw pointer and must go back to the source that made it.
    source->DestroyCursor(cursor);

    SmartPtr<SampleAudioSource> once = AudioTest::CountingSource(5000);
    cursor = once->CreateCursor();
    EXPECT_TRUE(cursor->Advance(4999));
    // In 32 bits 4999 + 0xFFFFFFFF wraps to 4998, which would pass for a valid frame; the cursor
    // must report the end instead.
    EXPECT_FALSE(cursor->Advance(0xFFFFFFFFu));
    once->DestroyCursor(cursor);
}
