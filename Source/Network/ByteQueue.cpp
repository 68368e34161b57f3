/*
 * Both functions work on the caller's vector and keep no state, so threads sharing one need their
 * own lock.
 */
#include "Network/ByteQueue.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

void AppendBytes(std::vector<uint8_t>& bytes, const void* data, uint32_t count)
{
    if (data == nullptr || count == 0)
    {
        return;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + count);
}

uint32_t ReadBytes(std::vector<uint8_t>& bytes, void* out, uint32_t count, bool consume)
{
    // With 10 bytes held and a count of 16, n is 10.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, bytes.size()));
    if (n == 0)
    {
        return 0;
    }
    if (out != nullptr)
    {
        std::memcpy(out, bytes.data(), n);
    }
    if (consume)
    {
        // The rest moves to the front; a null out skips n bytes.
        bytes.erase(bytes.begin(), bytes.begin() + n);
    }
    return n;
}

} // namespace Pelvane
