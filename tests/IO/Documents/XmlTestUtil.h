// Helpers for the XML tests: a temporary folder mounted as the only file
// system, and a document's printed form for comparing whole trees.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"

#include <tinyxml.h>

#include <string>

class MountedFolderTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        Mount(false);
    }

    void TearDown() override
    {
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        TempFolderTest::TearDown();
    }

    void Mount(bool readOnly)
    {
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        auto* fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.c_str(), readOnly);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    }
};

inline std::string Printed(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}
