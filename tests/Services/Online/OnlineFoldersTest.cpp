// The folders of the online documents and the device's document key.
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Online/OnlineFolders.h"
#include "Services/Online/Sync/TollamerDocumentKey.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace Pelvane;
namespace fs = std::filesystem;

namespace
{

// Checks how folder names are encoded, how the account folders are created on disk and how the
// device's document key is stored and reloaded. The path segment test is a plain TEST because it
// touches no files. The others use this fixture, which replaces the mounts of the shared registry
// with a single scratch folder named "save", and unmounts it before deleting the folder. To
// imitate another device or a damaged key, a test changes the scratch folder directly between two
// LoadOrCreate calls.
class OnlineFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("online-folders-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "save");
        FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        auto* save = new NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        registry.Mount(save, HashString("save", 4), 1);
    }
    void TearDown() override
    {
        FileSystemRegistry::GetInstance().UnmountAll();
        fs::remove_all(root);
    }

    fs::path root;
};

TEST(OnlinePathSegment, EachTextIsOneNameOfItsOwn)
{
    // Encoding works byte by byte: the two-byte character C3 A9 becomes "%C3%A9". Dots are encoded
    // as well, so "../x" cannot step out of its parent folder.
    const struct
    {
        const char* text;
        const char* encoded; // null: refused
    } cases[] = {
        {"Kiwi-Run_2", "Kiwi-Run_2"},
        {"a/b", "a%2Fb"},
        {"../x", "%2E%2E%2Fx"},
        {"a%2Fb", "a%252Fb"}, // never the same name as "a/b"
        {"an.na", "an%2Ena"},
        {"\xC3\xA9 \x01", "%C3%A9%20%01"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
    };
    for (const auto& c : cases)
    {
        // A refused text must leave the output as it was, which this starting value makes visible.
        std::string out = "unchanged";
        EXPECT_EQ(EncodeOnlinePathSegment(c.text, out), c.encoded != nullptr) << c.text;
        EXPECT_EQ(out, c.encoded != nullptr ? c.encoded : "unchanged") << c.text;
    }
}

TEST_F(OnlineFoldersTest, AccountFolderIsMadePrivateBelowTheSaveFolder)
{
    std::string save, folder;
    ASSERT_TRUE(OnlineFolders::GetSaveFolder(save));
    ASSERT_TRUE(OnlineFolders::Account(save, "HD", "../other user", folder));
    EXPECT_EQ(folder, (root / "save/online/Quendavor/Tollamer/HD/%2E%2E%2Fother%20user/").string());
    for (fs::path path = folder; path != root / "save"; path = path.parent_path())
    {
        // The folder ends in a slash, so the first path has an empty file name; its parent is the
        // same folder without the slash.
        if (path.filename().empty())
            continue;
        struct stat info = {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
    }
    std::string shared, product;
    ASSERT_TRUE(OnlineFolders::Shared(save, shared));
    ASSERT_TRUE(OnlineFolders::Product(save, "HD", product));
    EXPECT_EQ(product, shared + "HD/");

    PelvaneTest::LogCapture log;
    std::string refused = "unchanged";
    EXPECT_FALSE(OnlineFolders::Account(save, "HD", "..", refused));
    EXPECT_FALSE(OnlineFolders::Product(save, "", refused));
    EXPECT_EQ(refused, "unchanged");
    // One error for the account ".." and one for the empty product name.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(OnlineFoldersTest, DocumentKeyIsDrawnOnceAndKeptOutOfTheLog)
{
    PelvaneTest::LogCapture log;
    TollamerDocumentKey first, second;
    ASSERT_TRUE(TollamerDocumentKey::LoadOrCreate(first));
    ASSERT_TRUE(TollamerDocumentKey::LoadOrCreate(second));
    // The second call must return the stored pair instead of drawing a new one.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    const std::string text(reinterpret_cast<const char*>(first.key), 16);
    for (const char c : text + std::string(reinterpret_cast<const char*>(first.iv), 16))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << int(c);
    EXPECT_FALSE(log.Contains(text));

    // Another device draws another pair.
    fs::remove_all(root / "save");
    // The mount still points at this path, so making the folder again is enough; only the stored
    // key is gone.
    fs::create_directories(root / "save");
    TollamerDocumentKey other;
    ASSERT_TRUE(TollamerDocumentKey::LoadOrCreate(other));
    EXPECT_NE(std::memcmp(&first, &other, sizeof first), 0);

    // Refused are an empty text, one of 31 characters, and one of 32 that ends in a character
    // other than a letter or digit.
    for (const char* bad : {"", "TestDocumentKey0TestDocumentIv0", "TestDocumentKey0TestDocumentIv0!"})
        EXPECT_FALSE(TollamerDocumentKey::FromText(bad, other)) << bad;
}

TEST_F(OnlineFoldersTest, DamagedStoredKeyIsNotReplaced)
{
    TollamerDocumentKey key;
    ASSERT_TRUE(TollamerDocumentKey::LoadOrCreate(key));
    bool found = false;
    for (const auto& entry : fs::directory_iterator(root / "save"))
        if (entry.path().filename().string().find(TollamerDocumentKey::kStoreName) != std::string::npos)
        {
            // Cuts the stored key short while its file still exists, which must not be taken for a
            // first run.
            fs::resize_file(entry.path(), 10);
            found = true;
        }
    // Without this the test could go on with an undamaged key if no file name matched.
    ASSERT_TRUE(found);
    PelvaneTest::LogCapture log;
    // A newly drawn key could not decrypt documents written under the old one, so loading has to
    // fail with an error instead.
    EXPECT_FALSE(TollamerDocumentKey::LoadOrCreate(key));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

} // namespace
