// A commit in the background (a game's end): its durable part runs on the
// writer thread while the main thread goes on. Its participants hear it on
// the main thread only, when it is polled or waited for; whatever comes
// after it (a scope, a write or a read of one of its files, the journal's
// closing) finds it on disk; and one whose journal cannot be written
// changes nothing and tells its participants, as a commit that waits does.
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Pelvane::ReplaceFileDurably;
using Pelvane::SaveCommit;

namespace
{

class SaveCommitConcurrentTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_TRUE(SaveCommit::Open(folder.string()));
        WriteText("bank.json", "bank old");
        WriteText("wallet.json", "wallet old");
        WriteText("gone.json", "old");
    }
    void TearDown() override
    {
        SaveCommit::Close();
        TempFolderTest::TearDown();
    }

    // A game end's commit of two files and a removal, made in the background;
    // heard records each outcome its participant hears.
    void CommitInBackground(const std::string& tag)
    {
        SaveCommit commit(SaveCommit::kInBackground);
        SaveCommit::Join(this, [this](bool committed) { heard.push_back(committed); });
        std::string why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank " + tag, why)) << why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("wallet.json"), "wallet " + tag, why)) << why;
        EXPECT_TRUE(SaveCommit::Remove(PathOf("gone.json")));
        EXPECT_TRUE(commit.Commit());
    }

    std::vector<bool> heard;
};

TEST_F(SaveCommitConcurrentTest, ItsOutcomeIsHeardOnTheMainThreadOnceItIsOnDisk)
{
    CommitInBackground("new");
    // Nothing is heard before the main thread asks, however far the writer is.
    EXPECT_TRUE(SaveCommit::IsInFlight());
    EXPECT_TRUE(heard.empty());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (SaveCommit::IsInFlight() && std::chrono::steady_clock::now() < deadline)
    {
        SaveCommit::Poll();
        std::this_thread::yield();
    }
    ASSERT_FALSE(SaveCommit::IsInFlight()) << "the commit never settled";
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(ReadText("bank.json"), "bank new");
    EXPECT_EQ(ReadText("wallet.json"), "wallet new");
    EXPECT_FALSE(HostExists("gone.json"));
    EXPECT_FALSE(HostExists("bank.json.tmp"));
    EXPECT_FALSE(HostExists(SaveCommit::kJournalName));
}

// What comes after a commit in flight finds it made: a scope (which waits for
// it, and whose own commit lands over it), a write outside any commit of one
// of its files, a read of one, and the journal folder's closing.
TEST_F(SaveCommitConcurrentTest, WhatComesAfterItWaitsForItInOrder)
{
    const struct
    {
        const char* name;
        std::function<void()> after;
        const char* bank;   // bank.json at the end
        int heardBeforeEnd; // outcomes heard once the step is done
    } cases[] = {
        {"the next commit",
         [this] {
             SaveCommit next;
             // Opening the scope settled the one before.
             EXPECT_EQ(heard, std::vector<bool>{true});
             std::string why;
             EXPECT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank next", why)) << why;
             EXPECT_TRUE(next.Commit());
         },
         "bank next", 1},
        {"a write of its file outside a commit",
         [this] {
             std::string why;
             EXPECT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank later", why)) << why;
         },
         "bank later", 0},
        {"a read of its file",
         [this] {
             Pelvane::NativeFileSystem save;
             save.SetRoot(folder.c_str(), false);
             EXPECT_EQ(LoadText(save, "wallet.json"), "wallet new");
             EXPECT_FALSE(save.Exists("gone.json"));
         },
         "bank new", 0},
        {"the shutdown",
         [] { SaveCommit::Close(); },
         "bank new", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SaveCommit::Open(folder.string()));
        WriteText("bank.json", "bank old");
        WriteText("wallet.json", "wallet old");
        WriteText("gone.json", "old");
        heard.clear();
        CommitInBackground("new");
        c.after();
        EXPECT_EQ(static_cast<int>(heard.size()), c.heardBeforeEnd);
        SaveCommit::Settle();
        EXPECT_EQ(heard, std::vector<bool>{true});
        EXPECT_EQ(ReadText("bank.json"), c.bank);
        EXPECT_EQ(ReadText("wallet.json"), "wallet new");
        EXPECT_FALSE(HostExists("gone.json"));
        EXPECT_FALSE(HostExists("bank.json.tmp"));
        EXPECT_FALSE(HostExists(SaveCommit::kJournalName));
    }
}

// The journal cannot be written (a folder stands in its temporary file's
// place): the writer thread fails the commit, its temporary files go, the
// files before it stand, and the participants hear it once, with the log.
TEST_F(SaveCommitConcurrentTest, AFailedDurableWriteChangesNothingAndIsHeard)
{
    std::filesystem::create_directories(folder / (std::string(SaveCommit::kJournalName) + ".tmp") / "in-the-way");
    PelvaneTest::LogCapture log;
    CommitInBackground("new");
    SaveCommit::Settle();
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(ReadText("bank.json"), "bank old");
    EXPECT_EQ(ReadText("wallet.json"), "wallet old");
    EXPECT_TRUE(HostExists("gone.json"));
    EXPECT_FALSE(HostExists("bank.json.tmp"));
    EXPECT_FALSE(HostExists("wallet.json.tmp"));
    EXPECT_FALSE(HostExists(SaveCommit::kJournalName));
    EXPECT_TRUE(log.Contains("nothing was saved"));

    // A writer that failed inside the scope fails it at once: nothing goes to
    // the writer thread.
    heard.clear();
    std::filesystem::remove_all(folder / (std::string(SaveCommit::kJournalName) + ".tmp"));
    std::filesystem::create_directories(folder / "wallet.json.tmp" / "in-the-way");
    {
        SaveCommit commit(SaveCommit::kInBackground);
        SaveCommit::Join(this, [this](bool committed) { heard.push_back(committed); });
        std::string why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank new", why)) << why;
        EXPECT_FALSE(ReplaceFileDurably(PathOf("wallet.json"), "wallet new", why));
        EXPECT_FALSE(commit.Commit());
    }
    EXPECT_FALSE(SaveCommit::IsInFlight());
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(ReadText("bank.json"), "bank old");
}

// A participant that goes away before the outcome is not called; one that
// joins the commit in flight hears it with the others, and one that joins
// when none is in flight hears at once.
TEST_F(SaveCommitConcurrentTest, ParticipantsJoinAndLeaveTheCommitInFlight)
{
    std::vector<std::string> told;
    int leaving = 0;
    int late = 0;
    {
        SaveCommit commit(SaveCommit::kInBackground);
        SaveCommit::Join(&leaving, [&told](bool) { told.push_back("left"); });
        std::string why;
        EXPECT_TRUE(ReplaceFileDurably(PathOf("bank.json"), "bank new", why)) << why;
        EXPECT_TRUE(commit.Commit());
    }
    SaveCommit::JoinInFlight(&late, [&told](bool committed) { told.push_back(committed ? "late made" : "late lost"); });
    SaveCommit::Leave(&leaving);
    EXPECT_TRUE(told.empty());
    SaveCommit::Settle();
    EXPECT_EQ(told, std::vector<std::string>{"late made"});
    SaveCommit::JoinInFlight(&late, [&told](bool) { told.push_back("at once"); });
    EXPECT_EQ(told.back(), "at once");
}

} // namespace
