// A byte stream over bytes held elsewhere (usually a loaded file).
//
// Rule: the bytes must outlive the stream; the stream never frees them.
#pragma once

#include "Audio/Decoding/IDataStream.h"

namespace Pelvane
{

class MemoryDataStream : public IDataStream
{
public:
    MemoryDataStream(const void* data, uint32_t size, uint32_t position = 0);

    bool IsSeekable() const override { return true; }
    // Fails, leaving the position as it was, when the target lies outside
    // [0, size] or whence is unknown.
    bool Seek(int32_t offset, int32_t whence) override;
    uint32_t Tell() const override { return position; }
    uint32_t Remaining() const override { return size - position; }
    uint32_t Read(void* dst, uint32_t itemSize, uint32_t count) override;

private:
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};

} // namespace Pelvane
