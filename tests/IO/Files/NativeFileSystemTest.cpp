/*
 * Exercises the file system that works on a real folder, first directly and then through the
 * registry and the File class. A write goes to a temporary file next to the target, named with
 * "tmp" added, and replaces the target only when the stream is closed. Many tests therefore look
 * at the host folder as well as at the return values. The second fixture mounts a writable save
 * folder ahead of a read-only data folder and also covers the scrambling of files, a global switch
 * that it turns off after each test.
 */
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "IO/Files/FileScramble.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileStream.h"
#include "IO/Files/NativeFileSystem.h"
#include "TempFolder.h"
#include "support/HeapCount.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <unistd.h>

using namespace Pelvane;

namespace
{

class NativeFileSystemTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // Must come first, because the folder used as the root below belongs to the base class.
        TempFolderTest::SetUp();
        fs.SetRoot(folder.c_str(), false);
    }

    // The caller owns the stream that Open returns. Holding it in a unique_ptr also gives tests a
    // way to drop a stream without closing it.
    std::unique_ptr<IFileStream> OpenStream(const char* path, uint32_t mode)
    {
        return std::unique_ptr<IFileStream>(fs.Open(path, mode));
    }

    NativeFileSystem fs;
};

} // namespace

// An empty file is kept apart from a missing one: it exists, has size 0 and opens, while a missing
// one has InvalidFileSize and no stream. Loading is the exception, since it fails for a file with
// no bytes.
TEST_F(NativeFileSystemTest, EmptyFileExistsOpensButDoesNotLoad)
{
    WriteText("empty.bin", "");
    EXPECT_TRUE(fs.Exists("empty.bin"));
    EXPECT_EQ(fs.GetFileSize("empty.bin"), 0u);
    EXPECT_EQ(LoadText(fs, "empty.bin"), "<failed>");
    auto stream = OpenStream("empty.bin", FileModeRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 0u);

    EXPECT_FALSE(fs.Exists("missing.bin"));
    EXPECT_EQ(fs.GetFileSize("missing.bin"), InvalidFileSize);
    EXPECT_EQ(OpenStream("missing.bin", FileModeRead), nullptr);
    // Folders are not files of the layer.
    std::filesystem::create_directory(folder / "sub");
    EXPECT_FALSE(fs.Exists("sub"));
    EXPECT_EQ(OpenStream("sub", FileModeRead), nullptr);
}

// The size goes in as the room available and comes out as the bytes copied: of ten bytes, a block
// of four takes "0123", and this still counts as success.
TEST_F(NativeFileSystemTest, LoadIntoCallerBufferTakesWhatFits)
{
    WriteText("data.bin", "0123456789");
    uint8_t buffer[4] = {};
    uint8_t* data = buffer;
    uint32_t size = sizeof(buffer);
    // Starts as true so that the check below shows the call cleared it. The block is the caller's
    // own.
    bool owns = true;
    ASSERT_TRUE(fs.LoadFile("data.bin", data, size, owns));
    EXPECT_EQ(data, buffer);
    EXPECT_FALSE(owns);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");

    uint8_t* none = buffer;
    uint32_t noneSize = 4;
    // A failed load leaves the pointer and size as they were, so a caller can go on using its
    // block.
    EXPECT_FALSE(fs.LoadFile("missing.bin", none, noneSize, owns));
    EXPECT_EQ(none, buffer);
    EXPECT_EQ(noneSize, 4u);
}

TEST_F(NativeFileSystemTest, WritesReplaceTheFileOnlyOnClose)
{
    WriteText("data.bin", "old contents");
    auto stream = OpenStream("data.bin", FileModeWriteNew);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Write("new", 3));
    EXPECT_TRUE(HostExists("data.bintmp"));
    // Until the close, a reader of the target still gets the complete old file, never a
    // half-written one.
    EXPECT_EQ(ReadText("data.bin"), "old contents");

    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(ReadText("data.bin"), "new");
    EXPECT_FALSE(HostExists("data.bintmp"));
    EXPECT_TRUE(stream->Close()); // closing twice is harmless
}

// Two writers of one target would share the same temporary file and overwrite each other, so the
// second open is refused and logged.
TEST_F(NativeFileSystemTest, ASecondWriterOfOneFileIsRefusedUntilTheFirstIsDone)
{
    WriteText("data.bin", "old");
    auto first = OpenStream("data.bin", FileModeWriteNew);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Write("first", 5));
    {
        // Captures the log only within this block, so the message checked must come from the
        // refused open.
        PelvaneTest::LogCapture log;
        EXPECT_EQ(OpenStream("data.bin", FileModeWriteNew), nullptr);
        EXPECT_TRUE(log.Contains("already open for writing"));
    }
    // Reading is still allowed, and sees the old file.
    EXPECT_NE(OpenStream("data.bin", FileModeRead), nullptr);
    EXPECT_TRUE(first->Close());
    // The refused open did not disturb the first writer's temporary file.
    EXPECT_EQ(ReadText("data.bin"), "first");

    // Once the first writer is done, committed or dropped, the file can be written again.
    auto second = OpenStream("data.bin", FileModeWriteNew);
    ASSERT_NE(second, nullptr);
    // Destroys the stream without a close. That must also release the claim on the file, or the
    // third open would be refused.
    second.reset();
    auto third = OpenStream("data.bin", FileModeWriteNew);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(third->Write("third", 5));
    EXPECT_TRUE(third->Close());
    EXPECT_EQ(ReadText("data.bin"), "third");
}

// Only a close commits. When the stream goes out of scope its temporary file is removed and the
// target keeps its old text.
TEST_F(NativeFileSystemTest, StreamDroppedWithoutCloseDiscardsItsWrites)
{
    WriteText("data.bin", "keep me");
    {
        auto stream = OpenStream("data.bin", FileModeWriteNew);
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(stream->Write("lost", 4));
    }
    EXPECT_EQ(ReadText("data.bin"), "keep me");
    EXPECT_FALSE(HostExists("data.bintmp"));
}

TEST_F(NativeFileSystemTest, OpenModesStartFromTheRightContents)
{
    struct Case
    {
        uint32_t mode;
        bool existing;   // whether data.bin exists before the open
        bool opens;
        const char* after; // data.bin after writing "XY" and closing
    };
    // The two WriteNew modes start empty, so only "XY" remains. Plain Write, UpdateExisting and
    // CopyExisting start from the old contents, so "XY" replaces "ab" and "cdef" stays. The last
    // two modes refuse to open when there is no file to start from.
    const Case cases[] = {
        {FileModeWriteNew, true, true, "XY"},
        {FileModeWriteNewUpdate, true, true, "XY"},
        {FileModeWriteNew, false, true, "XY"},
        {FileModeWrite, true, true, "XYcdef"},
        {FileModeUpdateExisting, true, true, "XYcdef"},
        {FileModeCopyExisting, true, true, "XYcdef"},
        {FileModeUpdateExisting, false, false, nullptr},
        {FileModeCopyExisting, false, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // Each case writes the same name, so the result of the one before has to go first.
        std::filesystem::remove(folder / "data.bin");
        if (c.existing)
            WriteText("data.bin", "abcdef");
        auto stream = OpenStream("data.bin", c.mode);
        ASSERT_EQ(stream != nullptr, c.opens) << "mode " << c.mode;
        if (stream == nullptr)
        {
            // A refused open must not leave a temporary file behind.
            EXPECT_FALSE(HostExists("data.bintmp"));
            continue;
        }
        // Even with the old contents carried over, writing begins at the start and not at the end.
        EXPECT_EQ(stream->Tell(), 0u);
        ASSERT_TRUE(stream->Write("XY", 2));
        ASSERT_TRUE(stream->Close());
        EXPECT_EQ(ReadText("data.bin"), c.after) << "mode " << c.mode;
    }
}

// Neither "deep" nor "deep/er" exists beforehand, so the open has to make both.
TEST_F(NativeFileSystemTest, WritingCreatesMissingFolders)
{
    auto stream = OpenStream("deep/er/x.bin", FileModeWriteNew);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Write("x", 1));
    ASSERT_TRUE(stream->Close());
    EXPECT_EQ(ReadText("deep/er/x.bin"), "x");
}

// The open and the write succeed, because they touch only the temporary file. The folder under the
// target's name stops the final rename, so the result of Close is the only sign of the failure,
// and the temporary file is still cleaned up.
TEST_F(NativeFileSystemTest, FailedCommitIsReportedAndLeavesTheTargetAlone)
{
    // A folder in the way of the rename.
    WriteText("blocked.bin/inside.txt", "still here");
    auto stream = OpenStream("blocked.bin", FileModeWriteNew);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Write("data", 4));
    EXPECT_FALSE(stream->Close());
    EXPECT_EQ(ReadText("blocked.bin/inside.txt"), "still here");
    EXPECT_FALSE(HostExists("blocked.bintmp"));
}

// After 4 of 10 bytes, asking for 10 more fails but still uses up the remaining 6, so the position
// becomes 10. A caller that wants to retry has to seek back.
TEST_F(NativeFileSystemTest, ReadAndSeekTrackTheRealPosition)
{
    WriteText("data.bin", "0123456789");
    auto stream = OpenStream("data.bin", FileModeRead);
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    ASSERT_TRUE(stream->Read(buffer, 4));
    EXPECT_EQ(stream->Tell(), 4u);
    EXPECT_FALSE(stream->Read(buffer, 10)); // only 6 left
    EXPECT_EQ(stream->Tell(), 10u);
    // Reading nothing succeeds even at the end of the file.
    EXPECT_TRUE(stream->Read(buffer, 0));

    // From the end, 10 - 3 is 7, and 2 back from there is 5.
    EXPECT_TRUE(stream->Seek(SeekFromEnd, -3));
    EXPECT_EQ(stream->Tell(), 7u);
    EXPECT_TRUE(stream->Seek(SeekFromCurrent, -2));
    EXPECT_EQ(stream->Tell(), 5u);
    // Going before the start is refused, and the position stays at 5.
    EXPECT_FALSE(stream->Seek(SeekFromStart, -1));
    EXPECT_EQ(stream->Tell(), 5u);
    // 9 is not one of the seek origins, so the call is refused even with an offset of 0.
    EXPECT_FALSE(stream->Seek(9, 0));
    // Gets the bytes at 5 and 6, which shows that the reported position is the one really used.
    ASSERT_TRUE(stream->Read(buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "56");
    EXPECT_FALSE(stream->Write("x", 1)); // a reading stream never writes
}

// A path that is absolute or has a ".." component is refused by every call that takes a path, with
// either kind of slash.
TEST_F(NativeFileSystemTest, PathsThatLeaveTheRootAreRefused)
{
    WriteText("inside.txt", "in");
    // A real file beside the root makes the test meaningful: without it, the checks for existence
    // and size would fail anyway because nothing is there.
    std::ofstream(folder.parent_path() / (folder.filename().string() + "-outside.txt")) << "out";
    const std::string outside = "../" + folder.filename().string() + "-outside.txt";
    // The last entry, "a/..", would lead back to the root itself and not out of it, yet it is
    // refused as well.
    const char* refused[] = {outside.c_str(), "a/../../x", "..\\x", "/etc/passwd", "\\etc\\passwd", "a/.."};
    for (const char* path : refused)
    {
        AsciiString resolved;
        EXPECT_FALSE(fs.ResolvePath(path, resolved)) << path;
        EXPECT_FALSE(fs.Exists(path)) << path;
        EXPECT_EQ(fs.GetFileSize(path), InvalidFileSize) << path;
        EXPECT_EQ(OpenStream(path, FileModeWriteNew), nullptr) << path;
        EXPECT_FALSE(fs.Delete(path)) << path;
    }
    // This file lies beside the test folder and not in it, so it has to be removed by hand.
    std::filesystem::remove(folder.parent_path() / (folder.filename().string() + "-outside.txt"));

    AsciiString resolved;
    // The backslash counts as a separator, and the "." and the empty component drop out. The file
    // does not exist, so resolving needs only the text of the path.
    ASSERT_TRUE(fs.ResolvePath("./a\\b//c.txt", resolved));
    EXPECT_EQ(std::string(resolved.CStr()), folder.string() + "/a/b/c.txt");
}

// The checks that only stat a file build the host path as ResolvePath does:
// the same file through either separator, empty and "." components, and a
// root of "/" itself; a path longer than any host path is simply not there.
TEST_F(NativeFileSystemTest, ExistenceAndSizeFindTheFileResolvePathNames)
{
    WriteText("a/b/c.txt", "abc");
    for (const char* path : {"a/b/c.txt", "./a\\b//c.txt", "a/./b/c.txt"})
    {
        EXPECT_TRUE(fs.Exists(path)) << path;
        EXPECT_EQ(fs.GetFileSize(path), 3u) << path;
    }
    EXPECT_FALSE(fs.Exists("a/b"));

    NativeFileSystem top;
    top.SetRoot("/", true);
    // Drops the leading slash, since a path that starts with one is refused. With "/" as the root,
    // the resolved path must have a single slash in front.
    const std::string below = (folder / "a" / "b" / "c.txt").string().substr(1);
    AsciiString resolved;
    ASSERT_TRUE(top.ResolvePath(below.c_str(), resolved));
    EXPECT_EQ(std::string(resolved.CStr()), "/" + below);
    EXPECT_TRUE(top.Exists(below.c_str()));
    EXPECT_EQ(top.GetFileSize(below.c_str()), 3u);

    // The x's alone are PATH_MAX long, so the whole path is over the limit and must come back as
    // not found.
    const std::string endless = "a/" + std::string(PATH_MAX, 'x');
    EXPECT_FALSE(fs.Exists(endless.c_str()));
    EXPECT_EQ(fs.GetFileSize(endless.c_str()), InvalidFileSize);

    // The checks run on timers during play: below a root too long for a
    // short string they still leave the heap alone.
    const char* deepFolder = "a-folder-whose-name-is-longer-than-any-short-string";
    WriteText(std::string(deepFolder) + "/d.txt", "dd");
    NativeFileSystem deep;
    deep.SetRoot((folder / deepFolder).c_str(), true);
    // Taken after SetRoot, which may allocate, so that only the three checks are counted. One of
    // them is a miss, which must be as cheap as a hit.
    const uint64_t before = PelvaneTest::HeapAllocations();
    EXPECT_TRUE(deep.Exists("./d.txt"));
    EXPECT_EQ(deep.GetFileSize("d.txt"), 2u);
    EXPECT_FALSE(deep.Exists("none.txt"));
    const uint64_t allocations = PelvaneTest::HeapAllocations() - before;
    // Where allocations cannot be counted, the comparison is left out.
    if (PelvaneTest::HeapCountAvailable())
        EXPECT_EQ(allocations, 0u);
}

// The root is made absolute when it is set. Moving the working directory afterwards must not
// change which folder it means.
TEST_F(NativeFileSystemTest, RelativeRootIsAnchoredWhenSet)
{
    WriteText("sub/x.txt", "x");
    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    NativeFileSystem relative;
    relative.SetRoot("sub", false);
    std::filesystem::current_path(folder.parent_path());
    EXPECT_TRUE(relative.Exists("x.txt"));
    EXPECT_EQ(std::string(relative.GetRoot().CStr()), (folder / "sub").string());
    std::filesystem::current_path(previous);
}

TEST_F(NativeFileSystemTest, LongPathsCommitUnderTheirFullName)
{
    // Each component stays near 200 characters, under the usual limit of 255 for one name, while
    // the path below the root comes to 409. A path cut to a short fixed size would commit under
    // the wrong name.
    const std::string name = "dir/" + std::string(200, 'a') + "/" + std::string(200, 'b') + ".bin";
    auto stream = OpenStream(name.c_str(), FileModeWriteNew);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Write("long", 4));
    ASSERT_TRUE(stream->Close());
    EXPECT_EQ(ReadText(name), "long");
}

TEST_F(NativeFileSystemTest, DeleteRemovesFilesOnlyAndRespectsReadOnly)
{
    WriteText("x.txt", "x");
    WriteText("folder/y.txt", "y");
    // A folder is refused even though it exists, and the file inside it is left alone.
    EXPECT_FALSE(fs.Delete("folder"));
    EXPECT_TRUE(HostExists("folder/y.txt"));

    NativeFileSystem readOnly;
    readOnly.SetRoot(folder.c_str(), true);
    EXPECT_FALSE(readOnly.Delete("x.txt"));
    // A read-only file system refuses to open for writing at all, rather than failing later at the
    // close. Reading through it still works.
    EXPECT_EQ(readOnly.Open("x.txt", FileModeWriteNew), nullptr);
    EXPECT_EQ(LoadText(readOnly, "x.txt"), "x");
    EXPECT_TRUE(HostExists("x.txt"));

    EXPECT_TRUE(fs.Delete("x.txt"));
    EXPECT_FALSE(HostExists("x.txt"));
    // The file is already gone, and deleting a missing file reports failure.
    EXPECT_FALSE(fs.Delete("x.txt"));
}

namespace
{

// Mounts "save", writable with an id and priority 1, and "data", read-only with id 0 and priority
// 0. A lookup without an id therefore asks save first and then data.
class FileThroughRegistryTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* save = new NativeFileSystem();
        save->SetRoot((folder / "save").c_str(), false);
        FileSystemRegistry::GetInstance().Mount(save, HashString("save", 4), 1);
        auto* data = new NativeFileSystem();
        data->SetRoot((folder / "data").c_str(), true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    }
    void TearDown() override
    {
        // The switch is global, so it is turned off here even when a test stops early at a failed
        // ASSERT.
        SetFileScrambleEnabled(false);
        // The file systems are unmounted before the base class tears down the folder they are
        // rooted in.
        FileSystemRegistry::GetInstance().UnmountAll();
        TempFolderTest::TearDown();
    }
};

} // namespace

TEST_F(FileThroughRegistryTest, SaveOpenReadAndLoad)
{
    const uint32_t saveId = HashString("save", 4);
    WriteText("data/config.txt", "from data");
    {
        File out("profile.bin", FileModeWriteNew, saveId);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write("hello", 5));
        EXPECT_TRUE(out.Close());
    }
    EXPECT_EQ(ReadText("save/profile.bin"), "hello");

    // Opened without an id, the file is still found, because the search covers all mounted file
    // systems.
    File in("profile.bin");
    ASSERT_TRUE(in.Open());
    EXPECT_EQ(in.GetSize(), 5u);
    char buffer[5];
    ASSERT_TRUE(in.Read(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "hello");
    ASSERT_TRUE(in.Load()); // open and loaded at once
    EXPECT_EQ(in.GetSize(), 5u);

    File config("config.txt");
    EXPECT_TRUE(config.Load());
    // The file exists in data, but the id limits the search to save. Both Open and Load fail, and
    // no data is left behind.
    File notInSave("config.txt", FileModeRead, saveId);
    EXPECT_FALSE(notInSave.Open());
    EXPECT_FALSE(notInSave.Load());
    EXPECT_EQ(notInSave.GetData(), nullptr);

    // The data folder is read-only, so an unrestricted write lands in save.
    File write("new.txt", FileModeWriteNew);
    ASSERT_TRUE(write.Open());
    EXPECT_TRUE(write.Write("n", 1));
    EXPECT_TRUE(write.Close());
    EXPECT_EQ(ReadText("save/new.txt"), "n");
}

// There is no call to Close here: a File going out of scope commits what was written, while a bare
// stream dropped the same way discards it.
TEST_F(FileThroughRegistryTest, UnloadCommitsAnOpenWrite)
{
    {
        File out("late.bin", FileModeWriteNew);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write("late", 4));
    }
    EXPECT_EQ(ReadText("save/late.bin"), "late");
}

TEST_F(FileThroughRegistryTest, ScrambledXmlRoundTrips)
{
    // Must be on for both the write and the load below for the text to come back unchanged.
    SetFileScrambleEnabled(true);
    const std::string text = std::string(600, 'x') + "<root/>";
    {
        File out("a.xml", FileModeWriteNew);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write(text.data(), 300));
        // The 607 bytes are written as 300 and 307, so the scrambling has to carry on across calls
        // instead of starting again with each one.
        ASSERT_TRUE(out.Write(text.data() + 300, uint32_t(text.size() - 300)));
        ASSERT_TRUE(out.Close());
    }
    EXPECT_NE(ReadText("save/a.xml"), text);
    File in("a.xml");
    ASSERT_TRUE(in.Load());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.GetData()), in.GetSize()), text);

    // With the switch off, the load returns the bytes as they are on disk. That they differ from
    // the text shows that it was the earlier load that restored it.
    SetFileScrambleEnabled(false);
    File plain("a.xml");
    ASSERT_TRUE(plain.Load());
    EXPECT_NE(std::string(reinterpret_cast<const char*>(plain.GetData()), plain.GetSize()), text);
}
