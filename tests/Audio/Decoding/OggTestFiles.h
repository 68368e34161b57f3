// Sound files for tests, made with the encoder in a temporary folder that is
// mounted as the only file system.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "oggwrite/OggWriter.h"

#include <cmath>
#include <cstring>

class OggFileTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.string().c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    }

    void TearDown() override
    {
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        TempFolderTest::TearDown();
    }

    // A tone of frequency hz (a different one per channel), amplitude 8000.
    static std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, uint32_t rate, double hz = 441.0)
    {
        std::vector<int16_t> pcm(size_t(frames) * channels);
        for (uint32_t i = 0; i < frames; ++i)
        {
            for (uint32_t c = 0; c < channels; ++c)
            {
                pcm[size_t(i) * channels + c] =
                    int16_t(8000.0 * std::sin(2.0 * M_PI * hz * (c + 1) * i / rate));
            }
        }
        return pcm;
    }

    static std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm, uint32_t rate, uint32_t channels,
                                       std::vector<std::string> comments = {})
    {
        Pelvane::OggWriterSettings settings;
        settings.rate = rate;
        settings.channels = channels;
        settings.comments = std::move(comments);
        std::vector<uint8_t> ogg;
        EXPECT_TRUE(Pelvane::EncodeOggVorbis(pcm.data(), pcm.size() / channels, settings, ogg));
        return ogg;
    }

    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        WriteText(name, std::string(bytes.begin(), bytes.end()));
    }

    // Sets the channel count in the identification header on the first page
    // and brings the page's checksum up to date, as a hostile file would.
    static void PatchChannels(std::vector<uint8_t>& ogg, uint8_t channels)
    {
        const size_t body = 27 + ogg[26];
        ogg[body + 11] = channels;
        const size_t pageEnd = body + [&] {
            size_t total = 0;
            for (uint8_t i = 0; i < ogg[26]; ++i)
            {
                total += ogg[27 + i];
            }
            return total;
        }();
        std::memset(&ogg[22], 0, 4);
        uint32_t crc = 0;
        for (size_t i = 0; i < pageEnd; ++i)
        {
            crc ^= uint32_t(ogg[i]) << 24;
            for (int bit = 0; bit < 8; ++bit)
            {
                crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
            }
        }
        for (int i = 0; i < 4; ++i)
        {
            ogg[22 + i] = uint8_t(crc >> (8 * i));
        }
    }

    Pelvane::NativeFileSystem* fs = nullptr;
};
