#include "Audio/Decoding/MemoryDataStream.h"

#include <cstring>

namespace Pelvane
{

MemoryDataStream::MemoryDataStream(const void* data_, uint32_t size_, uint32_t position_)
    : data(static_cast<const uint8_t*>(data_)), size(data_ == nullptr ? 0 : size_),
      position(position_ > size ? size : position_)
{
}

bool MemoryDataStream::Seek(int32_t offset, int32_t whence)
{
    int64_t target;
    switch (whence)
    {
    case 0: target = offset; break;
    case 1: target = int64_t(position) + offset; break;
    case 2: target = int64_t(size) + offset; break;
    default: return false;
    }
    if (target < 0 || target > int64_t(size))
    {
        return false;
    }
    position = uint32_t(target);
    return true;
}

uint32_t MemoryDataStream::Read(void* dst, uint32_t itemSize, uint32_t count)
{
    // Zero-sized items would divide by zero below, and the product of size
    // and count is taken in 64 bits so that it cannot wrap past Remaining.
    if (itemSize == 0 || count == 0)
    {
        return 0;
    }
    if (uint64_t(itemSize) * count > Remaining())
    {
        count = Remaining() / itemSize;
    }
    const uint32_t bytes = itemSize * count;
    if (bytes != 0)
    {
        std::memcpy(dst, data + position, bytes);
        position += bytes;
    }
    return count;
}

} // namespace Pelvane
