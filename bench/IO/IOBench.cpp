// Loading a whole content archive through the zip file system against the
// same reads made with libzip directly, and the cost of one save of the
// save container (a 4 KB entry written and closed, which saves durably).
#include "Core/Math/RandomGenerator.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/ContainerImage.h"
#include "IO/Files/ZipFileSystem.h"
#include "ZipPack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <zip.h>

namespace
{

constexpr uint32_t EntryCount = 200;
constexpr uint32_t EntrySize = 256 * 1024; // 200 entries: 50 MB uncompressed

// A scratch folder for the run, removed at exit.
struct Scratch
{
    // mkdtemp replaces the X's in place, so the pattern must be a writable string of its own. The
    // folder's path is kept only if the call succeeded; otherwise it stays empty.
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvane-iobench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
    }
    ~Scratch()
    {
        // The error code overload keeps a failed removal from throwing out of a destructor. An
        // empty path means that no folder was made, so there is nothing to remove.
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

Scratch& GetScratch()
{
    // Made on first use and destroyed at normal exit, so the folder outlives every benchmark that
    // keeps a file in it.
    static Scratch scratch;
    return scratch;
}

std::string EntryName(uint32_t i)
{
    return "content/chunk" + std::to_string(i) + ".bin";
}

// The 50 MB archive, made once: entries of short random runs, which deflate
// to about a third, like typical content.
const std::string& GetArchive()
{
    // The first caller pays for generating and packing. Both archive benchmarks call this before
    // their timed loops, so neither has that cost in its result.
    static const std::string path = [] {
        const std::string archive = (GetScratch().folder / "content.zip").string();
        Pelvane::RandomGenerator random;
        std::vector<Pelvane::ZipPackEntry> entries(EntryCount);
        for (uint32_t i = 0; i < EntryCount; ++i)
        {
            entries[i].name = EntryName(i);
            entries[i].data.resize(EntrySize);
            for (uint32_t at = 0; at < EntrySize;)
            {
                const uint8_t value = uint8_t(random.Below(256));
                // A run is 1 to 6 equal bytes, 3.5 on average. The second condition cuts the last
                // run short at the entry's end: with 2 bytes left, a run of 5 writes 2.
                for (uint32_t run = 1 + random.Below(6); run > 0 && at < EntrySize; --run)
                    entries[i].data[at++] = value;
            }
        }
        std::string error;
        // A failure is printed here and the path returned all the same; the benchmarks then report
        // it when they cannot open the archive.
        if (!Pelvane::PackEntries(archive.c_str(), entries, Pelvane::ZipPackOptions(), error))
            std::fprintf(stderr, "IOBench: %s\n", error.c_str());
        return archive;
    }();
    return path;
}

void ZipFileSystemLoadAll(benchmark::State& state)
{
    Pelvane::ZipFileSystem fs;
    if (!fs.OpenArchive(GetArchive().c_str(), nullptr, nullptr))
    {
        state.SkipWithError("cannot open the archive");
        // SkipWithError marks the run as failed but does not leave the function, so the return is
        // needed.
        return;
    }
    // The names are put together ahead of the loop, so that the loop times loading alone.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < EntryCount; ++i)
        names.push_back(EntryName(i));
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            uint8_t* data = nullptr;
            uint32_t size = 0;
            bool owns = false;
            if (!fs.LoadFile(name.c_str(), data, size, owns))
                state.SkipWithError("load failed");
            benchmark::DoNotOptimize(data);
            // Each buffer is released before the next load, so one entry's data is held at a time
            // instead of all 50 MB.
            delete[] data;
        }
    }
    // The rate counts uncompressed bytes, 200 times 262 144 or 52 428 800 an iteration, and
    // LibzipLoadAll counts the same, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * EntryCount * EntrySize);
}
BENCHMARK(ZipFileSystemLoadAll)->Unit(benchmark::kMillisecond);

void LibzipLoadAll(benchmark::State& state)
{
    int error = 0;
    // Opened once outside the loop, as the zip file system's archive is, so reading the central
    // directory is not part of the timing.
    zip_t* archive = zip_open(GetArchive().c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
    {
        state.SkipWithError("cannot open the archive");
        return;
    }
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < EntryCount; ++i)
        {
            const zip_int64_t index = zip_name_locate(archive, EntryName(i).c_str(), 0);
            zip_stat_t stat;
            zip_stat_index(archive, zip_uint64_t(index), 0, &stat);
            std::unique_ptr<uint8_t[]> data(new uint8_t[stat.size]);
            zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
            // The null test comes first, so nothing is read from an entry that did not open.
            // zip_fread gives -1 on an error and a smaller count on a short read, and comparing
            // with the full size catches both.
            if (file == nullptr || zip_fread(file, data.get(), stat.size) != zip_int64_t(stat.size))
                state.SkipWithError("read failed");
            if (file != nullptr)
                zip_fclose(file);
            benchmark::DoNotOptimize(data.get());
        }
    }
    // Frees the archive without writing anything back, which suits one opened for reading.
    zip_discard(archive);
    state.SetBytesProcessed(int64_t(state.iterations()) * EntryCount * EntrySize);
}
BENCHMARK(LibzipLoadAll)->Unit(benchmark::kMillisecond);

// One write and close: the whole 100 KB image is checksummed, written,
// flushed to the disk and renamed over the container.
void ContainerWriteClose4K(benchmark::State& state)
{
    Pelvane::ContainerFileSystem fs;
    // The container is opened once and each iteration writes the same entry again, so the image
    // does not gain an entry per iteration. The 4096 bytes are a 25th of its 102 400.
    fs.OpenImage(GetScratch().folder.c_str(), "save2.bin", 102400);
    const std::vector<uint8_t> payload(4096, 0x5A);
    for (auto _ : state)
    {
        std::unique_ptr<Pelvane::IFileStream> stream(fs.Open("profile.dat", Pelvane::FileModeWriteNew));
        // Close is part of the check because the save happens there: a failed disk write shows in
        // its result, not in Write's. The tests run in order, so a stream whose Write failed is
        // not closed here.
        if (stream == nullptr || !stream->Write(payload.data(), uint32_t(payload.size())) || !stream->Close())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(ContainerWriteClose4K)->Unit(benchmark::kMicrosecond);

// The same without the disk: what the container itself costs per write.
void ContainerWriteInMemory4K(benchmark::State& state)
{
    Pelvane::ContainerFileSystem fs;
    fs.OpenImage(GetScratch().folder.c_str(), "memory.bin", 102400);
    const std::vector<uint8_t> payload(4096, 0x5A);
    for (auto _ : state)
    {
        // The stream is declared inside the loop and the file system outside it, so each stream is
        // gone before the next Open and before the file system itself.
        std::unique_ptr<Pelvane::IFileStream> stream(fs.Open("profile.dat", Pelvane::FileModeWriteNew));
        if (stream == nullptr || !stream->Write(payload.data(), uint32_t(payload.size())))
            state.SkipWithError("write failed");
        // No Close is called here, so the checksum is asked for directly to keep its cost in the
        // figure. DoNotOptimize stops the compiler from dropping the unused result.
        benchmark::DoNotOptimize(fs.GetImage()->ComputeChecksum());
    }
}
BENCHMARK(ContainerWriteInMemory4K)->Unit(benchmark::kMicrosecond);

} // namespace
