/*
 * Reads build on ReadNumber and ReadString, which check the bytes left before they move the
 * position. Nothing here clears the failed flag once it is set, so later reads are refused too and
 * a caller can test it after a run of reads. The writer mirrors this by composing strings, floats
 * and colours from Unsigned and Bytes.
 */
#include "Render/Models/ModelTokens.h"

#include "Core/Memory/LittleEndian.h"
#include "Core/Strings/StringHash.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

bool ModelTokenCursor::ReadNumber(uint32_t& out)
{
    if (failed || Remaining() < 4)
    {
        failed = true;
        return false;
    }
    out = LoadLE32(data + position);
    position += 4;
    return true;
}

bool ModelTokenCursor::ReadFloat(float& out)
{
    uint32_t bits = 0;
    if (!ReadNumber(bits))
        return false;
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

bool ModelTokenCursor::ReadColour(float out[3])
{
    for (int i = 0; i < 3; ++i)
    {
        if (!ReadFloat(out[i]))
            return false;
        out[i] /= 255.0f;
    }
    return true;
}

bool ModelTokenCursor::ReadString(AsciiString& out)
{
    uint32_t length = 0;
    if (!ReadNumber(length))
        return false;
    // The text and its NUL must lie inside the limit.
    if (Remaining() < 1 || length > Remaining() - 1)
    {
        // Gives the length word back, so a refused string leaves the position where it started.
        position -= 4;
        failed = true;
        return false;
    }
    const char* text = reinterpret_cast<const char*>(data + position);
    out.Assign(text, std::min(length, MaxStringKept));
    // Steps over the whole text even when less was kept: a length of 600 moves the position on by
    // 601.
    position += static_cast<size_t>(length) + 1;
    return true;
}

uint32_t ModelTokenCursor::ReadKey(AsciiString* textOut)
{
    if (failed || Remaining() < 4)
    {
        failed = true;
        return 0;
    }
    // Only peeks at the length, so one over the limit returns 0 without setting the failed flag.
    const uint32_t length = LoadLE32(data + position);
    if (length > MaxKeyLength)
        return 0;
    AsciiString text;
    if (!ReadString(text))
        return 0;
    if (textOut != nullptr)
        *textOut = text;
    return HashString(text.CStr(), text.Length());
}

void ModelTokenWriter::Bytes(const void* from, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(from);
    bytes.insert(bytes.end(), p, p + size);
}

void ModelTokenWriter::Unsigned(uint32_t value)
{
    uint8_t word[4];
    StoreLE32(word, value);
    Bytes(word, 4);
}

void ModelTokenWriter::Float(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Unsigned(bits);
}

void ModelTokenWriter::String(const char* text)
{
    const size_t length = std::strlen(text);
    Unsigned(static_cast<uint32_t>(length));
    Bytes(text, length);
    bytes.push_back(0);
}

void ModelTokenWriter::Colour(float r, float g, float b)
{
    Float(r * 255.0f);
    Float(g * 255.0f);
    Float(b * 255.0f);
}

} // namespace Pelvane
