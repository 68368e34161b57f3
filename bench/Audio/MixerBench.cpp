// One second of output (25 passes of 1764 frames) from 32 voices: mono,
// stereo, panned and resampled, eight of each.
#include "Audio/Mixing/AudioMixer.h"
#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Mixing/PositionalVoice.h"
#include "Audio/Samples/MemorySample.h"
#include "Audio/Samples/SampleAudioSource.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Pelvane;

namespace
{

// Fills a buffer with two seconds of interleaved samples at 44100 Hz from a linear congruential
// generator, so the same seed gives the same samples on every run. Each source below gets a seed
// of its own, so no two voices carry identical data.
SmartPtr<SampleAudioSource> Noise(uint32_t channels, uint32_t seed)
{
    std::vector<int16_t> samples(static_cast<size_t>(44100) * 2 * channels);
    uint32_t state = seed;
    for (int16_t& s : samples)
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The shift then keeps the top 14
        // bits, so a sample lies in 0 to 16383 and the cast loses nothing.
        state = state * 1664525u + 1013904223u;
        s = static_cast<int16_t>(state >> 18);
    }
    return SampleAudioSource::Create(SmartPtr<ISampleData>(new MemorySample(44100, channels, 0, std::move(samples))),
                                     "noise");
}

void MixOneSecondOf32Voices(benchmark::State& state)
{
    SmartPtr<AudioMixer> mixer(new AudioMixer);
    const float angles[2] = {-kStereoAngle, kStereoAngle};
    mixer->SetChannelAngles(2, angles);
    for (uint32_t i = 0; i < 8; ++i)
    {
        mixer->AddSource(Noise(1, i))->SetGain(0.1f);
        mixer->AddSource(Noise(2, i + 10))->SetGain(0.1f);
        SmartPtr<PositionalVoice> panned(new PositionalVoice(Noise(1, i + 20)));
        panned->SetPan(0.3f * i, 0.5f);
        mixer->AddVoice(panned);
        SmartPtr<MixerVoice> resampled = mixer->AddSource(Noise(1, i + 30));
        // The offsets run from 0.1 to 0.8 octaves; the + 1 keeps the first voice from getting a
        // zero offset.
        resampled->SetPitchOctaves(0.1f * (i + 1));
    }
    // The mixer and its voices persist across iterations, so their setup is not timed.
    for (auto _ : state)
    {
        for (int pass = 0; pass < 25; ++pass)
        {
            mixer->Advance(1764);
            mixer->Update();
            mixer->PrepareAndMix(1764, true);
            mixer->FoldMono();
        }
        benchmark::DoNotOptimize(mixer->GetMultiBuffer()[0]);
    }
    // Read after the last iteration, so it shows the voices the mixer holds by then, to set
    // against the 32 added.
    state.counters["voices"] = static_cast<double>(mixer->GetVoiceCount());
}

} // namespace

BENCHMARK(MixOneSecondOf32Voices)->Unit(benchmark::kMillisecond);
