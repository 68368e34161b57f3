// Mounts tests/fixtures/services as a file system for the whole test program,
// so configuration folders are named as the game names them ("providers/").
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

namespace ServiceFakes
{

inline void MountServiceFixtures()
{
    static bool mounted = false;
    if (!mounted)
    {
        mounted = true;
        auto* fixtures = new Pelvane::NativeFileSystem;
        fixtures->SetRoot(PELVANE_SOURCE_DIR "/tests/fixtures/services", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fixtures, 0, 0);
    }
}

} // namespace ServiceFakes
