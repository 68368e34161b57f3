// A growable binary writer, the counterpart of DataStreamReader.
//
// Every stream begins with the marker word DataStreamReversedOrder, and the
// marker and all values are written in the order that a DataStreamReader
// given that same word reads back: read the first word with a reader of byte
// order DataStreamReversedOrder and it answers the marker, then the values.
// A stream never grows beyond what a reader can address (4 GiB - 1 bytes); a
// write that would is refused and leaves the stream unchanged.
#pragma once

#include "Core/AsciiString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class DataStreamWriter
{
public:
    // Starts the stream with its marker.
    DataStreamWriter();

    bool WriteUInt32(uint32_t value);
    bool WriteInt32(int32_t value);

    // A u32 length, then the bytes, as DataStreamReader::ReadString reads them.
    bool WriteString(const std::string& text);
    bool WriteString(const AsciiString& text);

    const uint8_t* GetData() const { return bytes.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(bytes.size()); }

private:
    bool Fits(uint64_t extra) const;
    bool WriteText(const char* text, uint64_t length);

    std::vector<uint8_t> bytes;
};

} // namespace Pelvane
