#include "Audio/Decoding/MemoryDataStream.h"

#include <gtest/gtest.h>

#include <cstring>

using Pelvane::MemoryDataStream;

TEST(MemoryDataStream, SeeksWithinTheDataOnlyAndKeepsThePositionOtherwise)
{
    const char bytes[10] = {};
    struct Case
    {
        int32_t offset;
        int32_t whence;
        bool ok;
        uint32_t position; // after the seek, starting from 4
    } cases[] = {
        {0, 0, true, 0},   {10, 0, true, 10}, {11, 0, false, 4}, {-1, 0, false, 4},
        {3, 1, true, 7},   {-4, 1, true, 0},  {-5, 1, false, 4}, {7, 1, false, 4},
        {0, 2, true, 10},  {-10, 2, true, 0}, {1, 2, false, 4},  {-11, 2, false, 4},
        {0, 3, false, 4},  {0, -1, false, 4},
    };
    for (const Case& c : cases)
    {
        MemoryDataStream stream(bytes, sizeof(bytes), 4);
        EXPECT_EQ(stream.Seek(c.offset, c.whence), c.ok) << c.offset << " from " << c.whence;
        EXPECT_EQ(stream.Tell(), c.position) << c.offset << " from " << c.whence;
        EXPECT_TRUE(stream.IsSeekable());
    }
}

TEST(MemoryDataStream, ReadsWholeItemsOnlyAndStopsAtTheEnd)
{
    const char bytes[] = "abcdefghij";
    MemoryDataStream stream(bytes, 10);
    char out[16] = {};
    EXPECT_EQ(stream.Read(out, 3, 2), 2u);
    EXPECT_EQ(std::memcmp(out, "abcdef", 6), 0);
    EXPECT_EQ(stream.Remaining(), 4u);
    EXPECT_EQ(stream.Read(out, 3, 5), 1u); // 4 bytes left: one item of 3
    EXPECT_EQ(std::memcmp(out, "ghi", 3), 0);
    EXPECT_EQ(stream.Tell(), 9u);
    EXPECT_EQ(stream.Read(out, 2, 1), 0u);
    EXPECT_EQ(stream.Tell(), 9u);
}

TEST(MemoryDataStream, HostileItemSizesReadNothingOrOnlyWhatIsThere)
{
    const char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char out[8] = {};
    MemoryDataStream stream(bytes, 8);
    // A zero item size used to divide by zero.
    EXPECT_EQ(stream.Read(out, 0, 100), 0u);
    // 0x10000 * 0x10000 wraps to 0 in 32 bits, which used to pass the
    // bounds check and copy 4 GB.
    EXPECT_EQ(stream.Read(out, 0x10000, 0x10000), 0u);
    EXPECT_EQ(stream.Read(out, 4, 0x40000001), 2u); // 4 * count wraps to 4
    EXPECT_EQ(stream.Tell(), 8u);
}
