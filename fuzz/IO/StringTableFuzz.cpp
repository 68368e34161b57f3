// String table files arrive from disk: a damaged key or text file must be
// refused, and every key and text of an accepted one must lie inside it.
#include "IO/Documents/StringTable.h"
#include "IO/Files/FileSystemRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// Serves one file, the fuzzer's input, under every path.
class InputFileSystem : public Pelvane::IFileSystem
{
public:
    // Borrowed from the fuzzer for one run: every stream reads through these two fields, so they
    // must be set again before each load.
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    bool Exists(const char*) override { return true; }
    uint32_t GetFileSize(const char*) override { return size; }
    bool LoadFile(const char*, uint8_t*&, uint32_t&, bool&) override { return false; }
    Pelvane::IFileStream* Open(const char*, uint32_t mode) override;
    bool Delete(const char*) override { return false; }
};

// Holds no copy of the bytes, only a read position of its own over the file system's current
// input.
class InputStream : public Pelvane::IFileStream
{
public:
    explicit InputStream(InputFileSystem* fs) : IFileStream(fs), source(fs) {}
    uint32_t GetSize() const override { return source->size; }
    bool Close() override { return true; }
    bool Read(void* buffer, uint32_t count) override
    {
        // The position never passes the size, so the subtraction cannot wrap, as adding a huge
        // count to the position could. With 10 bytes and position 8, a count of 3 is refused and
        // the position stays at 8.
        if (count > source->size - position)
            return false;
        std::memcpy(buffer, source->data + position, count);
        position += count;
        return true;
    }
    bool Write(const void*, uint32_t) override { return false; }
    bool Seek(int32_t, int32_t, uint32_t) override { return false; }
    uint32_t Tell() const override { return position; }

private:
    InputFileSystem* source;
    uint32_t position = 0;
};

Pelvane::IFileStream* InputFileSystem::Open(const char*, uint32_t mode)
{
    return mode == Pelvane::FileModeRead ? new InputStream(this) : nullptr;
}

InputFileSystem* Mounted()
{
    // Mounted once per process and never deleted, since the registry outlives each run; later runs
    // only swap the bytes behind it.
    static InputFileSystem* fs = [] {
        auto* created = new InputFileSystem();
        Pelvane::FileSystemRegistry::GetInstance().Mount(created, 0, 0);
        return created;
    }();
    return fs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputFileSystem* fs = Mounted();
    fs->data = data;
    fs->size = uint32_t(size);

    Pelvane::StringTable table;
    if (table.LoadKeys("keys.str"))
    {
        // Accepted: every entry's key lies in the file, ends at its length
        // and, keys being in order, is found again.
        const size_t first = Pelvane::StringTableHeaderSize + 4;
        // The entries follow the header and one 4-byte word, and the strings begin right after the
        // last entry; key offsets count from there.
        const size_t strings = first + size_t(table.GetKeyCount()) * sizeof(Pelvane::StringTableKey);
        for (uint32_t i = 0; i < table.GetKeyCount(); ++i)
        {
            Pelvane::StringTableKey entry;
            // Copied out because the input may not be aligned for the entry type.
            std::memcpy(&entry, data + first + size_t(i) * sizeof(entry), sizeof(entry));
            const char* key = reinterpret_cast<const char*>(data + strings + entry.key);
            // A key with a zero byte inside cannot be looked up as a C string: "ab", zero, "cd"
            // has length 5 but strlen gives 2, so it is skipped.
            if (std::strlen(key) != entry.keyLength)
                continue;
            const Pelvane::StringTableKey* found = table.FindKey(key);
            // Compares the text and not the entry's index, so a duplicate key may be answered by
            // its twin.
            if (found == nullptr || std::strcmp(table.GetKey(*found), key) != 0)
                __builtin_trap();
        }
    }
    Pelvane::StringTable texts;
    if (texts.LoadTexts("texts.str"))
    {
        for (uint32_t i = 0; i < texts.GetTextCount(); ++i)
        {
            const char* text = nullptr;
            uint32_t characters = 0;
            uint32_t bytes = 0;
            // The byte count must include the terminator: "abc" needs at least 4.
            if (!texts.GetText(i, text, characters, bytes) || std::strlen(text) >= bytes)
                __builtin_trap();
        }
    }
    return 0;
}
