/*
 * Reads 4-byte values and length-prefixed strings in order from memory or a File, with one cursor
 * for both sources. The public reads go through ReadBytes, which checks the bytes left but does
 * not set the error; its callers do that through Fail. Fail moves the cursor to the end, so a
 * later value or length word fails too, and a caller can test HasError once after a whole record.
 */
#include "IO/Files/DataStreamReader.h"

#include "Core/Log.h"
#include "IO/Files/File.h"

#include <cstring>

namespace Pelvane
{

DataStreamReader::DataStreamReader(File& source, uint32_t order)
    : base(nullptr), size(source.IsOpen() ? source.GetSize() : 0), byteOrder(order), file(&source)
{
}

DataStreamReader::DataStreamReader(const void* data, uint32_t length, uint32_t order)
    : base(static_cast<const uint8_t*>(data)), size(data != nullptr ? length : 0), byteOrder(order), file(nullptr)
{
}

void DataStreamReader::Fail(const char* what, uint32_t wanted)
{
    // Logs just the first failure, as later reads of the same record fail because of it.
    if (!error)
    {
        PELVANE_LOG_ERROR("Data stream: short read of %s (%u bytes wanted, %u of %u left)", what, wanted,
                          size - cursor, size);
    }
    error = true;
    cursor = size;
}

bool DataStreamReader::ReadBytes(void* out, uint32_t count)
{
    // The cursor never passes size, so this subtraction cannot wrap, as cursor + count could.
    if (count > size - cursor)
    {
        return false;
    }
    if (count == 0)
    {
        return true;
    }
    if (file != nullptr)
    {
        if (!file->Read(out, count))
        {
            return false;
        }
    }
    else
    {
        std::memcpy(out, base + cursor, count);
    }
    cursor += count;
    return true;
}

bool DataStreamReader::ReadUInt32(uint32_t& out)
{
    out = 0;
    if (!ReadBytes(&out, 4))
    {
        out = 0;
        Fail("a 4-byte value", 4);
        return false;
    }
    // In the reversed order the bytes 00 00 00 05 load as 0x05000000 on a little-endian machine,
    // and the swap gives 5.
    if (byteOrder != DataStreamNativeOrder)
    {
        out = __builtin_bswap32(out);
    }
    return true;
}

bool DataStreamReader::ReadInt32(int32_t& out)
{
    uint32_t bits;
    const bool ok = ReadUInt32(bits);
    out = static_cast<int32_t>(bits);
    return ok;
}

bool DataStreamReader::ReadStringLength(uint32_t& length)
{
    if (!ReadUInt32(length))
    {
        return false;
    }
    // Checked before a string is resized, so a damaged length cannot ask for a huge buffer.
    if (length > size - cursor)
    {
        Fail("a string", length);
        return false;
    }
    return true;
}

bool DataStreamReader::ReadString(std::string& out)
{
    out.clear();
    uint32_t length;
    if (!ReadStringLength(length))
    {
        return false;
    }
    out.resize(length);
    if (!ReadBytes(out.data(), length))
    {
        out.clear();
        Fail("a string", length);
        return false;
    }
    return true;
}

bool DataStreamReader::ReadString(AsciiString& out)
{
    out = AsciiString::EmptyString;
    uint32_t length;
    if (!ReadStringLength(length))
    {
        return false;
    }
    if (length > AsciiString::kMaxLength)
    {
        Fail("a string longer than a string holds", length);
        return false;
    }
    if (file == nullptr)
    {
        out.Assign(reinterpret_cast<const char*>(base + cursor), length);
        cursor += length;
        return true;
    }
    out.Resize(length);
    if (!ReadBytes(out.GetWriteBuffer(), length))
    {
        out = AsciiString::EmptyString;
        Fail("a string", length);
        return false;
    }
    return true;
}

} // namespace Pelvane
