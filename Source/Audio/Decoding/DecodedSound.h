// A sound effect decoded ahead of time: the frames the game's decoder and
// resampler make from its Ogg Vorbis file, stored so that loading the sound
// decodes nothing. The build writes one beside each effect ("NAME.samples"
// beside "NAME.ogg").
//
// Layout, little-endian: the magic "PSMP", the version (1), the sample rate,
// the channel count (1 or 2), the loop start frame (0xFFFFFFFF: no loop, else
// below the frame count), the frame count, then frames x channels signed
// 16-bit samples, interleaved. The file ends with the last sample.
#pragma once

#include "Audio/Samples/ISampleData.h"
#include "Core/Memory/SmartPtr.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

inline constexpr uint32_t DecodedSoundMagic = 0x504D5350u; // "PSMP"
inline constexpr uint32_t DecodedSoundVersion = 1;
inline constexpr uint32_t DecodedSoundHeaderSize = 24;
inline constexpr const char* DecodedSoundSuffix = ".samples";

struct DecodedSoundHeader
{
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t loopStart = kNoLoop;
    uint32_t frames = 0;
};

// Reads the header at the start of a file of fileSize bytes; false (logged,
// naming what) when it is not a decoded sound, breaks a bound or disagrees
// with the file's size.
bool ReadDecodedSoundHeader(const uint8_t* bytes, uint32_t size, uint64_t fileSize, const char* what,
                            DecodedSoundHeader& out);

// The sound held in memory, or null (logged).
SmartPtr<ISampleData> ReadDecodedSound(const uint8_t* bytes, uint32_t size);

// The sound of a file reached through the mounted file systems, its samples
// read straight into the sound's buffer; null (logged) when it cannot be read.
SmartPtr<ISampleData> LoadDecodedSound(const char* path);

// Appends the file's bytes for the whole sound; false (logged) when it holds
// no frames or breaks a bound of the layout.
bool WriteDecodedSound(ISampleData& sound, std::vector<uint8_t>& out);

} // namespace Pelvane
