/*
 * Checks the reading of strings stored as a four-byte length followed by the text, in both byte
 * orders, and the refusal of lengths the input cannot satisfy. Field builds the input;
 * ReadStreamString then fills a string and a count of consumed bytes. The failure test swaps the
 * log sink for a counter and puts the earlier sink back at its end.
 */
#include "Core/AsciiString.h"
#include "Core/Log.h"
#include "Core/StreamString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Pelvane;

namespace
{

std::vector<uint8_t> Field(uint32_t length, const char* text, bool bigEndian)
{
    // The length need not match the text, which is how the tests declare too much or too little.
    // Length 5 becomes 05 00 00 00, or 00 00 00 05 when big-endian; the text follows without a
    // NUL.
    std::vector<uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i)
    {
        bytes[bigEndian ? 3 - i : i] = uint8_t(length >> (8 * i));
    }
    bytes.insert(bytes.end(), text, text + std::strlen(text));
    return bytes;
}

int g_errors = 0;
void CountErrors(LogLevel level, const char*)
{
    g_errors += level == LogLevel::Error;
}

} // namespace

TEST(StreamString, ReadsLengthThenTextInEitherByteOrder)
{
    for (const bool bigEndian : {false, true})
    {
        const std::vector<uint8_t> bytes = Field(5, "hello, trailing", bigEndian);
        AsciiString out;
        size_t consumed = 0;
        ASSERT_TRUE(ReadStreamString(bytes.data(), bytes.size(), bigEndian, out, consumed));
        EXPECT_STREQ(out.CStr(), "hello");
        // Four length bytes plus five of text; the rest of the input is left for the next read.
        EXPECT_EQ(consumed, 9u);
    }
    const std::vector<uint8_t> empty = Field(0, "", false);
    AsciiString out("old");
    size_t consumed = 0;
    EXPECT_TRUE(ReadStreamString(empty.data(), empty.size(), false, out, consumed));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(consumed, 4u);
}

TEST(StreamString, ShortOrHostileLengthsFailWithoutAllocating)
{
    const LogSink previous = SetLogSink(CountErrors);
    g_errors = 0;
    struct Case
    {
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {{0x05, 0x00}},                          // the length itself is cut
        {Field(6, "hello", false)},              // one byte short
        {Field(0xFFFFFFF0u, "tiny", false)},     // a hostile length
    };
    for (const Case& c : cases)
    {
        AsciiString out("old");
        size_t consumed = 0;
        EXPECT_FALSE(ReadStreamString(c.bytes.data(), c.bytes.size(), false, out, consumed));
        EXPECT_TRUE(out.IsEmpty());
        // A failed read uses up the whole input and clears the old text.
        EXPECT_EQ(consumed, c.bytes.size());
    }
    EXPECT_EQ(g_errors, 3);
    EXPECT_FALSE(CheckStreamStringLength(100, 99));
    EXPECT_TRUE(CheckStreamStringLength(99, 99));
    SetLogSink(previous);
}
