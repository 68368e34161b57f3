// Binary XML images come from disk and archives: every damaged or hostile
// image must end in an error, never a read outside it.
#include "IO/Documents/BinaryXmlReader.h"
#include "IO/Documents/BinaryXmlWriter.h"
#include "IO/Documents/XmlFile.h"
#include "XmlTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Turns XML text into a binary image by parsing and writing it. The checks are EXPECT and not
// ASSERT because a fatal assertion can only be used in a function returning void.
std::vector<uint8_t> ImageOf(const std::string& text)
{
    TiXmlDocument document;
    EXPECT_TRUE(XmlFile::LoadFromMemory(document, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
    std::vector<uint8_t> image;
    EXPECT_TRUE(BinaryXmlWriter::Write(document, image));
    return image;
}

// Puts the value together from its highest byte down, so it reads little-endian on every machine:
// 0x10, 0, 0, 0 gives 16. There is no bounds check; the caller must know that four bytes follow.
uint32_t U32At(const std::vector<uint8_t>& image, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | image[at + i];
    return value;
}

// The inverse of U32At, lowest byte first: 0x40000000 is stored as 0, 0, 0, 0x40. The image keeps
// its size.
void PutU32(std::vector<uint8_t>& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = uint8_t(value >> (8 * i));
}

// Position of the first record: after the header, the strings and topCount.
size_t FirstRecord(const std::vector<uint8_t>& image)
{
    // Offset 8 holds the size of the string table in bytes. An empty document gives 12 + 0 + 4 =
    // 16, which is its end, so the result is a record only if there is one.
    return BinaryXmlHeaderSize + U32At(image, 8) + 4;
}

// Images take the same entry point as XML text, so these tests also cover the choice between the
// two forms.
bool Load(TiXmlDocument& document, const std::vector<uint8_t>& image)
{
    return XmlFile::LoadFromMemory(document, image.data(), uint32_t(image.size()));
}

// <r a="1"><c/></r>: the root record is type, name, attributeCount (1), the
// attribute's name and value, childCount.
const char* const Small = "<r a=\"1\"><c/></r>";

TEST(BinaryXmlTest, HeaderAndRecordsFollowTheLayout)
{
    const std::vector<uint8_t> image = ImageOf(Small);
    ASSERT_GE(image.size(), 12u);
    EXPECT_EQ(std::memcmp(image.data(), "bxml", 4), 0);
    // Version and maxDepth are 16-bit little-endian fields at offsets 4 and 6.
    EXPECT_EQ(image[4] | image[5] << 8, 1);
    EXPECT_EQ(image[6] | image[7] << 8, 2); // <c> is at depth 2
    const size_t root = FirstRecord(image);
    EXPECT_EQ(U32At(image, root - 4), 1u);
    EXPECT_EQ(image[root], BinaryXmlElement);
    // String offsets count from the start of the table, right after the 12-byte header, and not
    // from the start of the image.
    EXPECT_STREQ(reinterpret_cast<const char*>(&image[12 + U32At(image, root + 1)]), "r");
    EXPECT_EQ(U32At(image, root + 5), 1u);
    EXPECT_EQ(U32At(image, root + 17), 1u);
    // The root takes 1 byte for its type and five 4-byte fields, so its child starts at 21. The
    // child has no attributes and needs 1 + 4 + 4 + 4 = 13 bytes, which end the image.
    EXPECT_EQ(image[root + 21], BinaryXmlElement);
    EXPECT_EQ(image.size(), root + 21 + 13);
}

TEST(BinaryXmlTest, EveryTruncationFailsCleanly)
{
    const std::vector<uint8_t> image = ImageOf("<?xml version=\"1.0\"?><r a=\"1\" b=\"2\"><!--c--><c>text</c></r>");
    // Starts at 5 because a shorter block is not recognised as binary XML at all. Each later cut,
    // up to one byte short of the whole, has to fail in the binary reader.
    for (size_t size = 5; size < image.size(); ++size)
    {
        std::vector<uint8_t> cut(image.begin(), image.begin() + size);
        TiXmlDocument document;
        EXPECT_FALSE(Load(document, cut)) << size;
        EXPECT_TRUE(document.Error()) << size;
    }
    // The uncut image loads, which shows that the failures above came from the cuts.
    TiXmlDocument whole;
    EXPECT_TRUE(Load(whole, image));
}

// One way to spoil a good image and the error it must give. The lambdas in the table capture
// nothing, so they convert to this plain function pointer.
struct Damage
{
    const char* what;
    void (*apply)(std::vector<uint8_t>& image);
    int error;
};

// The offsets fit only the image of Small. From the first record, +1 is the root's name, +5 its
// attribute count, +9 the attribute's name, +17 the child count and +21 the type of <c>; -4 is the
// top count. An offset equal to the table size is the first one outside it.
const Damage Damages[] = {
    {"version 2", [](std::vector<uint8_t>& image) { image[4] = 2; }, TiXmlBase::TIXML_ERROR_OPENING_FILE},
    {"node list past the end", [](std::vector<uint8_t>& image) { PutU32(image, 8, 0xFFFFFFF0u); }, TiXmlBase::TIXML_ERROR},
    {"string offset past the table", [](std::vector<uint8_t>& image) { PutU32(image, FirstRecord(image) + 1, U32At(image, 8)); },
     TiXmlBase::TIXML_ERROR},
    {"huge string offset", [](std::vector<uint8_t>& image) { PutU32(image, FirstRecord(image) + 9, 0xFFFFFFFFu); },
     TiXmlBase::TIXML_ERROR},
    // The string table shrinks by one byte, so its last string loses its NUL.
    {"string not ended in the table",
     [](std::vector<uint8_t>& image) {
         // The size is lowered before the erase, which reads it again. With a size of 8 it becomes
         // 7, and byte 12 + 7 is the old last byte, the NUL. The records move down by one and
         // still start where the header says.
         PutU32(image, 8, U32At(image, 8) - 1);
         image.erase(image.begin() + 12 + U32At(image, 8));
     },
     TiXmlBase::TIXML_ERROR},
    {"huge attribute count", [](std::vector<uint8_t>& image) { PutU32(image, FirstRecord(image) + 5, 0x40000000u); },
     TiXmlBase::TIXML_ERROR},
    {"huge child count", [](std::vector<uint8_t>& image) { PutU32(image, FirstRecord(image) + 17, 0xFFFFFFFFu); },
     TiXmlBase::TIXML_ERROR},
    {"huge top count", [](std::vector<uint8_t>& image) { PutU32(image, FirstRecord(image) - 4, 0xFFFFFFFFu); },
     TiXmlBase::TIXML_ERROR},
    // The attribute's name points at the table's last byte: an empty string.
    {"attribute without a name", [](std::vector<uint8_t>& image) { PutU32(image, FirstRecord(image) + 9, U32At(image, 8) - 1); },
     TiXmlBase::TIXML_ERROR},
    {"unknown record type", [](std::vector<uint8_t>& image) { image[FirstRecord(image) + 21] = 9; }, TiXmlBase::TIXML_ERROR},
    {"record type 0", [](std::vector<uint8_t>& image) { image[FirstRecord(image)] = 0; }, TiXmlBase::TIXML_ERROR},
    {"nesting deeper than maxDepth", [](std::vector<uint8_t>& image) { image[6] = 1; },
     TiXmlBase::TIXML_ERROR_PARSING_ELEMENT},
    {"maxDepth 0", [](std::vector<uint8_t>& image) { image[6] = 0; }, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT},
};

TEST(BinaryXmlTest, DamagedImagesEndInAnError)
{
    for (const Damage& damage : Damages)
    {
        // Each damage gets a new image, so that changes do not add up.
        std::vector<uint8_t> image = ImageOf(Small);
        damage.apply(image);
        TiXmlDocument document;
        EXPECT_FALSE(Load(document, image)) << damage.what;
        EXPECT_EQ(document.ErrorId(), damage.error) << damage.what;
        // The reader called directly reports the same failure by returning null.
        EXPECT_EQ(ReadBinaryXml(document, image.data(), uint32_t(image.size())), nullptr) << damage.what;
    }
}

TEST(BinaryXmlTest, DepthLimitAdmitsExactlyMaxDepth)
{
    std::vector<uint8_t> image = ImageOf("<a><b><c/></b></a>");
    // Only the low byte of maxDepth is checked and changed here, which is enough for such small
    // depths. <c> sits at depth 3.
    ASSERT_EQ(image[6], 3);
    TiXmlDocument document;
    ASSERT_TRUE(Load(document, image));
    EXPECT_NE(document.RootElement()->FirstChildElement("b")->FirstChildElement("c"), nullptr);

    // The records stay as they were; with the limit at 2, <b> is still allowed and <c> is one
    // level too deep.
    image[6] = 2;
    EXPECT_FALSE(Load(document, image));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
    // What was read before the limit stays: <a><b><c/></b></a> up to <c>.
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_NE(document.RootElement()->FirstChildElement("b"), nullptr);
}

TEST(BinaryXmlTest, EmptyDocumentReadsCleanlyButIsNoDocumentToLoad)
{
    TiXmlDocument empty;
    std::vector<uint8_t> image;
    ASSERT_TRUE(BinaryXmlWriter::Write(empty, image));
    // A header of 12 bytes, no strings, and a 4-byte top count of zero.
    ASSERT_EQ(image.size(), 16u);
    TiXmlDocument document;
    const uint8_t* end = ReadBinaryXml(document, image.data(), uint32_t(image.size()));
    // On success the reader returns the address just past the last byte it used, so this shows
    // that the whole image was read.
    EXPECT_EQ(end, image.data() + image.size());
    EXPECT_FALSE(document.Error());
    EXPECT_EQ(document.FirstChild(), nullptr);
    // Loading it as a document fails: there is no root element to read.
    EXPECT_FALSE(Load(document, image));
}

TEST(BinaryXmlTest, RecognisesImagesByTagAndLength)
{
    const uint8_t image[] = {'b', 'x', 'm', 'l', 1};
    EXPECT_TRUE(IsBinaryXml(image, 5));
    // The four tag bytes alone are not enough; at least one more has to follow. The same array
    // passes with length 5.
    EXPECT_FALSE(IsBinaryXml(image, 4));
    EXPECT_FALSE(IsBinaryXml(reinterpret_cast<const uint8_t*>("<xml>"), 5));
    EXPECT_FALSE(IsBinaryXml(nullptr, 5));
}

TEST(BinaryXmlTest, EqualStringsAreStoredOnce)
{
    const std::vector<uint8_t> image = ImageOf("<item name=\"item\"><item name=\"item\"/></item>");
    // \"item\" occurs four times, as element name and attribute value, and \"name\" twice, yet the
    // table holds 5 + 5 = 10 bytes. The explicit 10 keeps the literal from ending at its first
    // NUL.
    EXPECT_EQ(U32At(image, 8), std::string("item\0name\0", 10).size());
}

} // namespace
