/*
 * Decodes one length-prefixed string from memory. ReadStreamString reads the four length bytes,
 * has CheckStreamStringLength compare the length with what remains and with the longest
 * AsciiString, and only then copies the text; a failure uses up the input.
 */
#include "Core/StreamString.h"

#include "Core/AsciiString.h"
#include "Core/Log.h"

#include <cstring>

namespace Pelvane
{

bool CheckStreamStringLength(uint64_t length, uint64_t remaining)
{
    if (length > remaining)
    {
        PELVANE_LOG_ERROR("Stream string of %llu bytes, but only %llu bytes remain",
                          static_cast<unsigned long long>(length), static_cast<unsigned long long>(remaining));
        return false;
    }
    if (length > AsciiString::kMaxLength)
    {
        PELVANE_LOG_ERROR("Stream string of %llu bytes is longer than a string holds",
                          static_cast<unsigned long long>(length));
        return false;
    }
    return true;
}

bool ReadStreamString(const uint8_t* data, size_t available, bool reverseBytes, AsciiString& out, size_t& consumed)
{
    out = AsciiString::EmptyString;
    if (available < 4)
    {
        PELVANE_LOG_ERROR("Stream string: %zu bytes remain, the length needs 4", available);
        consumed = available;
        return false;
    }
    uint32_t length;
    // memcpy, since data need not be aligned for a uint32_t.
    std::memcpy(&length, data, 4);
    if (reverseBytes)
    {
        length = __builtin_bswap32(length);
    }
    // available is at least 4 here, so the subtraction cannot wrap. With 10 bytes available a
    // length of 6 passes and 7 fails.
    if (!CheckStreamStringLength(length, available - 4))
    {
        consumed = available;
        return false;
    }
    out.Assign(reinterpret_cast<const char*>(data + 4), length);
    consumed = 4 + size_t(length);
    return true;
}

} // namespace Pelvane
