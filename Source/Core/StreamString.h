// Reading the length-prefixed strings of the engine's binary streams: a u32
// length, then that many bytes.
//
// The length comes from the data, so it is checked against the bytes that
// remain before anything is allocated: a hostile length cannot make the
// reader reserve gigabytes or read past the end. Stream readers use this for
// memory streams and CheckStreamStringLength for file streams.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class AsciiString;

// Whether a string of length bytes fits in the remaining bytes of a stream;
// logs the short stream when it does not.
bool CheckStreamStringLength(uint64_t length, uint64_t remaining);

// Reads one string from data[0..available). The length is byte-reversed when
// reverseBytes is set. On success out holds the text and consumed the bytes
// read (4 + length). When the length or the text is cut short, out becomes
// empty, consumed is available (the stream is used up) and false is returned.
bool ReadStreamString(const uint8_t* data, size_t available, bool reverseBytes, AsciiString& out, size_t& consumed);

} // namespace Pelvane
