// The user-visible texts of one language: a key file shared by every language
// ("stringtables/<table>_header.str") maps text keys to text indices, and one
// text file per language ("stringtables/<table>_<language>.str") holds the
// texts by index. Both carry the same 64-byte identifier, so a text file made
// for another version of the keys is refused. StringTableWriter writes them.
//
// Both files: a 72-byte header (u32 version 1, 64-byte identifier, u32
// dataSize: the bytes that follow), u32 count, count entries, then a string
// area; every offset counts from the start of the string area. All numbers
// are little-endian.
//
// Each file is read whole into blocks owned by the table; entries keep their
// offsets and are resolved on access. A load that fails leaves the table as it
// was. Pointers the table hands out stay valid until it is reset, reloaded or
// destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

constexpr uint32_t StringTableVersion = 1;
constexpr uint32_t StringTableIdentifierSize = 64;
constexpr uint32_t StringTableHeaderSize = 72;

// A key file entry, exactly as stored (40 bytes). The second and third
// references are reserved: written as zero, never read.
struct StringTableKey
{
    uint32_t key;         // offset of the key's NUL-terminated bytes
    uint32_t keyReserved;
    uint32_t keyLength;   // the key's length in bytes, without the NUL
    uint32_t second[3];
    uint32_t third[3];
    uint32_t textIndex;   // the key's text in the text file
};
static_assert(sizeof(StringTableKey) == 40);

// A text file entry, exactly as stored (12 bytes).
struct StringTableTextEntry
{
    uint32_t text;           // offset of the UTF-8 text
    uint32_t characterCount; // code points
    uint32_t byteLength;     // bytes, NUL included
};
static_assert(sizeof(StringTableTextEntry) == 12);

class StringTable
{
public:
    // Shapes a right-to-left text for display: on success *out receives a new
    // NUL-terminated UTF-8 text (freed with delete[]); on failure *out is
    // left unchanged. Installed by the text layer.
    using TextShaper = void (*)(const char* text, char** out);

    StringTable();
    ~StringTable();

    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Identifier all zero, no keys, no texts.
    void Reset();

    // Read through the file layer (any file system). The first file loaded
    // adopts its identifier; later ones must carry the same one.
    bool LoadKeys(const char* path);
    bool LoadTexts(const char* path);
    // Loads "stringtables/<tableName>_header.str", then the texts of language
    // from "stringtables/<tableName>_<language>.str".
    bool Load(const char* tableName, const char* language);

    // Binary search of the keys (byte order). Null when the key is missing.
    const StringTableKey* FindKey(const char* key) const;
    const char* GetKey(const StringTableKey& entry) const;

    // The text with this index, or null when there is none.
    const char* GetText(uint32_t index) const;
    // The text with its code point count and byte length (NUL included);
    // false when there is none.
    bool GetText(uint32_t index, const char*& text, uint32_t& characterCount, uint32_t& byteLength) const;

    // The index-th key entry in key order, or null past the end.
    const StringTableKey* GetKeyEntry(uint32_t index) const
    {
        return index < keys.count ? &keys.entries[index] : nullptr;
    }
    uint32_t GetKeyCount() const { return keys.count; }
    uint32_t GetTextCount() const { return texts.count; }
    const uint8_t* GetIdentifier() const { return identifier; }

    // Set before LoadTexts: every text of the next text file is shaped once
    // when it loads (needs a shaper; without one texts stay as stored).
    void SetShapeTexts(bool shape) { shapeTexts = shape; }
    static void SetTextShaper(TextShaper shaper);

private:
    template <typename Entry>
    struct Table
    {
        uint32_t count = 0;
        std::unique_ptr<Entry[]> entries;
        std::unique_ptr<char[]> strings;
        uint32_t stringsSize = 0;
        std::vector<std::unique_ptr<char[]>> shaped; // per entry; empty unless shaped
    };

    template <typename Entry>
    bool LoadTable(const char* path, Table<Entry>& into, const char* kind);
    bool ValidateKeys(const Table<StringTableKey>& table, const char* path) const;
    bool ValidateTexts(const Table<StringTableTextEntry>& table, const char* path) const;
    void Shape(Table<StringTableTextEntry>& table) const;

    uint8_t identifier[StringTableIdentifierSize];
    Table<StringTableKey> keys;
    Table<StringTableTextEntry> texts;
    bool shapeTexts = false;
};

} // namespace Pelvane
