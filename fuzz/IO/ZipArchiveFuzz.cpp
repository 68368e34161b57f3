// Content archives are read from disk and may be damaged or hostile: opening
// and loading must stay in bounds and never allocate more than the archive
// could expand to.
#include "IO/Files/ZipFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

// The archive reader takes a path: each input is written to one scratch
// file of this process.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/pelvane-zipfuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0)
            ::close(fd);
        std::atexit([] { std::remove(ScratchPath().c_str()); });
        return std::string(pattern);
    }();
    return path;
}

// The names the seed archives hold, so that mutations reach the readers.
const char* const Names[] = {"a.txt", "dir/", "dir/b.txt", "DIR\\B.TXT", "z.bin", "b.txt", ""};

void LoadEverything(Pelvane::ZipFileSystem& fs)
{
    for (const char* name : Names)
    {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        bool owns = false;
        if (fs.LoadFile(name, data, size, owns))
        {
            if (!owns || size != fs.GetFileSize(name))
                __builtin_trap();
            delete[] data;
        }
        std::unique_ptr<Pelvane::IFileStream> stream(fs.Open(name, Pelvane::FileModeRead));
        if (stream != nullptr && stream->GetSize() != fs.GetFileSize(name))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Pelvane::ZipFileSystem whole;
    if (whole.OpenArchive(ScratchPath().c_str(), nullptr, "fuzz"))
        LoadEverything(whole);
    Pelvane::ZipFileSystem folder;
    if (folder.OpenArchive(ScratchPath().c_str(), "dir", nullptr))
        LoadEverything(folder);
    return 0;
}
