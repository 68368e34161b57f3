/*
 * Checks the binary screen file by reading it from memory and writing it back. The empty golden
 * file is the base: helpers overwrite single words or swap its version field to make odd and
 * broken input. A small two-component screen built in code serves the round trip and the cut-file
 * test. Input that reads must give the expected records or bytes, and input that is refused must
 * give false, in several tests with a logged message naming the file.
 */
#include "UI/Screens/UIScreenFile.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using KestUI::UIScreenFile;

namespace
{

// A file that cannot be opened gives an empty vector, which the size check in the golden-file test
// then reports.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> EmptyGolden()
{
    return ReadBytes(PELVANE_SOURCE_DIR "/tests/fixtures/uiscreen/empty.uiscreen");
}

// Writes the highest byte first, so 0x01020304 becomes 01 02 03 04. The four bytes must already
// exist, as the vector is not grown.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

// The empty file with its version field (byte 16) replaced by a length word
// and raw bytes.
std::vector<uint8_t> WithVersion(uint32_t length, const std::string& raw)
{
    std::vector<uint8_t> bytes = EmptyGolden();
    std::vector<uint8_t> field(4);
    PutWord(field, 0, length);
    field.insert(field.end(), raw.begin(), raw.end());
    // In the empty file the version is only a length word of 0, four bytes with no text. The new
    // field can be longer, so everything after it moves back.
    bytes.erase(bytes.begin() + 16, bytes.begin() + 20);
    bytes.insert(bytes.begin() + 16, field.begin(), field.end());
    return bytes;
}

// A file with two components that uses strings, SKU values, an animation
// with a keyframe and an event key, and an event.
void FillSmallScreen(UIScreenFile& file)
{
    file.version = "1.0";
    file.skuTable = {"~base"};
    file.typeTable = {"ComponentScreen", "ComponentQuad"};
    for (int32_t i = 0; i < 2; ++i)
    {
        auto record = std::make_unique<KestUI::UIFileComponent>();
        record->name = i == 0 ? "screen" : "quad";
        // Gives -1 to the first component, which has no parent, and 0 to the second, which makes
        // it a child of the first.
        record->parentIndex = i - 1;
        record->typeIndex = i;
        auto& property = record->GetBlock<float>().properties.emplace_back();
        property.name = "width";
        // The 0 is an index into the SKU table, here "~base".
        property.skuValues.push_back({0, 12.5f});
        auto& variant = record->animations.emplace_back().variants.emplace_back();
        // Time 100, interpolation 4, then the colour's four channels. They all differ, so a
        // swapped pair would show when read back.
        variant.GetTracks<Pelvane::Colour>().emplace_back().keyframes.push_back({100, 4, {1, 2, 3, 4}});
        variant.eventTrack.keys.emplace_back().event.commands.push_back({"Wait", {"1"}, {}});
        record->events.push_back({"OnScreenLoaded", {{"SendMessage", {"Command", "x"}, {}}}});
        file.components.push_back(std::move(record));
    }
    file.RefreshNames();
}

} // namespace

// Compares both directions with the stored bytes, so a matching mistake in Read and Write cannot
// cancel out.
TEST(UIScreenFileTest, EmptyScreenIsTheGoldenFileBothWays)
{
    const std::vector<uint8_t> golden = EmptyGolden();
    ASSERT_EQ(golden.size(), UIScreenFile::kEmptyFileSize);

    UIScreenFile empty;
    std::vector<uint8_t> written;
    empty.Write(written);
    EXPECT_EQ(written, golden);

    UIScreenFile read;
    ASSERT_TRUE(read.Read(golden.data(), static_cast<uint32_t>(golden.size()), "empty.uiscreen"));
    EXPECT_TRUE(read.components.empty());
    EXPECT_TRUE(read.version.IsEmpty());
    EXPECT_EQ(read.GetSkuNameCount(), 0u);
    EXPECT_EQ(read.GetTypeNameCount(), 0u);
}

// The length word before a string includes the closing NUL, so 1 with a lone NUL is as empty as 0
// with no bytes.
TEST(UIScreenFileTest, StringLengthsCountTheNul)
{
    struct Case
    {
        uint32_t length;
        std::string raw;
        std::string text;
        // Whether the text is expected to be held inside the string object itself; the 300-letter
        // one is too long for that.
        bool inlineText;
    };
    const std::string longText(300, 'x');
    const Case cases[] = {
        {0, "", "", true},
        {1, std::string("\0", 1), "", true},
        {6, std::string("abcde\0", 6), "abcde", true},
        // A text without its NUL ends at its last byte; one with an early
        // NUL ends there.
        {5, "abcde", "abcde", true},
        {6, std::string("ab\0cd\0", 6), "ab", true},
        {301, longText + std::string("\0", 1), longText, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = WithVersion(c.length, c.raw);
        UIScreenFile file;
        ASSERT_TRUE(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), "strings")) << c.length;
        EXPECT_EQ(file.version.GetText(), c.text) << c.length;
        EXPECT_EQ(file.version.IsInline(), c.inlineText) << c.length;
    }

    // Written, a five-letter text takes six bytes: the letters and the NUL.
    UIScreenFile file;
    file.version = "abcde";
    std::vector<uint8_t> written;
    file.Write(written);
    // The length word is 6 for five letters, and the rest of the file must match the golden bytes.
    EXPECT_EQ(written, WithVersion(6, std::string("abcde\0", 6)));
}

TEST(UIScreenFileTest, RecordsReadBackAsWritten)
{
    UIScreenFile file;
    FillSmallScreen(file);
    std::vector<uint8_t> bytes;
    file.Write(bytes);

    UIScreenFile read;
    ASSERT_TRUE(read.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), "small"));
    ASSERT_EQ(read.components.size(), 2u);
    EXPECT_EQ(read.GetTypeName(1), Pelvane::AsciiString("ComponentQuad"));
    EXPECT_EQ(read.GetSkuName(0), Pelvane::AsciiString("~base"));
    // Index 1 is past the single SKU name and gives the empty string.
    EXPECT_EQ(read.GetSkuName(1), Pelvane::AsciiString::EmptyString);
    const KestUI::UIFileComponent& quad = *read.components[1];
    EXPECT_EQ(quad.name.GetText(), "quad");
    EXPECT_EQ(quad.parentIndex, 0);
    // FillSmallScreen does not set the marker, so this value comes without being asked for.
    EXPECT_EQ(quad.marker, 0xCB980001u);
    ASSERT_EQ(quad.GetBlock<float>().properties.size(), 1u);
    // 12.5 is exact in binary, so a plain comparison is enough.
    EXPECT_EQ(quad.GetBlock<float>().properties[0].skuValues[0].value, 12.5f);
    const auto& keyframe = quad.animations[0].variants[0].GetTracks<Pelvane::Colour>()[0].keyframes[0];
    EXPECT_EQ(keyframe.time, 100u);
    EXPECT_EQ(keyframe.interpolation, 4u);
    EXPECT_EQ(keyframe.value.a, 4.0f);
    EXPECT_EQ(quad.animations[0].variants[0].eventTrack.keys[0].event.commands[0].arguments[0].GetText(), "1");
    EXPECT_EQ(quad.events[0].commands[0].arguments[1].GetText(), "x");

    std::vector<uint8_t> again;
    read.Write(again);
    // Writing the read copy must give the same bytes, which also covers fields not compared one by
    // one above.
    EXPECT_EQ(again, bytes);
}

// Tries each length from 0 up to one byte short of the whole file, so a cut can fall inside a tag,
// a count, a string or a value. The full length is left out because it reads well.
TEST(UIScreenFileTest, AFileCutAnywhereIsRefused)
{
    UIScreenFile file;
    FillSmallScreen(file);
    std::vector<uint8_t> bytes;
    file.Write(bytes);

    PelvaneTest::LogCapture log;
    for (uint32_t size = 0; size < bytes.size(); ++size)
    {
        UIScreenFile read;
        EXPECT_FALSE(read.Read(bytes.data(), size, "cut.uiscreen")) << size;
    }
    EXPECT_TRUE(log.Contains("\"cut.uiscreen\""));
}

TEST(UIScreenFileTest, ForeignTagsAreRefusedWithTheirOffset)
{
    struct Case
    {
        size_t at;
        const char* offset;
    };
    // "UISF", "UISB", "COMP" and "UISE" of the empty file.
    for (const Case& c : {Case{0, "at byte 0"}, Case{12, "at byte 12"}, Case{32, "at byte 32"},
                          Case{40, "at byte 40"}})
    {
        // A new copy each time, so exactly one tag is wrong.
        std::vector<uint8_t> bytes = EmptyGolden();
        PutWord(bytes, c.at, 0);
        // Made anew for each case, so a message from the case before cannot satisfy the checks
        // below.
        PelvaneTest::LogCapture log;
        UIScreenFile read;
        EXPECT_FALSE(read.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), "foreign.uiscreen")) << c.at;
        EXPECT_TRUE(log.Contains(c.offset)) << c.at;
        EXPECT_TRUE(log.Contains("foreign.uiscreen")) << c.at;
    }
}

TEST(UIScreenFileTest, CountsAndLengthsBeyondTheFileAllocateNothing)
{
    // The SKU table's count (byte 20), the component count (byte 36) and the
    // version's length (byte 16) each claim far more than the file holds.
    for (size_t at : {20u, 36u, 16u})
        for (uint32_t claim : {0xFFFFFFFFu, 0x7FFFFFFFu, 3u})
        {
            // 0xFFFFFFFF is -1 as a signed number and 0x7FFFFFFF the highest signed one, while 3
            // looks harmless and gets past a plain upper limit. As a version length, 3 takes in
            // bytes of the SKU count and shifts the fields after it.
            std::vector<uint8_t> bytes = EmptyGolden();
            PutWord(bytes, at, claim);
            PelvaneTest::LogCapture log;
            UIScreenFile read;
            EXPECT_FALSE(read.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), "hostile")) << at;
            // A refused file must leave no components behind, not even partly read ones.
            EXPECT_TRUE(read.components.empty());
        }
}
