/*
 * Turns the request queue into bytes and back. The writers append to a string the caller owns, the
 * count first and then one entry per counted string. Decode walks the same layout with a running
 * offset, checks each number before using it, and hands entries over only once the whole file has
 * passed.
 */
#include "Providers/Analytics/AnalyticsQueueFile.h"

namespace Pelvane
{

namespace AnalyticsQueueFile
{

namespace
{

void AppendU32(std::string& out, uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

// Needs four readable bytes. Each is widened to 32 unsigned bits first, since a byte of 0x80 or
// more shifted by 24 as an int would reach the sign bit.
uint32_t ReadU32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

} // namespace

void AppendCount(std::string& out, uint32_t count)
{
    AppendU32(out, count);
}

void AppendEntry(std::string& out, const std::string& entry)
{
    AppendU32(out, static_cast<uint32_t>(entry.size()));
    out += entry;
}

bool Decode(const uint8_t* data, size_t size, std::vector<std::string>& entries, std::string& why)
{
    // A file without bytes is an empty queue, not a damaged one.
    if (size == 0)
        return true;
    if (size > kMaxFileBytes)
    {
        why = "the file is larger than a full queue (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (size < 4)
    {
        why = "the file is shorter than its count";
        return false;
    }
    const uint32_t count = ReadU32(data);
    // Tested before the reserve, so a damaged count cannot ask for a huge allocation.
    if (count > kMaxEntries)
    {
        why = "the file claims " + std::to_string(count) + " entries (at most " + std::to_string(kMaxEntries) + ")";
        return false;
    }
    std::vector<std::string> read;
    read.reserve(count);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The offset never passes size, so the subtraction cannot wrap: with size 10 and offset 8,
        // 2 bytes remain and the entry is refused.
        if (size - at < 4)
        {
            why = "entry " + std::to_string(i) + " has no length";
            return false;
        }
        const uint32_t length = ReadU32(data + at);
        at += 4;
        if (length > kMaxEntryBytes)
        {
            why = "entry " + std::to_string(i) + " claims " + std::to_string(length) + " bytes (at most " +
                  std::to_string(kMaxEntryBytes) + ")";
            return false;
        }
        if (size - at < length)
        {
            why = "entry " + std::to_string(i) + " runs past the end of the file";
            return false;
        }
        if (length > 0)
            read.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    if (at != size)
    {
        why = std::to_string(size - at) + " bytes follow the last entry";
        return false;
    }
    for (std::string& entry : read)
        entries.push_back(std::move(entry));
    return true;
}

} // namespace AnalyticsQueueFile

} // namespace Pelvane
