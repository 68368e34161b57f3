// The editor link's messages, byte for byte, and the file the connection
// appends them to.
#include "IO/Files/DataStreamReader.h"
#include "IO/Files/DataStreamWriter.h"
#include "UI/Debug/EditorConnection.h"
#include "UI/Debug/EditorLink.h"
#include "UI/Debug/EditorRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;
using Bytes = std::vector<uint8_t>;

namespace
{

// The writer's reversed byte order has to match the most-significant-first bytes that Word builds.
// The bytes are copied out before the writer goes out of scope.
Bytes Serialize(const EditorRecord& record)
{
    Pelvane::DataStreamWriter writer(Pelvane::DataStreamReversedOrder);
    EXPECT_TRUE(record.Serialize(writer));
    return Bytes(writer.GetData(), writer.GetData() + writer.GetSize());
}

// Splits from the top byte down, whatever the machine's own byte order is: 1000 is 0x3E8 and gives
// 00 00 03 E8.
Bytes Word(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The closing zero is part of the text, so "hud" takes 4 bytes and "spins" 6. An empty string
// would still give one byte here, unlike an empty text chunk, which has none.
Bytes Text(const char* text)
{
    Bytes bytes(text, text + std::strlen(text));
    bytes.push_back(0);
    return bytes;
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The message header is five words, 20 bytes, and its last word counts what follows it: 54 bytes,
// made of a 12-byte batch header and chunks of 20 and 22. 20 + 54 gives the 74.
TEST(EditorLink, AnimationStoppedMessageIsSeventyFourBytesInReadingOrder)
{
    // The batch of a 3- and a 5-character name: 12 + (16 + 4) + (16 + 6).
    EditorAnimationRecord five(EditorRecordAnimationStopped, AsciiString("hud"), AsciiString("spins"), 0);
    five.SetTimeStamp(0x5F5E1000u);
    const Bytes expected = Join({
        {'K', 'E', 'P', 'M'}, Word(20), Word(0x5F5E1000u), Word(19), Word(54),
        {'K', 'E', 'M', 'B'}, Word(12), Word(2),
        {'K', 'E', 'M', 'C'}, Word(16), Word(4), Word(19), Text("hud"),
        {'K', 'E', 'M', 'C'}, Word(16), Word(6), Word(19), Text("spins"),
    });
    const Bytes message = Serialize(five);
    EXPECT_EQ(message.size(), 74u);
    EXPECT_EQ(message, expected);
}

TEST(EditorLink, ChunksOfValuesAndEmptyTexts)
{
    const EditorChunk value = EditorChunk::MakeUInt32(1000);
    EXPECT_EQ(value.dataType, EditorChunk::kTypeUInt32);
    EXPECT_EQ(value.data, (Bytes{0x00, 0x00, 0x03, 0xE8}));

    const EditorChunk empty = EditorChunk::MakeText(AsciiString(""));
    EXPECT_EQ(empty.dataType, EditorChunk::kTypeText);
    EXPECT_EQ(empty.GetDataSize(), 0u);

    // An animation's time follows its two names; a property change with no
    // SKU has a text chunk of size 0 and no bytes.
    EditorAnimationRecord started(EditorRecordAnimationStarted, AsciiString("a"), AsciiString("b"), 1000);
    const Bytes startedBytes = Serialize(started);
    EXPECT_EQ(Bytes(startedBytes.end() - 20, startedBytes.end()),
        Join({{'K', 'E', 'M', 'C'}, Word(16), Word(4), Word(16), {0x00, 0x00, 0x03, 0xE8}}));

    EditorPropertyChangedRecord changed(AsciiString("a"), AsciiString("b"), AsciiString(""), AsciiString("c"));
    const Bytes changedBytes = Serialize(changed);
    const Bytes skuChunk = Join({{'K', 'E', 'M', 'C'}, Word(16), Word(0), Word(19)});
    // Header and batch header take 20 + 12 = 32 bytes, and each one-letter name a 16-byte chunk
    // header plus 2 bytes of text, so the third chunk starts at 68. The total is then 68 + 16 + 18
    // = 102.
    const size_t skuAt = 32 + 2 * (16 + 2);
    ASSERT_GE(changedBytes.size(), skuAt + 16);
    EXPECT_EQ(Bytes(changedBytes.begin() + skuAt, changedBytes.begin() + skuAt + 16), skuChunk);
    EXPECT_EQ(changedBytes.size(), skuAt + 16 + 16 + 2);
}

TEST(EditorLink, ConnectionAppendsToAFileItEmptiesAndKeepsPrivate)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pelvane-editor-link-" + std::to_string(getpid()));
    {
        // Old content and the wider mode 0644 are put in place first, so the empty file and mode
        // 0600 seen below must come from Open. The inner scope closes this stream before that.
        std::ofstream old(path);
        old << "left over from an earlier run";
    }
    ::chmod(path.c_str(), 0644);
    EditorConnection& connection = EditorConnection::GetInstance();
    ASSERT_TRUE(connection.Open(path.c_str()));
    EXPECT_TRUE(ReadFile(path).empty());
    struct stat info = {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const EditorLink link("test");
    EditorLink::SendAnimationStopped(link, AsciiString("hud"), AsciiString("spins"));
    EditorLink::SendAnimationTime(link, AsciiString("hud"), AsciiString("spins"), 1000);
    connection.Close();
    const Bytes written = ReadFile(path);
    // The time message is the stopped message plus one uint32 chunk of 16 + 4 bytes, hence 94.
    // Offset 12 in each holds the word that tells the two records apart: 19 and 21.
    ASSERT_EQ(written.size(), 74u + 94u);
    EXPECT_EQ(Bytes(written.begin() + 12, written.begin() + 16), Word(19));
    EXPECT_EQ(Bytes(written.begin() + 74 + 12, written.begin() + 74 + 16), Word(21));

    // Closed, nothing more is written.
    EditorLink::SendAnimationStopped(link, AsciiString("hud"), AsciiString("spins"));
    EXPECT_EQ(ReadFile(path).size(), written.size());
    std::filesystem::remove(path);

    // The path was just removed, so the folder asked for does not exist and the file cannot be
    // created.
    EXPECT_FALSE(connection.Open((path / "missing-folder" / "file").c_str()));
    EXPECT_FALSE(connection.IsOpen());
}
