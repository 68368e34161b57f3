// A byte stream that decoders read from.
//
// Rule: Read returns whole items only; a short count means the end of the
// data was reached.
#pragma once

#include <cstdint>

namespace Pelvane
{

class IDataStream
{
public:
    virtual bool IsSeekable() const = 0;
    // whence: 0 from the start, 1 from the current position, 2 from the end.
    virtual bool Seek(int32_t offset, int32_t whence) = 0;
    virtual uint32_t Tell() const = 0;
    virtual uint32_t Remaining() const = 0;
    // Reads up to count items of size bytes; returns the items read.
    virtual uint32_t Read(void* dst, uint32_t size, uint32_t count) = 0;

    virtual ~IDataStream() = default;
};

} // namespace Pelvane
