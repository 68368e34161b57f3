// Binary streams come from disk and may be damaged or hostile: every read
// must stay inside the stream, a short read must yield 0 (or an empty string)
// and end the stream, and whatever was read must survive a round trip through
// the writer.
#include "IO/Files/DataStreamReader.h"
#include "IO/Files/DataStreamWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Item
{
    int kind; // 0 u32, 1 i32, 2 byte string, 3 AsciiString
    uint32_t number;
    std::string text;
    uint32_t offset; // where the value lay in the stream
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0;
    // The first byte picks the byte order; the rest is the stream.
    const uint32_t order = (data[0] & 1) != 0 ? DataStreamNativeOrder : DataStreamReversedOrder;
    const uint32_t streamSize = uint32_t(size - 1);
    DataStreamReader reader(data + 1, streamSize, order);

    std::vector<Item> items;
    uint32_t selector = 0;
    while (reader.ReadUInt32(selector))
    {
        const uint32_t before = reader.GetPosition();
        Item item{int(selector & 3), 0, {}, before};
        bool ok = false;
        if (item.kind == 0)
        {
            ok = reader.ReadUInt32(item.number);
        }
        else if (item.kind == 1)
        {
            int32_t value = 0;
            ok = reader.ReadInt32(value);
            item.number = uint32_t(value);
        }
        else if (item.kind == 2)
        {
            ok = reader.ReadString(item.text);
            Check(!ok || reader.GetPosition() == before + 4 + item.text.size());
        }
        else
        {
            AsciiString text("stale");
            ok = reader.ReadString(text);
            item.text.assign(text.CStr(), text.Length());
            Check(!ok || reader.GetPosition() == before + 4 + item.text.size());
        }
        Check(reader.GetPosition() <= streamSize);
        if (!ok)
        {
            Check(item.number == 0 && item.text.empty());
            break;
        }
        items.push_back(item);
    }
    Check(reader.HasError());
    Check(reader.GetPosition() == streamSize && reader.GetRemaining() == 0);
    Check(!reader.ReadUInt32(selector) && selector == 0);

    // What was read, written again in the same order, reads back the same,
    // whatever room the writer started with (bits 1-7 of the first byte: 0
    // is none, so the writes alone make the room).
    DataStreamWriter writer(order);
    const uint32_t room = data[0] >> 1;
    Check(writer.Reserve(room));
    Check(writer.GetCapacity() == room);
    for (const Item& item : items)
    {
        const uint32_t before = writer.GetSize();
        if (item.kind < 2)
            Check(writer.WriteUInt32(item.number) && writer.GetSize() == before + 4);
        else
            Check(writer.WriteString(item.text) && writer.GetSize() == before + 4 + item.text.size());
        Check(writer.GetCapacity() >= writer.GetSize());
        // Byte for byte what the reader took.
        const uint32_t length = writer.GetSize() - before;
        Check(std::memcmp(writer.GetData() + before, data + 1 + item.offset, length) == 0);
    }
    // Every word and string came off the stream once, so the writer gives
    // back no more than the stream held.
    Check(writer.GetSize() <= streamSize);
    DataStreamReader again(writer.GetData(), writer.GetSize(), order);
    for (const Item& item : items)
    {
        if (item.kind < 2)
        {
            uint32_t value = 0;
            Check(again.ReadUInt32(value) && value == item.number);
        }
        else
        {
            std::string text;
            Check(again.ReadString(text) && text == item.text);
        }
    }
    Check(!again.HasError() && again.GetRemaining() == 0);
    return 0;
}
