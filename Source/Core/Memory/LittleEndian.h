// Little-endian words in byte buffers: the loads and stores that the file
// formats' readers and writers share, and a reader that fails rather than
// read past the end of its buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace Pelvane
{

inline uint16_t LoadLE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLE32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

inline void AppendLE16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t value)
{
    AppendLE16(out, value);
    AppendLE16(out, value >> 16);
}

// Reads little-endian values from a buffer it does not own. Every read
// answers false, and moves nothing, when the buffer has too few bytes left.
class LittleEndianReader
{
public:
    LittleEndianReader(const uint8_t* bytes, uint32_t size) : bytes(bytes), size(bytes != nullptr ? size : 0) {}

    bool Bytes(void* out, uint32_t count)
    {
        if (count > size - position)
            return false;
        if (count == 0)
            return true; // out may be an empty vector's data(), null
        std::memcpy(out, bytes + position, count);
        position += count;
        return true;
    }

    bool U8(uint8_t& out) { return Bytes(&out, 1); }

    bool U16(uint16_t& out)
    {
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        out = LoadLE16(b);
        return true;
    }

    bool U32(uint32_t& out)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        out = LoadLE32(b);
        return true;
    }

    bool I32(int32_t& out)
    {
        uint32_t value;
        if (!U32(value))
            return false;
        out = static_cast<int32_t>(value);
        return true;
    }

    bool F32(float& out)
    {
        uint32_t value;
        if (!U32(value))
            return false;
        std::memcpy(&out, &value, sizeof(out));
        return true;
    }

    uint32_t Remaining() const { return size - position; }

private:
    const uint8_t* bytes;
    uint32_t size;
    uint32_t position = 0;
};

} // namespace Pelvane
