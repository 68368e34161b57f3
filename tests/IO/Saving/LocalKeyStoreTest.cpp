/*
 * Checks the store that keeps one text per name in a file of the save folder. Write takes the text
 * the caller believes is stored and replaces the file only if that is true, so a change made by
 * someone else is not lost; null stands for nothing stored yet. The tests prepare and inspect the
 * file directly, and use inode and modification time to tell an untouched file from one that was
 * replaced or rewritten.
 */
#include "IO/Saving/LocalKeyStore.h"
#include "SaveFolderTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Pelvane;

namespace
{

const char* const FileName = "LocalKeyStore.LocalUsers.txt";

// What the file holds after a Write: the text and its closing zero, so "old" takes 4 bytes. The
// length is passed on because the constructor from a plain pointer would stop before the zero.
std::string Stored(const char* text)
{
    return std::string(text, std::strlen(text) + 1);
}

} // namespace

using LocalKeyStoreTest = SaveFolderTest;

TEST_F(LocalKeyStoreTest, ReadOfAMissingOrEmptyFileFailsAndKeepsOut)
{
    AsciiString out("before");
    EXPECT_FALSE(LocalKeyStore::Read("LocalUsers", out));
    EXPECT_STREQ(out.CStr(), "before");

    WriteText(FileName, "");
    EXPECT_FALSE(LocalKeyStore::Read("LocalUsers", out));
    EXPECT_STREQ(out.CStr(), "before");
}

TEST_F(LocalKeyStoreTest, WriteStoresTheTextAndAZeroOwnerOnly)
{
    ASSERT_TRUE(LocalKeyStore::Write("LocalUsers", "{\"users\":[1]}", nullptr));
    EXPECT_EQ(ReadText(FileName), Stored("{\"users\":[1]}"));
    EXPECT_EQ(StatOf(FileName).st_mode & 0777, 0600u);
    EXPECT_FALSE(HostExists(std::string(FileName) + "tmp"));

    AsciiString out;
    ASSERT_TRUE(LocalKeyStore::Read("LocalUsers", out));
    EXPECT_STREQ(out.CStr(), "{\"users\":[1]}");
    // 13 characters without the stored zero, although the file has 14 bytes.
    EXPECT_EQ(out.Length(), 13u);
}

TEST_F(LocalKeyStoreTest, TextChangedBySomeoneElseIsNotOverwritten)
{
    ASSERT_TRUE(LocalKeyStore::Write("LocalUsers", "mine", nullptr));
    WriteText(FileName, Stored("theirs"));
    // st_mtime counts whole seconds, so a rewrite right after the file was made could keep the
    // same stamp. The file is aged before the stamp is taken.
    AgeFile(FileName);
    const struct stat before = StatOf(FileName);

    EXPECT_FALSE(LocalKeyStore::Write("LocalUsers", "newer", "mine"));
    // Null expects no stored text, so it is no way to force a write over an existing one.
    EXPECT_FALSE(LocalKeyStore::Write("LocalUsers", "newer", nullptr));

    EXPECT_EQ(ReadText(FileName), Stored("theirs"));
    const struct stat after = StatOf(FileName);
    // A replacement by rename would change the inode, and a rewrite in place the time, so the two
    // checks together rule out both.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    // The text may be a secret: the warning names the file only.
    EXPECT_NE(AllLines().find(FileName), std::string::npos);
    EXPECT_EQ(AllLines().find("theirs"), std::string::npos);
}

TEST_F(LocalKeyStoreTest, ExpectedTextIsReplacedAtomicallyAndOwnerOnly)
{
    // A file left world-readable and a stale temporary file must not make the
    // new file readable by others.
    WriteText(FileName, Stored("old"));
    WriteText(std::string(FileName) + "tmp", "stale");
    ASSERT_EQ(::chmod(PathOf(FileName).c_str(), 0644), 0);
    ASSERT_EQ(::chmod(PathOf(std::string(FileName) + "tmp").c_str(), 0644), 0);
    const ino_t oldInode = StatOf(FileName).st_ino;

    ASSERT_TRUE(LocalKeyStore::Write("LocalUsers", "new", "old"));
    EXPECT_EQ(ReadText(FileName), Stored("new"));
    const struct stat after = StatOf(FileName);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_NE(after.st_ino, oldInode); // replaced by rename, not rewritten in place
    EXPECT_FALSE(HostExists(std::string(FileName) + "tmp"));
}

TEST_F(LocalKeyStoreTest, WritingTheStoredTextAgainLeavesTheFileAlone)
{
    ASSERT_TRUE(LocalKeyStore::Write("LocalUsers", "same", nullptr));
    AgeFile(FileName);
    const struct stat before = StatOf(FileName);

    // The expectation holds and the text is the same, so the call reports success without writing.
    EXPECT_TRUE(LocalKeyStore::Write("LocalUsers", "same", "same"));
    const struct stat after = StatOf(FileName);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
}

TEST_F(LocalKeyStoreTest, EmptyFileIsWrittenWhateverIsExpected)
{
    WriteText(FileName, "");
    // An empty file counts as nothing stored, so there is no text to lose and a wrong expectation
    // does no harm.
    EXPECT_TRUE(LocalKeyStore::Write("LocalUsers", "first", "anything"));
    EXPECT_EQ(ReadText(FileName), Stored("first"));
}

TEST_F(LocalKeyStoreTest, ContentWithoutItsZeroStillCompares)
{
    WriteText(FileName, "abc"); // no terminator: written by hand
    AsciiString out;
    ASSERT_TRUE(LocalKeyStore::Read("LocalUsers", out));
    EXPECT_STREQ(out.CStr(), "abc");
    // "ab" is the beginning of the stored "abc". A comparison limited to the expected length would
    // accept it.
    EXPECT_FALSE(LocalKeyStore::Write("LocalUsers", "x", "ab"));
    EXPECT_TRUE(LocalKeyStore::Write("LocalUsers", "x", "abc"));
    EXPECT_EQ(ReadText(FileName), Stored("x"));
}

TEST_F(LocalKeyStoreTest, NamesKeepSeparateFiles)
{
    ASSERT_TRUE(LocalKeyStore::Write("A", "one", nullptr));
    ASSERT_TRUE(LocalKeyStore::Write("B", "two", nullptr));
    EXPECT_EQ(ReadText("LocalKeyStore.A.txt"), Stored("one"));
    EXPECT_EQ(ReadText("LocalKeyStore.B.txt"), Stored("two"));
}

TEST_F(LocalKeyStoreTest, WithoutASaveFolderNothingIsStored)
{
    FileSystemRegistry::GetInstance().UnmountAll();
    // A folder mounted under another name is not the save folder.
    auto* other = new NativeFileSystem();
    other->SetRoot(folder.c_str(), false);
    FileSystemRegistry::GetInstance().Mount(other, HashString("data", 4), 0);
    // Written straight into the folder, so the failed Read below is due to the mount and not to a
    // missing file.
    WriteText(FileName, Stored("kept"));

    AsciiString out;
    EXPECT_FALSE(LocalKeyStore::Write("LocalUsers", "x", nullptr));
    EXPECT_FALSE(LocalKeyStore::Read("LocalUsers", out));
    EXPECT_EQ(ReadText(FileName), Stored("kept"));
}
