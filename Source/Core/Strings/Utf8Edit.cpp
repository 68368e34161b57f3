#include "Core/Strings/Utf8Edit.h"

#include "Core/Strings/Utf8.h"

#include <string>

namespace Pelvane
{

namespace
{

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

} // namespace

size_t Utf8CutLength(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t length = limit;
    // The byte after the cut starts the character that no longer fits: back
    // off to that character's lead byte.
    while (length > 0 && IsContinuation(text[length]))
        --length;
    return length;
}

size_t Utf8LastCharacterStart(std::string_view text)
{
    size_t start = text.size();
    while (start > 0)
    {
        --start;
        if (!IsContinuation(text[start]))
            break;
    }
    return start;
}

size_t Utf8CountCharacters(std::string_view text)
{
    size_t count = 0;
    for (char c : text)
        if (!IsContinuation(c))
            ++count;
    return count;
}

bool Utf8IsValid(std::string_view text)
{
    // The decoder reads up to a NUL; a copy bounds it.
    const std::string copy(text);
    if (copy.find('\0') != std::string::npos)
        return false;
    const char* cursor = copy.c_str();
    const char* end = cursor + copy.size();
    while (cursor < end)
    {
        const char* start = cursor;
        const uint32_t code = Utf8DecodeNext(&cursor);
        if (code == 0)
            return false; // a character cut short by the end
        if (code == Utf8ReplacementCharacter)
        {
            // U+FFFD itself, written out properly, is three bytes EF BF BD.
            if (cursor - start != 3 || static_cast<unsigned char>(start[0]) != 0xEF ||
                static_cast<unsigned char>(start[1]) != 0xBF || static_cast<unsigned char>(start[2]) != 0xBD)
                return false;
        }
    }
    return true;
}

} // namespace Pelvane
