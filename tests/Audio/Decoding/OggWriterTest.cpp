/*
 * Checks the tool side of the sound files: reading WAV input and encoding Ogg Vorbis output. WAV
 * data is built byte by byte in memory, so broken variants are easy to make, and encoded files are
 * handed to the game's own decoder to prove that rate, channels, length and comments survive.
 */
#include "Audio/Decoding/MemoryDataStream.h"
#include "Audio/Decoding/OggVorbisDecoder.h"
#include "oggwrite/OggWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Samples are always written as 16-bit values. The format and bits arguments change only the
// header fields, which is enough to test a refusal.
std::vector<uint8_t> Wav(uint16_t format, uint16_t bits, uint16_t channels, uint32_t rate, std::vector<int16_t> samples)
{
    std::vector<uint8_t> out;
    // Writes the low byte first by shifting, so the result does not depend on the byte order of
    // the machine.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The 36 bytes are the WAVE tag (4), the fmt chunk with its header (24) and the data chunk's
    // header (8).
    u32(uint32_t(36 + 2 * samples.size()));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(uint16_t(channels * 2));
    u16(bits);
    tag("data");
    u32(uint32_t(2 * samples.size()));
    for (int16_t s : samples)
    {
        u16(uint16_t(s));
    }
    return out;
}

} // namespace

TEST(OggWriter, ReadsSixteenBitWavAndRefusesOtherFormats)
{
    Pelvane::WavData wav;
    std::string error;
    const std::vector<uint8_t> good = Wav(1, 16, 2, 22050, {1, -2, 3, -4, 5});
    ASSERT_TRUE(Pelvane::ParseWav(good.data(), good.size(), wav, error)) << error;
    EXPECT_EQ(wav.rate, 22050u);
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.samples, (std::vector<int16_t>{1, -2, 3, -4})); // the half frame is dropped

    const std::vector<uint8_t> floats = Wav(3, 32, 1, 44100, {0, 0});
    EXPECT_FALSE(Pelvane::ParseWav(floats.data(), floats.size(), wav, error));
    std::vector<uint8_t> cut = good;
    // The data chunk still announces 10 bytes, but only 6 are left.
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(Pelvane::ParseWav(cut.data(), cut.size(), wav, error));
    // Eight bytes end before the WAVE tag.
    EXPECT_FALSE(Pelvane::ParseWav(cut.data(), 8, wav, error));
}

TEST(OggWriter, WritesFilesTheDecoderReadsBackWithTheirComments)
{
    std::vector<int16_t> pcm(3000 * 2);
    Pelvane::OggWriterSettings settings;
    settings.rate = 48000;
    settings.channels = 2;
    settings.comments = {Pelvane::LoopSamplesComment(1234)};
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(Pelvane::EncodeOggVorbis(pcm.data(), 3000, settings, ogg));
    std::vector<uint8_t> again;
    ASSERT_TRUE(Pelvane::EncodeOggVorbis(pcm.data(), 3000, settings, again));
    EXPECT_EQ(ogg, again); // the same input makes the same file

    Pelvane::OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.Open(new Pelvane::MemoryDataStream(ogg.data(), uint32_t(ogg.size())), true));
    EXPECT_EQ(decoder.GetSampleRate(), 48000u);
    EXPECT_EQ(decoder.GetChannels(), 2u);
    // The length must be exact to the frame, although Vorbis codes sound in blocks that 3000
    // frames do not fill evenly.
    EXPECT_EQ(decoder.GetPcmLength(), 3000);
    EXPECT_STREQ(decoder.GetComment(0), "LOOPSAMPLES=1234");

    // ogg still holds the good file from above, so this also shows that a refused encode empties
    // its output.
    settings.channels = 0;
    EXPECT_FALSE(Pelvane::EncodeOggVorbis(pcm.data(), 3000, settings, ogg));
    EXPECT_TRUE(ogg.empty());
}
