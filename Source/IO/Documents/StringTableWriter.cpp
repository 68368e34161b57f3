/*
 * Turns a tab-separated source, or keys added one by one, into the key file and one text file per
 * language that StringTable loads. Rows stay in the order they were added, and a row's position is
 * its text index; only the key file is sorted, by way of pointers into rows. SetLanguages must
 * come before AddKey, since each row has to bring one text per language. Every file's header is
 * computed from the rows, so files built without a change in between share one identifier.
 */
#include "IO/Documents/StringTableWriter.h"

#include "Core/Memory/LittleEndian.h"
#include "Core/Log.h"
#include "Crypto/Sha256.h"
#include "Core/Strings/Utf8.h"
#include "IO/Files/File.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace Pelvane
{

namespace
{

// "header" would name the key file.
bool IsLanguageName(const std::string& name)
{
    return !name.empty() && name != "header" && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::vector<std::string> SplitTabs(std::string_view line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = line.find('\t', start);
        // Empty fields are kept: a, tab, tab, b gives three fields, and a line without tabs gives
        // one. ParseSource relies on there being at least one when it skips the first header
        // field.
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

bool Unescape(const std::string& field, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] != '\\')
        {
            out.push_back(field[i]);
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i])
        {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case '\\': out.push_back('\\'); break;
        default: return false;
        }
    }
    return true;
}

uint32_t CountCodePoints(const std::string& text)
{
    uint32_t count = 0;
    const char* cursor = text.c_str();
    while (Utf8DecodeNext(&cursor) != 0)
        ++count;
    return count;
}

} // namespace

void StringTableWriter::SetLanguages(std::vector<std::string> names)
{
    languages = std::move(names);
    // Old rows were sized for the old languages, and BuildTextFile indexes each row's texts by
    // language.
    rows.clear();
}

bool StringTableWriter::AddKey(const std::string& key, std::vector<std::string> texts)
{
    if (key.empty() || key.find('\0') != std::string::npos)
    {
        PELVANE_LOG_ERROR("String table source: a key is empty");
        return false;
    }
    if (texts.size() != languages.size())
    {
        PELVANE_LOG_ERROR("String table source: key %s has %zu texts for %zu languages", key.c_str(), texts.size(),
                          languages.size());
        return false;
    }
    // A repeated key would break the strict order that ValidateKeys demands when the file is
    // loaded.
    if (std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return row.key == key; }))
    {
        PELVANE_LOG_ERROR("String table source: key %s appears twice", key.c_str());
        return false;
    }
    for (std::string& text : texts)
    {
        // A text ends at its NUL in the file; anything after it would be lost.
        if (text.find('\0') != std::string::npos)
        {
            PELVANE_LOG_ERROR("String table source: a text of key %s holds a NUL byte", key.c_str());
            return false;
        }
    }
    rows.push_back({key, std::move(texts)});
    return true;
}

bool StringTableWriter::ParseSource(const char* text, size_t length, const char* sourceName)
{
    languages.clear();
    rows.clear();
    std::string_view source(text, length);
    if (source.substr(0, 3) == "\xEF\xBB\xBF")
        source.remove_prefix(3);

    bool haveHeader = false;
    size_t lineNumber = 0;
    while (!source.empty())
    {
        const size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        // Removes at least one character each time, so the loop ends. For "ab" and a newline, end
        // is 2 and 3 characters go; a last line without a newline is taken whole.
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        std::vector<std::string> fields = SplitTabs(line);
        if (!haveHeader)
        {
            // The first header field stands over the key column and is not checked; the rest are
            // language names, which Save puts into file names.
            std::vector<std::string> names(fields.begin() + 1, fields.end());
            for (size_t i = 0; i < names.size(); ++i)
            {
                if (!IsLanguageName(names[i]) || std::count(names.begin(), names.end(), names[i]) > 1)
                {
                    PELVANE_LOG_ERROR("%s:%zu: bad or repeated language name \"%s\"", sourceName, lineNumber, names[i].c_str());
                    return false;
                }
            }
            if (names.empty())
            {
                PELVANE_LOG_ERROR("%s:%zu: the header names no language", sourceName, lineNumber);
                return false;
            }
            SetLanguages(std::move(names));
            haveHeader = true;
            continue;
        }
        if (fields.size() != languages.size() + 1)
        {
            PELVANE_LOG_ERROR("%s:%zu: %zu fields, expected a key and %zu texts", sourceName, lineNumber, fields.size(),
                              languages.size());
            return false;
        }
        std::vector<std::string> texts(languages.size());
        for (size_t i = 0; i < texts.size(); ++i)
        {
            if (!Unescape(fields[i + 1], texts[i]))
            {
                PELVANE_LOG_ERROR("%s:%zu: bad escape in the %s text", sourceName, lineNumber, languages[i].c_str());
                return false;
            }
        }
        // Keys are taken as written; only texts go through Unescape. Since # starts a comment
        // line, a key from a source cannot begin with it.
        if (!AddKey(fields[0], std::move(texts)))
        {
            PELVANE_LOG_ERROR("%s:%zu: key refused", sourceName, lineNumber);
            return false;
        }
    }
    if (!haveHeader)
    {
        PELVANE_LOG_ERROR("%s: no header line", sourceName);
        return false;
    }
    return true;
}

// The pointers lead into rows, so they hold only while rows is not changed. Callers subtract
// rows.data() to recover the text index: adding b and then a gives the order a, b with indices 1
// and 0.
std::vector<const StringTableWriter::Row*> StringTableWriter::SortedRows() const
{
    std::vector<const Row*> sorted;
    for (const Row& row : rows)
        sorted.push_back(&row);
    // std::string compares bytes as unsigned char, as the reader does.
    std::sort(sorted.begin(), sorted.end(), [](const Row* a, const Row* b) { return a->key < b->key; });
    return sorted;
}

// Hashes each key with its NUL, then its text index as 4 little-endian bytes (258 becomes 2, 1, 0,
// 0), in key order. Texts and languages are left out, so a changed translation keeps the
// identifier, while adding, removing or moving a key changes it and older text files no longer
// match.
std::array<uint8_t, StringTableIdentifierSize> StringTableWriter::ComputeIdentifier() const
{
    Sha256Context context;
    Sha256Begin(&context);
    for (const Row* row : SortedRows())
    {
        uint8_t index[4];
        const uint32_t textIndex = uint32_t(row - rows.data());
        for (int i = 0; i < 4; ++i)
            index[i] = uint8_t(textIndex >> (8 * i));
        Sha256Hash(row->key.c_str(), row->key.size() + 1, &context);
        Sha256Hash(index, sizeof(index), &context);
    }
    uint8_t digest[kSha256DigestSize];
    Sha256Final(digest, &context);
    static const char hex[] = "0123456789abcdef";
    std::array<uint8_t, StringTableIdentifierSize> identifier{};
    for (size_t i = 0; i < kSha256DigestSize; ++i)
    {
        // The 32 digest bytes become 64 characters, high half first: a byte of 0xA7 is written as
        // a and 7.
        identifier[2 * i] = uint8_t(hex[digest[i] >> 4]);
        identifier[2 * i + 1] = uint8_t(hex[digest[i] & 15]);
    }
    return identifier;
}

std::vector<uint8_t> StringTableWriter::Header(uint32_t dataSize) const
{
    std::vector<uint8_t> out;
    AppendLE32(out, StringTableVersion);
    const std::array<uint8_t, StringTableIdentifierSize> identifier = ComputeIdentifier();
    out.insert(out.end(), identifier.begin(), identifier.end());
    AppendLE32(out, dataSize);
    return out;
}

std::vector<uint8_t> StringTableWriter::BuildKeyFile() const
{
    const std::vector<const Row*> sorted = SortedRows();
    std::vector<uint8_t> entries;
    std::vector<uint8_t> strings;
    for (const Row* row : sorted)
    {
        // Ten words make the 40 bytes of a StringTableKey, in its field order. For a first key
        // "ok" they are offset 0, a zero, length 2, six zeros and the text index; the next key
        // starts at offset 3.
        AppendLE32(entries, uint32_t(strings.size()));
        AppendLE32(entries, 0);
        AppendLE32(entries, uint32_t(row->key.size()));
        for (int reserved = 0; reserved < 6; ++reserved)
            AppendLE32(entries, 0);
        AppendLE32(entries, uint32_t(row - rows.data()));
        strings.insert(strings.end(), row->key.begin(), row->key.end());
        strings.push_back(0);
    }
    // The size counts what follows the header: one key "ok" gives 4 + 40 + 3 = 47, and a file of
    // 119 bytes.
    std::vector<uint8_t> out = Header(uint32_t(4 + entries.size() + strings.size()));
    AppendLE32(out, uint32_t(sorted.size()));
    out.insert(out.end(), entries.begin(), entries.end());
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

std::vector<uint8_t> StringTableWriter::BuildTextFile(size_t language) const
{
    std::vector<uint8_t> entries;
    std::vector<uint8_t> strings;
    // Rows are walked unsorted, because an entry's position must equal the textIndex the key file
    // stores. Texts "Hi" and "é" give entries 0, 2, 3 and 3, 1, 3: the second takes 2 bytes in
    // UTF-8 plus its NUL.
    for (const Row& row : rows)
    {
        const std::string& text = row.texts.at(language);
        AppendLE32(entries, uint32_t(strings.size()));
        AppendLE32(entries, CountCodePoints(text));
        AppendLE32(entries, uint32_t(text.size() + 1));
        strings.insert(strings.end(), text.begin(), text.end());
        strings.push_back(0);
    }
    std::vector<uint8_t> out = Header(uint32_t(4 + entries.size() + strings.size()));
    AppendLE32(out, uint32_t(rows.size()));
    out.insert(out.end(), entries.begin(), entries.end());
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

bool StringTableWriter::Save(const char* tableName) const
{
    const auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        // This also covers the 32-bit casts in the build methods: an offset or size too big for
        // them means a file above this limit, which is not written.
        if (bytes.size() > std::numeric_limits<uint32_t>::max())
        {
            PELVANE_LOG_ERROR("String table %s is too large", path.c_str());
            return false;
        }
        File file(path.c_str(), FileModeWriteNewUpdate);
        if (!file.Open())
        {
            PELVANE_LOG_ERROR("Cannot open %s to write", path.c_str());
            return false;
        }
        const bool written = file.Write(bytes.data(), uint32_t(bytes.size()));
        // Close comes first in the test so that it runs even after a failed write.
        if (!file.Close() || !written)
        {
            PELVANE_LOG_ERROR("Writing %s failed", path.c_str());
            return false;
        }
        return true;
    };
    const std::string prefix = std::string("stringtables/") + tableName + "_";
    if (!write(prefix + "header.str", BuildKeyFile()))
        return false;
    for (size_t i = 0; i < languages.size(); ++i)
    {
        if (!write(prefix + languages[i] + ".str", BuildTextFile(i)))
            return false;
    }
    return true;
}

} // namespace Pelvane
