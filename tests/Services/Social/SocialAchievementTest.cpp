/*
 * Checks how achievements, leaderboards and the handles on them behave when two networks are
 * registered at once. The handles are looked up by name through the manager, read from the current
 * network and pass most writes on to both networks. The fakes write each submission to the
 * journal, so its lines show which network was reached, in what order and with what value. Two
 * tests leave the settings unread and work on objects they create themselves: the one on progress
 * rules and the one on leaderboard views.
 */
#include "Services/Social/SocialFakes.h"

#include "Services/Social/AchievementHandle.h"
#include "Services/Social/LeaderboardHandle.h"
#include "Services/Social/SocialNetworkManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Pelvane;
using namespace SocialFakes;

namespace
{

// A manager with two networks read from handles.xml; the second is current.
class SocialAchievementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MountSocialFixtures();
        Journal().clear();
        // The fixture keeps plain pointers so that tests can reach the fakes behind the manager,
        // and does not delete them itself.
        first = new RecordingNetwork(2, "First");
        second = new RecordingNetwork(4096, "Second");
        manager.AddProvider(first);
        manager.AddProvider(second);
    }

    // Kept apart from SetUp so that a test can fill a network's refused set first. Loading the
    // settings creates the achievements and leaderboards, and a refusal added later would not undo
    // that.
    void Start()
    {
        manager.LoadSettings("handles.xml", nullptr, "HD", "ios");
        manager.SetCurrentProvider(4096);
        Journal().clear();
    }

    void TearDown() override { manager.Shutdown(); }

    SocialNetworkManager manager;
    RecordingNetwork* first = nullptr;
    RecordingNetwork* second = nullptr;
};

} // namespace

TEST_F(SocialAchievementTest, ProgressChangesSubmitOnlyWhenTheyChangeSomething)
{
    // One start value, one action and the outcome. With a maximum of 4, an increment from 2 gives
    // 3 and one submission, while an increment from 6 leaves 6 and submits nothing. Complete from
    // 6 does submit, because it brings the progress down to 4.
    struct Case
    {
        const char* what;
        int start;
        std::function<void(SocialAchievement&)> act;
        int progress;
        bool submits;
    };
    const Case cases[] = {
        {"increment below the maximum", 2, [](SocialAchievement& a) { a.IncrementProgress(); }, 3, true},
        {"increment at the maximum", 4, [](SocialAchievement& a) { a.IncrementProgress(); }, 4, false},
        {"increment past the maximum", 6, [](SocialAchievement& a) { a.IncrementProgress(); }, 6, false},
        {"set the current value", 2, [](SocialAchievement& a) { a.SetProgress(2); }, 2, false},
        {"set another value", 2, [](SocialAchievement& a) { a.SetProgress(1); }, 1, true},
        {"complete", 1, [](SocialAchievement& a) { a.Complete(); }, 4, true},
        {"complete when complete", 4, [](SocialAchievement& a) { a.Complete(); }, 4, false},
        {"complete beyond the maximum", 6, [](SocialAchievement& a) { a.Complete(); }, 4, true},
        {"force-complete when complete", 4, [](SocialAchievement& a) { a.ForceComplete(); }, 4, true},
    };
    for (const Case& c : cases)
    {
        auto* achievement = new RecordingAchievement("Net");
        achievement->SetId("A");
        achievement->SetMaxProgress(4);
        achievement->SetProgress(c.start);
        // Setting the start value can itself mark a change and submit, so both the flag and the
        // journal are reset before the action.
        achievement->ClearChanged();
        Journal().clear();
        c.act(*achievement);
        EXPECT_EQ(achievement->GetProgress(), c.progress) << c.what;
        // The flag and the journal must agree. ForceComplete at 4 sets the flag and submits
        // although the progress stays 4.
        EXPECT_EQ(achievement->IsChanged(), c.submits) << c.what;
        EXPECT_EQ(Journal().size(), c.submits ? 1u : 0u) << c.what;
        // Completed means at or above the maximum, so 6 of 4 counts too.
        EXPECT_EQ(achievement->IsCompleted(), c.progress >= 4) << c.what;
        // Adds a "release Net/A" line, which the next round clears before it acts.
        achievement->Release();
    }
}

TEST_F(SocialAchievementTest, AHandleReadsTheCurrentProviderAndWritesToEveryProvider)
{
    Start();
    // Different progress on the two networks makes it visible which one a read came from.
    first->Achievement("SLICER")->SetProgress(3); // the first network knows more than the current one
    Journal().clear();

    AchievementHandle* handle = manager.GetAchievement("SLICER");
    ASSERT_EQ(handle->GetBound(), second->Achievement("SLICER"));
    EXPECT_STREQ(handle->GetId(), "SLICER");
    EXPECT_STREQ(handle->GetName(), "Slicer");
    EXPECT_STREQ(handle->GetDescription(), "Slice four");
    EXPECT_EQ(handle->GetMaxProgress(), 4);
    EXPECT_EQ(handle->GetProgress(), 0) << "reads come from the current provider";

    // Each write visits the networks in order of registration, not the current one first, and each
    // network works from its own progress. First goes 3, 4, 2, 2, 4 and Second 0, 1, 2, 2, 4 over
    // the four calls.
    handle->IncrementProgress();
    handle->SetProgress(2);
    // Submit sends the present value even though nothing changed, hence the second pair of 2s.
    handle->Submit();
    handle->Complete();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"submit First/SLICER 4", "submit Second/SLICER 1",
                                                   "submit First/SLICER 2", "submit Second/SLICER 2",
                                                   "submit First/SLICER 2", "submit Second/SLICER 2",
                                                   "submit First/SLICER 4", "submit Second/SLICER 4"}))
        << "the first network was at 3, so its increment gave 4 and the SetProgress came back to 2";
    EXPECT_TRUE(handle->IsCompleted());

    // Switching the current provider re-binds the handle on the next look-up.
    manager.SetCurrentProvider(2);
    EXPECT_EQ(manager.GetAchievement("SLICER")->GetBound(), first->Achievement("SLICER"));
}

TEST_F(SocialAchievementTest, HandlesWithoutABindingOrADefinitionDoNothing)
{
    // Must come before Start, which is when the networks are asked to create their achievements.
    second->refused.insert("ONCE"); // only the first network has ONCE
    Start();

    // A name the settings do not define: the empty-name handle.
    AchievementHandle* unknown = manager.GetAchievement("UNKNOWN");
    // An unknown name still yields a handle, so callers can use the result without a null check.
    EXPECT_STREQ(unknown->GetId(), "");
    unknown->Complete();
    unknown->ForceComplete();
    unknown->IncrementProgress();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(unknown->GetMaxProgress(), 0);
    // False even though the maximum reads as 0.
    EXPECT_FALSE(unknown->IsCompleted());
    EXPECT_STREQ(unknown->GetName(), "");

    // ONCE is unbound (the current network refused it): writes that need the
    // binding do nothing, completion still reaches the network that has it.
    AchievementHandle* once = manager.GetAchievement("ONCE");
    EXPECT_EQ(once->GetBound(), nullptr);
    // First does have ONCE, but these three calls need a bound achievement and so do not reach it
    // either.
    once->SetProgress(1);
    once->IncrementProgress();
    once->Submit();
    EXPECT_TRUE(Journal().empty());
    // Completion goes to the networks by itself, without the binding. The 1 in the journal is
    // First's progress once it is complete.
    once->ForceComplete();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"submit First/ONCE 1"}));
}

TEST_F(SocialAchievementTest, LeaderboardHandlesCombineTheProvidersAnswers)
{
    Start();
    struct Case
    {
        int64_t firstBest, secondBest, best;
        int firstAnswer, secondAnswer, answer;
    };
    // The best score is the highest of the answers and 0, so -5 and -7 give 0. For submissions the
    // last non-zero answer wins: 2 then 0 gives 2, 3 then 4 gives 4, and 0 then -1 gives -1, which
    // taking the maximum would not.
    const Case cases[] = {
        {-5, 3, 3, 0, 0, 0},
        {-5, -7, 0, 2, 0, 2},
        {9, 3, 9, 3, 4, 4},
        {INT64_MIN, INT64_MAX, INT64_MAX, 0, -1, -1},
    };
    LeaderboardHandle* handle = manager.GetLeaderboard("SCORES");
    ASSERT_EQ(handle->GetBound(), second->Leaderboard("SCORES"));
    EXPECT_STREQ(handle->GetDisplayText(), "Scores");
    for (const Case& c : cases)
    {
        first->Leaderboard("SCORES")->best = c.firstBest;
        second->Leaderboard("SCORES")->best = c.secondBest;
        first->Leaderboard("SCORES")->submitAnswer = c.firstAnswer;
        second->Leaderboard("SCORES")->submitAnswer = c.secondAnswer;
        EXPECT_EQ(handle->GetBestScore(), c.best) << c.firstBest << " and " << c.secondBest;
        Journal().clear();
        // A non-zero answer from First does not stop the round: Second still receives the 120.
        EXPECT_EQ(handle->SubmitScore(120), c.answer) << c.firstAnswer << " then " << c.secondAnswer;
        EXPECT_EQ(Journal(), (std::vector<std::string>{"score First/SCORES 120", "score Second/SCORES 120"}));
    }

    Journal().clear();
    LeaderboardFilter filter;
    filter.friendsOnly = true;
    // The 0 is Second's default requestAnswer, passed back through the handle.
    EXPECT_EQ(handle->RequestScores(filter, 2, 25, LeaderboardCallback()), 0);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"request Second/SCORES 2x25 friends"}))
        << "only the bound leaderboard downloads";

    // Unbound: 1 for requests and submissions, 0 for the best score.
    LeaderboardHandle* unknown = manager.GetLeaderboard("UNKNOWN");
    Journal().clear();
    EXPECT_EQ(unknown->SubmitScore(5), 1);
    EXPECT_EQ(unknown->RequestScores(filter, 1, 10, LeaderboardCallback()), 1);
    EXPECT_EQ(unknown->GetBestScore(), 0);
    EXPECT_FALSE(unknown->IsVisible());
    EXPECT_TRUE(Journal().empty());
}

TEST_F(SocialAchievementTest, ALeaderboardViewFindsUsersByIdWhateverTheirCase)
{
    // Adds just a constructor and a Release to the interface. Release deletes the object, so a
    // View has to be created with new.
    struct View : ILeaderboardView
    {
        View() : ILeaderboardView("SCORES") {}
        void Release() override { delete this; }
    };
    auto* view = new View;
    for (const char* id : {"Ann", "Bob"})
    {
        LeaderboardEntry entry;
        entry.score = 10;
        entry.user = new RecordingUser(id);
        entry.SetField(1, "first");
        // Writing field 1 again replaces "first", so the check below reads "Bob".
        entry.SetField(1, id);
        view->AddEntry(entry);
    }
    EXPECT_STREQ(view->GetLeaderboardName(), "SCORES");
    ASSERT_EQ(view->GetEntryCount(), 2);
    EXPECT_STREQ(view->GetEntry(1)->GetField(1), "Bob");
    // A field that was not set reads as an empty string, not null.
    EXPECT_STREQ(view->GetEntry(1)->GetField(2), "");
    // Two entries make 0 and 1 the valid indices, and the first one past them answers null.
    EXPECT_EQ(view->GetEntry(2), nullptr);

    // A separate object from the "Ann" in the view and spelled differently, so a match can only
    // come from comparing ids without regard to case.
    RecordingUser* ann = new RecordingUser("ANN");
    RecordingUser* carl = new RecordingUser("Carl");
    EXPECT_TRUE(view->ContainsUser(ann));
    EXPECT_FALSE(view->ContainsUser(carl));
    EXPECT_FALSE(view->ContainsUser(nullptr));
    // These two were not added to the view, so the test releases them itself. The journal is
    // cleared afterwards to drop their lines.
    ann->Release();
    carl->Release();
    Journal().clear();

    // Releases the users in the order they were added and empties the view, which itself lives on
    // until its own Release.
    view->ReleaseEntries();
    EXPECT_EQ(view->GetEntryCount(), 0);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"release user Ann", "release user Bob"}));
    view->Release();
}
