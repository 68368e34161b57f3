// save-loop FOLDER [COUNT]: saves the player's record again and again into
// the save container "save2.bin" of FOLDER (mounted as "saveBin", as the
// game mounts it) and prints, after each save that WriteSaveFile reports
// done, the value that save holds: "saved N". At start it prints what the
// document there holds: "loaded N", "empty" when the container holds no
// document, "unreadable" when the document could not be read, "rejected"
// when the container itself was refused, or "torn N M" when the two copies
// of the value disagree. Each save raises the value by one; it stops after
// COUNT saves (default 100000) or at the first failed save ("failed N").
// The crash test kills it at random moments and checks what the next start
// reads.
#include "Core/Strings/StringHash.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/FileSystemRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

constexpr uint32_t kContainerSize = 102400;
constexpr const char* kDocumentName = "DuvozeSaveHD.xml";
constexpr const char* kValueName = "saves";

void Say(const char* what, int32_t value = -1)
{
    if (value >= 0)
        std::printf("%s %d\n", what, value);
    else
        std::printf("%s\n", what);
    std::fflush(stdout);
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::char_traits<char>::length(name)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: save-loop FOLDER [COUNT]\n");
        return 2;
    }
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 100000;

    std::error_code error;
    const bool hostFileThere = std::filesystem::exists(std::filesystem::path(argv[1]) / "save2.bin", error);
    auto* container = new Pelvane::ContainerFileSystem();
    const bool accepted = container->OpenImage(argv[1], "save2.bin", kContainerSize);
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
    registry.Mount(container, Hash("saveBin"), 1);
    if (hostFileThere && !accepted)
    {
        Say("rejected");
        registry.UnmountAll();
        return 1;
    }

    SaveData data;
    int32_t value = 0;
    const bool documentThere = container->Exists(kDocumentName);
    if (LoadSaveFile(data) == 0)
    {
        value = data.GetValue(kValueName);
        if (data.highScore != value)
        {
            std::printf("torn %d %d\n", value, data.highScore);
            std::fflush(stdout);
            registry.UnmountAll();
            return 1;
        }
        Say("loaded", value);
    }
    else
    {
        Say(documentThere ? "unreadable" : "empty");
        if (documentThere)
        {
            registry.UnmountAll();
            return 1;
        }
    }

    // Two hundred statistics besides the value, so that each save prints
    // and commits a document of some size.
    char name[32];
    for (int i = 0; i < 200; ++i)
    {
        std::snprintf(name, sizeof name, "loop_stat_%03d", i);
        if (!data.HasValue(name))
            data.AddValue(name, Hash(name), 1000 + i, i % 2 == 0, false);
    }
    for (long i = 0; i < count; ++i)
    {
        ++value;
        data.SetValue(kValueName, value, true, false);
        data.highScore = value;
        if (WriteSaveFile(data) != 0)
        {
            Say("failed", value);
            registry.UnmountAll();
            return 1;
        }
        Say("saved", value);
    }
    registry.UnmountAll();
    return 0;
}
