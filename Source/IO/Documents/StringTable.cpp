/*
 * Loads a key file and a text file into memory and answers lookups from them: a key is found by
 * binary search, its entry gives a text index, and that index picks the text. Both files go
 * through LoadTable, which checks sizes, identifier and every entry before the new table replaces
 * the old, so lookups follow offsets without checking them again. The identifier is shared state:
 * the first file accepted sets it, and it binds later loads until Reset. Texts can pass through an
 * installed shaper after validation and before they become visible.
 */
#include "IO/Documents/StringTable.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "Core/Strings/Utf8.h"
#include "IO/Files/File.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace Pelvane
{

namespace
{

StringTable::TextShaper installedShaper = nullptr;

// Entries are read straight into their arrays; on a big-endian host their
// words are put into host order once.
template <typename Entry>
void ToHostOrder(Entry* entries, uint32_t count)
{
    if constexpr (std::endian::native == std::endian::big)
    {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(entries);
        // Works in steps of 4 bytes because the entry types hold nothing but uint32_t fields; a
        // field of another width would have its bytes mixed up here.
        for (size_t i = 0; i < size_t(count) * sizeof(Entry); i += 4)
        {
            const uint32_t word = LoadLE32(bytes + i);
            std::memcpy(bytes + i, &word, 4);
        }
    }
    else
    {
        (void)entries;
        (void)count;
    }
}

// Key order: bytes compared over the shorter length plus one, so the NUL takes
// part and a prefix sorts before the longer key.
int CompareKey(const char* a, uint32_t aLength, const char* b, uint32_t bLength)
{
    // "ab" against "abc" compares 3 bytes, and the NUL after "ab" is less than 'c', so the result
    // is negative. Reading that extra byte needs a NUL stored at each key's length, which
    // ValidateKeys checks first.
    return std::memcmp(a, b, size_t(std::min(aLength, bLength)) + 1);
}

bool IsAllZero(const uint8_t* bytes, uint32_t count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

} // namespace

StringTable::StringTable()
{
    std::memset(identifier, 0, sizeof(identifier));
}

StringTable::~StringTable() = default;

void StringTable::Reset()
{
    std::memset(identifier, 0, sizeof(identifier));
    keys = {};
    texts = {};
}

void StringTable::SetTextShaper(TextShaper shaper)
{
    installedShaper = shaper;
}

// Reads one file into a local table and moves it into the destination as the last step, so each
// early return leaves the destination and the identifier untouched. The order matters: the
// header's sizes bound the allocations, and the byte order is fixed before the validators read
// offsets.
template <typename Entry>
bool StringTable::LoadTable(const char* path, Table<Entry>& into, const char* kind)
{
    File file(path, FileModeRead);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("String table %s: cannot open the %s file", path, kind);
        return false;
    }
    uint8_t header[StringTableHeaderSize];
    if (!file.Read(header, sizeof(header)))
    {
        PELVANE_LOG_ERROR("String table %s: file shorter than its header", path);
        return false;
    }
    const uint32_t version = LoadLE32(header);
    const uint8_t* fileIdentifier = header + 4;
    const uint32_t dataSize = LoadLE32(header + 4 + StringTableIdentifierSize);
    if (version != StringTableVersion)
    {
        PELVANE_LOG_ERROR("String table %s: version %u, expected %u", path, version, StringTableVersion);
        return false;
    }
    // An all-zero identifier means no file has been accepted yet. To load a table with other keys
    // into the same object, call Reset first, or the comparison below refuses it.
    const bool adopt = IsAllZero(identifier, StringTableIdentifierSize);
    if (!adopt && std::memcmp(identifier, fileIdentifier, StringTableIdentifierSize) != 0)
    {
        PELVANE_LOG_ERROR("String table %s: made for other keys (identifier differs)", path);
        return false;
    }
    // Sizes are checked against the file before anything is allocated.
    if (uint64_t(file.GetSize()) != uint64_t(StringTableHeaderSize) + dataSize || dataSize < 4)
    {
        PELVANE_LOG_ERROR("String table %s: data size %u does not match the file's %u bytes", path, dataSize,
                          file.GetSize());
        return false;
    }
    uint8_t countBytes[4];
    if (!file.Read(countBytes, 4))
    {
        PELVANE_LOG_ERROR("String table %s: cut short", path);
        return false;
    }
    Table<Entry> loaded;
    loaded.count = LoadLE32(countBytes);
    // Multiplied in 64 bits, since a count from the file can overflow 32: 214748365 key entries of
    // 40 bytes need 8589934600 bytes, which would wrap to 8 and pass the check. With dataSize 50
    // and one key, 40 bytes fit in the 46 after the count, and 6 remain for strings.
    const uint64_t entryBytes = uint64_t(loaded.count) * sizeof(Entry);
    if (entryBytes > dataSize - 4)
    {
        PELVANE_LOG_ERROR("String table %s: %u entries do not fit in %u bytes", path, loaded.count, dataSize);
        return false;
    }
    loaded.stringsSize = uint32_t(dataSize - 4 - entryBytes);
    loaded.entries.reset(new Entry[loaded.count]);
    loaded.strings.reset(new char[loaded.stringsSize]);
    if (!file.Read(loaded.entries.get(), uint32_t(entryBytes)) || !file.Read(loaded.strings.get(), loaded.stringsSize))
    {
        PELVANE_LOG_ERROR("String table %s: cut short", path);
        return false;
    }
    file.Close();
    ToHostOrder(loaded.entries.get(), loaded.count);

    bool valid = false;
    if constexpr (std::is_same_v<Entry, StringTableKey>)
        valid = ValidateKeys(loaded, path);
    else
        valid = ValidateTexts(loaded, path);
    if (!valid)
        return false;

    if (adopt)
        std::memcpy(identifier, fileIdentifier, StringTableIdentifierSize);
    into = std::move(loaded);
    return true;
}

// Every key must end inside the string area (its NUL at keyLength), and the
// keys must be strictly ordered, or the binary search would miss some.
bool StringTable::ValidateKeys(const Table<StringTableKey>& table, const char* path) const
{
    for (uint32_t i = 0; i < table.count; ++i)
    {
        const StringTableKey& entry = table.entries[i];
        // The sum is formed in 64 bits, so a huge offset cannot wrap back into range. A keyLength
        // of 2 at offset 4 needs a stringsSize of at least 7: bytes 4 and 5 and the NUL at 6.
        if (uint64_t(entry.key) + entry.keyLength >= table.stringsSize || table.strings[entry.key + entry.keyLength] != 0)
        {
            PELVANE_LOG_ERROR("String table %s: key %u lies outside the string area", path, i);
            return false;
        }
        if (i > 0)
        {
            const StringTableKey& previous = table.entries[i - 1];
            if (CompareKey(&table.strings[previous.key], previous.keyLength, &table.strings[entry.key], entry.keyLength) >= 0)
            {
                PELVANE_LOG_ERROR("String table %s: key %u is out of order", path, i);
                return false;
            }
        }
    }
    return true;
}

bool StringTable::ValidateTexts(const Table<StringTableTextEntry>& table, const char* path) const
{
    for (uint32_t i = 0; i < table.count; ++i)
    {
        const StringTableTextEntry& entry = table.entries[i];
        // Unlike keyLength, byteLength counts the NUL, so zero is refused and the last byte sits
        // at text + byteLength - 1. Testing for zero first keeps that index from falling before
        // the text.
        if (entry.byteLength == 0 || uint64_t(entry.text) + entry.byteLength > table.stringsSize
            || table.strings[entry.text + entry.byteLength - 1] != 0)
        {
            PELVANE_LOG_ERROR("String table %s: text %u lies outside the string area", path, i);
            return false;
        }
    }
    return true;
}

void StringTable::Shape(Table<StringTableTextEntry>& table) const
{
    if (installedShaper == nullptr)
    {
        PELVANE_LOG_WARNING("String table: no text shaper installed; texts stay as stored");
        return;
    }
    table.shaped.resize(table.count);
    for (uint32_t i = 0; i < table.count; ++i)
    {
        StringTableTextEntry& entry = table.entries[i];
        // The shaper gets its own copy, so it may keep or change it freely.
        std::string copy(&table.strings[entry.text], entry.byteLength - 1);
        char* shaped = nullptr;
        installedShaper(copy.c_str(), &shaped);
        if (shaped == nullptr)
            continue;
        // The slot takes ownership and frees the text with delete[]. Both counts are replaced too,
        // because shaping can change the length and GetText reports them next to the shaped text.
        table.shaped[i].reset(shaped);
        uint32_t characters = 0;
        const char* cursor = shaped;
        while (Utf8DecodeNext(&cursor) != 0)
            ++characters;
        entry.characterCount = characters;
        entry.byteLength = uint32_t(std::strlen(shaped) + 1);
    }
}

bool StringTable::LoadKeys(const char* path)
{
    return LoadTable(path, keys, "key");
}

bool StringTable::LoadTexts(const char* path)
{
    // Shaping works on the new table before it replaces the old one.
    Table<StringTableTextEntry> loaded;
    if (!LoadTable(path, loaded, "text"))
        return false;
    if (shapeTexts && loaded.count > 0)
        Shape(loaded);
    texts = std::move(loaded);
    return true;
}

bool StringTable::Load(const char* tableName, const char* language)
{
    const std::string prefix = std::string("stringtables/") + tableName + "_";
    return LoadKeys((prefix + "header.str").c_str()) && LoadTexts((prefix + language + ".str").c_str());
}

const StringTableKey* StringTable::FindKey(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    const uint32_t length = uint32_t(std::strlen(key));
    uint32_t low = 0;
    uint32_t high = keys.count;
    // Narrows the range from low up to, but not including, high. With 5 keys the first probe is
    // index 2; a smaller key leaves 0 to 2 and a larger one 3 to 5. An empty table never enters
    // the loop, so its null entries are not touched.
    while (low < high)
    {
        const uint32_t mid = low + (high - low) / 2;
        const StringTableKey& entry = keys.entries[mid];
        const int order = CompareKey(key, length, &keys.strings[entry.key], entry.keyLength);
        if (order < 0)
            high = mid;
        else if (order > 0)
            low = mid + 1;
        else
            return &entry;
    }
    return nullptr;
}

const char* StringTable::GetKey(const StringTableKey& entry) const
{
    return &keys.strings[entry.key];
}

bool StringTable::GetText(uint32_t index, const char*& text, uint32_t& characterCount, uint32_t& byteLength) const
{
    if (index >= texts.count)
        return false;
    const StringTableTextEntry& entry = texts.entries[index];
    const bool isShaped = index < texts.shaped.size() && texts.shaped[index] != nullptr;
    text = isShaped ? texts.shaped[index].get() : &texts.strings[entry.text];
    characterCount = entry.characterCount;
    byteLength = entry.byteLength;
    return true;
}

const char* StringTable::GetText(uint32_t index) const
{
    const char* text = nullptr;
    uint32_t characters = 0;
    uint32_t bytes = 0;
    return GetText(index, text, characters, bytes) ? text : nullptr;
}

} // namespace Pelvane
