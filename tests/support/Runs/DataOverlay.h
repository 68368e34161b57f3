// A data folder made for a run: the build's data folder with a fixture's
// files laid over it. Every entry is a link to the build's, except the
// folders the fixture has files in, which are made anew the same way one
// level down.
#pragma once

#include <filesystem>

inline void OverlayDataFolder(const std::filesystem::path& base, const std::filesystem::path& over,
                              const std::filesystem::path& out)
{
    std::filesystem::create_directories(out);
    for (const auto& entry : std::filesystem::directory_iterator(base))
    {
        const std::filesystem::path name = entry.path().filename();
        if (!std::filesystem::exists(over / name))
            std::filesystem::create_symlink(entry.path(), out / name);
        else if (entry.is_directory())
            OverlayDataFolder(entry.path(), over / name, out / name);
    }
    for (const auto& entry : std::filesystem::directory_iterator(over))
        if (!std::filesystem::exists(out / entry.path().filename()))
            std::filesystem::create_symlink(entry.path(), out / entry.path().filename());
}
