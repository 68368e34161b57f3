// Small helpers shared by the audio tests: sample data made in memory and a
// stereo root mixer driven pass by pass, as the output thread drives it.
#pragma once

#include "Audio/Mixing/AudioMixer.h"
#include "Audio/Samples/MemorySample.h"
#include "Audio/Samples/SampleAudioSource.h"

#include <cstdint>
#include <vector>

namespace AudioTest
{

constexpr uint32_t kPass = 1764;

// Mono data whose frame i holds i (lengths below 32768).
inline Pelvane::SmartPtr<Pelvane::SampleAudioSource> CountingSource(uint32_t length, uint32_t loop = Pelvane::kNoLoop)
{
    std::vector<int16_t> samples(length);
    for (uint32_t i = 0; i < length; ++i)
    {
        samples[i] = static_cast<int16_t>(i);
    }
    return Pelvane::SampleAudioSource::Create(
        Pelvane::SmartPtr<Pelvane::ISampleData>(new Pelvane::MemorySample(44100, 1, loop, std::move(samples))),
        "counting");
}

// Data of one value throughout, in the given channels.
inline Pelvane::SmartPtr<Pelvane::SampleAudioSource> ConstantSource(int16_t value, uint32_t length,
                                                                    uint32_t channels = 1)
{
    std::vector<int16_t> samples(static_cast<size_t>(length) * channels, value);
    return Pelvane::SampleAudioSource::Create(
        Pelvane::SmartPtr<Pelvane::ISampleData>(new Pelvane::MemorySample(44100, channels, Pelvane::kNoLoop,
                                                                          std::move(samples))),
        "constant");
}

inline Pelvane::SmartPtr<Pelvane::AudioMixer> StereoMixer()
{
    Pelvane::SmartPtr<Pelvane::AudioMixer> mixer(new Pelvane::AudioMixer);
    const float angles[2] = {-Pelvane::kStereoAngle, Pelvane::kStereoAngle};
    mixer->SetChannelAngles(2, angles);
    return mixer;
}

// One pass in the output thread's order; answers the stereo frames mixed.
inline std::vector<int16_t> RunPass(Pelvane::AudioMixer& mixer, uint32_t frames = kPass)
{
    mixer.Advance(frames);
    mixer.Update();
    mixer.PrepareAndMix(frames, true);
    mixer.FoldMono();
    const int16_t* out = mixer.GetMultiBuffer();
    return std::vector<int16_t>(out, out + static_cast<size_t>(frames) * mixer.GetChannelCount());
}

} // namespace AudioTest
