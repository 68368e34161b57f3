// Several files changed as one: a commit replaces all of its files or none,
// a failed one changes nothing on disk and tells its participants, and the
// replay at start finishes a commit that a crash cut short after its point
// of truth and drops one cut short before it, at every durable step.
#include "IO/Files/TempFolder.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"
#include "support/HeapCount.h"
#include "support/LogCapture.h"
#include "support/Runs/CrashWalk.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

using Pelvane::ReplaceFileDurably;
using Pelvane::SaveCommit;

namespace
{

class SaveCommitTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_TRUE(SaveCommit::Open(folder.string()));
    }
    void TearDown() override
    {
        SaveCommit::Close();
        TempFolderTest::TearDown();
    }

    // One commit of three files (one in a sub-folder) and a removal; in the
    // background, waited for.
    void CommitGeneration(const std::string& tag, bool background = false)
    {
        std::filesystem::create_directories(folder / "store");
        std::optional<SaveCommit> scope;
        if (background)
            scope.emplace(SaveCommit::kInBackground);
        else
            scope.emplace();
        SaveCommit& commit = *scope;
        std::string why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank " + tag, why)) << why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("store/queue.json"), "queue " + tag, why)) << why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("wallet.json"), "wallet " + tag, why)) << why;
        EXPECT_TRUE(SaveCommit::Remove(PathOf("gone.json")));
        EXPECT_TRUE(commit.Commit());
        scope.reset();
        SaveCommit::Settle();
    }

    void ExpectGeneration(const std::string& tag)
    {
        EXPECT_EQ(ReadText("bank.json"), "bank " + tag);
        EXPECT_EQ(ReadText("store/queue.json"), "queue " + tag);
        EXPECT_EQ(ReadText("wallet.json"), "wallet " + tag);
        EXPECT_FALSE(HostExists("gone.json"));
        EXPECT_FALSE(HostExists(SaveCommit::kJournalName));
    }
};

TEST_F(SaveCommitTest, ACommitReplacesEveryFileAndLeavesNoJournal)
{
    WriteText("store/queue.json", "queue old");
    WriteText("gone.json", "old");
    bool heard = false;
    {
        SaveCommit commit;
        int owner = 0;
        SaveCommit::Join(&owner, [&heard](bool committed) { heard = committed; });
        std::string why;
        ASSERT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank first", why));
        // Nothing is replaced before the commit.
        EXPECT_FALSE(HostExists("bank.json"));
        ASSERT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank new", why));
        ASSERT_TRUE(ReplaceFileDurably(PathOf("store/queue.json"), "queue new", why));
        ASSERT_TRUE(ReplaceFileDurably(PathOf("wallet.json"), "wallet new", why));
        ASSERT_TRUE(SaveCommit::Remove(PathOf("gone.json")));
        EXPECT_TRUE(HostExists("gone.json"));
        // An inner scope joins the outer one.
        {
            SaveCommit inner;
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_FALSE(heard);
        EXPECT_TRUE(commit.Commit());
    }
    EXPECT_TRUE(heard);
    ExpectGeneration("new");
    EXPECT_FALSE(HostExists("bank.json.tmp"));
}

TEST_F(SaveCommitTest, AFailedCommitChangesNothingAndTellsItsParticipants)
{
    WriteText("bank.json", "bank old");
    WriteText("wallet.json", "wallet old");
    // A folder where the queue's temporary file goes: that write fails.
    std::filesystem::create_directories(folder / "store" / "queue.json.tmp" / "in-the-way");
    std::vector<bool> heard;
    int owner = 0;
    PelvaneTest::LogCapture log;
    {
        SaveCommit commit;
        SaveCommit::Join(&owner, [&heard](bool committed) { heard.push_back(committed); });
        std::string why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank new", why));
        EXPECT_FALSE(ReplaceFileDurably(PathOf("store/queue.json"), "queue new", why));
        EXPECT_TRUE(ReplaceFileDurably(PathOf("wallet.json"), "wallet new", why));
        EXPECT_FALSE(commit.Commit());
    }
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(ReadText("bank.json"), "bank old");
    EXPECT_EQ(ReadText("wallet.json"), "wallet old");
    EXPECT_FALSE(HostExists("store/queue.json"));
    EXPECT_FALSE(HostExists("bank.json.tmp"));
    EXPECT_FALSE(HostExists("wallet.json.tmp"));
    EXPECT_FALSE(HostExists(SaveCommit::kJournalName));
    EXPECT_TRUE(log.Contains("nothing was saved"));
}

TEST_F(SaveCommitTest, TheReplayAtStartFinishesOrDropsWhatACrashLeft)
{
    // A journal whose renames were half done: the one whose temporary file
    // is gone was made.
    WriteText("bank.json", "bank new");
    WriteText("wallet.json", "wallet old");
    WriteText("wallet.json.tmp", "wallet new");
    WriteText("gone.json", "old");
    WriteText(SaveCommit::kJournalName,
              "pelvane commit 1\nR\tbank.json.tmp\tbank.json\nR\twallet.json.tmp\twallet.json\nD\tgone.json\nend\t3\n");
    PelvaneTest::LogCapture log;
    ASSERT_TRUE(SaveCommit::Open(folder.string()));
    EXPECT_EQ(ReadText("bank.json"), "bank new");
    EXPECT_EQ(ReadText("wallet.json"), "wallet new");
    EXPECT_FALSE(HostExists("gone.json"));
    EXPECT_FALSE(HostExists(SaveCommit::kJournalName));
    EXPECT_TRUE(log.Contains("was finished"));

    // Before its point of truth the commit is dropped.
    WriteText(std::string(SaveCommit::kJournalName) + ".tmp", "pelvane commit 1\nR\tbank.json.tmp\tbank.json\n");
    WriteText("bank.json.tmp", "bank newer");
    ASSERT_TRUE(SaveCommit::Open(folder.string()));
    EXPECT_EQ(ReadText("bank.json"), "bank new");
    EXPECT_FALSE(HostExists(std::string(SaveCommit::kJournalName) + ".tmp"));
}

TEST_F(SaveCommitTest, ADamagedOrHostileJournalIsKeptAsideAndNothingOfItReplayed)
{
    const std::vector<std::string> journals = {
        "",
        "pelvane commit 1\nR\tbank.json.tmp\tbank.json\n",             // no end
        "pelvane commit 1\nR\tbank.json.tmp\tbank.json\nend\t2\n",     // a count that lies
        "pelvane commit 1\nR\tbank.json.tmp\t../outside.json\nend\t1\n", // climbs out of the folder
        "pelvane commit 1\nD\t/etc/passwd\nend\t1\n",                  // an absolute path
        "other 1\nend\t0\n",
    };
    for (const std::string& journal : journals)
    {
        SCOPED_TRACE(journal);
        std::filesystem::remove(folder / (std::string(SaveCommit::kJournalName) + ".bad"));
        WriteText("bank.json", "bank old");
        WriteText("bank.json.tmp", "bank new");
        WriteText(SaveCommit::kJournalName, journal);
        PelvaneTest::LogCapture log;
        EXPECT_FALSE(SaveCommit::Open(folder.string()));
        EXPECT_EQ(ReadText("bank.json"), "bank old");
        EXPECT_TRUE(HostExists(std::string(SaveCommit::kJournalName) + ".bad"));
        EXPECT_FALSE(HostExists(SaveCommit::kJournalName));
        EXPECT_TRUE(log.Contains("is damaged"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "outside.json"));
}

// At every durable step of a commit a kill leaves, after the replay, either
// the whole old generation or the whole new one; in the background too,
// where the kill comes on the writer thread.
TEST_F(SaveCommitTest, AKillAtEveryDurableStepLeavesOneWholeGeneration)
{
    for (const bool background : {false, true})
    {
        SCOPED_TRACE(background ? "in the background" : "waited for");
        CommitGeneration("old");
        WriteText("gone.json", "old");
        int newSeen = 0;
        int oldSeen = 0;
        for (uint64_t n = 1;; ++n)
        {
            SCOPED_TRACE(testing::Message() << "crash at step " << n);
            ASSERT_LT(n, 100u) << "the commit never finished";
            // Each walk starts from the old generation.
            CommitGeneration("old");
            WriteText("gone.json", "old");
            const PelvaneTest::WalkEnd end =
                PelvaneTest::RunToCrashPoint(n, [this, background](const std::function<void()>& arm) {
                    arm();
                    CommitGeneration("new", background);
                });
            ASSERT_NE(end, PelvaneTest::WalkEnd::Failed);
            ASSERT_TRUE(SaveCommit::Open(folder.string()));
            const bool isNew = ReadText("bank.json") == "bank new";
            if (isNew)
            {
                ExpectGeneration("new");
                ++newSeen;
            }
            else
            {
                EXPECT_EQ(ReadText("bank.json"), "bank old");
                EXPECT_EQ(ReadText("store/queue.json"), "queue old");
                EXPECT_EQ(ReadText("wallet.json"), "wallet old");
                EXPECT_TRUE(HostExists("gone.json"));
                ++oldSeen;
            }
            if (end == PelvaneTest::WalkEnd::Finished)
            {
                EXPECT_TRUE(isNew);
                break;
            }
        }
        // Both sides of the point of truth were reached.
        EXPECT_GT(oldSeen, 0);
        EXPECT_GT(newSeen, 1);
    }
}

} // namespace

namespace
{
class SyncParentFolderTest : public TempFolderTest
{
};
} // namespace

// The folder synced is the one that holds the file's entry: below a folder,
// in the working folder for a bare name, and the top folder itself; a missing
// folder or a path no host path can be reports failure.
TEST_F(SyncParentFolderTest, SyncsTheFolderThatHoldsTheEntry)
{
    std::filesystem::create_directories(folder / "sub");
    const std::string inSub = (folder / "sub" / "file.bin").string();
    const std::string trailing = (folder / "sub").string() + "/";
    const std::string missing = (folder / "gone" / "file.bin").string();
    const std::string endless = folder.string() + "/" + std::string(PATH_MAX, 'x') + "/file.bin";
    const struct
    {
        const char* path;
        bool synced;
    } cases[] = {
        {inSub.c_str(), true}, {trailing.c_str(), true}, {"file.bin", true},    {"/file.bin", true},
        {missing.c_str(), false}, {endless.c_str(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pelvane::SyncParentFolder(c.path), c.synced) << c.path;

    // A save during play syncs its folder without the heap.
    const uint64_t before = PelvaneTest::HeapAllocations();
    EXPECT_TRUE(Pelvane::SyncParentFolder(inSub.c_str()));
    const uint64_t allocations = PelvaneTest::HeapAllocations() - before;
    if (PelvaneTest::HeapCountAvailable())
        EXPECT_EQ(allocations, 0u);
}
