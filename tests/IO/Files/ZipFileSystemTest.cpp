/*
 * Each test writes a small content folder, packs it with the real packing tool and mounts the
 * archive through ZipFileSystem. Entries are then read back by both routes, a whole-file load and
 * an opened stream, since either could fail alone. Tests of damage change the archive's bytes
 * between packing and mounting. Problems with a single entry are expected to show when that entry
 * is looked up or read, while the archive still opens and its other entries still load.
 */
#include "Core/Strings/StringHash.h"
#include "IO/Files/ZipFileSystem.h"
#include "IO/Files/ZipMemoryStream.h"
#include "support/LogCapture.h"
#include "TempFolder.h"
#include "ZipPackTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace Pelvane;

namespace
{

// The text depends on the size alone, so a test can build the expected bytes again instead of
// keeping them. Stepping by 7 visits all 26 letters, and the i / 13 term shifts each later run by
// two, so the text repeats only after 338 bytes.
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = char('a' + (i * 7 + i / 13) % 26);
    return text;
}

// Reads width bytes, at most 4, lowest byte first: 50 4B 03 04 gives 0x04034b50. The cast to
// uint8_t keeps a byte above 0x7F from being sign-extended over the higher bits. The caller keeps
// offset + width inside the text.
uint32_t WordAt(const std::string& bytes, size_t offset, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    return value;
}

// Rewrites the uncompressed size that the local and central headers of the
// entry name declare. Returns the offset of the entry's data.
size_t DeclareSize(std::string& zip, const std::string& name, uint32_t size)
{
    size_t dataOffset = std::string::npos;
    // Steps through every byte offset instead of following the directory. The bound of 46, the
    // longer of the two fixed headers, keeps all the fixed fields read below inside the archive.
    for (size_t i = 0; i + 46 < zip.size(); ++i)
    {
        const uint32_t signature = WordAt(zip, i, 4);
        const bool local = signature == 0x04034b50;
        const bool central = signature == 0x02014b50;
        if (!local && !central)
            continue;
        const size_t nameAt = i + (local ? 30 : 46);
        const uint32_t nameLength = WordAt(zip, i + (local ? 26 : 28), 2);
        // compare stops at the end of the archive, so the separate length test rejects a declared
        // name length that runs past it.
        if (zip.compare(nameAt, nameLength, name) != 0 || nameLength != name.size())
            continue;
        const size_t sizeAt = i + (local ? 22 : 24);
        // Only the uncompressed size changes, lowest byte first; the compressed size, checksum and
        // data stay as packed.
        for (int b = 0; b < 4; ++b)
            zip[sizeAt + b] = char(uint8_t(size >> (8 * b)));
        // The data follows the name and an extra field of variable length. The result stays npos
        // when no local header has the name.
        if (local)
            dataOffset = nameAt + nameLength + WordAt(zip, i + 28, 2);
    }
    return dataOffset;
}

class ZipFileSystemTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base creates the temporary folder, so it must run first; until then folder is empty
        // and the files would land in the working directory.
        TempFolderTest::SetUp();
        WriteText("content/fruit/a/b.png", "apple bytes");
        WriteText("content/fruit/c.txt", "cherry");
        WriteText("content/top.txt", "top level");
        WriteText("content/empty.dat", "");
        WriteText("content/big.bin", Pattern(20000));
    }

    // Packs the content folder with the tool; returns the archive's path.
    std::string Pack(const std::string& name, std::vector<std::string> options = {},
                     const std::string& password = std::string())
    {
        // The tool takes the archive and then the folder after all options, so these go last.
        options.push_back(PathOf(name));
        options.push_back(PathOf("content"));
        // An ASSERT macro needs a function that returns void, so a failed pack is recorded here
        // and the test goes on.
        EXPECT_TRUE(RunZipPack(options, password));
        return PathOf(name);
    }

    static std::string ReadStream(IFileSystem& fs, const char* path)
    {
        std::unique_ptr<IFileStream> stream(fs.Open(path, FileModeRead));
        if (stream == nullptr)
            return "<failed>";
        std::string text(stream->GetSize(), '\0');
        // Read returns false when it cannot fill the whole request, which gives a short stream a
        // marker of its own, apart from one that did not open.
        if (!stream->Read(text.data(), uint32_t(text.size())))
            return "<short>";
        return text;
    }
};

TEST_F(ZipFileSystemTest, WholeArchiveIsReachableByFullName)
{
    ZipFileSystem fs;
    ASSERT_TRUE(fs.OpenArchive(Pack("plain.zip").c_str(), nullptr, nullptr));
    EXPECT_EQ(LoadText(fs, "fruit/a/b.png"), "apple bytes");
    // Lookups ignore case and take either slash.
    EXPECT_EQ(LoadText(fs, "FRUIT\\A\\B.PNG"), "apple bytes");
    EXPECT_EQ(ReadStream(fs, "Top.TXT"), "top level");
    EXPECT_EQ(LoadText(fs, "big.bin"), Pattern(20000));
    EXPECT_EQ(fs.GetFileSize("big.bin"), 20000u);
    EXPECT_EQ(fs.GetFileSize("fruit/"), 0u); // folder entries have rows too
    // The name must match from the archive's top; the tail of an entry's path finds nothing.
    EXPECT_EQ(fs.GetFileSize("a/b.png"), InvalidFileSize);
    EXPECT_FALSE(fs.Exists("missing.txt"));

    // Read-only.
    EXPECT_EQ(fs.Open("top.txt", FileModeWriteNew), nullptr);
    EXPECT_FALSE(fs.Delete("top.txt"));
    std::unique_ptr<IFileStream> stream(fs.Open("top.txt", FileModeRead));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->Write("x", 1));
}

TEST_F(ZipFileSystemTest, EmptyEntryLoadsAndOpensEmpty)
{
    ZipFileSystem fs;
    ASSERT_TRUE(fs.OpenArchive(Pack("plain.zip").c_str(), nullptr, nullptr));
    // An empty entry is a success with no bytes; a failed load would give "<failed>" instead.
    EXPECT_EQ(LoadText(fs, "empty.dat"), "");
    std::unique_ptr<IFileStream> stream(fs.Open("empty.dat", FileModeRead));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 0u);
}

TEST_F(ZipFileSystemTest, PrefixMountsOneFolder)
{
    const std::string archive = Pack("plain.zip");
    // The three spellings must mount the same folder, with or without a closing slash of either
    // kind.
    for (const char* prefix : {"fruit/", "fruit", "fruit\\"})
    {
        SCOPED_TRACE(prefix);
        ZipFileSystem fs;
        ASSERT_TRUE(fs.OpenArchive(archive.c_str(), prefix, nullptr));
        EXPECT_EQ(LoadText(fs, "a/b.png"), "apple bytes");
        EXPECT_EQ(LoadText(fs, "A\\B.png"), "apple bytes");
        EXPECT_EQ(LoadText(fs, "c.txt"), "cherry");
        EXPECT_FALSE(fs.Exists("top.txt"));
        // Names are relative to the prefix once mounted, so the full archive name no longer
        // matches.
        EXPECT_FALSE(fs.Exists("fruit/c.txt"));
        EXPECT_EQ(fs.GetEntryCount(), 3u); // a/, a/b.png, c.txt; not the folder itself
    }
    // An empty prefix mounts the whole archive, as a null one does.
    ZipFileSystem everything;
    ASSERT_TRUE(everything.OpenArchive(archive.c_str(), "", nullptr));
    EXPECT_TRUE(everything.Exists("top.txt"));
}

TEST_F(ZipFileSystemTest, EncryptedArchiveNeedsItsPassword)
{
    const std::string password = "not-the-real-one-9f2c";
    const std::string archive = Pack("locked.zip", {}, password);
    // Created before the first mount so that the password check at the end covers the successful
    // reads as well as the failed ones.
    PelvaneTest::LogCapture log;
    {
        ZipFileSystem fs;
        ASSERT_TRUE(fs.OpenArchive(archive.c_str(), nullptr, password.c_str()));
        EXPECT_EQ(LoadText(fs, "fruit/c.txt"), "cherry");
        EXPECT_EQ(ReadStream(fs, "big.bin"), Pattern(20000));
    }
    for (const char* wrong : {"wrong password", static_cast<const char*>(nullptr)})
    {
        ZipFileSystem fs;
        // A wrong or absent password does not stop the mount, and names can still be looked up. It
        // shows only when an entry's data is read.
        ASSERT_TRUE(fs.OpenArchive(archive.c_str(), nullptr, wrong));
        EXPECT_TRUE(fs.Exists("fruit/c.txt"));
        EXPECT_EQ(LoadText(fs, "fruit/c.txt"), "<failed>");
        EXPECT_EQ(fs.Open("big.bin", FileModeRead), nullptr);
    }
    // Without this check the loop below would pass on an empty log and prove nothing.
    EXPECT_FALSE(log.GetLines().empty());
    for (const std::string& line : log.GetLines())
        EXPECT_EQ(line.find(password), std::string::npos) << line;
}

// Archives made elsewhere may use the traditional cipher; the installed zip
// program makes one (this packer's library cannot write it correctly).
TEST_F(ZipFileSystemTest, TraditionallyEncryptedArchiveDecrypts)
{
    if (!std::filesystem::exists("/usr/bin/zip"))
        GTEST_SKIP() << "the zip program is not installed";
    // Running zip inside the content folder makes entry names start at its top, as
    // "fruit/a/b.png", which the lookups below rely on.
    const std::string command =
        "cd '" + PathOf("content") + "' && /usr/bin/zip -q -r -P traditional '" + PathOf("trad.zip") + "' .";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ZipFileSystem fs;
    ASSERT_TRUE(fs.OpenArchive(PathOf("trad.zip").c_str(), nullptr, "traditional"));
    EXPECT_EQ(LoadText(fs, "fruit/a/b.png"), "apple bytes");
    EXPECT_EQ(ReadStream(fs, "big.bin"), Pattern(20000));
    ZipFileSystem wrong;
    ASSERT_TRUE(wrong.OpenArchive(PathOf("trad.zip").c_str(), nullptr, "other"));
    EXPECT_EQ(LoadText(wrong, "big.bin"), "<failed>");
}

// A hash names an entry only when the name agrees too.
TEST_F(ZipFileSystemTest, NamesThatShareAHashAreTold)
{
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    for (uint32_t i = 0; second.empty(); ++i)
    {
        const std::string name = "n" + std::to_string(i);
        // emplace keeps the earlier entry when the hash is taken, so it->second is the first name
        // with that hash. If the hash spreads well over 32 bits, a repeat is likely after some
        // 80,000 names, which keeps the search short.
        auto [it, inserted] = seen.emplace(HashPath(name.c_str()), name);
        if (!inserted)
        {
            first = it->second;
            second = name;
        }
    }
    ASSERT_EQ(HashPath(first.c_str()), HashPath(second.c_str()));

    // Only the first name is packed at this point, so looking up the second meets a matching hash
    // with a different name behind it.
    std::filesystem::remove_all(folder / "content");
    WriteText("content/" + first, "first");
    {
        ZipFileSystem fs;
        ASSERT_TRUE(fs.OpenArchive(Pack("one.zip").c_str(), nullptr, nullptr));
        EXPECT_TRUE(fs.Exists(first.c_str()));
        EXPECT_FALSE(fs.Exists(second.c_str()));
        EXPECT_EQ(fs.GetFileSize(second.c_str()), InvalidFileSize);
    }
    WriteText("content/" + second, "second");
    ZipFileSystem fs;
    ASSERT_TRUE(fs.OpenArchive(Pack("two.zip").c_str(), nullptr, nullptr));
    EXPECT_EQ(LoadText(fs, first.c_str()), "first");
    EXPECT_EQ(LoadText(fs, second.c_str()), "second");
}

// Declared sizes are not trusted: one beyond what the compressed bytes could
// hold is refused, one that the data does not fill fails to load, and
// damaged data fails its checksum.
TEST_F(ZipFileSystemTest, DamagedEntriesFailToLoad)
{
    // A thousand zeros deflate to a few bytes. Deflate can expand about 1032 to 1, so a claim of
    // 2000 is still plausible and passes the mount, but the data ends after 1000.
    WriteText("content/zeros.bin", std::string(1000, '\0'));
    std::string bytes = [&] {
        Pack("deflated.zip");
        return ReadText("deflated.zip");
    }();
    DeclareSize(bytes, "zeros.bin", 2000);
    // Nearly 2 GiB would need about 2 MB of deflated data, far more than an entry made from 20000
    // bytes has, so this one is dropped at the mount.
    DeclareSize(bytes, "big.bin", 0x7FFFFFF0u);
    WriteText("lying.zip", bytes);

    PelvaneTest::LogCapture log;
    ZipFileSystem lying;
    ASSERT_TRUE(lying.OpenArchive(PathOf("lying.zip").c_str(), nullptr, nullptr));
    EXPECT_FALSE(lying.Exists("big.bin"));
    EXPECT_TRUE(log.Contains("big.bin"));
    EXPECT_EQ(lying.GetFileSize("zeros.bin"), 2000u);
    EXPECT_EQ(LoadText(lying, "zeros.bin"), "<failed>");
    EXPECT_EQ(lying.Open("zeros.bin", FileModeRead), nullptr);
    EXPECT_EQ(LoadText(lying, "top.txt"), "top level");

    std::string stored = [&] {
        Pack("stored.zip", {"--store"});
        return ReadText("stored.zip");
    }();
    // Six is the true size of "cherry", so this call changes nothing and serves only to find where
    // the data starts.
    const size_t data = DeclareSize(stored, "fruit/c.txt", 6);
    ASSERT_NE(data, std::string::npos);
    // The entry is stored, so its first data byte is the letter itself: 0x63 becomes 0x43. The
    // sizes still agree, which leaves the checksum to notice the change.
    stored[data] ^= 0x20; // "cherry" becomes "Cherry"
    WriteText("damaged.zip", stored);
    ZipFileSystem damaged;
    ASSERT_TRUE(damaged.OpenArchive(PathOf("damaged.zip").c_str(), nullptr, nullptr));
    EXPECT_EQ(LoadText(damaged, "fruit/c.txt"), "<failed>");
    EXPECT_EQ(damaged.Open("fruit/c.txt", FileModeRead), nullptr);
    EXPECT_EQ(LoadText(damaged, "top.txt"), "top level");
}

TEST_F(ZipFileSystemTest, MissingOrBrokenArchiveHoldsNothing)
{
    WriteText("junk.zip", "this is not an archive at all");
    for (const char* name : {"nothing.zip", "junk.zip"})
    {
        SCOPED_TRACE(name);
        PelvaneTest::LogCapture log;
        ZipFileSystem fs;
        // After a failed mount the object can still be asked for files and answers as an empty
        // file system does.
        EXPECT_FALSE(fs.OpenArchive(PathOf(name).c_str(), nullptr, nullptr));
        EXPECT_TRUE(log.Contains(name));
        EXPECT_FALSE(fs.Exists("top.txt"));
        EXPECT_EQ(fs.GetFileSize("top.txt"), InvalidFileSize);
        EXPECT_EQ(LoadText(fs, "top.txt"), "<failed>");
        EXPECT_EQ(fs.Open("top.txt", FileModeRead), nullptr);
    }
}

TEST_F(ZipFileSystemTest, CallerBufferTakesWhatFits)
{
    ZipFileSystem fs;
    ASSERT_TRUE(fs.OpenArchive(Pack("plain.zip").c_str(), nullptr, nullptr));
    uint8_t buffer[5];
    // A non-null pointer on entry offers the caller's buffer, with size as its capacity. owns
    // starts true so that the check below proves the load cleared it. The nine bytes of "top
    // level" are cut to five, and that counts as success.
    uint8_t* data = buffer;
    uint32_t size = sizeof(buffer);
    bool owns = true;
    ASSERT_TRUE(fs.LoadFile("top.txt", data, size, owns));
    EXPECT_FALSE(owns);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "top l");
}

TEST(ZipMemoryStream, SeekStaysInsideTheData)
{
    // The array is handed over to the stream; the test keeps no pointer to free.
    ZipMemoryStream stream(nullptr, new uint8_t[10]{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10);
    // A seek out of range returns false yet still moves, to the nearest byte: 10 becomes 9 here,
    // and -1 becomes 0 below.
    EXPECT_FALSE(stream.Seek(SeekFromStart, 10));
    EXPECT_EQ(stream.Tell(), 9u);
    // An offset from the end counts backwards, so 1 means 10 - 1 = 9, the last byte.
    EXPECT_TRUE(stream.Seek(SeekFromEnd, 1));
    EXPECT_EQ(stream.Tell(), 9u);
    EXPECT_TRUE(stream.Seek(SeekFromCurrent, -5));
    EXPECT_EQ(stream.Tell(), 4u);
    uint8_t out[8] = {};
    // The six bytes from position 4 are still copied, and the position ends at 10, one past where
    // a seek can go.
    EXPECT_FALSE(stream.Read(out, 8)); // 6 left
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[5], 9);
    EXPECT_EQ(stream.Tell(), 10u);
    EXPECT_FALSE(stream.Seek(SeekFromStart, -1));
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_TRUE(stream.Close());
}

TEST_F(ZipFileSystemTest, ConcurrentLoadsAndOpens)
{
    ZipFileSystem fs;
    ASSERT_TRUE(fs.OpenArchive(Pack("plain.zip").c_str(), nullptr, nullptr));
    const std::string big = Pattern(20000);
    std::vector<std::thread> threads;
    // Each thread adds to its own slot, and the slots are read only after the joins, so the counts
    // need no lock. The vector has its full size before any thread starts.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop changes it while earlier threads are running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
            {
                failures[t] += LoadText(fs, "big.bin") != big;
                failures[t] += ReadStream(fs, "fruit/c.txt") != "cherry";
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : failures)
        EXPECT_EQ(count, 0);
}

} // namespace
