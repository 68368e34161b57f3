/*
 * Turns a settings text into an ordered list of key and value pairs and answers lookups from that
 * list. Parsing goes through the text once and replaces the earlier entries; a lookup scans from
 * the front, so the first of two lines with the same key wins.
 */
#include "IO/Saving/KeyValueFile.h"

#include "Core/Strings/StringUtils.h"
#include "IO/Files/File.h"

#include <cstring>

namespace Pelvane
{

namespace
{

bool IsTrimmed(char c)
{
    // A carriage return counts as a blank, so CRLF files read like LF files.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

AsciiString TrimmedText(const char* begin, const char* end)
{
    // The two loops stop where the ends meet, so a range of blanks gives a text of length zero.
    while (begin < end && IsTrimmed(*begin))
        ++begin;
    while (end > begin && IsTrimmed(end[-1]))
        --end;
    return AsciiString(begin, unsigned(end - begin));
}

} // namespace

bool KeyValueFile::Load(const char* path, uint32_t fileSystemId)
{
    if (path == nullptr || !File::Exists(path, fileSystemId))
        return false;
    File file(path, FileModeRead, fileSystemId);
    if (!file.Load())
    {
        // An empty settings file is a file without settings.
        if (File::GetFileSize(path, fileSystemId) == 0)
        {
            entries.clear();
            return true;
        }
        return false;
    }
    Parse(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    return true;
}

void KeyValueFile::Parse(const char* text, uint32_t length)
{
    entries.clear();
    const char* end = text + length;
    const char* line = text;
    while (line < end)
    {
        // The search is bounded by the length, so text needs no terminating zero and the last line
        // needs no line end.
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        if (lineEnd == nullptr)
            lineEnd = end;
        const char* contentEnd = lineEnd;
        for (const char* p = line; p + 1 < lineEnd; ++p)
        {
            // A comment starts the line or follows a blank, so addresses
            // ("https://host/") keep their "//".
            if (p[0] == '/' && p[1] == '/' && (p == line || p[-1] == ' ' || p[-1] == '\t'))
            {
                contentEnd = p;
                break;
            }
        }
        // Only the part before a comment is searched, so "// a = b" adds no entry; the first '='
        // splits, so "a = b=c" gives the key "a" and the value "b=c".
        const char* equals = static_cast<const char*>(std::memchr(line, '=', size_t(contentEnd - line)));
        if (equals != nullptr)
            entries.push_back({TrimmedText(line, equals), TrimmedText(equals + 1, contentEnd)});
        line = lineEnd + 1;
    }
}

AsciiString KeyValueFile::GetValue(const char* name) const
{
    const AsciiString key(name);
    for (const Entry& entry : entries)
        if (entry.key == key)
            return entry.value;
    return AsciiString();
}

bool KeyValueFile::GetBool(const char* name) const
{
    const AsciiString value = GetValue(name);
    return ParseLeadingInteger(value.CStr()) != 0 || std::strstr(value.CStr(), "true") != nullptr;
}

} // namespace Pelvane
