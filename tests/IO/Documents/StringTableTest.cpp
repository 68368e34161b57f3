/*
 * Turns a tab-separated source into the binary key file and per-language text files with
 * StringTableWriter, then reads them back through StringTable. A lookup goes from key to entry to
 * text index to text, and an identifier shared by both kinds of file keeps texts from being paired
 * with foreign keys. Further tests damage the built bytes, swap in a text shaper and feed the
 * writer malformed sources. The fixture writes the files named "game" before each of its tests.
 */
#include "IO/Documents/StringTable.h"
#include "IO/Documents/StringTableWriter.h"
#include "XmlTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Rows out of key order on purpose, so text indices differ from key order;
// "UP" is a prefix of two other keys.
const char* const Source =
    "\xEF\xBB\xBF# menu texts\r\n"
    "key\tenglish_us\tfrench\r\n"
    "\r\n"
    "UPGRADE_DOWNLOAD\tDownload the upgrade\tT\xC3\xA9l\xC3\xA9" "charger\r\n"
    "UPDATE\tUpdate\tMettre \xC3\xA0 jour\r\n"
    "UP\tUp\tHaut\r\n"
    "AAA_FIRST\tTwo\\nlines\tDeux\\tcolonnes \\\\\r\n"
    "ZZZ_LAST\t\tVide en anglais\r\n";

// Builds real files for its tests: SetUp leaves game_header.str, game_english_us.str and
// game_french.str in the stringtables folder. The writer stays a member because tests rebuild the
// same bytes from it and compare its identifier with the table's.
class StringTableTest : public MountedFolderTest
{
protected:
    void SetUp() override
    {
        MountedFolderTest::SetUp();
        // Save writes below stringtables/, which the new temporary folder does not have yet.
        std::filesystem::create_directories(folder / "stringtables");
        ASSERT_TRUE(writer.ParseSource(Source, std::strlen(Source)));
        ASSERT_TRUE(writer.Save("game"));
    }

    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The string is built from a range and not from a pointer, so the many zero bytes of a
        // binary file do not end it early.
        WriteText(name, std::string(bytes.begin(), bytes.end()));
    }

    // Gives a missing key and a missing text their own markers, so a failed comparison shows which
    // step broke and an empty text stays different from no text.
    std::string TextOf(const StringTable& table, const char* key)
    {
        const StringTableKey* entry = table.FindKey(key);
        if (entry == nullptr)
            return "<no key>";
        const char* text = table.GetText(entry->textIndex);
        return text != nullptr ? text : "<no text>";
    }

    StringTableWriter writer;
};

TEST_F(StringTableTest, ToolOutputLoadsAndEveryKeyFindsItsText)
{
    StringTable table;
    ASSERT_TRUE(table.Load("game", "french"));
    // The comment, the header row and the blank line are not counted, which leaves the five rows.
    EXPECT_EQ(table.GetKeyCount(), 5u);
    EXPECT_EQ(table.GetTextCount(), 5u);
    EXPECT_EQ(TextOf(table, "UPGRADE_DOWNLOAD"), "T\xC3\xA9l\xC3\xA9" "charger");
    EXPECT_EQ(TextOf(table, "UPDATE"), "Mettre \xC3\xA0 jour");
    EXPECT_EQ(TextOf(table, "UP"), "Haut");
    // The source holds a backslash and a "t", then two backslashes; the writer turns them into one
    // tab and one backslash.
    EXPECT_EQ(TextOf(table, "AAA_FIRST"), "Deux\tcolonnes \\");
    EXPECT_EQ(TextOf(table, "ZZZ_LAST"), "Vide en anglais");
    EXPECT_STREQ(table.GetKey(*table.FindKey("UPDATE")), "UPDATE");

    // Changing the language reloads the texts; the keys stay.
    ASSERT_TRUE(table.LoadTexts("stringtables/game_english_us.str"));
    EXPECT_EQ(TextOf(table, "UPDATE"), "Update");
    EXPECT_EQ(TextOf(table, "AAA_FIRST"), "Two\nlines");
    // An empty column is a text of its own, so the key still has a valid index here.
    EXPECT_EQ(TextOf(table, "ZZZ_LAST"), "");

    const char* text = nullptr;
    uint32_t characters = 0;
    uint32_t bytes = 0;
    ASSERT_TRUE(table.LoadTexts("stringtables/game_french.str"));
    ASSERT_TRUE(table.GetText(table.FindKey("UPDATE")->textIndex, text, characters, bytes));
    EXPECT_EQ(characters, 13u); // "Mettre à jour": à is one code point in two bytes
    // Twelve ASCII bytes and two for the accented letter make 14, and the closing NUL is counted
    // too.
    EXPECT_EQ(bytes, 15u);
}

TEST_F(StringTableTest, FindKeyMatchesWholeKeysOnly)
{
    StringTable table;
    ASSERT_TRUE(table.LoadKeys("stringtables/game_header.str"));
    // "UPD" is cut short, "UPDATE_" runs on and "update" differs in case. "0" sorts before the
    // first key and "~" after the last, so a search also has to stop at both ends.
    for (const char* missing : {"", "U", "UPD", "UPDATE_", "update", "AAA", "ZZZ_LAST2", "0", "~"})
        EXPECT_EQ(table.FindKey(missing), nullptr) << missing;
    EXPECT_EQ(table.FindKey(nullptr), nullptr);
    // AAA_FIRST and ZZZ_LAST are the two ends of the sorted entries, and UP stands directly before
    // the longer keys that begin with it.
    for (const char* present : {"AAA_FIRST", "UP", "UPDATE", "UPGRADE_DOWNLOAD", "ZZZ_LAST"})
        EXPECT_NE(table.FindKey(present), nullptr) << present;
    // No texts loaded: every index is out of range.
    EXPECT_EQ(table.GetText(table.FindKey("UP")->textIndex), nullptr);
}

TEST_F(StringTableTest, IdentifierTiesTextsToTheirKeys)
{
    StringTableWriter other;
    const char* otherSource = "key\tfrench\nOTHER\tAutre\n";
    ASSERT_TRUE(other.ParseSource(otherSource, std::strlen(otherSource)));
    ASSERT_TRUE(other.Save("other"));
    // If the two identifiers were equal, the refusals below would have no cause.
    ASSERT_NE(other.ComputeIdentifier(), writer.ComputeIdentifier());

    // A new table adopts the key file's identifier, then refuses other texts.
    StringTable table;
    ASSERT_TRUE(table.LoadKeys("stringtables/game_header.str"));
    EXPECT_EQ(std::memcmp(table.GetIdentifier(), writer.ComputeIdentifier().data(), StringTableIdentifierSize), 0);
    EXPECT_FALSE(table.LoadTexts("stringtables/other_french.str"));
    EXPECT_EQ(table.GetTextCount(), 0u);
    // The identifier binds key files as well: a second, different one is refused and the first
    // one's keys stay.
    EXPECT_FALSE(table.LoadKeys("stringtables/other_header.str"));
    EXPECT_NE(table.FindKey("UPDATE"), nullptr);

    // After Reset the other pair loads.
    table.Reset();
    EXPECT_EQ(table.GetKeyCount(), 0u);
    // This only works because Reset drops the adopted identifier along with the keys.
    EXPECT_TRUE(table.Load("other", "french"));
    EXPECT_EQ(TextOf(table, "OTHER"), "Autre");
}

// One way to spoil a file. keyFile picks both the file that is built and the loader that must
// refuse it; apply edits the bytes in place and may shorten them.
struct Damage
{
    const char* what;
    bool keyFile;
    void (*apply)(std::vector<uint8_t>& bytes);
};

// Writes the low byte first, so 0x01020304 becomes 04 03 02 01. The four bytes must already exist,
// as the vector is not grown.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a high byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

// The entries begin behind the header and the four-byte count.
constexpr size_t FirstEntry = StringTableHeaderSize + 4;

// The word at 68 is the data size and the one at 72 the count. Sizes are counted from 72 on: the
// case with size 2 also cuts the file to 74 bytes, so size and file agree and only the count can
// give it away. Within an entry the offset is at 0 and the length at 8, and key entries lie 40
// bytes apart. Lengths are moved by one to test the NUL check, and set near the 32-bit maximum so
// that offset plus length would wrap round.
const Damage Damages[] = {
    {"version 2", true, [](std::vector<uint8_t>& b) { b[0] = 2; }},
    {"data size larger than the file", true, [](std::vector<uint8_t>& b) { PutU32(b, 68, U32At(b, 68) + 1); }},
    {"data size smaller than the file", false, [](std::vector<uint8_t>& b) { PutU32(b, 68, U32At(b, 68) - 1); }},
    {"data size too small for the count", false, [](std::vector<uint8_t>& b) { PutU32(b, 68, 2); b.resize(74); }},
    {"huge key count", true, [](std::vector<uint8_t>& b) { PutU32(b, 72, 0x10000000u); }},
    {"huge text count", false, [](std::vector<uint8_t>& b) { PutU32(b, 72, 0xFFFFFFFFu); }},
    {"key offset past the area", true, [](std::vector<uint8_t>& b) { PutU32(b, FirstEntry, 0x7FFFFFFFu); }},
    {"key length past its NUL", true, [](std::vector<uint8_t>& b) { PutU32(b, FirstEntry + 8, U32At(b, FirstEntry + 8) + 1); }},
    {"key length wrapping", true, [](std::vector<uint8_t>& b) { PutU32(b, FirstEntry + 8, 0xFFFFFFFFu); }},
    {"last key without NUL", true, [](std::vector<uint8_t>& b) { b.back() = 'X'; }},
    {"keys out of order", true, [](std::vector<uint8_t>& b) {
         // Swap the first two entries' key references.
         for (size_t i = 0; i < 12; ++i)
             std::swap(b[FirstEntry + i], b[FirstEntry + 40 + i]);
     }},
    {"text offset past the area", false, [](std::vector<uint8_t>& b) { PutU32(b, FirstEntry, 0xFFFFFFF0u); }},
    {"text length past the area", false, [](std::vector<uint8_t>& b) { PutU32(b, FirstEntry + 8, 0xFFFFFFF0u); }},
    {"text length zero", false, [](std::vector<uint8_t>& b) { PutU32(b, FirstEntry + 8, 0); }},
    {"text not ended by its NUL", false, [](std::vector<uint8_t>& b) { PutU32(b, FirstEntry + 8, U32At(b, FirstEntry + 8) - 1); }},
    {"file cut in the header", false, [](std::vector<uint8_t>& b) { b.resize(40); }},
    {"file cut in the entries", true, [](std::vector<uint8_t>& b) { b.resize(FirstEntry + 20); }},
};

// A damaged file is refused and the table keeps what it held.
TEST_F(StringTableTest, DamagedFilesAreRefusedAndKeepTheLoadedTable)
{
    for (const Damage& damage : Damages)
    {
        // Language 1 is French while the table below holds English, so a text that slipped in from
        // the damaged file would show up as a French one.
        std::vector<uint8_t> bytes = damage.keyFile ? writer.BuildKeyFile() : writer.BuildTextFile(1);
        damage.apply(bytes);
        WriteBytes("stringtables/bad.str", bytes);

        StringTable table;
        ASSERT_TRUE(table.Load("game", "english_us"));
        if (damage.keyFile)
            EXPECT_FALSE(table.LoadKeys("stringtables/bad.str")) << damage.what;
        else
            EXPECT_FALSE(table.LoadTexts("stringtables/bad.str")) << damage.what;
        EXPECT_EQ(table.GetKeyCount(), 5u) << damage.what;
        EXPECT_EQ(TextOf(table, "UPDATE"), "Update") << damage.what;
        EXPECT_EQ(TextOf(table, "ZZZ_LAST"), "") << damage.what;

        // Into a new table: nothing is adopted from a refused file.
        StringTable fresh;
        // The same file goes into a table with no identifier yet, so the refusal cannot come from
        // a mismatch with an adopted one.
        EXPECT_FALSE(damage.keyFile ? fresh.LoadKeys("stringtables/bad.str") : fresh.LoadTexts("stringtables/bad.str"));
        EXPECT_EQ(fresh.GetIdentifier()[0], 0) << damage.what;
    }
    StringTable table;
    EXPECT_FALSE(table.LoadKeys("stringtables/missing.str"));
}

TEST_F(StringTableTest, EmptyTextFileLoadsWithNoTexts)
{
    StringTableWriter empty;
    // The languages are set without parsing a source, which gives the writer a language 0 that has
    // no rows.
    empty.SetLanguages({"english_us"});
    const std::vector<uint8_t> bytes = empty.BuildTextFile(0);
    // Only the header and a count of zero are left.
    EXPECT_EQ(bytes.size(), StringTableHeaderSize + 4);
    WriteBytes("stringtables/empty_english_us.str", bytes);
    StringTable table;
    EXPECT_TRUE(table.LoadTexts("stringtables/empty_english_us.str"));
    EXPECT_EQ(table.GetTextCount(), 0u);
    // With a count of zero, even the first index is out of range.
    EXPECT_EQ(table.GetText(0), nullptr);
}

// Reverses the bytes of ASCII texts; refuses any text holding an 'X'.
void ReverseShaper(const char* text, char** out)
{
    // Leaving out untouched is how the shaper says that it did not convert the text.
    if (std::strchr(text, 'X') != nullptr)
        return;
    const size_t length = std::strlen(text);
    // Room for the two marks and the NUL, which the memcpy below copies together as three bytes.
    // The array comes from new[] and is handed over through out.
    char* shaped = new char[length + 3];
    for (size_t i = 0; i < length; ++i)
        shaped[i] = text[length - 1 - i];
    std::memcpy(shaped + length, "!!", 3);
    *out = shaped;
}

TEST_F(StringTableTest, ShapingReplacesTextsThatTheShaperConverts)
{
    StringTableWriter source;
    const char* text = "key\tarabic\nA\tabc\nB\tXyz\n";
    ASSERT_TRUE(source.ParseSource(text, std::strlen(text)));
    ASSERT_TRUE(source.Save("shaped"));
    // The shaper is shared by all tables while SetShapeTexts applies to one table, and both are
    // set before Load because the texts are shaped while loading.
    StringTable::SetTextShaper(ReverseShaper);
    StringTable table;
    table.SetShapeTexts(true);
    ASSERT_TRUE(table.Load("shaped", "arabic"));
    // Removed before the texts are read, so the results below were stored at load time; it also
    // keeps the shaper out of later tests.
    StringTable::SetTextShaper(nullptr);

    // The pointer still refers to the source text, so it is cleared to keep an old value from
    // being taken for a result.
    text = nullptr;
    uint32_t characters = 0;
    uint32_t bytes = 0;
    ASSERT_TRUE(table.GetText(table.FindKey("A")->textIndex, text, characters, bytes));
    EXPECT_STREQ(text, "cba!!");
    // "abc" grew from three to five characters, so the counts must be taken from the shaped text;
    // the NUL makes it six bytes.
    EXPECT_EQ(characters, 5u);
    EXPECT_EQ(bytes, 6u);
    ASSERT_TRUE(table.GetText(table.FindKey("B")->textIndex, text, characters, bytes));
    // The refused text keeps its original bytes and its own counts.
    EXPECT_STREQ(text, "Xyz");
    EXPECT_EQ(characters, 3u);
    EXPECT_EQ(bytes, 4u);
}

TEST(StringTableSourceTest, MalformedSourcesAreRefused)
{
    // A language becomes part of a file name: "header" would give the same name as the key file,
    // such as game_header.str, and "en/us" would point into another folder.
    const char* const bad[] = {
        "",                                         // no header
        "# only a comment\n",                       // no header
        "key\n",                                    // no language
        "key\tenglish_us\tenglish_us\n",            // repeated language
        "key\theader\n",                            // would name the key file
        "key\ten/us\n",                             // not a file name
        "key\ten\tfr\nA\tone\n",                    // too few texts
        "key\ten\nA\tone\textra\n",                 // too many texts
        "key\ten\nA\tone\nA\ttwo\n",                // repeated key
        "key\ten\n\tnokey\n",                       // empty key
        "key\ten\nA\tbad \\q escape\n",             // unknown escape
        "key\ten\nA\tends in \\\n",                 // escape cut short
    };
    for (const char* source : bad)
    {
        // A new writer for each source, so that rows left from an earlier one cannot cause the
        // refusal.
        StringTableWriter writer;
        EXPECT_FALSE(writer.ParseSource(source, std::strlen(source))) << source;
    }
}

} // namespace
