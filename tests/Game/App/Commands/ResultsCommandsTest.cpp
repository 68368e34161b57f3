// The results screen's and effects' commands run from scripts as the
// screens run them: the results board's actions on the info box and the
// prize progress, the particle effects by id, the drum roll, and the names
// handed on to the handler installed before.
#include "Game/App/Commands/ResultsCommands.h"

#include "Core/Strings/StringHash.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/App/Commands/GameUICommands.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/DrumRollTask.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using KestUI::Component;
using Pelvane::AsciiString;
using Arguments = std::vector<AsciiString>;
using Strings = std::vector<std::string>;

namespace
{

// The services the menu tasks ask for. Only the sign-in state varies: a test flips signedIn
// between two commands, and because the fixture hands over this object's address, the next command
// sees the new value.
class Neighbours : public MenuTaskServices
{
public:
    bool IsLeaderboardPlayerSignedIn() override { return signedIn; }
    bool HasDashboardRewardsCoverage() override { return false; }
    const char* GetDashboardValue(const char*) override { return nullptr; }
    bool signedIn = false;
};

// Runs each command through the UI manager over a small component tree built by hand. The manager,
// game_work, the task list and the call record are shared by the whole process, so SetUp starts
// from a clean state and TearDown takes everything down again.
class ResultsCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game_work.Reset();
        game_work.saveData = &save;
        // The manager is a singleton, so whatever an earlier test left in it is shut down before
        // Init.
        manager.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        RegisterGameUICommands(manager);
        SetMenuTaskServices(&neighbours);
        GetGameCallRecord().Clear();
        // Installed after RegisterGameUICommands, whose handler then becomes the one before: names
        // the results commands do not take end up in the call record, which Calls reads.
        InstallResultsCommands();

        box = manager.DisplayOrCreateScreen("resultsScreen");
        ASSERT_NE(box, nullptr);
        // From here on box is the info box, no longer the screen. The names matter, since commands
        // and tests find these components by paths such as "resultsScreen.infoBox.arcadeResults".
        box = Attach(box, "infoBox");
        // Pages for more than one game mode are built here; which of them the board uses depends
        // on game_work.gameMode when selectBoard runs.
        for (const char* page : {"leaderboardsBest", "leaderboardsWeekly", "arcadeResults", "zenFruitPoker"})
            Animate(Attach(box, page), "displayBoard");
        Attach(box, "buttons");
    }

    void TearDown() override
    {
        RemoveResultsCommands();
        // Tasks go before the manager, because some keep pointers into the component tree, as the
        // prize progress does with its bar.
        TaskList::GetInstance().DeleteAll();
        // neighbours is a member of the fixture and dies with it, so the global pointer to it must
        // not outlive the test.
        SetMenuTaskServices(nullptr);
        manager.Shutdown();
        game_work.Reset();
    }

    // Adds a child under a name and returns it, so calls can be chained. Without a component of
    // its own to attach, the caller gets a plain Component; a test needing another type, such as a
    // window, passes one in.
    static Component* Attach(Component* parent, const char* name, Component* made = nullptr)
    {
        if (made == nullptr)
            made = new Component();
        made->SetName(AsciiString(name));
        parent->AddChild(made);
        return made;
    }
    static void Animate(Component* component, const char* name)
    {
        component->AddAnimation(AsciiString(name), 0, AsciiString())->ExtendDuration(1000);
    }
    static bool Playing(const Component* component, const char* name)
    {
        return component->IsAnimationPlaying(AsciiString(name), false);
    }

    // The owner is the component the script would belong to: "this" in the arguments means the
    // owner itself and "parent" the component above it. Commands that use full paths or no
    // component need none.
    int32_t Run(const char* name, const Arguments& arguments, Component* owner = nullptr)
    {
        return manager.ExecuteCommand(owner, name, arguments);
    }
    // Copies the record into a vector, so a test can compare it with a plain list of strings.
    Strings Calls() const
    {
        const auto& calls = GetGameCallRecord().GetCalls();
        return Strings(calls.begin(), calls.end());
    }

    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    Neighbours neighbours;
    SaveData save;
    Component* box = nullptr;
};

TEST_F(ResultsCommandsTest, TheBoardIsMadeOnceThenStartedAgainAndItsPagesFlip)
{
    // Without the info box the page actions do nothing.
    EXPECT_EQ(Run("ResultsBoard", {"Next"}), 0);
    EXPECT_EQ(GetResultsInfoBoxTask(), nullptr);

    game_work.gameMode = 2;
    // Game mode 2 gives the box three pages. The new task is in the task list, so TearDown deletes
    // it.
    Run("ResultsBoard", {"selectBoard"});
    ResultsInfoBoxTask* made = GetResultsInfoBoxTask();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(TaskList::GetInstance().Contains(made));
    EXPECT_EQ(made->GetPages().size(), 3u);

    Run("ResultsBoard", {"Next"});
    // The index wraps: the first Next lands on 0, and Prev from there goes to 2, the last of the
    // three pages.
    EXPECT_EQ(made->GetCurrentIndex(), 0);
    Run("ResultsBoard", {"Prev"});
    EXPECT_EQ(made->GetCurrentIndex(), 2);
    Run("ResultsBoard", {"next"});
    EXPECT_EQ(made->GetCurrentIndex(), 2) << "actions are compared exactly";

    // A page's own button removes it: "parent" is the page.
    Component* page = manager.FindComponent("resultsScreen.infoBox.arcadeResults");
    Component* button = Attach(page, "close");
    // The button is the owner, so "parent" resolves to arcadeResults. That page was on display at
    // index 2; with two pages left, index 2 is past the end and the display wraps to 0.
    Run("ResultsBoard", {"remove", "parent"}, button);
    EXPECT_EQ(made->GetPages().size(), 2u);
    EXPECT_EQ(made->GetCurrentIndex(), 0) << "the page on display went: the next one shows";

    // A second selection starts the same box again with a zen game's pages.
    game_work.gameMode = 3;
    // The mode is read at each selection: the task stays the same object, but its page list is
    // built anew and now ends with the poker page.
    Run("ResultsBoard", {"selectBoard"});
    EXPECT_EQ(GetResultsInfoBoxTask(), made);
    EXPECT_EQ(made->GetPages().back().path, "resultsScreen.infoBox.zenFruitPoker");
    EXPECT_TRUE(Calls().empty()) << "nothing is left to the handler before";
}

TEST_F(ResultsCommandsTest, ZenPokerSequenceRunsInZenOnly)
{
    // The number of tasks tells whether a sequence was started. It is compared with the count at
    // the start, so the test does not depend on what else is in the list.
    const uint32_t before = TaskList::GetInstance().GetCount();
    game_work.gameMode = 2;
    Run("ResultsBoard", {"ZenPokerSequence"});
    EXPECT_EQ(TaskList::GetInstance().GetCount(), before);
    game_work.gameMode = 3;
    Run("ResultsBoard", {"ZenPokerSequence"});
    EXPECT_EQ(TaskList::GetInstance().GetCount(), before + 1);
}

TEST_F(ResultsCommandsTest, UpdateLeaderboardShowsOfflineUnlessSignedIn)
{
    game_work.gameMode = 2;
    // This selection is made while signed out. The later one, made while signed in, is the one
    // that has to yield a best list.
    Run("ResultsBoard", {"selectBoard"});
    Component* status = Attach(box, "status");
    // Both animations exist from the start, so a check that one is not playing means that it was
    // not started, not that it is absent.
    Animate(status, "leaderboardsOffline");
    Animate(status, "leaderboardsLoadStart");

    // No lists: signed in shows nothing, signed out shows offline.
    neighbours.signedIn = true;
    Run("ResultsBoard", {"updateLeaderboard", "this"}, status);
    EXPECT_FALSE(Playing(status, "leaderboardsOffline"));
    neighbours.signedIn = false;
    Run("ResultsBoard", {"updateLeaderboard", "this"}, status);
    EXPECT_TRUE(Playing(status, "leaderboardsOffline"));
    EXPECT_FALSE(Playing(status, "leaderboardsLoadStart"));

    // Lists still loading (nothing lets them fetch here): signed in, loading
    // shows and the lists are presented afresh once done.
    neighbours.signedIn = true;
    Run("ResultsBoard", {"selectBoard"});
    LeaderboardScoreList* best = GetResultsInfoBoxTask()->GetBestList();
    ASSERT_NE(best, nullptr);
    ASSERT_FALSE(best->IsDone());
    // Set by hand, so that finding it false afterwards proves the command cleared it.
    best->presented = true;
    // The offline animation still plays from the signed-out step. Stopping everything leaves only
    // what the next command starts.
    status->StopAllAnimations(true);
    Run("ResultsBoard", {"updateLeaderboard", "this"}, status);
    EXPECT_TRUE(Playing(status, "leaderboardsLoadStart"));
    EXPECT_FALSE(best->presented);
    // The score lists live in a singleton of their own, which TearDown does not empty, so they are
    // deleted here.
    LeaderboardScoreLists::GetInstance().DeleteAll();
}

TEST_F(ResultsCommandsTest, ThePrizeActionsReachThePrizeProgress)
{
    // Without the task they do nothing.
    Run("ResultsBoard", {"updatePrize", "resultsScreen.infoBox"});

    // The task list owns the task and TearDown deletes it; game_work only points at it.
    game_work.prizeProgress = TaskList::GetInstance().Add(new PrizeProgressTask());
    PrizeProgressTask& progress = *GetPrizeProgressTask();
    // The prize bar has to be a ComponentWindow. Naming a component of another type, as the second
    // updatePrize does with the plain info box, clears the bar instead of keeping the old one.
    auto* bar = static_cast<KestUI::ComponentWindow*>(Attach(box, "bar", new KestUI::ComponentWindow()));
    Run("ResultsBoard", {"updatePrize", "resultsScreen.infoBox.bar"});
    EXPECT_EQ(progress.GetProgressBar(), bar);
    Run("ResultsBoard", {"updatePrize", "resultsScreen.infoBox"});
    EXPECT_EQ(progress.GetProgressBar(), nullptr) << "not a window";

    progress.AddScore("classic_mode", 5);
    EXPECT_TRUE(progress.IsSubmitted());
    // resetPrize clears the submitted mark left by the first score, so the same mode and score can
    // be added again below.
    Run("ResultsBoard", {"resetPrize"});
    EXPECT_FALSE(progress.IsSubmitted());
    // With the points at 2000, the same score of 5 now leaves one pending entry, which submitPrize
    // then empties.
    PrizeProgressTask::SetPrizePoints(2000);
    progress.AddScore("classic_mode", 5);
    EXPECT_EQ(progress.GetPending().size(), 1u) << "granted, kept";
    Run("ResultsBoard", {"submitPrize"});
    EXPECT_TRUE(progress.GetPending().empty());
    // The prize points were set through a static call and would outlast the task, so the shared
    // state is put back for later tests.
    PrizeProgressTask::ResetShared();
}

TEST_F(ResultsCommandsTest, AnEffectOfAnIdStopsTheOneRunningUnderItAndStopParticleEffectStopsIt)
{
    // A particle file of one lasting effect, in a scratch folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("results-particles-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "particles");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load reads it. The long life of 600 keeps the effects alive for the whole test.
    std::ofstream(folder / "particles/particles.xml")
        << R"(<particle_file><body><particleTemplate name="still"><life>600</life></particleTemplate>)"
           R"(<emitter name="glow"><particleSet name="still"/></emitter></body></particle_file>)";
    auto* files = new Pelvane::NativeFileSystem();
    files->SetRoot(folder.c_str(), true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(files, 0, 0);
    ParticleManager& particles = ParticleManager::GetInstance();
    ASSERT_TRUE(particles.Load("particles", "particles/particles.xml"));
    // Effects are kept under the hash of their id, not its text; 7 is the length of "sparkle".
    const uint32_t sparkle = Pelvane::HashString("sparkle", 7);

    // The arguments are the component, the effect, the id and the scale. The last two may be left
    // out: without an id the effect cannot be stopped by name, and without a scale it is 1.
    Run("ParticleEffect", {"resultsScreen.infoBox", "glow", "sparkle", "2.5"});
    ParticleEffectInstance* first = particles.FindEffectInstance(sparkle);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->scale, 2.5f);
    Run("ParticleEffect", {"resultsScreen.infoBox", "glow"});
    EXPECT_EQ(particles.GetLiveInstanceCount(), 2);

    // The same id again: the first is stopped before the second spawns.
    Run("ParticleEffect", {"this", "glow", "sparkle"}, box);
    // Still two: of the two running, the one under "sparkle" stopped and its successor was added,
    // while the one without an id was left alone.
    EXPECT_EQ(particles.GetLiveInstanceCount(), 2);
    ParticleEffectInstance* second = particles.FindEffectInstance(sparkle);
    ASSERT_NE(second, nullptr);
    // The first instance had a scale of 2.5, so 1 shows that the instance found is the new one.
    EXPECT_EQ(second->scale, 1.0f);
    // FindEffectInstance returns a single instance and would hide a second one under the same id,
    // so the live list is walked and counted.
    int32_t underId = 0;
    for (ParticleEffectInstance* i = particles.GetLiveInstances(); i != nullptr; i = i->next)
        underId += i->id == sparkle ? 1 : 0;
    EXPECT_EQ(underId, 1);

    Run("StopParticleEffect", {"sparkle"});
    EXPECT_EQ(particles.FindEffectInstance(sparkle), nullptr);
    EXPECT_EQ(particles.GetLiveInstanceCount(), 1) << "the effect without an id runs on";
    // An unknown effect spawns nothing, but still stops its id.
    Run("ParticleEffect", {"this", "nothing", "sparkle"}, box);
    EXPECT_EQ(particles.GetLiveInstanceCount(), 1);

    particles.Release();
    Pelvane::FileSystemRegistry::GetInstance().Unmount(files);
    std::filesystem::remove_all(folder);
}

TEST_F(ResultsCommandsTest, TheDrumRollIsDrivenAndOtherNamesGoToTheHandlerBefore)
{
    // Without a drum roll nothing happens.
    EXPECT_EQ(Run("DrumRoll", {"Stop"}), 0);
    // This one is on the stack and not in the task list, so DeleteAll never touches it. The
    // pointer in game_work is cleared before it goes out of scope.
    DrumRollTask drumRoll;
    game_work.drumRollTask = &drumRoll;
    Run("DrumRoll", {"Start"});
    EXPECT_EQ(drumRoll.volume, 0.5f);
    Run("DrumRoll", {"RampUp"});
    EXPECT_EQ(drumRoll.rising, 1u);
    game_work.drumRollTask = nullptr;
    EXPECT_TRUE(Calls().empty());

    Run("NewsPost", {"post"});
    Run("ExternalLink", {"home"});
    // The record holds one entry for each call, written as the name with its arguments in
    // brackets, in the order the calls were made.
    EXPECT_EQ(Calls(), (Strings{"NewsPost(post)", "ExternalLink(home)"}));

    // Removing the handler puts the one before back; installing twice
    // installs once.
    RemoveResultsCommands();
    GetGameCallRecord().Clear();
    Run("ResultsBoard", {"Next"});
    EXPECT_EQ(Calls(), Strings{"ResultsBoard(Next)"});
    InstallResultsCommands();
    // TearDown removes the handler only once, so a second install must not stack another one on
    // the first.
    InstallResultsCommands();
    GetGameCallRecord().Clear();
    Run("ResultsBoard", {"Next"});
    EXPECT_TRUE(Calls().empty());
}

} // namespace
