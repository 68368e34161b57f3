#include "Audio/Mixing/OpenALMixerOut.h"
#include "Audio/Sounds/AudioSession.h"
#include "support/LogCapture.h"

#include "Audio/AudioTestUtil.h"
#include "Audio/Sounds/SoundTestSupport.h"

#include <cstdlib>

using Pelvane::AudioSession;
using Pelvane::OpenALMixerOut;
using Pelvane::SmartPtr;
using SoundTest::AdvanceSeconds;
using SoundTest::WaitFor;

namespace
{

constexpr const char* kNoSuchDevice = "Pelvane test device that does not exist";

// An output on a device (null: the default one) with the engine clock in the
// test's hands; waits until the thread has opened OpenAL or given up on it.
class OutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tests never reach the machine's sound system (whose libraries the
        // thread checker cannot see into): OpenAL's null driver plays.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        previousTicks = Pelvane::SetTickSource(&SoundTest::ReadFakeTicks);
    }

    void TearDown() override
    {
        output = nullptr;
        AudioSession::GetInstance().SimulateOtherAudio(false);
        Pelvane::SetTickSource(previousTicks);
    }

    void Open(const char* device)
    {
        output = nullptr;
        output = SmartPtr<OpenALMixerOut>(new OpenALMixerOut(device));
        ASSERT_TRUE(WaitFor([&] { return output->GetDeviceState() != OpenALMixerOut::DeviceState::Starting; }));
    }

    // Moves the clock on until the thread has mixed passes more passes.
    bool MixPasses(uint64_t passes)
    {
        const uint64_t target = output->GetPassCount() + passes;
        return WaitFor([&] {
            AdvanceSeconds(0.04);
            return output->GetPassCount() >= target;
        });
    }

    PelvaneTest::LogCapture capture;
    Pelvane::TickSource previousTicks = nullptr;
    SmartPtr<OpenALMixerOut> output;
};

} // namespace

TEST_F(OutputTest, ConcurrentNoDeviceRunsPassesByTheClockAndStopsWhilePaused)
{
    Open(kNoSuchDevice);
    ASSERT_EQ(output->GetDeviceState(), OpenALMixerOut::DeviceState::NoDevice);
    EXPECT_TRUE(capture.Contains("no audio device", Pelvane::LogLevel::Warning));

    // A sound of 0.5 s ends, and a fading voice ends once silent.
    output->AddSource(SmartPtr<Pelvane::IAudioSource>(AudioTest::ConstantSource(1000, 22050).Get()));
    SmartPtr<Pelvane::MixerVoice> fading = output->AddSource(
        SmartPtr<Pelvane::IAudioSource>(AudioTest::ConstantSource(1000, 10 * 44100).Get()));
    fading->SetStopWhenSilent(true);
    fading->FadeGain(0.0f, 0.2f);
    EXPECT_EQ(output->GetVoiceCount(), 3u);
    AdvanceSeconds(1.0);
    EXPECT_TRUE(WaitFor([&] { return output->GetVoiceCount() == 1u; }));
    EXPECT_FALSE(fading->IsAttached());

    output->Pause();
    ASSERT_TRUE(WaitFor([&] { return !output->IsContextActive(); }));
    const uint64_t passes = output->GetPassCount();
    AdvanceSeconds(2.0);
    // Two turns of the thread's loop: at least one began after the clock
    // moved, and it mixed nothing.
    const uint64_t cycles = output->GetCycleCount();
    ASSERT_TRUE(WaitFor([&] { return output->GetCycleCount() >= cycles + 2; }));
    EXPECT_EQ(output->GetPassCount(), passes);

    output->Resume();
    ASSERT_TRUE(WaitFor([&] { return output->IsContextActive(); }));
    EXPECT_TRUE(MixPasses(3));
}

TEST_F(OutputTest, ConcurrentInterruptionSuspendsBeforeTheListenerReturns)
{
    // The default device (the null driver under the tests) and no device.
    for (const char* device : {static_cast<const char*>(nullptr), kNoSuchDevice})
    {
        SCOPED_TRACE(device != nullptr ? device : "default device");
        Open(device);
        ASSERT_TRUE(MixPasses(6)); // more than the five buffers: played ones come back
        AudioSession& session = AudioSession::GetInstance();
        session.SimulateBeginInterruption();
        EXPECT_EQ(output->GetInterruptionState(), OpenALMixerOut::kInterruptionSuspended);
        EXPECT_FALSE(output->IsContextActive());
        EXPECT_TRUE(session.IsInterrupted());

        session.SetCategory(AudioSession::Category::None);
        session.SimulateEndInterruption();
        EXPECT_FALSE(session.IsInterrupted());
        EXPECT_EQ(session.GetCategory(), AudioSession::Category::Ambient);
        EXPECT_TRUE(session.IsActive());
        EXPECT_TRUE(WaitFor([&] {
            return output->GetInterruptionState() == OpenALMixerOut::kNotInterrupted && output->IsContextActive();
        }));
        EXPECT_TRUE(MixPasses(2));
    }
    EXPECT_FALSE(capture.Contains("did not suspend", Pelvane::LogLevel::Warning));
}

TEST_F(OutputTest, ConcurrentOtherAudioFadesOnlyTheMusic)
{
    Open(kNoSuchDevice);
    SmartPtr<Pelvane::SampleAudioSource> looping = AudioTest::CountingSource(1000, 0);
    SmartPtr<Pelvane::MixerVoice> effect = output->AddSource(SmartPtr<Pelvane::IAudioSource>(looping.Get()));
    const SmartPtr<Pelvane::MixerVoice>& music = output->GetMusicBusVoice();

    AudioSession::GetInstance().SimulateOtherAudio(true);
    EXPECT_TRUE(WaitFor([&] {
        AdvanceSeconds(0.04);
        return music->GetGain() == 0.0f;
    }));
    EXPECT_FLOAT_EQ(effect->GetGain(), 1.0f);
    EXPECT_TRUE(effect->IsAttached());

    AudioSession::GetInstance().SimulateOtherAudio(false);
    EXPECT_TRUE(WaitFor([&] {
        AdvanceSeconds(0.04);
        return music->GetGain() == 1.0f;
    }));
}

TEST(MixerOutputTest, CreateAnswersTheLiveOutput)
{
    SmartPtr<Pelvane::MixerOutput> first = OpenALMixerOut::Create();
    SmartPtr<Pelvane::MixerOutput> second = OpenALMixerOut::Create();
    EXPECT_EQ(first.Get(), second.Get());
    Pelvane::MixerOutput::SetInstance(first);
    EXPECT_EQ(Pelvane::MixerOutput::GetInstance().Get(), first.Get());
    Pelvane::MixerOutput::SetInstance(nullptr);
    Pelvane::WeakPtr<Pelvane::MixerOutput> watch(first);
    first = nullptr;
    second = nullptr;
    // Let go of everywhere, the output (and its thread) is gone.
    EXPECT_TRUE(watch.Expired());
    EXPECT_TRUE(OpenALMixerOut::Create());
}
