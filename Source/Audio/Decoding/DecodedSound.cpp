/*
 * Converts sounds between a flat byte form (six little-endian 32-bit header fields, then 16-bit
 * samples) and samples held in memory. The buffer reader and the file reader share one header
 * check, which runs before the sample storage is allocated, because its size comes from the
 * header. Both then copy the samples in one block and put them in host byte order. The writer
 * applies the same limits on rate, channels and size before it appends anything.
 */
#include "Audio/Decoding/DecodedSound.h"

#include "Audio/Samples/MemorySample.h"
#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "IO/Files/File.h"

#include <bit>
#include <cstring>
#include <utility>

namespace Pelvane
{

namespace
{

// Rates far outside what any sound plays at are damage.
constexpr uint32_t kMaxRate = 384000;
constexpr uint32_t kMaxChannels = 2;

// The samples arrive as little-endian bytes; a big-endian host swaps them.
void ToHostOrder(std::vector<int16_t>& samples)
{
    if constexpr (std::endian::native == std::endian::big)
    {
        for (int16_t& sample : samples)
        {
            // Unsigned, so that the right shift brings in zeros rather than copies of a negative
            // sample's sign bit: 0xFF80 becomes 0x80FF.
            const uint16_t bits = static_cast<uint16_t>(sample);
            sample = static_cast<int16_t>(static_cast<uint16_t>((bits >> 8) | (bits << 8)));
        }
    }
}

} // namespace

bool ReadDecodedSoundHeader(const uint8_t* bytes, uint32_t size, uint64_t fileSize, const char* what,
                            DecodedSoundHeader& out)
{
    // The size test must come before the magic is loaded: it keeps this read, and the field reads
    // below, inside a short buffer.
    if (bytes == nullptr || size < DecodedSoundHeaderSize || LoadLE32(bytes) != DecodedSoundMagic)
    {
        PELVANE_LOG_ERROR("%s: not a decoded sound", what);
        return false;
    }
    const uint32_t version = LoadLE32(bytes + 4);
    if (version != DecodedSoundVersion)
    {
        PELVANE_LOG_ERROR("%s: decoded sound of version %u, not %u", what, version, DecodedSoundVersion);
        return false;
    }
    DecodedSoundHeader header;
    header.rate = LoadLE32(bytes + 8);
    header.channels = LoadLE32(bytes + 12);
    header.loopStart = LoadLE32(bytes + 16);
    header.frames = LoadLE32(bytes + 20);
    if (header.rate == 0 || header.rate > kMaxRate || header.channels == 0 || header.channels > kMaxChannels)
    {
        PELVANE_LOG_ERROR("%s: %u channels at %u Hz cannot be played", what, header.channels, header.rate);
        return false;
    }
    // Widened before multiplying: 2147483649 stereo frames would wrap to 2 samples in 32 bits, and
    // the size limit would let them through.
    const uint64_t sampleBytes = uint64_t(header.frames) * header.channels * sizeof(int16_t);
    if (header.frames == 0 || sampleBytes > MemorySample::kMaxBytes)
    {
        PELVANE_LOG_ERROR("%s: %u frames is not a sound that is kept in memory", what, header.frames);
        return false;
    }
    // The match is exact, so a truncated file and one with trailing bytes are both refused. 1000
    // stereo frames need 4000 bytes after the header.
    if (fileSize != DecodedSoundHeaderSize + sampleBytes)
    {
        PELVANE_LOG_ERROR("%s: %llu bytes, its %u frames need %llu", what, static_cast<unsigned long long>(fileSize),
                          header.frames, static_cast<unsigned long long>(DecodedSoundHeaderSize + sampleBytes));
        return false;
    }
    if (header.loopStart != kNoLoop && header.loopStart >= header.frames)
    {
        PELVANE_LOG_ERROR("%s: the loop starts at frame %u of %u", what, header.loopStart, header.frames);
        return false;
    }
    // Written only once every check has passed; a refused header leaves the caller's value as it
    // was.
    out = header;
    return true;
}

SmartPtr<ISampleData> ReadDecodedSound(const uint8_t* bytes, uint32_t size)
{
    DecodedSoundHeader header;
    // The buffer is the whole sound, so its size also serves as the file size; that match is what
    // keeps the memcpy below within bytes.
    if (!ReadDecodedSoundHeader(bytes, size, size, "decoded sound", header))
    {
        return nullptr;
    }
    std::vector<int16_t> samples(size_t(header.frames) * header.channels);
    std::memcpy(samples.data(), bytes + DecodedSoundHeaderSize, samples.size() * sizeof(int16_t));
    ToHostOrder(samples);
    return SmartPtr<ISampleData>(new MemorySample(header.rate, header.channels, header.loopStart, std::move(samples)));
}

SmartPtr<ISampleData> LoadDecodedSound(const char* path)
{
    File file(path);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("%s: cannot be opened", path);
        return nullptr;
    }
    uint8_t head[DecodedSoundHeaderSize];
    DecodedSoundHeader header;
    // Only the header is in memory here, so the file's real size is passed separately. The next
    // read carries on at the first sample.
    if (!file.Read(head, sizeof head) ||
        !ReadDecodedSoundHeader(head, sizeof head, file.GetSize(), path, header))
    {
        return nullptr;
    }
    std::vector<int16_t> samples(size_t(header.frames) * header.channels);
    if (!file.Read(samples.data(), static_cast<uint32_t>(samples.size() * sizeof(int16_t))))
    {
        PELVANE_LOG_ERROR("%s: its samples cannot be read", path);
        return nullptr;
    }
    ToHostOrder(samples);
    return SmartPtr<ISampleData>(new MemorySample(header.rate, header.channels, header.loopStart, std::move(samples)));
}

bool WriteDecodedSound(ISampleData& sound, std::vector<uint8_t>& out)
{
    const uint32_t rate = sound.GetSampleRate();
    const uint32_t channels = sound.GetChannels();
    const uint32_t frames = sound.GetLength();
    // A loop start at or past the end is stored as no loop, since the reader would refuse it: with
    // 1000 frames, 999 is kept and 1000 is not.
    const uint32_t loopStart = sound.GetLoopStart() < frames ? sound.GetLoopStart() : kNoLoop;
    const uint64_t sampleBytes = uint64_t(frames) * channels * sizeof(int16_t);
    if (frames == 0 || rate == 0 || rate > kMaxRate || channels == 0 || channels > kMaxChannels ||
        sampleBytes > MemorySample::kMaxBytes)
    {
        PELVANE_LOG_ERROR("A sound of %u frames, %u channels at %u Hz cannot be stored decoded", frames, channels,
                          rate);
        return false;
    }
    AppendLE32(out, DecodedSoundMagic);
    AppendLE32(out, DecodedSoundVersion);
    AppendLE32(out, rate);
    AppendLE32(out, channels);
    AppendLE32(out, loopStart);
    AppendLE32(out, frames);
    // Borrowed from the sound until ReleaseFrames below, so a return added in between must release
    // it too.
    const int16_t* samples = sound.GetFrames(0, frames);
    const size_t count = size_t(frames) * channels;
    out.reserve(out.size() + count * sizeof(int16_t));
    for (size_t i = 0; i < count; ++i)
    {
        // Appending low byte first gives the same file on any host, so no ToHostOrder is needed
        // here.
        AppendLE16(out, static_cast<uint16_t>(samples[i]));
    }
    sound.ReleaseFrames(samples);
    return true;
}

} // namespace Pelvane
