/*
 * Adapts the C encoder to fill a vector, and turns WAV bytes into the interleaved samples that
 * encoder takes. EncodeOggVorbis passes AppendBytes as the encoder's page callback, with the
 * output vector as its context. ParseWav walks the chunks using the little-endian readers and
 * needs the format before the samples.
 */
#include "oggwrite/OggWriter.h"

#include "oggwrite/OggEncodeCore.h"

#include <cstring>

namespace Pelvane
{

namespace
{

int AppendBytes(void* context, const unsigned char* bytes, size_t size)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(context);
    out.insert(out.end(), bytes, bytes + size);
    return 1;
}

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened before its shift, as a top byte of 0x80 or more would overflow a signed
    // int. 44 AC 00 00 gives 0xAC44, or 44100.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

std::string LoopSamplesComment(uint32_t frame)
{
    return "LOOPSAMPLES=" + std::to_string(frame);
}

bool EncodeOggVorbis(const int16_t* pcm, size_t frames, const OggWriterSettings& settings, std::vector<uint8_t>& out)
{
    out.clear();
    std::vector<const char*> comments;
    for (const std::string& comment : settings.comments)
    {
        comments.push_back(comment.c_str());
    }
    const int result = OggEncodeToCallback(pcm, frames, settings.rate, settings.channels, settings.quality,
                                           comments.data(), comments.size(), settings.serial, &AppendBytes, &out);
    // Pages may already have been appended before the failure, so they are dropped.
    if (result != 0)
    {
        out.clear();
        return false;
    }
    return true;
}

bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string& error)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    while (size - pos >= 8)
    {
        const uint8_t* chunk = data + pos;
        const uint32_t chunkSize = Le32(chunk + 4);
        const size_t body = pos + 8;
        // Compared by subtraction, because body + chunkSize could wrap where size_t has 32 bits.
        if (chunkSize > size - body)
        {
            error = "chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The length test comes first, so the reads at offsets 0 and 14 stay inside the chunk.
            if (chunkSize < 16 || Le16(data + body) != 1 || Le16(data + body + 14) != 16)
            {
                error = "only 16-bit integer PCM is supported";
                return false;
            }
            out.channels = Le16(data + body + 2);
            out.rate = Le32(data + body + 4);
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // Zero channels would make the division below divide by zero.
            if (!haveFormat || out.channels == 0)
            {
                error = "data chunk before a usable fmt chunk";
                return false;
            }
            // Rounds down to whole frames: 10 bytes of stereo give 2 frames, so 4 samples, and the
            // last 2 bytes are ignored.
            const size_t frames = chunkSize / (2u * out.channels);
            out.samples.resize(frames * out.channels);
            for (size_t i = 0; i < out.samples.size(); ++i)
            {
                out.samples[i] = int16_t(Le16(data + body + 2 * i));
            }
            return true;
        }
        pos = body + chunkSize + (chunkSize & 1);
    }
    error = "no data chunk";
    return false;
}

} // namespace Pelvane
