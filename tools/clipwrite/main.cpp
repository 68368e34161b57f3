// clipwrite: the raw streams of the test clip, for ffmpeg to encode.
//
//   clipwrite video   frames 0 to 119 as RGB24, 160 x 90, on stdout
//   clipwrite audio   four seconds of a 440 Hz tone, 48 kHz mono signed
//                     16-bit little-endian, on stdout
//   clipwrite chime   the sound of the game's own clip (the data folder's
//                     video): four seconds, a plucked note each second as
//                     a fruit is thrown, rising, in the same format
//
// Frame k shows the code k (tools/clipwrite/ClipCode.h). The build pipes
// both into ffmpeg (VP8 and Vorbis in WebM).
#include "tools/clipwrite/ClipCode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

constexpr int kSampleRate = 48000;
constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.25;

bool WriteAll(const void* data, size_t size)
{
    return std::fwrite(data, 1, size, stdout) == size;
}

bool WriteVideo()
{
    std::vector<uint8_t> frame(static_cast<size_t>(ClipCode::kWidth) * ClipCode::kHeight * 3);
    for (int k = 0; k < ClipCode::kFrames; ++k)
    {
        ClipCode::DrawFrame(k, frame.data());
        if (!WriteAll(frame.data(), frame.size()))
            return false;
    }
    return true;
}

bool WriteAudio()
{
    const int count = kSampleRate * ClipCode::kSeconds;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < count; ++i)
    {
        const double value = std::sin(2.0 * pi * kToneHz * i / kSampleRate) * kToneLevel;
        const auto sample = static_cast<int16_t>(std::lround(value * 32767.0));
        const auto word = static_cast<uint16_t>(sample);
        bytes[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(word & 0xFF);
        bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(word >> 8);
    }
    return WriteAll(bytes.data(), bytes.size());
}

// A note each second from 0.2 s on (C5, E5, G5, C6), each a decaying sine
// with its octave, over a quiet low hum.
bool WriteChime()
{
    const int count = kSampleRate * ClipCode::kSeconds;
    const double notes[] = {523.25, 659.25, 783.99, 1046.50};
    const double pi = std::acos(-1.0);
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        double value = 0.03 * std::sin(2.0 * pi * 110.0 * t);
        const int note = static_cast<int>(t);
        const double since = t - note - 0.2;
        if (note < 4 && since >= 0.0)
        {
            const double envelope = std::exp(-since * 6.0) * std::min(1.0, since * 400.0);
            const double hz = notes[note];
            value += envelope * (0.3 * std::sin(2.0 * pi * hz * since) + 0.1 * std::sin(4.0 * pi * hz * since));
        }
        const auto sample = static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, value)) * 32767.0));
        const auto word = static_cast<uint16_t>(sample);
        bytes[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(word & 0xFF);
        bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(word >> 8);
    }
    return WriteAll(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    const bool video = argc == 2 && std::strcmp(argv[1], "video") == 0;
    const bool audio = argc == 2 && std::strcmp(argv[1], "audio") == 0;
    const bool chime = argc == 2 && std::strcmp(argv[1], "chime") == 0;
    if (!video && !audio && !chime)
    {
        std::fprintf(stderr, "usage: clipwrite video|audio|chime > stream\n");
        return 2;
    }
    const bool written = video ? WriteVideo() : audio ? WriteAudio() : WriteChime();
    if (!written || std::fflush(stdout) != 0)
    {
        std::fprintf(stderr, "clipwrite: the stream could not be written\n");
        return 1;
    }
    return 0;
}
