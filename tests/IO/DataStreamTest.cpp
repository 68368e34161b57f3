/*
 * Tests the binary stream reader and writer, alone and as a pair. The reader takes integers and
 * length-prefixed strings from a memory block or an open file, and an order word decides whether
 * the bytes of a value are reversed. A read that needs more bytes than remain returns false,
 * clears its output, moves to the end and sets an error flag that stays set. The writer puts an
 * order marker first, then its values, and a round trip checks that the two agree. Outputs are
 * often preset to junk such as \"stale\" to show that a failed or empty read overwrites them.
 */
#include "IO/DataStreamReader.h"
#include "IO/DataStreamWriter.h"
#include "IO/File.h"
#include "IO/NativeFileSystem.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Takes ints so that characters and hex values can mix in one list. Each is cut to its low eight
// bits.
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

TEST(DataStreamReader, AShortReadSetsTheFlagYieldsZeroAndEndsTheStream)
{
    const auto data = Bytes({1, 2, 3, 4, 5, 6});
    DataStreamReader reader(data.data(), 6, DataStreamNativeOrder);
    uint32_t value = 0xDEAD;
    EXPECT_TRUE(reader.ReadUInt32(value));
    // The bytes 1, 2, 3, 4 in little-endian order, so this expectation holds on a little-endian
    // machine.
    EXPECT_EQ(value, 0x04030201u);
    EXPECT_FALSE(reader.HasError());

    EXPECT_FALSE(reader.ReadUInt32(value));
    EXPECT_TRUE(reader.HasError());
    EXPECT_EQ(value, 0u);
    // Two bytes were left where four were needed. The position goes to the end, 6, instead of
    // staying at 4, so the leftover bytes cannot be taken for another value.
    EXPECT_EQ(reader.GetPosition(), 6u);

    // The flag stays, and every later read is short too.
    int32_t signedValue = 5;
    EXPECT_FALSE(reader.ReadInt32(signedValue));
    EXPECT_EQ(signedValue, 0);
    EXPECT_TRUE(reader.HasError());
}

TEST(DataStreamReader, ReversesValuesUnlessTheWordIsTheMachineOrder)
{
    struct Case
    {
        uint32_t order;
        std::vector<uint8_t> bytes;
        uint32_t expected;
    };
    // The same bytes 0, 0, 1, 0 give 1 << 8 = 256 when reversed and 1 << 16 = 65536 in the
    // machine's order.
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

    // Uses the last row of the table: 0xFFFFFFFE read as a signed value is -2. Adding rows before
    // it would shift the index.
    DataStreamReader negative(cases[3].bytes.data(), 4, DataStreamReversedOrder);
    int32_t signedValue = 0;
    EXPECT_TRUE(negative.ReadInt32(signedValue));
    EXPECT_EQ(signedValue, -2);
}

TEST(DataStreamReader, ReadsLengthPrefixedStrings)
{
    // Three strings, each a four-byte length and then its bytes: an empty one, \"abc\", and \"x\"
    // followed by a NUL. That makes 4 + 7 + 6 = 17 bytes.
    const auto data = Bytes({0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 2, 'x', 0});
    DataStreamReader reader(data.data(), static_cast<uint32_t>(data.size()), DataStreamReversedOrder);
    std::string text = "stale";
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(reader.GetPosition(), 4u);

    AsciiString ascii;
    EXPECT_TRUE(reader.ReadString(ascii));
    EXPECT_STREQ(ascii.CStr(), "abc");

    // Embedded NULs are kept as bytes.
    EXPECT_TRUE(reader.ReadString(text));
    // The explicit length 2 is needed, as building from the literal alone would stop at the NUL.
    EXPECT_EQ(text, std::string("x\0", 2));
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(DataStreamReader, AStringLongerThanTheStreamIsAShortRead)
{
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // The first row claims 4 bytes with 3 left. The second claims 0xFFFFFFF0, which a signed
    // comparison would take for -16. The third ends inside the length itself.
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

        // The second string type gets its own reader, because the failed read above has used up
        // the first one.
        DataStreamReader asciiReader(c.bytes.data(), size, DataStreamReversedOrder);
        AsciiString ascii("stale");
        EXPECT_FALSE(asciiReader.ReadString(ascii));
        EXPECT_TRUE(asciiReader.HasError());
        EXPECT_EQ(ascii.Length(), 0u);
        EXPECT_EQ(asciiReader.GetPosition(), size);
    }
}

TEST(DataStreamReader, ANullBlockIsAnEmptyStream)
{
    // The claimed size of 100 is dropped when there is no block, so no read can follow the null
    // pointer.
    DataStreamReader reader(nullptr, 100, DataStreamNativeOrder);
    EXPECT_EQ(reader.GetSize(), 0u);
    uint32_t value = 1;
    EXPECT_FALSE(reader.ReadUInt32(value));
    EXPECT_EQ(value, 0u);
}

TEST(DataStreamWriter, WritesWhatAReaderGivenItsMarkerReadsBack)
{
    DataStreamWriter writer;
    ASSERT_EQ(writer.GetSize(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(writer.GetData(), writer.GetData() + 4), Bytes({1, 2, 3, 4}));

    const std::string longText(40, 'q'); // beyond the inline size of a string
    EXPECT_TRUE(writer.WriteUInt32(0xCAFEF00Du));
    EXPECT_TRUE(writer.WriteInt32(-123));
    // The length 3 is passed so that the NUL in the middle is written too.
    EXPECT_TRUE(writer.WriteString(std::string("a\0b", 3)));
    EXPECT_TRUE(writer.WriteString(AsciiString(longText.c_str())));
    EXPECT_TRUE(writer.WriteString(std::string()));

    DataStreamReader reader(writer.GetData(), writer.GetSize(), DataStreamReversedOrder);
    uint32_t marker = 0;
    uint32_t u = 0;
    int32_t i = 0;
    std::string s1;
    AsciiString s2;
    std::string s3 = "stale";
    // The results are ignored here because the error flag stays set: one HasError check after the
    // last read covers all six.
    reader.ReadUInt32(marker);
    reader.ReadUInt32(u);
    reader.ReadInt32(i);
    reader.ReadString(s1);
    reader.ReadString(s2);
    reader.ReadString(s3);
    EXPECT_FALSE(reader.HasError());
    // The writer's first bytes 1, 2, 3, 4 read as 0x01020304 under the reversed order, which is
    // the order word itself. A reader can thus learn the order from the data.
    EXPECT_EQ(marker, DataStreamReversedOrder);
    EXPECT_EQ(u, 0xCAFEF00Du);
    EXPECT_EQ(i, -123);
    EXPECT_EQ(s1, std::string("a\0b", 3));
    EXPECT_STREQ(s2.CStr(), longText.c_str());
    EXPECT_TRUE(s3.empty());
    // Nothing is left over, so strings carry no padding or terminator: 4 + 4 + 4 + 7 + 44 + 4 = 67
    // bytes.
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

class DataStreamFileTest : public TempFolderTest
{
};

TEST_F(DataStreamFileTest, ReadsAnOpenFileWithinItsSize)
{
    DataStreamWriter writer;
    writer.WriteUInt32(77);
    writer.WriteString(std::string("level-one"));
    writer.WriteString(std::string("x"));
    // Cut the last string short: its length says 1, no byte follows.
    WriteText("stream.bin", std::string(reinterpret_cast<const char*>(writer.GetData()), writer.GetSize() - 1));

    NativeFileSystem fs;
    fs.SetRoot(folder.string().c_str(), true);
    File file("stream.bin");
    ASSERT_TRUE(file.Open(&fs));

    DataStreamReader reader(file, DataStreamReversedOrder);
    // The full stream is 4 + 4 + 13 + 5 = 26 bytes, so the file holds 25.
    EXPECT_EQ(reader.GetSize(), writer.GetSize() - 1);
    uint32_t marker = 0;
    uint32_t value = 0;
    AsciiString name;
    EXPECT_TRUE(reader.ReadUInt32(marker));
    EXPECT_TRUE(reader.ReadUInt32(value));
    EXPECT_TRUE(reader.ReadString(name));
    EXPECT_EQ(value, 77u);
    EXPECT_STREQ(name.CStr(), "level-one");
    EXPECT_FALSE(reader.HasError());

    std::string last = "stale";
    // The length at position 21 reads as 1 and leaves the stream at 25, its end, so the one
    // character is missing.
    EXPECT_FALSE(reader.ReadString(last));
    EXPECT_TRUE(reader.HasError());
    EXPECT_TRUE(last.empty());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_TRUE(file.Close());
}

TEST_F(DataStreamFileTest, AFileThatIsNotOpenIsAnEmptyStream)
{
    // Open is never called, so the reader has to cope with a file that has no handle and no size.
    File file("absent.bin");
    DataStreamReader reader(file, DataStreamNativeOrder);
    uint32_t value = 3;
    EXPECT_FALSE(reader.ReadUInt32(value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.HasError());
}
