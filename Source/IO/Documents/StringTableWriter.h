// Builds the files StringTable reads: one key file and one text file per
// language, from keys with a text in each language.
//
// The text source (what the stringtables tool reads) is UTF-8, one row a
// line, fields separated by tabs:
//   - an optional byte-order mark; CR LF line ends are accepted;
//   - lines that are empty or start with '#' are skipped;
//   - the first other line is the header: a first field (the key column's
//     title, e.g. "key"), then one language name a column ("english_us");
//     language names are letters, digits, '_' and '-', and not
//     "header";
//   - every further line is a key followed by exactly one text a language;
//     in texts "\n" is a line break, "\t" a tab and "\\" a backslash.
// Keys are unique and not empty. Each key's text index is its row's place in
// the source; the key file lists the keys sorted by their bytes. The
// identifier both files carry is the SHA-256 of the keys and their indices,
// in hexadecimal, so text files built from another key list are refused.
#pragma once

#include "IO/Documents/StringTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class StringTableWriter
{
public:
    // Reads a text source (format above), replacing what the writer held.
    // False, logged with the line, on malformed input.
    bool ParseSource(const char* text, size_t length, const char* sourceName = "string source");

    // Replaces languages and keys.
    void SetLanguages(std::vector<std::string> names);
    // One text per language, in the languages' order. False for an empty or
    // repeated key or a wrong number of texts.
    bool AddKey(const std::string& key, std::vector<std::string> texts);

    const std::vector<std::string>& GetLanguages() const { return languages; }
    size_t GetKeyCount() const { return rows.size(); }

    std::array<uint8_t, StringTableIdentifierSize> ComputeIdentifier() const;
    std::vector<uint8_t> BuildKeyFile() const;
    std::vector<uint8_t> BuildTextFile(size_t language) const;

    // Writes "stringtables/<tableName>_header.str" and one
    // "stringtables/<tableName>_<language>.str" per language through the file
    // layer. False, logged, when a file could not be written and committed.
    bool Save(const char* tableName) const;

private:
    struct Row
    {
        std::string key;
        std::vector<std::string> texts;
    };

    std::vector<const Row*> SortedRows() const;
    std::vector<uint8_t> Header(uint32_t dataSize) const;

    std::vector<std::string> languages;
    std::vector<Row> rows;
};

} // namespace Pelvane
