// sounddecode as the build runs it: every effect of the build's data folder
// stored decoded beside its Ogg file, holding exactly what the game's
// decoder makes of that file, and refusals that leave nothing behind.
#include "Audio/Decoding/DecodedSound.h"
#include "Audio/Decoding/LoadSoundData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The build's own output, which the tests only read; what they write goes to a temporary folder.
const fs::path SoundFolder = fs::path(PELVANE_BINARY_DIR) / "data" / "sound";

// The whole file as bytes; one that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<int16_t> Samples(Pelvane::ISampleData& sound)
{
    // GetLength counts frames, so the buffer needs one value per channel for each: 1000 stereo
    // frames take 2000 values.
    std::vector<int16_t> out(size_t(sound.GetLength()) * sound.GetChannels());
    sound.Read(out.data(), 0, sound.GetLength());
    return out;
}

class SoundDecodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("pelvane-sounddecode-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        data = new Pelvane::NativeFileSystem();
        data->SetRoot(SoundFolder.string().c_str(), true);
        // The loaders are given bare names such as "bomb-fuse.ogg"; this mount is what resolves
        // them to SoundFolder.
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    }
    void TearDown() override
    {
        // The registry outlives the fixture, so a mount left here would still be seen by the next
        // test.
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs the tool through the shell and returns its exit status, or -1 if it did not exit
    // normally. The quotes let paths hold spaces, but not a single quote.
    int Decode(const fs::path& in, const fs::path& out, std::string* errors = nullptr)
    {
        const fs::path log = folder / "stderr.txt";
        const std::string command = std::string(SOUNDDECODE_PATH) + " '" + in.string() + "' '" + out.string() +
                                    "' 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        if (errors)
        {
            std::ifstream text(log);
            errors->assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
        }
        // std::system returns a wait status, not the exit code, so it has to be unpacked before
        // comparing with 0 or 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
    Pelvane::NativeFileSystem* data = nullptr;
};

TEST_F(SoundDecodeTest, EveryEffectIsStoredAsTheGameDecodesIt)
{
    int effects = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(SoundFolder))
    {
        if (entry.path().extension() != ".ogg")
            continue;
        ++effects;
        const std::string name = entry.path().stem().string();
        EXPECT_TRUE(fs::exists(SoundFolder / (name + Pelvane::DecodedSoundSuffix))) << name << " is not decoded";
    }
    // Without this, a folder holding no Ogg files would pass the loop above unchecked.
    EXPECT_GT(effects, 0);

    // A looping effect and a plain one, frame by frame.
    for (const char* name : {"bomb-fuse", "clean-slice-1"})
    {
        Pelvane::SmartPtr<Pelvane::ISampleData> decoded =
            Pelvane::LoadSoundData((std::string(name) + ".ogg").c_str(), false, false);
        Pelvane::SmartPtr<Pelvane::ISampleData> stored =
            Pelvane::LoadDecodedSound((std::string(name) + Pelvane::DecodedSoundSuffix).c_str());
        ASSERT_TRUE(decoded) << name;
        ASSERT_TRUE(stored) << name;
        EXPECT_EQ(stored->GetSampleRate(), decoded->GetSampleRate()) << name;
        EXPECT_EQ(stored->GetChannels(), decoded->GetChannels()) << name;
        EXPECT_EQ(stored->GetLoopStart(), decoded->GetLoopStart()) << name;
        // Comparing the vectors also compares their lengths. EXPECT_TRUE keeps a mismatch from
        // printing the sample arrays.
        EXPECT_TRUE(Samples(*stored) == Samples(*decoded)) << name << ": the samples differ";
    }
    // Pins the value itself, since the comparison above would also hold if both loaders gave the
    // same wrong loop start.
    EXPECT_EQ(Pelvane::LoadDecodedSound("bomb-fuse.samples")->GetLoopStart(), 0u);
}

TEST_F(SoundDecodeTest, WritesTheSameBytesAsTheBuildAndRefusesWhatIsNoSound)
{
    ASSERT_EQ(Decode(SoundFolder / "bomb-fuse.ogg", folder / "bomb-fuse.samples"), 0);
    EXPECT_TRUE(ReadBytes(folder / "bomb-fuse.samples") == ReadBytes(SoundFolder / "bomb-fuse.samples"));

    // The text begins with Ogg's page marker, so a look at the first four bytes alone would accept
    // it. The temporary stream closes at the end of the statement, before the tool reads the file.
    std::ofstream(folder / "noise.ogg") << "OggS but not really";
    std::string errors;
    // Exactly 1, so that a crash, which Decode reports as another value, does not count as a
    // refusal.
    EXPECT_EQ(Decode(folder / "noise.ogg", folder / "noise.samples", &errors), 1);
    EXPECT_NE(errors.find("noise.ogg"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(folder / "noise.samples"));
    EXPECT_FALSE(fs::exists(folder / "noise.samples.partial"));
    EXPECT_EQ(Decode(folder / "missing.ogg", folder / "missing.samples"), 1);
    EXPECT_FALSE(fs::exists(folder / "missing.samples"));
}

} // namespace
