// Encoding 16-bit PCM to Ogg Vorbis, for the oggwrite tool and for tests and
// benchmarks that make their own sound files. Not part of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

// How a sound is encoded. comments are "TAG=value" texts written in order.
struct OggWriterSettings
{
    uint32_t rate = 44100;
    uint32_t channels = 1;
    float quality = 0.4f; // -0.1 to 1
    std::vector<std::string> comments;
    int serial = 0x4f676757; // fixed, so that the same input makes the same file
};

// The comment that gives a sound's loop start in frames.
std::string LoopSamplesComment(uint32_t frame);

// Encodes frames frames of interleaved PCM into out (replacing its
// contents). False, with out empty, when the encoder refuses the settings.
bool EncodeOggVorbis(const int16_t* pcm, size_t frames, const OggWriterSettings& settings, std::vector<uint8_t>& out);

// PCM read from a WAV file (16-bit integer PCM only).
struct WavData
{
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples;
};

// False, with a reason in error, for anything but a well-formed 16-bit PCM WAV.
bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string& error);

} // namespace Pelvane
