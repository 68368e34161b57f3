/*
 * Checks the binary stream reader and writer against hand-written byte arrays, against each other
 * and on a file on disk. The byte order is a word handed to both ends and is not stored in the
 * data, so each test picks it and must use the same one for writing and reading back. Strings
 * travel as a four-byte length followed by their bytes, with no terminator. A read that runs short
 * sets an error flag that stays set, which lets several tests make a run of reads and check the
 * flag once at the end.
 */
#include "IO/Files/DataStreamReader.h"
#include "IO/Files/DataStreamWriter.h"
#include "IO/Files/File.h"
#include "IO/Files/NativeFileSystem.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Takes ints so that hex bytes and character literals mix in one list. Each is cut to its low
// eight bits, so an entry above 255 would silently lose its upper part.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int b : list)
    {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

} // namespace

// Six bytes hold one whole uint32 and half of the next, so the second read is the short one. The
// expected 0x04030201 puts the first byte lowest, so the test assumes a little-endian machine.
TEST(DataStreamReader, AShortReadSetsTheFlagYieldsZeroAndEndsTheStream)
{
    const auto data = Bytes({1, 2, 3, 4, 5, 6});
    DataStreamReader reader(data.data(), 6, DataStreamNativeOrder);
    uint32_t value = 0xDEAD;
    EXPECT_TRUE(reader.ReadUInt32(value));
    EXPECT_EQ(value, 0x04030201u);
    EXPECT_FALSE(reader.HasError());

    // Two bytes are left for a four-byte read. The value is zeroed rather than half filled, and
    // the position jumps to the end at 6 instead of staying at 4.
    EXPECT_FALSE(reader.ReadUInt32(value));
    EXPECT_TRUE(reader.HasError());
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(reader.GetPosition(), 6u);

    // The flag stays, and every later read is short too.
    int32_t signedValue = 5;
    // The 5 set beforehand shows that the failed read itself writes the zero.
    EXPECT_FALSE(reader.ReadInt32(signedValue));
    EXPECT_EQ(signedValue, 0);
    EXPECT_TRUE(reader.HasError());
}

// The same four bytes give different numbers by order: 0, 0, 1, 0 is 1 * 256 when reversed and 1 *
// 65536 in the native order.
TEST(DataStreamReader, ReversesValuesUnlessTheWordIsTheMachineOrder)
{
    struct Case
    {
        uint32_t order;
        std::vector<uint8_t> bytes;
        uint32_t expected;
    };
    const Case cases[] = {
        {DataStreamReversedOrder, Bytes({0, 0, 1, 0}), 256u},
        {DataStreamNativeOrder, Bytes({0, 0, 1, 0}), 65536u},
        {0u, Bytes({0x12, 0x34, 0x56, 0x78}), 0x12345678u}, // any other word reverses
        {DataStreamReversedOrder, Bytes({0xFF, 0xFF, 0xFF, 0xFE}), 0xFFFFFFFEu},
    };
    for (const Case& c : cases)
    {
        DataStreamReader reader(c.bytes.data(), 4, c.order);
        uint32_t value = 0;
        EXPECT_TRUE(reader.ReadUInt32(value));
        EXPECT_EQ(value, c.expected) << std::hex << c.order;
    }

    // Borrows the bytes of the last case: 0xFFFFFFFE read as a signed value is -2, so the reversal
    // has to happen on the raw bits before the sign is taken.
    DataStreamReader negative(cases[3].bytes.data(), 4, DataStreamReversedOrder);
    int32_t signedValue = 0;
    EXPECT_TRUE(negative.ReadInt32(signedValue));
    EXPECT_EQ(signedValue, -2);
}

TEST(DataStreamReader, ReadsLengthPrefixedStrings)
{
    // Three strings back to back: an empty one (4 bytes), "abc" (4 + 3) and "x" with a NUL (4 +
    // 2), 17 bytes in all.
    const auto data = Bytes({0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 2, 'x', 0});
    DataStreamReader reader(data.data(), static_cast<uint32_t>(data.size()), DataStreamReversedOrder);
    std::string text = "stale";
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, "");
    // An empty string takes up only its length word, so nothing past the first four bytes is
    // consumed.
    EXPECT_EQ(reader.GetPosition(), 4u);

    AsciiString ascii;
    EXPECT_TRUE(reader.ReadString(ascii));
    EXPECT_STREQ(ascii.CStr(), "abc");

    // Embedded NULs are kept as bytes.
    EXPECT_TRUE(reader.ReadString(text));
    // The explicit length 2 matters: built from the literal alone, the expected string would stop
    // at the NUL and be just "x".
    EXPECT_EQ(text, std::string("x\0", 2));
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

// Whether the length word or the text behind it is cut off, the outcome is the same: the output is
// emptied, the flag is set and the position goes to the end. Both string types must agree on this.
TEST(DataStreamReader, AStringLongerThanTheStreamIsAShortRead)
{
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // The first claims 4 bytes where 3 follow. The second claims 0xFFFFFFF0, nearly 4 GiB, where
    // one follows, so the length has to be compared with what remains before it is relied on. The
    // third has only half of the length word.
    const Case cases[] = {
        {"length one past the end", Bytes({0, 0, 0, 4, 'a', 'b', 'c'})},
        {"hostile length", Bytes({0xFF, 0xFF, 0xFF, 0xF0, 'a'})},
        {"length cut short", Bytes({0, 0})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const uint32_t size = static_cast<uint32_t>(c.bytes.size());
        DataStreamReader stdReader(c.bytes.data(), size, DataStreamReversedOrder);
        std::string text = "stale";
        EXPECT_FALSE(stdReader.ReadString(text));
        EXPECT_TRUE(stdReader.HasError());
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(stdReader.GetPosition(), size);

        // A second reader is needed because the first now stands at its end with the flag set, and
        // every read from it would fail.
        DataStreamReader asciiReader(c.bytes.data(), size, DataStreamReversedOrder);
        AsciiString ascii("stale");
        EXPECT_FALSE(asciiReader.ReadString(ascii));
        EXPECT_TRUE(asciiReader.HasError());
        EXPECT_EQ(ascii.Length(), 0u);
        EXPECT_EQ(asciiReader.GetPosition(), size);
    }
}

// The given size of 100 is dropped along with the null pointer. If it were kept, the first read
// would go through the null pointer.
TEST(DataStreamReader, ANullBlockIsAnEmptyStream)
{
    DataStreamReader reader(nullptr, 100, DataStreamNativeOrder);
    EXPECT_EQ(reader.GetSize(), 0u);
    uint32_t value = 1;
    EXPECT_FALSE(reader.ReadUInt32(value));
    EXPECT_EQ(value, 0u);
}

// Runs the same values through both orders. The strings cover an embedded NUL, a long text and an
// empty one, written through both string types.
TEST(DataStreamWriter, WritesWhatAReaderGivenTheSameOrderReadsBack)
{
    const std::string longText(40, 'q'); // beyond the inline size of a string
    for (const uint32_t order : {DataStreamNativeOrder, DataStreamReversedOrder})
    {
        SCOPED_TRACE(order);
        DataStreamWriter writer(order);
        // Eight bytes cover only the two integers, so the strings that follow force the buffer to
        // grow with data already in it.
        ASSERT_TRUE(writer.Reserve(8));
        EXPECT_TRUE(writer.WriteUInt32(0xCAFEF00Du));
        EXPECT_TRUE(writer.WriteInt32(-123));
        EXPECT_TRUE(writer.WriteString(std::string("a\0b", 3)));
        EXPECT_TRUE(writer.WriteString(AsciiString(longText.c_str())));
        EXPECT_TRUE(writer.WriteString(std::string()));
        // Each string costs four bytes more than its text: 4 + 3, 4 + 40 and 4 + 0. With the two
        // integers that makes 63.
        EXPECT_EQ(writer.GetSize(), 4u + 4u + 7u + 44u + 4u);

        DataStreamReader reader(writer.GetData(), writer.GetSize(), order);
        uint32_t u = 0;
        int32_t i = 0;
        std::string s1;
        AsciiString s2;
        std::string s3 = "stale";
        // The results of these reads are not checked one by one. The error flag stays set after a
        // short read, so the single check below covers all five.
        reader.ReadUInt32(u);
        reader.ReadInt32(i);
        reader.ReadString(s1);
        reader.ReadString(s2);
        reader.ReadString(s3);
        EXPECT_FALSE(reader.HasError());
        EXPECT_EQ(u, 0xCAFEF00Du);
        EXPECT_EQ(i, -123);
        EXPECT_EQ(s1, std::string("a\0b", 3));
        EXPECT_STREQ(s2.CStr(), longText.c_str());
        EXPECT_TRUE(s3.empty());
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
}

// Pins the exact bytes, which a round trip cannot do: a reader and writer sharing the same wrong
// layout would still agree. The output begins directly with the first value, so nothing in it
// tells a reader which order was used.
TEST(DataStreamWriter, WritesTheChosenOrderAndNoMarker)
{
    struct Case
    {
        uint32_t order;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {DataStreamReversedOrder, Bytes({0, 0, 0, 3, 'a', 'b', 'c', 0x12, 0x34, 0x56, 0x78})},
        {DataStreamNativeOrder, Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0x78, 0x56, 0x34, 0x12})},
        // Any word but the native one reverses.
        {0x11111111u, Bytes({0, 0, 0, 3, 'a', 'b', 'c', 0x12, 0x34, 0x56, 0x78})},
    };
    for (const Case& c : cases)
    {
        DataStreamWriter writer(c.order);
        writer.Reserve(4);
        EXPECT_TRUE(writer.WriteString(std::string("abc")));
        EXPECT_TRUE(writer.WriteUInt32(0x12345678u));
        // Comparing whole vectors also checks the size, so a stray byte before or after the 11
        // expected ones would fail.
        EXPECT_EQ(std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize()), c.bytes) << c.order;
    }
}

TEST(DataStreamWriter, ReservesAndDoublesItsRoom)
{
    DataStreamWriter writer(DataStreamReversedOrder);
    // Zero and negative requests succeed without doing anything, and no block is allocated for
    // them.
    EXPECT_TRUE(writer.Reserve(0));
    EXPECT_TRUE(writer.Reserve(-5));
    EXPECT_EQ(writer.GetData(), nullptr);
    EXPECT_EQ(writer.GetCapacity(), 0u);

    ASSERT_TRUE(writer.Reserve(16));
    EXPECT_EQ(writer.GetCapacity(), 16u);
    writer.WriteUInt32(1);
    writer.WriteUInt32(2);
    writer.WriteUInt32(3);
    ASSERT_EQ(writer.GetSize(), 12u);
    // 10 bytes into 16 holding 12: doubled once.
    EXPECT_TRUE(writer.WriteString(std::string("abcdef")));
    EXPECT_EQ(writer.GetCapacity(), 32u);
    // 64 more into 32 holding 22: doubled twice.
    EXPECT_TRUE(writer.WriteString(std::string(60, 'x')));
    // The 22 bytes held plus 64 make 86, which 64 cannot hold, so the capacity goes on to 128.
    EXPECT_EQ(writer.GetCapacity(), 128u);
    // Reserve adds to the capacity and keeps what was written.
    EXPECT_TRUE(writer.Reserve(3));
    // 128 + 3 gives 131: an explicit request is added exactly and is not rounded up to a doubled
    // size.
    EXPECT_EQ(writer.GetCapacity(), 131u);
    EXPECT_TRUE(writer.Reserve(-1));
    EXPECT_EQ(writer.GetCapacity(), 131u);

    // Reads everything back to show that each change of capacity carried the earlier bytes over.
    DataStreamReader reader(writer.GetData(), writer.GetSize(), DataStreamReversedOrder);
    uint32_t a = 0, b = 0, c = 0;
    std::string first, second;
    reader.ReadUInt32(a);
    reader.ReadUInt32(b);
    reader.ReadUInt32(c);
    reader.ReadString(first);
    reader.ReadString(second);
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(a + b + c, 6u);
    EXPECT_EQ(first, "abcdef");
    EXPECT_EQ(second, std::string(60, 'x'));

    // A writer given no room starts at the size of its first write.
    DataStreamWriter bare(DataStreamNativeOrder);
    // A capacity of 0 stays 0 however often it is doubled, so the first write sets it to its own 4
    // bytes and the second doubles it to 8.
    EXPECT_TRUE(bare.WriteUInt32(7));
    EXPECT_EQ(bare.GetCapacity(), 4u);
    EXPECT_TRUE(bare.WriteUInt32(8));
    EXPECT_EQ(bare.GetCapacity(), 8u);
    EXPECT_EQ(bare.GetSize(), 8u);
}

// A refused request must leave the writer as it was: same capacity, same block, same bytes, and
// still able to take writes.
TEST(DataStreamWriter, RefusesToReservePastFourGiBAndKeepsTheStream)
{
    DataStreamWriter writer(DataStreamReversedOrder);
    ASSERT_TRUE(writer.Reserve(16));
    writer.WriteUInt32(0xA1A2A3A4u);
    writer.WriteString(std::string("abcd"));
    const std::vector<uint8_t> before(writer.GetData(), writer.GetData() + writer.GetSize());
    // The pointer is kept next to the copy of the bytes, since equal contents alone would not show
    // that the block stayed in place.
    const uint8_t* data = writer.GetData();

    // Each would make a capacity of 4 GiB or more.
    for (const int64_t n : {int64_t(DataStreamWriter::MaxCapacity) - 15, int64_t(1) << 32, INT64_MAX})
    {
        EXPECT_FALSE(writer.Reserve(n)) << n;
        EXPECT_EQ(writer.GetCapacity(), 16u);
        EXPECT_EQ(writer.GetData(), data);
        EXPECT_EQ(std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize()), before);
    }
    // The 12 bytes held plus 4 fill the 16 exactly, so this write needs no growth.
    EXPECT_TRUE(writer.WriteUInt32(5));
    EXPECT_EQ(writer.GetSize(), before.size() + 4);
}

// Asks the size calculation directly, so the limits near 4 GiB can be checked without allocating
// that much memory.
TEST(DataStreamWriter, GrowsUpToWhatAReaderAddresses)
{
    constexpr uint32_t Max = DataStreamWriter::MaxCapacity;
    struct Case
    {
        uint32_t capacity;
        uint32_t used;
        uint64_t count;
        // 0 means refused. It cannot be confused with a real answer here, since each case asks for
        // at least one byte.
        uint64_t grown;
    };
    // In the first case 12 + 4 fits 16 exactly and nothing grows. From 1 with 101 bytes needed,
    // doubling runs 2, 4, 8 up to 128. At 0xC0000000 the need is 0xC0000010, which still fits
    // below the limit although a doubled capacity would not, so the limit itself is used.
    const Case cases[] = {
        {16, 12, 4, 16},
        {16, 12, 10, 32},
        {0, 0, 9, 9},
        {1, 1, 100, 128},
        // Doubling would pass the limit: the capacity stops at it.
        {0x80000000u, 0x80000000u, 1, Max},
        {0xC0000000u, 0xBFFFFFF0u, 0x20, Max},
        {Max - 4, Max - 8, 8, Max},
        // No capacity holds the bytes: refused.
        {Max, Max, 1, 0},
        {0x80000000u, 0x80000000u, 0x80000000u, 0},
        {16, 12, uint64_t(1) << 32, 0},
        {0, 0, uint64_t(Max) + 1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DataStreamWriter::GrownCapacity(c.capacity, c.used, c.count), c.grown)
            << c.capacity << " " << c.used << " " << c.count;
    }
}

// Adds nothing to its base. It gives the tests that need a folder on disk a suite name of their
// own.
class DataStreamFileTest : public TempFolderTest
{
};

// The writer's 22 bytes (4, then 4 + 9, then 4 + 1) are stored without the last one, so the file
// has 21 and its final string is short by a byte.
TEST_F(DataStreamFileTest, ReadsAnOpenFileWithinItsSize)
{
    DataStreamWriter writer(DataStreamReversedOrder);
    writer.WriteUInt32(77);
    writer.WriteString(std::string("level-one"));
    writer.WriteString(std::string("x"));
    // Cut the last string short: its length says 1, no byte follows.
    WriteText("stream.bin", std::string(reinterpret_cast<const char*>(writer.GetData()), writer.GetSize() - 1));

    NativeFileSystem fs;
    fs.SetRoot(folder.string().c_str(), true);
    File file("stream.bin");
    ASSERT_TRUE(file.Open(&fs));

    // The file must be open by now: the reader takes its size from it, and a file that was never
    // opened reads as empty.
    DataStreamReader reader(file, DataStreamReversedOrder);
    EXPECT_EQ(reader.GetSize(), writer.GetSize() - 1);
    uint32_t value = 0;
    AsciiString name;
    EXPECT_TRUE(reader.ReadUInt32(value));
    EXPECT_TRUE(reader.ReadString(name));
    EXPECT_EQ(value, 77u);
    EXPECT_STREQ(name.CStr(), "level-one");
    EXPECT_FALSE(reader.HasError());

    std::string last = "stale";
    // The length word is still read in full and says 1, but no byte is left. The string comes back
    // empty with the flag set, just as for a stream in memory.
    EXPECT_FALSE(reader.ReadString(last));
    EXPECT_TRUE(reader.HasError());
    EXPECT_TRUE(last.empty());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_TRUE(file.Close());
}

// The file was never opened and no file system is involved, so the reader has nothing to measure.
// It acts like the reader on a null block: the first read is short and yields 0.
TEST_F(DataStreamFileTest, AFileThatIsNotOpenIsAnEmptyStream)
{
    File file("absent.bin");
    DataStreamReader reader(file, DataStreamNativeOrder);
    uint32_t value = 3;
    EXPECT_FALSE(reader.ReadUInt32(value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.HasError());
}
