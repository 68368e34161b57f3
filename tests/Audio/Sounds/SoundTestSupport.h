// Support for the sound manager and output tests: sound files written into a
// mounted temporary folder, an output driven pass by pass by the test, a
// tick source the test moves, and the measures a test takes of a mix.
#pragma once

#include "Audio/Decoding/OggTestFiles.h"
#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Time/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace SoundTest
{

// An output that plays nothing: the test runs its passes.
class ManualOutput : public Pelvane::MixerOutput
{
public:
    ManualOutput()
    {
        const float angles[2] = {-Pelvane::kStereoAngle, Pelvane::kStereoAngle};
        SetChannelAngles(2, angles);
    }
    void Pause() override { paused = true; }
    void Resume() override { paused = false; }

    // One pass; answers the stereo frames (nothing while paused).
    std::vector<int16_t> Pass(uint32_t frames = 1764)
    {
        if (paused)
        {
            return {};
        }
        RunPass(frames);
        return std::vector<int16_t>(GetMultiBuffer(), GetMultiBuffer() + size_t(frames) * 2);
    }

    bool paused = false;
};

// A tone of amplitude at hz, mono, as raw little-endian PCM bytes.
inline std::vector<uint8_t> RawTone(double hz, double seconds, double amplitude)
{
    const size_t frames = size_t(seconds * 44100.0);
    std::vector<uint8_t> bytes(frames * 2);
    for (size_t i = 0; i < frames; ++i)
    {
        const int16_t v = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * double(i) / 44100.0)));
        bytes[2 * i] = uint8_t(uint16_t(v) & 0xFF);
        bytes[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
    }
    return bytes;
}

inline std::vector<int16_t> PcmTone(double hz, double seconds, double amplitude)
{
    const size_t frames = size_t(seconds * 44100.0);
    std::vector<int16_t> pcm(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        pcm[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * double(i) / 44100.0)));
    }
    return pcm;
}

// The strength of frequency hz in count frames of one channel (Goertzel).
inline double ToneStrength(const int16_t* samples, size_t count, size_t stride, double hz)
{
    const double w = 2.0 * M_PI * hz / 44100.0;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double s0 = samples[i * stride] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - coefficient * s1 * s2) * 2.0 / double(count);
}

inline int16_t Peak(const int16_t* samples, size_t count, size_t stride)
{
    int peak = 0;
    for (size_t i = 0; i < count; ++i)
    {
        peak = std::max(peak, std::abs(int(samples[i * stride])));
    }
    return int16_t(std::min(peak, 32767));
}

// Polls until done answers true, for at most seconds; answers done().
inline bool WaitFor(const std::function<bool()>& done, double seconds = 20.0)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
        {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A tick source the test moves on by hand.
inline std::atomic<uint64_t>& FakeTicks()
{
    static std::atomic<uint64_t> ticks{1000000000};
    return ticks;
}

inline uint64_t ReadFakeTicks()
{
    return FakeTicks().load();
}

inline void AdvanceSeconds(double seconds)
{
    FakeTicks().fetch_add(uint64_t(seconds * 1e9));
}

// The sound manager over a hand-driven output, with its files in a mounted
// temporary folder.
class SoundManagerFixture : public OggFileTest
{
protected:
    void SetUp() override
    {
        OggFileTest::SetUp();
        // The manager is a singleton: start every test from full volume.
        manager.SetSoundVolume(1.0f);
        manager.SetMusicVolume(1.0f);
        output = new ManualOutput;
        Pelvane::MixerOutput::SetInstance(Pelvane::SmartPtr<Pelvane::MixerOutput>(output));
    }

    void TearDown() override
    {
        manager.Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        for (const std::string& name : loaded)
        {
            manager.Unload(name.c_str());
        }
        OggFileTest::TearDown();
    }

    void WriteEffect(const std::string& name, double hz, double seconds, double amplitude)
    {
        WriteBytes("sfx/" + name + ".wav.pcm", RawTone(hz, seconds, amplitude));
        loaded.push_back(name);
    }

    // A constant effect: every sample holds value.
    void WriteConstantEffect(const std::string& name, int16_t value, double seconds)
    {
        std::vector<uint8_t> bytes(size_t(seconds * 44100.0) * 2);
        for (size_t i = 0; i < bytes.size(); i += 2)
        {
            bytes[i] = uint8_t(uint16_t(value) & 0xFF);
            bytes[i + 1] = uint8_t(uint16_t(value) >> 8);
        }
        WriteBytes("sfx/" + name + ".wav.pcm", bytes);
        loaded.push_back(name);
    }

    void WriteMusic(const std::string& track, double hz, double seconds, double amplitude)
    {
        WriteBytes("music/" + track + ".ogg", Encode(PcmTone(hz, seconds, amplitude), 44100, 1));
    }

    Pelvane::SoundManager& manager = Pelvane::SoundManager::GetInstance();
    ManualOutput* output = nullptr;
    std::vector<std::string> loaded;
};

} // namespace SoundTest
