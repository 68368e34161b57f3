// A temporary folder mounted as the "save" file system, with the log lines
// written during the test collected for checks, and small file-status helpers.
#pragma once

#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <optional>
#include <string>
#include <vector>

class SaveFolderTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        auto* fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, Pelvane::HashString("save", 4), 0);
        log.emplace();
    }

    void TearDown() override
    {
        log.reset();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        TempFolderTest::TearDown();
    }

    struct stat StatOf(const std::string& name) const
    {
        struct stat info = {};
        EXPECT_EQ(::stat(PathOf(name).c_str(), &info), 0) << name;
        return info;
    }

    // Sets a file's times an hour back, so that a rewrite shows in its mtime.
    void AgeFile(const std::string& name) const
    {
        struct timeval times[2];
        ::gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimes(PathOf(name).c_str(), times), 0);
    }

    std::string AllLines() const
    {
        std::string all;
        for (const std::string& line : log->GetLines())
            all += line + "\n";
        return all;
    }

    // The log lines written since SetUp (or the last Clear).
    std::optional<PelvaneTest::LogCapture> log;
};
