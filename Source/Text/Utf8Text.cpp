/*
 * Counts a borrowed UTF-8 string once in SetText, then walks it with a cursor that has already
 * decoded the code point it stands on: current marks its first byte, next the byte after it.
 */
#include "Text/Utf8Text.h"

#include "Core/Strings/Utf8.h"

#include <cstring>

namespace Pelvane
{

void Utf8Text::Cursor::Advance(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // Tested before next is used, so a cursor on the NUL never follows next past the end.
        if (current == nullptr || *current == '\0')
        {
            return;
        }
        current = next;
        codePoint = Utf8DecodeNext(&next);
    }
}

void Utf8Text::Assign(const Utf8Text& other)
{
    text = other.text;
    count = other.count;
    length = other.length;
}

void Utf8Text::SetText(const char* value)
{
    text = value;
    count = 0;
    length = 0;
    if (value == nullptr)
    {
        return;
    }
    length = static_cast<uint32_t>(std::strlen(value));
    const char* cursor = value;
    while (Utf8DecodeNext(&cursor) != 0)
    {
        ++count;
    }
}

Utf8Text::Cursor Utf8Text::Begin() const
{
    Cursor cursor;
    cursor.current = text != nullptr ? text : "";
    cursor.next = cursor.current;
    if (length != 0)
    {
        cursor.codePoint = Utf8DecodeNext(&cursor.next);
    }
    return cursor;
}

} // namespace Pelvane
