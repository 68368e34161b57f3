// A growable NUL-terminated character buffer for building texts by appends.
// Every append returns the buffer so that appends chain.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace Pelvane
{

class TextBuffer
{
public:
    explicit TextBuffer(uint32_t capacity = 64);
    ~TextBuffer();

    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    const char* CStr() const { return data; }
    uint32_t GetLength() const { return length; }
    uint32_t GetCapacity() const { return capacity; }

    // Empties the text and keeps the storage.
    void Clear();
    AsciiString ToAsciiString() const;

    TextBuffer& Append(const char* text); // null appends "NULL"
    TextBuffer& Append(const AsciiString& text);
    TextBuffer& AppendChar(char c);
    TextBuffer& AppendBool(bool value);
    TextBuffer& AppendUnsigned(unsigned long value);

private:
    void AppendBytes(const char* bytes, uint32_t count);

    uint32_t capacity;
    uint32_t length = 0;
    char* data;
};

} // namespace Pelvane
