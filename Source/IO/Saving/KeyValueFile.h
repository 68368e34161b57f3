// A settings file of "key = value" lines, read through the file layer.
//
// Text after "//" at the start of a line or after a blank is a comment (so
// "https://host/" stays whole); lines without '=' are ignored; keys and
// values are trimmed of spaces, tabs and line-end characters.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class KeyValueFile
{
public:
    struct Entry
    {
        AsciiString key;
        AsciiString value;
    };

    // Reads the file through the mounted file systems. A missing file (or a
    // null path) leaves the entries as they were and returns false.
    bool Load(const char* path, uint32_t fileSystemId = 0);
    // Replaces the entries with those of text (length bytes).
    void Parse(const char* text, uint32_t length);

    // The value of the first entry with exactly this key, or "".
    AsciiString GetValue(const char* name) const;
    // True when the value is a non-zero integer or contains "true".
    bool GetBool(const char* name) const;

    const std::vector<Entry>& GetEntries() const { return entries; }

private:
    std::vector<Entry> entries;
};

} // namespace Pelvane
