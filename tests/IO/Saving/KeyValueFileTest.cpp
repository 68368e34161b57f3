/*
 * Checks the reader of "key = value" text files, first on text in memory and then through the file
 * system. Parse turns the text into entries, from which GetValue and GetBool answer by key, with
 * an empty text or false for a key that is absent.
 */
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "IO/Saving/KeyValueFile.h"

#include <gtest/gtest.h>

using namespace Pelvane;

TEST(KeyValueFile, ParsesLinesCommentsAndLineEnds)
{
    const char text[] = "  volume = 0.5 // comment\r\n"
                        "a=b=c\r\n"
                        "no equals here\n"
                        "// a=commented\n"
                        "music.update = 1\r\n"
                        "flag=   is true  \n"
                        "zero = 000\n"
                        "urls = https://a.example/ http://127.0.0.1:8080/x // servers\n"
                        "last=x";
    KeyValueFile file;
    // The length leaves out the closing zero, and the last line has no line end, so the parser
    // must finish an entry at the end of the text.
    file.Parse(text, sizeof(text) - 1);
    // Nine lines give seven entries: the one without an equals sign and the commented one are
    // dropped.
    ASSERT_EQ(file.GetEntries().size(), 7u);
    // The slashes inside an address do not start a comment, while those after the blank do.
    EXPECT_STREQ(file.GetValue("urls").CStr(), "https://a.example/ http://127.0.0.1:8080/x");
    EXPECT_STREQ(file.GetValue("volume").CStr(), "0.5");
    EXPECT_STREQ(file.GetValue("a").CStr(), "b=c");
    EXPECT_STREQ(file.GetValue("last").CStr(), "x");
    EXPECT_STREQ(file.GetValue("missing").CStr(), "");
    EXPECT_STREQ(file.GetValue("Volume").CStr(), ""); // keys match exactly
    EXPECT_TRUE(file.GetBool("music.update"));
    EXPECT_TRUE(file.GetBool("flag"));
    EXPECT_FALSE(file.GetBool("zero"));
    EXPECT_FALSE(file.GetBool("missing"));
}

class KeyValueFileLoadTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* fs = new NativeFileSystem();
        fs->SetRoot(folder.c_str(), true);
        FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    }
    void TearDown() override
    {
        // Unmounted before the base fixture removes the folder beneath it.
        FileSystemRegistry::GetInstance().UnmountAll();
        TempFolderTest::TearDown();
    }
};

TEST_F(KeyValueFileLoadTest, MissingFileKeepsTheOldEntries)
{
    WriteText("Config/debugSettings.cfg", "key = value\r\n");
    KeyValueFile file;
    ASSERT_TRUE(file.Load("Config/debugSettings.cfg"));
    EXPECT_STREQ(file.GetValue("key").CStr(), "value");
    EXPECT_FALSE(file.Load("Config/missing.cfg"));
    EXPECT_FALSE(file.Load(nullptr));
    EXPECT_STREQ(file.GetValue("key").CStr(), "value");
}
