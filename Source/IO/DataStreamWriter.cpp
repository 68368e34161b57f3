/*
 * Appends byte-swapped words and raw text to one growing byte vector. Each write asks Fits about
 * its whole size before it touches the vector, so a refused write leaves no partial value behind.
 * The constructor's marker takes the first four bytes, ahead of any caller's value.
 */
#include "IO/DataStreamWriter.h"

#include "Core/Log.h"
#include "IO/DataStreamReader.h"

#include <cstring>

namespace Pelvane
{

namespace
{

constexpr uint64_t MaxStreamSize = 0xFFFFFFFFu;

} // namespace

DataStreamWriter::DataStreamWriter()
{
    WriteUInt32(DataStreamReversedOrder);
}

bool DataStreamWriter::Fits(uint64_t extra) const
{
    if (bytes.size() + extra > MaxStreamSize)
    {
        PELVANE_LOG_ERROR("Data stream: refused a write of %llu bytes to a stream of %zu bytes",
                          static_cast<unsigned long long>(extra), bytes.size());
        return false;
    }
    return true;
}

bool DataStreamWriter::WriteUInt32(uint32_t value)
{
    if (!Fits(4))
    {
        return false;
    }
    // The stream is in the order a reader of DataStreamReversedOrder undoes.
    const uint32_t stored = __builtin_bswap32(value);
    uint8_t word[4];
    std::memcpy(word, &stored, 4);
    bytes.insert(bytes.end(), word, word + 4);
    return true;
}

bool DataStreamWriter::WriteInt32(int32_t value)
{
    // The cast keeps the bit pattern, so -1 goes out as FF FF FF FF.
    return WriteUInt32(static_cast<uint32_t>(value));
}

bool DataStreamWriter::WriteText(const char* text, uint64_t length)
{
    // Testing length alone first keeps 4 + length from wrapping in 64 bits. Prefix and text are
    // admitted together, so the result of WriteUInt32 below needs no test.
    if (length > MaxStreamSize || !Fits(4 + length))
    {
        return false;
    }
    WriteUInt32(static_cast<uint32_t>(length));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + length);
    return true;
}

bool DataStreamWriter::WriteString(const std::string& text)
{
    return WriteText(text.data(), text.size());
}

bool DataStreamWriter::WriteString(const AsciiString& text)
{
    return WriteText(text.CStr(), text.Length());
}

} // namespace Pelvane
