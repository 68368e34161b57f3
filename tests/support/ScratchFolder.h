// A scratch folder of one test's own under the temporary folder, mounted as
// the only file system: the screens a test writes are read back from it.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path MountOnlyScratchFolder(const std::string& prefix)
{
    static int counter = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
    registry.UnmountAll();
    auto* scratch = new Pelvane::NativeFileSystem;
    scratch->SetRoot(folder.c_str(), false);
    registry.Mount(scratch, 0, 0);
    return folder;
}
