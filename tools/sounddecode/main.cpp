// sounddecode IN.ogg OUT.samples
// Decodes a sound effect as the game does when it loads one to keep in memory
// (the Ogg Vorbis decoder, then the resampler to the mixer's rate) and writes
// the frames as a decoded sound. On any failure it names the file and the
// cause, exits non-zero and leaves no output file behind.
#include "Audio/Decoding/DecodedSound.h"
#include "Audio/Decoding/LoadSoundData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

int Fail(const std::string& file, const char* cause)
{
    std::fprintf(stderr, "sounddecode: %s: %s\n", file.c_str(), cause);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: sounddecode IN.ogg OUT.samples\n");
        return 2;
    }
    std::error_code error;
    const std::string input = std::filesystem::absolute(argv[1], error).string();
    const std::string output = argv[2];
    if (error)
        return Fail(argv[1], "cannot make its path absolute");

    // Absolute paths, as the game reads them through its file systems.
    auto* absolute = new Pelvane::NativeFileSystem();
    absolute->SetRoot("", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(absolute, 0, 0);

    Pelvane::SmartPtr<Pelvane::ISampleData> sound = Pelvane::LoadSoundData(input.c_str(), false, false);
    std::vector<uint8_t> bytes;
    if (!sound)
        return Fail(input, "not an Ogg Vorbis sound the game reads");
    if (!Pelvane::WriteDecodedSound(*sound, bytes))
        return Fail(input, "cannot be stored decoded");

    // Written beside the output and renamed over it once complete.
    const std::string partial = output + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out)
        {
            std::filesystem::remove(partial, error);
            return Fail(output, "cannot write it");
        }
    }
    std::filesystem::rename(partial, output, error);
    if (error)
    {
        std::filesystem::remove(partial, error);
        return Fail(output, "cannot write it");
    }
    Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    return 0;
}
