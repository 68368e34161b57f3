/*
 * Reads and seeks within one owned block of memory, using a single byte position that both share;
 * writing is refused.
 */
#include "IO/Files/ZipMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

ZipMemoryStream::ZipMemoryStream(IFileSystem* owner, uint8_t* entryData, uint32_t entrySize)
    : IFileStream(owner), data(entryData), size(entrySize)
{
}

ZipMemoryStream::~ZipMemoryStream()
{
    delete[] data;
}

bool ZipMemoryStream::Close()
{
    delete[] data;
    // The cleared pointer makes the destructor's delete harmless after Close, and the zero size
    // leaves later reads nothing to copy.
    data = nullptr;
    size = 0;
    position = 0;
    return true;
}

bool ZipMemoryStream::Read(void* buffer, uint32_t count)
{
    const uint32_t available = position < size ? size - position : 0;
    const uint32_t copied = std::min(available, count);
    if (copied > 0)
        std::memcpy(buffer, data + position, copied);
    // A short read still advances: with 10 bytes left and 16 asked for, 10 are copied and the
    // result is false.
    position += copied;
    return copied == count;
}

bool ZipMemoryStream::Write(const void*, uint32_t)
{
    return false;
}

bool ZipMemoryStream::Seek(int32_t whence, int32_t offset, uint32_t)
{
    int64_t target;
    switch (whence)
    {
    case SeekFromStart: target = offset; break;
    case SeekFromCurrent: target = int64_t(position) + offset; break;
    // The offset counts back from the end: 10 in a 100-byte entry gives 90, while 0 gives 100,
    // which is refused and lands on 99.
    case SeekFromEnd: target = int64_t(size) - offset; break;
    default: return false; // the position stays
    }
    if (target < 0)
    {
        position = 0;
        return false;
    }
    if (target < int64_t(size))
    {
        position = uint32_t(target);
        return true;
    }
    position = size > 0 ? size - 1 : 0;
    return false;
}

} // namespace Pelvane
