// Decoding a minute of stereo music: the engine's integer decoder against the
// float decoder that most programs use, over the same file in memory.
#include "Audio/Decoding/MemoryDataStream.h"
#include "Audio/Decoding/OggVorbisDecoder.h"
#include "Audio/Mixing/ResamplingSource.h"
#include "oggwrite/OggWriter.h"

#include "ReferenceVorbisDecode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 60;

// Made once, at the first benchmark that needs it: a chord that drifts in
// pitch, so that the encoder has something like music to code.
const std::vector<uint8_t>& MinuteOfStereo()
{
    // The initialiser of a function-local static runs once, even with several threads. Both
    // benchmarks call this before their timed loop, so the encoding is never measured, and the
    // reference stays valid until the program ends.
    static const std::vector<uint8_t> ogg = [] {
        const uint32_t frames = kRate * kSeconds;
        std::vector<int16_t> pcm(size_t(frames) * 2);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const double t = double(i) / kRate;
            // The phase is the varying frequency times t, so the pitch at a given moment is 220 +
            // 20 sin t + 20 t cos t, and the drift widens as the minute goes on.
            const double a = std::sin(2 * M_PI * (220 + 20 * std::sin(t)) * t);
            const double b = std::sin(2 * M_PI * 277.2 * t) * std::sin(0.5 * t);
            const double c = std::sin(2 * M_PI * 329.6 * t + std::sin(3 * t));
            // Each sum of two sines stays within 2, so the peak is 12000 and fits 16 bits. The
            // third tone goes to both channels, while the first is left only and the second right
            // only.
            pcm[2 * size_t(i)] = int16_t(6000 * (a + c));
            pcm[2 * size_t(i) + 1] = int16_t(6000 * (b + c));
        }
        Pelvane::OggWriterSettings settings;
        settings.rate = kRate;
        settings.channels = 2;
        settings.quality = 0.4f;
        std::vector<uint8_t> out;
        Pelvane::EncodeOggVorbis(pcm.data(), frames, settings, out);
        return out;
    }();
    return ogg;
}

// Takes the frames of one iteration. Frames over kRate is seconds of audio, and kIsRate divides
// the total by the elapsed time: 2646000 frames are 60 seconds, so 100 ms an iteration reads as
// 600. Bytes count 4 per frame, as 16-bit stereo, even for float output, which keeps the byte
// rates comparable.
void Report(benchmark::State& state, int64_t frames)
{
    state.counters["frames"] = double(frames);
    state.counters["xRealtime"] = benchmark::Counter(double(frames) / kRate * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * 4);
}

void BM_OggDecode_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = MinuteOfStereo();
    std::vector<uint8_t> pcm(1 << 16);
    int64_t frames = 0;
    for (auto _ : state)
    {
        // A new decoder for each iteration puts opening the stream in the timing, as it is for
        // ReferenceVorbisDecode.
        Pelvane::OggVorbisDecoder decoder;
        if (!decoder.Open(new Pelvane::MemoryDataStream(ogg.data(), uint32_t(ogg.size())), true))
        {
            state.SkipWithError("the engine's decoder refused the file");
            return;
        }
        int64_t bytes = 0;
        // Each read overwrites the same 64 KiB buffer. Zero or a negative result ends the loop, so
        // a decode that stops early shows up only as a lower frames counter.
        for (int32_t got; (got = decoder.Read(pcm.data(), int32_t(pcm.size()))) > 0;)
        {
            bytes += got;
        }
        benchmark::DoNotOptimize(pcm.data());
        // Two channels of two bytes make 4 bytes a frame.
        frames = bytes / 4;
    }
    Report(state, frames);
}
BENCHMARK(BM_OggDecode_Engine)->Unit(benchmark::kMillisecond);

void BM_OggDecode_FloatLibrary(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = MinuteOfStereo();
    const int useFloat = int(state.range(0));
    int64_t frames = 0;
    for (auto _ : state)
    {
        int64_t checksum = 0;
        frames = ReferenceVorbisDecode(ogg.data(), ogg.size(), useFloat, &checksum);
        if (frames < 0)
        {
            state.SkipWithError("the float decoder refused the file");
            // SkipWithError does not leave the loop by itself, so the return is needed; it also
            // skips the report, where frames would be -1.
            return;
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetLabel(useFloat ? "float output" : "16-bit output");
    Report(state, frames);
}
// Argument 0 times 16-bit output, the closer match to the engine's run, and 1 times float output.
BENCHMARK(BM_OggDecode_FloatLibrary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
