// Decoded sounds: what the game's decoder makes of an Ogg file, stored and
// read back unchanged; damaged files refused; and the sound bank taking the
// decoded file only where it stands for the Ogg file it would otherwise use.
#include "Audio/Decoding/DecodedSound.h"
#include "Audio/Decoding/LoadSoundData.h"
#include "Audio/Samples/MemorySample.h"
#include "Audio/Sounds/SoundBank.h"
#include "Core/Memory/LittleEndian.h"

#include "OggTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using Pelvane::ISampleData;
using Pelvane::SmartPtr;

namespace
{

struct Frames
{
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t loopStart = 0;
    std::vector<int16_t> samples;
};

Frames Read(ISampleData& sound)
{
    Frames out;
    out.rate = sound.GetSampleRate();
    out.channels = sound.GetChannels();
    out.loopStart = sound.GetLoopStart();
    out.samples.resize(size_t(sound.GetLength()) * sound.GetChannels());
    sound.Read(out.samples.data(), 0, sound.GetLength());
    return out;
}

bool operator==(const Frames& a, const Frames& b)
{
    return a.rate == b.rate && a.channels == b.channels && a.loopStart == b.loopStart && a.samples == b.samples;
}

class DecodedSoundTest : public OggFileTest
{
protected:
    void TearDown() override
    {
        bank.Unload("tone");
        OggFileTest::TearDown();
    }

    // A stereo loop at 22050 Hz: the resampler doubles its frames and moves
    // its loop start.
    void WriteLoopOgg(const std::string& path, double hz)
    {
        WriteBytes(path, Encode(Tone(4410, 2, 22050, hz), 22050, 2, {"LOOPSAMPLES=1000"}));
    }

    // The decoded bytes of a sound that holds value in every sample.
    static std::vector<uint8_t> Constant(int16_t value, uint32_t frames)
    {
        SmartPtr<ISampleData> sound(new Pelvane::MemorySample(44100, 1, Pelvane::kNoLoop,
                                                              std::vector<int16_t>(frames, value)));
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Pelvane::WriteDecodedSound(*sound, bytes));
        return bytes;
    }

    Pelvane::SoundBank& bank = Pelvane::SoundBank::GetInstance();
};

TEST_F(DecodedSoundTest, HoldsWhatTheDecoderMakes)
{
    WriteLoopOgg("tone.ogg", 441.0);
    SmartPtr<ISampleData> decoded = Pelvane::LoadSoundData("tone.ogg", false, false);
    ASSERT_TRUE(decoded);
    const Frames expected = Read(*decoded);
    ASSERT_EQ(expected.rate, Pelvane::kMixerSampleRate);
    ASSERT_EQ(expected.channels, 2u);
    ASSERT_NE(expected.loopStart, Pelvane::kNoLoop);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Pelvane::WriteDecodedSound(*decoded, bytes));
    EXPECT_EQ(bytes.size(), Pelvane::DecodedSoundHeaderSize + expected.samples.size() * 2);
    SmartPtr<ISampleData> fromMemory = Pelvane::ReadDecodedSound(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(fromMemory);
    EXPECT_TRUE(Read(*fromMemory) == expected);

    WriteBytes("tone.samples", bytes);
    SmartPtr<ISampleData> fromFile = Pelvane::LoadDecodedSound("tone.samples");
    ASSERT_TRUE(fromFile);
    EXPECT_TRUE(Read(*fromFile) == expected);
}

TEST_F(DecodedSoundTest, RefusesDamagedFiles)
{
    const std::vector<uint8_t> good = Constant(7, 100);
    ASSERT_TRUE(Pelvane::ReadDecodedSound(good.data(), uint32_t(good.size())));
    const struct
    {
        const char* what;
        size_t offset; // of the 32-bit field changed; SIZE_MAX: the size changes instead
        uint32_t value;
        int sizeChange;
    } cases[] = {
        {"another magic", 0, 0x46464952u, 0},
        {"a later version", 4, 2, 0},
        {"no rate", 8, 0, 0},
        {"a rate beyond any sound", 8, 10000000u, 0},
        {"no channel", 12, 0, 0},
        {"three channels", 12, 3, 0},
        {"a loop at the end", 16, 100, 0},
        {"no frame", 20, 0, 0},
        {"more frames than bytes", 20, 101, 0},
        {"frames enough for 4 GB", 20, 0x7FFFFFFFu, 0},
        {"a byte missing", SIZE_MAX, 0, -1},
        {"a byte more", SIZE_MAX, 0, 1},
        {"the header cut short", SIZE_MAX, 0, -int(good.size()) + 20},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        if (c.offset != SIZE_MAX)
            Pelvane::StoreLE32(bytes.data() + c.offset, c.value);
        else
            bytes.resize(size_t(int(bytes.size()) + c.sizeChange), 0);
        EXPECT_FALSE(Pelvane::ReadDecodedSound(bytes.data(), uint32_t(bytes.size()))) << c.what;
        WriteBytes("damaged.samples", bytes);
        EXPECT_FALSE(Pelvane::LoadDecodedSound("damaged.samples")) << c.what;
    }
}

// The decoded file here holds a constant, the Ogg file a tone: the samples
// tell which one the bank loaded.
TEST_F(DecodedSoundTest, TheBankLoadsTheDecodedFileInPlaceOfItsOgg)
{
    std::filesystem::create_directories(folder / "sound");
    WriteLoopOgg("sound/tone.ogg", 441.0);
    WriteBytes("sound/tone.samples", Constant(7, 100));
    SmartPtr<ISampleData> sound = bank.GetSound("Tone", false);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(Read(*sound).samples == std::vector<int16_t>(100, 7));
    bank.Unload("tone");

    // Streamed, the sound comes from its Ogg file.
    sound = bank.GetSound("tone", true);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetChannels(), 2u);
    bank.Unload("tone");

    // A damaged decoded file gives way to the Ogg file.
    std::vector<uint8_t> damaged = Constant(7, 100);
    damaged.pop_back();
    WriteBytes("sound/tone.samples", damaged);
    sound = bank.GetSound("tone", false);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetChannels(), 2u);
}

TEST_F(DecodedSoundTest, AnOggFileServedBeforeTheDecodedOneWins)
{
    // The later folder, asked first, holds a newer Ogg file and nothing
    // decoded: the older decoded file below it does not stand for it.
    std::filesystem::create_directories(folder / "base" / "sound");
    std::filesystem::create_directories(folder / "newer" / "sound");
    WriteBytes("base/sound/tone.samples", Constant(7, 100));
    WriteBytes("newer/sound/tone.ogg", Encode(Tone(2000, 1, 44100), 44100, 1));
    auto* base = new Pelvane::NativeFileSystem();
    base->SetRoot((folder / "base").string().c_str(), true);
    auto* newer = new Pelvane::NativeFileSystem();
    newer->SetRoot((folder / "newer").string().c_str(), true);
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
    registry.Mount(base, 0, 1);
    registry.Mount(newer, 0, 2);
    SmartPtr<ISampleData> sound = bank.GetSound("tone", false);
    registry.Unmount(newer);
    registry.Unmount(base);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetLength(), 2000u);
}

} // namespace
