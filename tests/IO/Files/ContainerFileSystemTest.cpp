#include "Core/Strings/StringHash.h"
#include "IO/Files/ContainerFileStream.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/ContainerImage.h"
#include "support/LogCapture.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Pelvane;

namespace
{

constexpr uint32_t SmallImage = 256;
constexpr uint32_t Free = ContainerImage::FreeFlag;

void PutWord(std::string& bytes, uint32_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(uint8_t(value >> (8 * i)));
}

uint32_t WordAt(const std::string& bytes, uint32_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    return value;
}

// A host file as it must appear on disk: the checksum, then the image.
std::string HostFileOf(const std::string& image)
{
    uint32_t sum = 0;
    for (uint32_t offset = 4; offset < image.size(); offset += 4)
        sum += WordAt(image, offset);
    std::string file(4, '\0');
    PutWord(file, 0, sum);
    return file + image;
}

// The total size of the blocks in the free list.
uint32_t FreeBytes(const ContainerImage& image)
{
    uint32_t total = 0;
    for (uint32_t node = image.GetNext(ContainerImage::FreeListHead); node != ContainerImage::FreeListTail;
         node = image.GetNext(node))
        total += image.GetBlockSize(node);
    return total;
}

class ContainerFileSystemTest : public TempFolderTest
{
protected:
    // A fresh file system on save2.bin, as after a restart.
    std::unique_ptr<ContainerFileSystem> Mount(uint32_t size = SmallImage, bool* accepted = nullptr)
    {
        auto fs = std::make_unique<ContainerFileSystem>();
        const bool ok = fs->OpenImage(folder.c_str(), "save2.bin", size);
        if (accepted != nullptr)
            *accepted = ok;
        return fs;
    }

    static bool WriteEntry(ContainerFileSystem& fs, const char* path, const std::string& bytes)
    {
        std::unique_ptr<IFileStream> stream(fs.Open(path, FileModeWriteNew));
        if (stream == nullptr || !stream->Write(bytes.data(), uint32_t(bytes.size())))
            return false;
        return stream->Close();
    }

    static void ExpectConsistent(const ContainerFileSystem& fs)
    {
        const char* reason = nullptr;
        EXPECT_TRUE(fs.GetImage()->CheckStructure(reason)) << reason;
    }
};

TEST_F(ContainerFileSystemTest, NewContainerHasOneFreeBlockAndSavesImageSizePlusFour)
{
    bool accepted = true;
    auto fs = Mount(SmallImage, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(HostExists("save2.bin")); // nothing is written before a save
    EXPECT_FALSE(HostExists("save2.bin.bad"));

    std::string expected(SmallImage, '\0');
    PutWord(expected, 12, 28);
    PutWord(expected, 20, 28);
    PutWord(expected, 28, (SmallImage - 32) | Free);
    PutWord(expected, 32, 4);
    PutWord(expected, 36, 16);
    ASSERT_TRUE(fs->Save());
    EXPECT_EQ(ReadText("save2.bin"), HostFileOf(expected));
}

// The worked case of the layout: a 24-byte first block grown in place by 12
// bytes, the free block moved up behind it, no tail to split at Close.
TEST_F(ContainerFileSystemTest, TenByteFileIsWrittenByteForByte)
{
    auto fs = Mount();
    ASSERT_TRUE(WriteEntry(*fs, "profile/stats.dat", "0123456789"));

    std::string expected(SmallImage, '\0');
    PutWord(expected, 0, 40);                  // first entry record
    PutWord(expected, 12, 64);                 // free list: head.next
    PutWord(expected, 20, 64);                 // free list: tail.prev
    PutWord(expected, 28, 36);                 // the entry's block: size, prev 0, next 0
    PutWord(expected, 40, HashPath("profile/stats.dat"));
    PutWord(expected, 44, 10);                 // data size; next entry 0
    expected.replace(52, 10, "0123456789");
    PutWord(expected, 64, (SmallImage - 68) | Free);
    PutWord(expected, 68, 4);
    PutWord(expected, 72, 16);
    EXPECT_EQ(ReadText("save2.bin"), HostFileOf(expected));
    EXPECT_FALSE(HostExists("save2.bin.tmp"));
}

TEST_F(ContainerFileSystemTest, TemporaryNamesOfThisAndEarlierVersions)
{
    EXPECT_EQ(std::string(ContainerFileSystem::GetTemporaryPath("docs/save2.bin").CStr()), "docs/save2.bin.tmp");
    EXPECT_EQ(std::string(ContainerFileSystem::GetOldTemporaryPath("docs/save2.bin").CStr()), "docs/save2.bitmp");
}

// A save stopped between writing its temporary file and moving it into
// place: the leftover (under this version's name or an earlier one's) is
// read when the host file is missing or rejected, never over a good host
// file, never when it fails the checks itself; the next save removes an
// earlier version's leftover.
TEST_F(ContainerFileSystemTest, AnInterruptedSavesLeftoverIsReadOnlyWithoutAGoodHostFile)
{
    {
        auto fs = Mount();
        ASSERT_TRUE(WriteEntry(*fs, "a", "newer"));
    }
    const std::string newer = ReadText("save2.bin");
    {
        auto fs = Mount();
        ASSERT_TRUE(WriteEntry(*fs, "a", "older"));
    }
    const std::string older = ReadText("save2.bin");

    struct Case
    {
        const char* leftover;
        bool hostThere;
        bool hostDamaged;
        bool leftoverDamaged;
        const char* expected; // the entry read, or "" for an empty container
    };
    const Case cases[] = {
        {"save2.bitmp", false, false, false, "newer"},  {"save2.bin.tmp", false, false, false, "newer"},
        {"save2.bitmp", true, true, false, "newer"},    {"save2.bitmp", true, false, false, "older"},
        {"save2.bitmp", false, false, true, ""},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string leftover = newer;
        if (c.leftoverDamaged)
            leftover[10] ^= 0x5A;
        WriteText(c.leftover, leftover);
        if (c.hostThere)
        {
            std::string host = older;
            if (c.hostDamaged)
                host[10] ^= 0x5A;
            WriteText("save2.bin", host);
        }
        bool accepted = false;
        auto fs = Mount(SmallImage, &accepted);
        EXPECT_EQ(accepted, c.expected[0] != '\0') << c.leftover << " host " << c.hostThere;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        bool owns = false;
        const bool found = fs->LoadFile("a", data, size, owns);
        EXPECT_EQ(found ? std::string(reinterpret_cast<const char*>(data), size) : std::string(), c.expected)
            << c.leftover << " host " << c.hostThere << " damaged " << c.hostDamaged;
        if (found && owns)
            delete[] data;
        ASSERT_TRUE(fs->Save());
        EXPECT_FALSE(HostExists("save2.bitmp"));
    }
}

// A save that cannot write its temporary file must say so and leave the
// player's file as it was.
TEST_F(ContainerFileSystemTest, FailedSaveIsReportedAndKeepsTheHostFile)
{
    auto fs = Mount();
    ASSERT_TRUE(WriteEntry(*fs, "a", "first"));
    const std::string before = ReadText("save2.bin");

    std::filesystem::create_directory(folder / "save2.bin.tmp"); // blocks the temporary file
    PelvaneTest::LogCapture log;
    std::unique_ptr<IFileStream> stream(fs->Open("a", FileModeWriteNew));
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Write("second", 6));
    EXPECT_FALSE(stream->Close());
    EXPECT_TRUE(log.Contains("save2.bin.tmp"));
    EXPECT_EQ(ReadText("save2.bin"), before);
}

TEST_F(ContainerFileSystemTest, EveryEntrySurvivesARestart)
{
    const std::string big(300, 'B');
    {
        auto fs = Mount(2048);
        ASSERT_TRUE(WriteEntry(*fs, "a.txt", "alpha"));
        ASSERT_TRUE(WriteEntry(*fs, "b.bin", big));
        // a.txt can no longer grow in place: its chain gains a second block.
        ASSERT_TRUE(WriteEntry(*fs, "a.txt", std::string(100, 'a')));
        ASSERT_TRUE(WriteEntry(*fs, "empty", ""));
    }
    bool accepted = false;
    auto fs = Mount(2048, &accepted);
    EXPECT_TRUE(accepted);
    ExpectConsistent(*fs);
    EXPECT_EQ(LoadText(*fs, "a.txt"), std::string(100, 'a'));
    EXPECT_EQ(LoadText(*fs, "b.bin"), big);
    EXPECT_EQ(LoadText(*fs, "empty"), "");
    EXPECT_EQ(fs->GetFileSize("b.bin"), 300u);
    EXPECT_EQ(fs->GetFileSize("missing"), InvalidFileSize);
    EXPECT_FALSE(fs->Exists("missing"));
    EXPECT_EQ(fs->Open("missing", FileModeRead), nullptr);
    EXPECT_FALSE(fs->Delete("a.txt"));
}

TEST_F(ContainerFileSystemTest, CaseAndSeparatorsNameTheSameEntry)
{
    auto fs = Mount();
    ASSERT_TRUE(WriteEntry(*fs, "Saves\\Game.DAT", "x"));
    EXPECT_TRUE(fs->Exists("saves/game.dat"));
    EXPECT_EQ(LoadText(*fs, "SAVES/GAME.dat"), "x");
}

// A rejected host file must not be silently lost: it is kept as ".bad",
// logged, and the original stays in place until a write replaces it.
TEST_F(ContainerFileSystemTest, RejectedFileIsKeptAsBadCopy)
{
    {
        auto fs = Mount();
        ASSERT_TRUE(WriteEntry(*fs, "entry", "precious"));
    }
    const std::string good = ReadText("save2.bin");

    std::string badBlockFlag = good;
    PutWord(badBlockFlag, 4 + 28, WordAt(good, 4 + 28) | Free); // the used block claims to be free...
    PutWord(badBlockFlag, 0, WordAt(good, 0) + Free);             // ...under a matching checksum

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"flipped byte", std::string(good).replace(100, 1, 1, char(good[100] ^ 0x40)), "checksum"},
        {"flipped data byte", std::string(good).replace(4 + 52, 1, "P"), "checksum"},
        {"truncated", good.substr(0, good.size() - 4), "wrong size"},
        {"structure", badBlockFlag, "free block in a chain"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteText("save2.bin", c.bytes);
        std::filesystem::remove(folder / "save2.bin.bad");
        PelvaneTest::LogCapture log;
        bool accepted = true;
        auto fs = Mount(SmallImage, &accepted);
        EXPECT_FALSE(accepted);
        EXPECT_FALSE(fs->Exists("entry"));
        EXPECT_TRUE(log.Contains(c.reason));
        EXPECT_TRUE(log.Contains("save2.bin.bad"));
        EXPECT_EQ(ReadText("save2.bin.bad"), c.bytes);
        EXPECT_EQ(ReadText("save2.bin"), c.bytes);
    }
}

// Each start that rejects the host file keeps it, but never over an earlier
// kept copy: the same bytes are kept once, different ones under the next free
// name, and once every name is taken the newest rejection is not kept.
TEST_F(ContainerFileSystemTest, LaterRejectionsNeverReplaceAKeptCopy)
{
    auto reject = [&](const std::string& bytes)
    {
        WriteText("save2.bin", bytes);
        PelvaneTest::LogCapture log;
        bool accepted = true;
        Mount(SmallImage, &accepted);
        EXPECT_FALSE(accepted);
        return log.Last();
    };
    const std::string first = "damaged save " + std::string(SmallImage, 'a');
    reject(first);
    EXPECT_EQ(ReadText("save2.bin.bad"), first);

    // Rejected again before any write replaced it: already kept.
    EXPECT_NE(reject(first).find("kept before as"), std::string::npos);
    EXPECT_FALSE(HostExists("save2.bin.bad.1"));

    std::vector<std::string> later;
    for (uint32_t i = 1; i < ContainerFileSystem::MaxKeptCopies; ++i)
    {
        later.push_back("damaged save " + std::to_string(i) + std::string(SmallImage, 'b'));
        const std::string lines = reject(later.back());
        EXPECT_NE(lines.find("save2.bin.bad." + std::to_string(i)), std::string::npos) << lines;
    }
    const std::string lines = reject("one more " + std::string(SmallImage, 'c'));
    EXPECT_NE(lines.find("is not kept"), std::string::npos) << lines;

    EXPECT_EQ(ReadText("save2.bin.bad"), first);
    for (uint32_t i = 1; i < ContainerFileSystem::MaxKeptCopies; ++i)
        EXPECT_EQ(ReadText("save2.bin.bad." + std::to_string(i)), later[i - 1]) << i;
    EXPECT_FALSE(HostExists("save2.bin.bad." + std::to_string(ContainerFileSystem::MaxKeptCopies)));
}

// A host file longer than the checksum and the image is read by its first
// bytes; the next save writes the container at its own size.
TEST_F(ContainerFileSystemTest, LongerHostFileIsReadByItsFirstBytes)
{
    {
        auto fs = Mount();
        ASSERT_TRUE(WriteEntry(*fs, "entry", "precious"));
    }
    const std::string good = ReadText("save2.bin");
    WriteText("save2.bin", good + std::string(1000, 'x'));

    PelvaneTest::LogCapture log;
    bool accepted = false;
    auto fs = Mount(SmallImage, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(log.Contains("only its first"));
    EXPECT_EQ(LoadText(*fs, "entry"), "precious");
    EXPECT_FALSE(HostExists("save2.bin.bad"));

    ASSERT_TRUE(WriteEntry(*fs, "other", "more"));
    EXPECT_EQ(ReadText("save2.bin").size(), size_t(SmallImage) + 4);

    // The first bytes still decide: damage there is rejected as before.
    std::string damagedLonger = good + "tail";
    damagedLonger[100] = char(damagedLonger[100] ^ 0x40);
    WriteText("save2.bin", damagedLonger);
    Mount(SmallImage, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(ReadText("save2.bin.bad"), damagedLonger);
}

TEST_F(ContainerFileSystemTest, SeekFromEndAndOutOfRange)
{
    auto fs = Mount();
    ASSERT_TRUE(WriteEntry(*fs, "f", "0123456789"));
    std::unique_ptr<IFileStream> stream(fs->Open("f", FileModeRead));
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->Seek(SeekFromEnd, 4));
    EXPECT_EQ(stream->Tell(), 6u);
    char buffer[8] = {};
    EXPECT_FALSE(stream->Read(buffer, 8)); // only 4 left
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(stream->Tell(), 10u);

    EXPECT_FALSE(stream->Seek(SeekFromStart, -3));
    EXPECT_EQ(stream->Tell(), 0u);
    EXPECT_FALSE(stream->Seek(SeekFromStart, 50, 1));
    EXPECT_EQ(stream->Tell(), 10u);
    EXPECT_EQ(stream->GetSize(), 10u);
}

// Growing a file by seeking must not reveal what an earlier, longer version
// of the entry left in its blocks.
TEST_F(ContainerFileSystemTest, SeekPastTheEndGrowsWithZeros)
{
    auto fs = Mount();
    ASSERT_TRUE(WriteEntry(*fs, "f", std::string(40, 'x')));
    std::unique_ptr<IFileStream> stream(fs->Open("f", FileModeWriteNew));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 0u);
    ASSERT_TRUE(stream->Write("ab", 2));
    EXPECT_TRUE(stream->Seek(SeekFromStart, 60));
    EXPECT_EQ(stream->GetSize(), 60u);
    ASSERT_TRUE(stream->Close());
    EXPECT_EQ(LoadText(*fs, "f"), "ab" + std::string(58, '\0'));
    ExpectConsistent(*fs);
}

TEST_F(ContainerFileSystemTest, RewritingShorterFreesTheBlocksBeyondTheEnd)
{
    auto fs = Mount();
    ASSERT_TRUE(WriteEntry(*fs, "f", std::string(200, 'x')));
    EXPECT_EQ(FreeBytes(*fs->GetImage()), SmallImage - 32 - 224);
    ASSERT_TRUE(WriteEntry(*fs, "f", "short"));
    EXPECT_EQ(FreeBytes(*fs->GetImage()), SmallImage - 32 - 32);
    EXPECT_EQ(LoadText(*fs, "f"), "short");
    ExpectConsistent(*fs);
}

// Close trims at the data size: moving back before the end and writing
// must keep every byte after the position.
TEST_F(ContainerFileSystemTest, CloseAfterSeekingBackKeepsTheData)
{
    auto fs = Mount();
    const std::string original(150, 'o');
    ASSERT_TRUE(WriteEntry(*fs, "f", original));
    {
        std::unique_ptr<IFileStream> stream(fs->Open("f", FileModeWriteNew));
        ASSERT_TRUE(stream->Write(original.data(), 150));
        ASSERT_TRUE(stream->Seek(SeekFromStart, 0));
        ASSERT_TRUE(stream->Write("NEW", 3));
        ASSERT_TRUE(stream->Close());
    }
    auto restarted = Mount();
    ExpectConsistent(*restarted);
    EXPECT_EQ(LoadText(*restarted, "f"), "NEW" + original.substr(3));
}

// A full heap fails the operation and leaves an image that still checks.
TEST_F(ContainerFileSystemTest, FullContainerRefusesWritesAndStaysConsistent)
{
    auto fs = Mount(128); // 96 heap bytes
    std::unique_ptr<IFileStream> stream(fs->Open("big", FileModeWriteNew));
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Write("12345678", 8));
    PelvaneTest::LogCapture log;
    const std::string tooMuch(200, 'z');
    EXPECT_FALSE(stream->Write(tooMuch.data(), uint32_t(tooMuch.size())));
    EXPECT_TRUE(log.Contains("no room"));
    EXPECT_EQ(stream->Tell(), 8u);
    EXPECT_FALSE(stream->Seek(SeekFromStart, 500));
    EXPECT_EQ(stream->Tell(), 8u);
    // The failed write makes the whole rewrite void: the new file is dropped.
    EXPECT_FALSE(stream->Close());
    ExpectConsistent(*fs);
    EXPECT_FALSE(fs->Exists("big"));
    ASSERT_TRUE(WriteEntry(*fs, "big", "12345678"));
    EXPECT_EQ(LoadText(*fs, "big"), "12345678");

    // New entries until there is no room for another record.
    int created = 0;
    while (created < 10)
    {
        std::unique_ptr<IFileStream> next(fs->Open(("e" + std::to_string(created)).c_str(), FileModeWriteNew));
        if (next == nullptr)
            break;
        ASSERT_TRUE(next->Close());
        ++created;
    }
    EXPECT_GT(created, 0);
    EXPECT_LT(created, 10);
    ExpectConsistent(*fs);
    auto restarted = Mount(128);
    EXPECT_EQ(LoadText(*restarted, "big"), "12345678");
}

// A rewrite that runs out of room must not cost the file its old contents,
// whether the stream is closed (as File always does) or only destroyed; a
// file that did not exist before stays absent.
TEST_F(ContainerFileSystemTest, FailedRewriteKeepsTheOldContents)
{
    auto fs = Mount(128);
    ASSERT_TRUE(WriteEntry(*fs, "keep", "old text"));
    const std::string tooMuch(200, 'z');
    PelvaneTest::LogCapture log;
    for (const bool close : {true, false})
    {
        std::unique_ptr<IFileStream> stream(fs->Open("keep", FileModeWriteNew));
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(stream->Write("new", 3));
        EXPECT_FALSE(stream->Write(tooMuch.data(), uint32_t(tooMuch.size())));
        if (close)
        {
            EXPECT_FALSE(stream->Close());
        }
        stream.reset();
        ExpectConsistent(*fs);
        EXPECT_EQ(LoadText(*fs, "keep"), "old text") << "closed: " << close;
    }

    std::unique_ptr<IFileStream> fresh(fs->Open("fresh", FileModeWriteNew));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->Write(tooMuch.data(), uint32_t(tooMuch.size())));
    EXPECT_FALSE(fresh->Close());
    EXPECT_FALSE(fs->Exists("fresh"));
    ExpectConsistent(*fs);

    // Saving another file writes the image as a whole: still the old text.
    ASSERT_TRUE(WriteEntry(*fs, "other", "x"));
    auto restarted = Mount(128);
    EXPECT_EQ(LoadText(*restarted, "keep"), "old text");
    EXPECT_FALSE(restarted->Exists("fresh"));
}

TEST_F(ContainerFileSystemTest, LoadIntoCallerBufferStopsAtItsCapacity)
{
    auto fs = Mount();
    ASSERT_TRUE(WriteEntry(*fs, "f", "0123456789"));
    uint8_t buffer[4];
    uint8_t* data = buffer;
    uint32_t size = sizeof(buffer);
    bool owns = true;
    ASSERT_TRUE(fs->LoadFile("f", data, size, owns));
    EXPECT_FALSE(owns);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");
}

} // namespace
