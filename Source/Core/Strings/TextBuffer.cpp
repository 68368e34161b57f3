/*
 * Builds text by appends in one heap block that the buffer owns. The public appends turn their
 * value into bytes for AppendBytes, which alone grows the block. Between calls length stays below
 * capacity and data[length] is the NUL.
 */
#include "Core/Strings/TextBuffer.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

TextBuffer::TextBuffer(uint32_t initialCapacity)
    : capacity(initialCapacity > 0 ? initialCapacity : 1), data(new char[capacity])
{
    data[0] = '\0';
}

TextBuffer::~TextBuffer()
{
    delete[] data;
}

void TextBuffer::Clear()
{
    if (data != nullptr)
        data[0] = '\0';
    length = 0;
}

AsciiString TextBuffer::ToAsciiString() const
{
    return AsciiString(data, length);
}

void TextBuffer::AppendBytes(const char* bytes, uint32_t count)
{
    // Widened to 64 bits so that the sum cannot wrap; the 1 is for the NUL. A refused append
    // leaves the text as it was.
    const uint64_t needed = uint64_t(length) + count + 1;
    if (needed > UINT32_MAX)
    {
        PELVANE_LOG_ERROR("TextBuffer: %u more bytes would pass the 4 GB a buffer holds", count);
        return;
    }
    // With capacity 64, length 60 and 10 more bytes, needed is 71 and the block grows to 1 + 213 /
    // 2 = 107.
    if (needed > capacity)
    {
        // Half as much again, without passing what the 32-bit sizes can hold.
        const uint32_t grown = uint32_t(std::min<uint64_t>(1 + (needed * 3) / 2, UINT32_MAX));
        char* block = new char[grown];
        std::memcpy(block, data, capacity);
        delete[] data;
        data = block;
        capacity = grown;
    }
    std::memcpy(data + length, bytes, count);
    length += count;
    data[length] = '\0';
}

TextBuffer& TextBuffer::Append(const char* text)
{
    if (text == nullptr)
        text = "NULL";
    AppendBytes(text, uint32_t(std::strlen(text)));
    return *this;
}

TextBuffer& TextBuffer::Append(const AsciiString& text)
{
    AppendBytes(text.CStr(), text.Length());
    return *this;
}

TextBuffer& TextBuffer::AppendChar(char c)
{
    AppendBytes(&c, 1);
    return *this;
}

TextBuffer& TextBuffer::AppendBool(bool value)
{
    return Append(value ? "true" : "false");
}

TextBuffer& TextBuffer::AppendUnsigned(unsigned long value)
{
    char digits[24];
    uint32_t n = 0;
    // Fills digits from the back: 507 puts 7, 0 and 5 at 23, 22 and 21. The do loop gives 0 its
    // one digit.
    do
    {
        digits[sizeof(digits) - 1 - n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    AppendBytes(digits + sizeof(digits) - n, n);
    return *this;
}

} // namespace Pelvane
