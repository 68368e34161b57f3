// End to end: the real output thread plays through OpenAL's wave writer, and
// the test reads back what was heard.
#include "Audio/Mixing/OpenALMixerOut.h"
#include "Audio/Sounds/SoundChannel.h"

#include "Audio/Sounds/SoundTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

using Pelvane::OpenALMixerOut;
using Pelvane::SmartPtr;
using Pelvane::SoundChannel;
using SoundTest::Peak;
using SoundTest::ToneStrength;
using SoundTest::WaitFor;

namespace
{

constexpr size_t kWindow = 4096;

// 16-bit PCM read from the wave writer's file (plain or extensible format).
struct Recording
{
    uint32_t channels = 0;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels != 0 ? samples.size() / channels : 0; }
};

uint32_t Le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
    {
        v = (v << 8) | uint8_t(b[at + i]);
    }
    return v;
}

bool ReadRecording(const std::string& bytes, Recording& out)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    {
        return false;
    }
    size_t pos = 12;
    while (pos + 8 <= bytes.size())
    {
        const std::string id = bytes.substr(pos, 4);
        size_t size = Le(bytes, pos + 4, 4);
        const size_t body = pos + 8;
        if (id == "fmt ")
        {
            const uint32_t tag = Le(bytes, body, 2);
            if ((tag != 1 && tag != 0xFFFE) || Le(bytes, body + 14, 2) != 16)
            {
                return false;
            }
            out.channels = Le(bytes, body + 2, 2);
        }
        else if (id == "data")
        {
            // A size the writer has not filled in yet runs to the end.
            if (size == 0 || size > bytes.size() - body)
            {
                size = bytes.size() - body;
            }
            out.samples.resize(size / 2);
            for (size_t i = 0; i < out.samples.size(); ++i)
            {
                out.samples[i] = int16_t(Le(bytes, body + 2 * i, 2));
            }
            return out.channels != 0;
        }
        pos = body + size + (size & 1);
    }
    return false;
}

// The first and one past the last frame whose left sample is not silent.
std::pair<size_t, size_t> HeardSpan(const Recording& r)
{
    size_t first = r.Frames();
    size_t last = 0;
    for (size_t f = 0; f < r.Frames(); ++f)
    {
        if (std::abs(r.samples[f * r.channels]) > 200)
        {
            first = std::min(first, f);
            last = f + 1;
        }
    }
    return {first, last};
}

// OpenAL reads its settings once per process: every test of this file in a
// process records into the same file, which each new output starts afresh.
class WaveOutputTest : public SoundTest::SoundManagerFixture
{
protected:
    void SetUp() override
    {
        OggFileTest::SetUp(); // files only; the real output plays
        manager.SetSoundVolume(1.0f);
        manager.SetMusicVolume(1.0f);
        const std::string dir =
            (std::filesystem::temp_directory_path() / ("pelvane-wave-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        wavPath = dir + "/out.wav";
        const std::string conf = dir + "/alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
                               "sample-type = int16\nhrtf = false\ndither = false\noutput-limiter = false\n"
                               "[wave]\nfile = " << wavPath << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        std::filesystem::remove(wavPath);
        Pelvane::MixerOutput::SetInstance(nullptr);
    }

    void TearDown() override
    {
        SoundTest::SoundManagerFixture::TearDown();
        std::filesystem::remove_all(std::filesystem::path(wavPath).parent_path());
    }

    void StartPlaying()
    {
        manager.Start();
        auto* openal = static_cast<OpenALMixerOut*>(manager.GetOutput().Get());
        ASSERT_TRUE(WaitFor([&] { return openal->GetDeviceState() != OpenALMixerOut::DeviceState::Starting; }));
        ASSERT_EQ(openal->GetDeviceState(), OpenALMixerOut::DeviceState::Playing);
        if (!std::filesystem::exists(wavPath))
        {
            GTEST_SKIP() << "OpenAL was set up with other settings earlier in this process";
        }
    }

    // Waits until the output has mixed passes more passes.
    void WaitPasses(uint64_t passes)
    {
        auto* openal = static_cast<OpenALMixerOut*>(manager.GetOutput().Get());
        const uint64_t target = openal->GetPassCount() + passes;
        ASSERT_TRUE(WaitFor([&] { return openal->GetPassCount() >= target; }, 60.0));
    }

    // Shuts the output down, which completes the file, and reads it.
    Recording StopAndRead()
    {
        manager.Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        std::ifstream in(wavPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Recording recording;
        EXPECT_TRUE(ReadRecording(bytes, recording)) << "no readable recording in " << wavPath;
        EXPECT_EQ(recording.channels, 2u);
        return recording;
    }

    std::string wavPath;
};

} // namespace

TEST_F(WaveOutputTest, EffectToneIsHeardAtItsFrequencyAndTheEffectsVolume)
{
    WriteEffect("tone", 440.0, 1.0, 16000);
    StartPlaying();
    if (IsSkipped())
    {
        return;
    }
    manager.SetSoundVolume(0.5f);
    SoundChannel* channel = manager.CreateChannel();
    manager.PlaySound("tone", channel, 0.0f);
    ASSERT_TRUE(WaitFor([&] { return !channel->IsPlaying(); }, 60.0));
    WaitPasses(6); // the last buffers are played out
    const Recording r = StopAndRead();

    const auto [first, last] = HeardSpan(r);
    ASSERT_LT(first, last);
    EXPECT_NEAR(double(last - first), 44100.0, 2000.0);
    // Zero crossings of the left channel over the middle of the tone.
    const size_t from = first + 4410;
    const size_t to = last - 4410;
    size_t crossings = 0;
    for (size_t f = from + 1; f < to; ++f)
    {
        crossings += (r.samples[(f - 1) * 2] < 0) != (r.samples[f * 2] < 0);
    }
    const double hz = crossings / 2.0 / (double(to - from) / 44100.0);
    EXPECT_NEAR(hz, 440.0, 4.0);
    // 16000 × 0.5 (effects volume) × 0.8 (the group's gain), in both ears.
    EXPECT_NEAR(Peak(&r.samples[from * 2], to - from, 2), 6400, 200);
    EXPECT_NEAR(Peak(&r.samples[from * 2 + 1], to - from, 2), 6400, 200);
    EXPECT_NEAR(ToneStrength(&r.samples[from * 2], kWindow, 2, 440.0), 6400, 400);
    EXPECT_LT(ToneStrength(&r.samples[from * 2], kWindow, 2, 660.0), 300);
}

TEST_F(WaveOutputTest, MusicCrossFadesBetweenTwoTracks)
{
    WriteMusic("a", 440.0, 6.0, 16000);
    WriteMusic("b", 660.0, 6.0, 16000);
    StartPlaying();
    if (IsSkipped())
    {
        return;
    }
    manager.PlayMusic("music/a", 0.0f);
    WaitPasses(25);
    manager.PlayMusic("music/b", 1.0f);
    WaitPasses(50);
    const Recording r = StopAndRead();

    const auto [first, last] = HeardSpan(r);
    ASSERT_GT(last - first, 3 * kWindow);
    // Window by window: a alone, then both, then b alone at the music volume.
    double bothHeard = 0.0;
    for (size_t f = first; f + kWindow <= last; f += kWindow)
    {
        const double a = ToneStrength(&r.samples[f * 2], kWindow, 2, 440.0);
        const double b = ToneStrength(&r.samples[f * 2], kWindow, 2, 660.0);
        bothHeard = std::max(bothHeard, std::min(a, b));
    }
    const double startA = ToneStrength(&r.samples[first * 2], kWindow, 2, 440.0);
    const double startB = ToneStrength(&r.samples[first * 2], kWindow, 2, 660.0);
    const size_t end = last - kWindow;
    const double endA = ToneStrength(&r.samples[end * 2], kWindow, 2, 440.0);
    const double endB = ToneStrength(&r.samples[end * 2], kWindow, 2, 660.0);
    EXPECT_NEAR(startA, 16000 * 0.8, 16000 * 0.08);
    EXPECT_LT(startB, 500);
    EXPECT_NEAR(endB, 16000 * 0.8, 16000 * 0.08);
    EXPECT_LT(endA, 500);
    EXPECT_GT(bothHeard, 2000);
}
