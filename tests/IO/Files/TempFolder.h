// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends, and small helpers to read and write its files.
#pragma once

#include "IO/Files/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvane-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

    void WriteText(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool HostExists(const std::string& name) const { return std::filesystem::exists(folder / name); }

    std::filesystem::path folder;
};

// A whole file of a file system as text, or "<failed>" when it cannot be loaded.
inline std::string LoadText(Pelvane::IFileSystem& fs, const char* path)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    bool owns = false;
    if (!fs.LoadFile(path, data, size, owns))
        return "<failed>";
    std::string text(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return text;
}
