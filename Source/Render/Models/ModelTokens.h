// The token encoding of ".binmodel" files and of material key blocks, read
// through a bounded cursor and written by a growable writer.
//
// Little-endian throughout. A key is a u32 length (at most 100), the bytes
// and a NUL, read as the engine's case-insensitive hash of the bytes; a
// string is the same with any length (only its first 511 bytes are kept); a
// number is 4 raw bytes (a float, or once an unsigned count); a colour is
// three numbers divided by 255. A read that would pass the cursor's limit
// reads nothing, marks the cursor failed and answers false.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pelvane
{

struct ModelTokenCursor
{
    static constexpr uint32_t MaxKeyLength = 100;
    static constexpr uint32_t MaxStringKept = 511;

    ModelTokenCursor(const uint8_t* bytes, size_t size) : data(bytes), limit(size) {}

    size_t Remaining() const { return limit - position; }
    // Key hash; 0 for a length over 100 (the cursor then stays) or a cut key.
    uint32_t ReadKey(AsciiString* text = nullptr);
    bool ReadString(AsciiString& out);
    bool ReadNumber(uint32_t& out);
    bool ReadFloat(float& out);
    bool ReadColour(float out[3]);

    const uint8_t* data;
    size_t limit;
    size_t position = 0;
    bool failed = false;
};

class ModelTokenWriter
{
public:
    void Key(const char* text) { String(text); }
    void String(const char* text);
    void Float(float value);
    void Unsigned(uint32_t value);
    // Stores r, g, b multiplied by 255, as the reader divides them.
    void Colour(float r, float g, float b);
    void Bytes(const void* bytes, size_t size);

    std::vector<uint8_t> bytes;
};

} // namespace Pelvane
