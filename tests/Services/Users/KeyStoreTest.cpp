#include "Services/Users/KeyStore.h"

#include "Core/Strings/StringHash.h"
#include "IO/Saving/SaveFolderTest.h"
#include "support/HeapCount.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

const uint32_t SaveId = HashString("save", 4);
const char* const Group = "SEED42";
const char* const GroupFolderName = "shared/SEED42.com.quendavor.UserStore";

std::string Stored(const char* text)
{
    return std::string(text, std::strlen(text) + 1);
}

} // namespace

// A save folder for the mirrors and a shared folder "shared" beside it.
class KeyStoreTest : public SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        shared = PathOf("shared");
        store.emplace(shared.c_str(), Group, SaveId);
    }

    std::string Item(const char* key) const { return ReadText(std::string(GroupFolderName) + "/" + key); }

    std::string shared;
    std::optional<KeyStore> store;
};

TEST_F(KeyStoreTest, ItemsLiveInPrivateFilesAndTheirMirrorsFollow)
{
    ASSERT_TRUE(store->Write("Users", "{\"a\":1}"));
    EXPECT_EQ(Item("Users"), "{\"a\":1}");
    EXPECT_EQ(ReadText("KeyStore.Users.txt"), Stored("{\"a\":1}"));
    EXPECT_EQ(StatOf("shared").st_mode & 0777, 0700u);
    EXPECT_EQ(StatOf(GroupFolderName).st_mode & 0777, 0700u);
    EXPECT_EQ(StatOf(std::string(GroupFolderName) + "/Users").st_mode & 0777, 0600u);
    EXPECT_EQ(StatOf("KeyStore.Users.txt").st_mode & 0777, 0600u);
    EXPECT_STREQ(store->GetBundleSeedId().CStr(), Group);

    AsciiString out;
    ASSERT_TRUE(store->Read("Users", out));
    EXPECT_STREQ(out.CStr(), "{\"a\":1}");
    // The secrets never reach the log.
    EXPECT_FALSE(log->Contains("{\"a\":1}"));
}

TEST_F(KeyStoreTest, ASharedFolderOpenToOthersIsClosed)
{
    std::filesystem::create_directories(PathOf(GroupFolderName));
    ASSERT_EQ(::chmod(PathOf("shared").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(PathOf(GroupFolderName).c_str(), 0777), 0);
    ASSERT_TRUE(store->Write("Users", "x"));
    EXPECT_EQ(StatOf("shared").st_mode & 0777, 0700u);
    EXPECT_EQ(StatOf(GroupFolderName).st_mode & 0777, 0700u);
}

TEST_F(KeyStoreTest, ReadsFallBackToTheMirror)
{
    AsciiString out;
    // Never written: false, out untouched.
    EXPECT_FALSE(store->Read("Users", out));
    EXPECT_TRUE(out.IsEmpty());

    // An empty item gives way to the mirror.
    WriteText("KeyStore.Users.txt", Stored("mirrored"));
    WriteText(std::string(GroupFolderName) + "/Users", "");
    ASSERT_TRUE(store->Read("Users", out));
    EXPECT_STREQ(out.CStr(), "mirrored");

    // A mirror whose bytes run on after its zero reads up to the zero.
    WriteText("KeyStore.Users.txt", std::string("short\0tail", 10));
    ASSERT_TRUE(store->Read("Users", out));
    EXPECT_STREQ(out.CStr(), "short");
}

// Holds answers what a read would give, for items and mirrors of every
// shape, texts longer than one piece of the comparison included; without a
// shared store it asks nothing of the heap.
TEST_F(KeyStoreTest, HoldsAnswersAsAReadWould)
{
    const std::string longText(9000, 'u');
    const std::string longOther = longText.substr(0, 8999) + "v";
    struct Case
    {
        std::optional<std::string> item;
        std::optional<std::string> mirror;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {std::string("doc"), std::nullopt},
        {std::string(""), Stored("doc")},
        {std::string("doc\0tail", 8), Stored("other")},
        {std::nullopt, Stored("doc")},
        {std::nullopt, std::string("doc")}, // placed by hand, without its zero
        {std::nullopt, std::string("\0doc", 4)},
        {std::nullopt, Stored(longText.c_str())},
        {longText, Stored("doc")},
        {std::nullopt, ""},
    };
    const std::string candidates[] = {"doc", "do", "docs", "other", longText, longOther};
    for (const Case& stored : cases)
    {
        std::filesystem::remove(PathOf(std::string(GroupFolderName) + "/Users"));
        std::filesystem::remove(PathOf("KeyStore.Users.txt"));
        std::filesystem::create_directories(PathOf(GroupFolderName));
        if (stored.item)
            WriteText(std::string(GroupFolderName) + "/Users", *stored.item);
        if (stored.mirror)
            WriteText("KeyStore.Users.txt", *stored.mirror);
        for (const std::string& text : candidates)
        {
            SCOPED_TRACE("item '" + stored.item.value_or("(none)").substr(0, 12) + "' mirror '" +
                         stored.mirror.value_or("(none)").substr(0, 12) + "' text '" + text.substr(0, 12) + "'");
            AsciiString out;
            const bool read = store->Read("Users", out);
            EXPECT_EQ(store->Holds("Users", AsciiString(text.c_str())), read && text == out.CStr());
        }
    }
    EXPECT_FALSE(store->Holds("Users", AsciiString()));
    EXPECT_FALSE(store->Holds("../Users", AsciiString("doc")));

    KeyStore mirrorOnly("", Group, SaveId);
    ASSERT_TRUE(mirrorOnly.Write("Users", longText.c_str()));
    const AsciiString held(longText.c_str());
    const AsciiString other(longOther.c_str());
    const uint64_t before = PelvaneTest::HeapAllocations();
    EXPECT_TRUE(mirrorOnly.Holds("Users", held));
    EXPECT_FALSE(mirrorOnly.Holds("Users", other));
    if (PelvaneTest::HeapCountAvailable())
    {
        EXPECT_EQ(PelvaneTest::HeapAllocations() - before, 0u) << "an unchanged mirror is compared in place";
    }
}

// A mirror that is no stored text reads as none, with one log line, and is
// kept aside: the next write stores afresh and a later read finds no damage.
TEST_F(KeyStoreTest, ADamagedMirrorIsKeptAsideAndReadsAsNone)
{
    KeyStore mirrorOnly("", Group, SaveId);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"larger than", std::string(KeyStore::MaxItemSize + 2, 'x')},
    };
    for (const auto& [why, bytes] : cases)
    {
        SCOPED_TRACE(why);
        std::filesystem::remove(PathOf("KeyStore.prize_device.txt.bad"));
        WriteText("KeyStore.prize_device.txt", bytes);
        log.emplace();
        AsciiString out("untouched");
        EXPECT_FALSE(mirrorOnly.Read("prize_device", out));
        EXPECT_STREQ(out.CStr(), "untouched");
        EXPECT_EQ(log->Count(LogLevel::Error), 1) << AllLines();
        EXPECT_TRUE(log->Contains(std::string("KeyStore.prize_device.txt is damaged (") + why)) << AllLines();
        EXPECT_TRUE(log->Contains("kept as KeyStore.prize_device.txt.bad")) << AllLines();
        EXPECT_TRUE(ReadText("KeyStore.prize_device.txt.bad") == bytes);
        EXPECT_FALSE(HostExists("KeyStore.prize_device.txt"));

        ASSERT_TRUE(mirrorOnly.WriteIfUnchanged("prize_device", "fresh", nullptr));
        log.emplace();
        ASSERT_TRUE(mirrorOnly.Read("prize_device", out));
        EXPECT_STREQ(out.CStr(), "fresh");
        EXPECT_EQ(log->Count(LogLevel::Error), 0) << AllLines();
    }
}

// What the owner of an item finds damaged is kept aside, the shared item and
// its mirror alike; neither answers a read any more.
TEST_F(KeyStoreTest, KeepAsideMovesTheItemAndItsMirror)
{
    ASSERT_TRUE(store->Write("Users", "not a document"));
    std::string kept;
    ASSERT_TRUE(store->KeepAside("Users", kept));
    EXPECT_EQ(kept, "Users.bad and KeyStore.Users.txt.bad");
    EXPECT_EQ(Item("Users.bad"), "not a document");
    EXPECT_EQ(ReadText("KeyStore.Users.txt.bad"), Stored("not a document"));
    AsciiString out;
    EXPECT_FALSE(store->Read("Users", out));
    // A second time finds nothing to keep.
    EXPECT_FALSE(store->KeepAside("Users", kept));
}

TEST_F(KeyStoreTest, WithoutASharedFolderTheMirrorCarriesTheItems)
{
    for (const auto& [folderPath, group] : {std::pair<const char*, const char*>{"", Group}, {shared.c_str(), ""}})
    {
        SCOPED_TRACE(std::string("folder '") + folderPath + "' group '" + group + "'");
        KeyStore mirrorOnly(folderPath, group, SaveId);
        ASSERT_TRUE(mirrorOnly.Write("configOverride", "one"));
        AsciiString out;
        ASSERT_TRUE(mirrorOnly.Read("configOverride", out));
        EXPECT_STREQ(out.CStr(), "one");
        // The mirror alone still refuses a changed text.
        EXPECT_FALSE(mirrorOnly.WriteIfUnchanged("configOverride", "two", "stale"));
        EXPECT_TRUE(mirrorOnly.WriteIfUnchanged("configOverride", "two", "one"));
        EXPECT_EQ(ReadText("KeyStore.configOverride.txt"), Stored("two"));
        ASSERT_TRUE(mirrorOnly.Remove("configOverride"));
        EXPECT_FALSE(HostExists("KeyStore.configOverride.txt"));
    }
    EXPECT_FALSE(HostExists(GroupFolderName));
}

TEST_F(KeyStoreTest, WriteIfUnchangedReplacesOnlyTheExpectedText)
{
    // Nothing stored: written whatever is expected.
    ASSERT_TRUE(store->WriteIfUnchanged("Users", "first", ""));
    EXPECT_EQ(Item("Users"), "first");

    ASSERT_TRUE(store->WriteIfUnchanged("Users", "second", "first"));
    EXPECT_EQ(Item("Users"), "second");
    EXPECT_EQ(ReadText("KeyStore.Users.txt"), Stored("second"));
}

TEST_F(KeyStoreTest, AConflictingWriteChangesNothingAndAnswersFalse)
{
    // Two stores on one folder are two applications, each with its mirror.
    const std::string otherSave = PathOf("other-save");
    std::filesystem::create_directories(otherSave);
    auto* fs = new NativeFileSystem();
    fs->SetRoot(otherSave.c_str(), false);
    const uint32_t otherId = HashString("othersave", 9);
    FileSystemRegistry::GetInstance().Mount(fs, otherId, 0);
    KeyStore other(shared.c_str(), Group, otherId);

    ASSERT_TRUE(store->WriteIfUnchanged("Users", "mine", ""));
    ASSERT_TRUE(other.WriteIfUnchanged("Users", "theirs", "mine"));
    AgeFile("KeyStore.Users.txt");
    const struct stat mirrorBefore = StatOf("KeyStore.Users.txt");

    EXPECT_FALSE(store->WriteIfUnchanged("Users", "newer", "mine"));
    EXPECT_EQ(Item("Users"), "theirs");
    const struct stat mirrorAfter = StatOf("KeyStore.Users.txt");
    EXPECT_EQ(mirrorAfter.st_ino, mirrorBefore.st_ino);
    EXPECT_EQ(mirrorAfter.st_mtime, mirrorBefore.st_mtime);
    EXPECT_EQ(ReadText("KeyStore.Users.txt"), Stored("mine"));

    AsciiString out;
    ASSERT_TRUE(store->Read("Users", out));
    EXPECT_STREQ(out.CStr(), "theirs");
    // The warning names the item, never a text.
    EXPECT_TRUE(log->Contains("Users"));
    EXPECT_FALSE(log->Contains("theirs"));
    EXPECT_FALSE(log->Contains("newer"));
}

TEST_F(KeyStoreTest, HostileItemsAndKeysAreRefused)
{
    // An item over the limit is not read (the mirror answers instead).
    ASSERT_TRUE(store->Write("Users", "small"));
    WriteText(std::string(GroupFolderName) + "/Users", std::string(KeyStore::MaxItemSize + 1, 'x'));
    AsciiString out;
    ASSERT_TRUE(store->Read("Users", out));
    EXPECT_STREQ(out.CStr(), "small");
    // ...and is never replaced without a comparison.
    EXPECT_FALSE(store->WriteIfUnchanged("Users", "next", "small"));
    EXPECT_EQ(Item("Users").size(), size_t(KeyStore::MaxItemSize) + 1);

    // An item that is a link is not followed.
    ASSERT_EQ(::symlink(PathOf("KeyStore.Users.txt").c_str(), PathOf(std::string(GroupFolderName) + "/Link").c_str()), 0);
    EXPECT_FALSE(store->Read("Link", out));

    for (const char* key : {"", ".lock", "../escape", "a/b", ".Users.tmp"})
    {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store->Write(key, "x"));
        EXPECT_FALSE(store->Read(key, out));
    }
    EXPECT_FALSE(HostExists("shared/escape"));
}

namespace
{

// One application's share of the race: 200 entries appended to "Log", each
// read, extended and written back with WriteIfUnchanged until it takes.
// Answers 0, or 1 when a read saw a torn or unknown text, 2 when a write
// failed for another reason than a conflict.
int AppendEntries(const KeyStore& store, char name)
{
    for (int i = 0; i < 200; ++i)
    {
        for (;;)
        {
            AsciiString current;
            store.Read("Log", current);
            // Every text ever stored is a run of whole lines "<name><n>".
            std::istringstream lines(current.CStr());
            std::string line;
            size_t consumed = 0;
            while (std::getline(lines, line))
            {
                consumed += line.size() + 1;
                if (line.size() < 2 || (line[0] != 'A' && line[0] != 'B') ||
                    line.find_first_not_of("0123456789", 1) != std::string::npos)
                    return 1;
            }
            if (consumed != current.Length())
                return 1;
            char entry[16];
            std::snprintf(entry, sizeof entry, "%c%d\n", name, i);
            AsciiString next(current);
            next.Append(entry);
            if (store.WriteIfUnchanged("Log", next.CStr(), current.CStr()))
                break;
        }
    }
    return 0;
}

int OpenPidFd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

TEST_F(KeyStoreTest, TwoProcessesAppendingConcurrentlyLoseAndTearNothing)
{
    // The shared folder goes to memory where the machine has such a folder:
    // the race is about the lock, not the disk's flushes.
    std::string memoryFolder = "/dev/shm/pelvane-keystore-XXXXXX";
    const bool inMemory = std::filesystem::is_directory("/dev/shm") && ::mkdtemp(memoryFolder.data()) != nullptr;
    const std::string raceFolder = inMemory ? memoryFolder + "/shared" : shared;
    struct Cleanup
    {
        std::string path;
        ~Cleanup()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } cleanup{inMemory ? memoryFolder : std::string()};

    // Each process is an application with a mirror folder of its own.
    const char names[2] = {'A', 'B'};
    uint32_t mirrorIds[2];
    for (int p = 0; p < 2; ++p)
    {
        const std::string mirror = PathOf(std::string("save-") + names[p]);
        std::filesystem::create_directories(mirror);
        auto* fs = new NativeFileSystem();
        fs->SetRoot(mirror.c_str(), false);
        mirrorIds[p] = HashString(mirror.c_str(), uint32_t(mirror.size()));
        FileSystemRegistry::GetInstance().Mount(fs, mirrorIds[p], 0);
    }

    // Both wait on one pipe and start together when it closes.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    for (int p = 0; p < 2; ++p)
    {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0)
        {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR)
            {
            }
            KeyStore application(raceFolder.c_str(), Group, mirrorIds[p]);
            ::_exit(AppendEntries(application, names[p]));
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);

    for (int p = 0; p < 2; ++p)
    {
        const int pidfd = OpenPidFd(children[p]);
        ASSERT_GE(pidfd, 0);
        pollfd ended{pidfd, POLLIN, 0};
        const int ready = ::poll(&ended, 1, 120000);
        ::close(pidfd);
        if (ready != 1)
            ::kill(children[p], SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(children[p], &status, 0), children[p]);
        ASSERT_EQ(ready, 1) << "process " << names[p] << " did not finish in time";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "process " << names[p] << " saw a torn text";
    }

    // Every entry of both is there once, each process's in its own order.
    KeyStore reader(raceFolder.c_str(), Group, mirrorIds[0]);
    AsciiString all;
    ASSERT_TRUE(reader.Read("Log", all));
    std::istringstream lines(all.CStr());
    std::string line;
    int next[2] = {0, 0};
    while (std::getline(lines, line))
    {
        const int p = line[0] == 'A' ? 0 : 1;
        ASSERT_EQ(line, names[p] + std::to_string(next[p]));
        ++next[p];
    }
    EXPECT_EQ(next[0], 200);
    EXPECT_EQ(next[1], 200);
}
