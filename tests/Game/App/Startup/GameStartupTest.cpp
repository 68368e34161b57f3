// The game's start-up: the order of its steps under the whole shell, the
// profile timer that spans each step, the cases of its data set-up read
// from a save (sound switches, the toy launch, the session count), the
// provider builders by device model, the fallback font by language, the
// device values and the version text.
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Startup/GameStartup.h"
#include "Game/App/Text/GameText.h"
#include "Game/App/Text/GameTextEntries.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ProfileTimer.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Waves/ComboChecker.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/Interfaces/DeepLinkService.h"
#include "Services/Interfaces/VersionService.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "StartupShellRun.h"
#include "support/Fakes/ServiceFakes.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// A log line as the order check compares it: the call and, for calls whose
// further arguments depend on the machine or the text tables, only its
// first argument.
std::string OrderKey(const std::string& line)
{
    // The loop takes any number of prefixes. Each one has to end with its space, because the
    // search below starts right behind the prefix and expects the first argument there.
    for (const char* prefix : {"Play.SetMatchmakingText "})
    {
        if (line.rfind(prefix, 0) == 0)
        {
            // Finds the space that ends the first argument: "Play.SetMatchmakingText 3 Some words"
            // is cut to "Play.SetMatchmakingText 3". Without a further space the search gives
            // npos, and substr then returns the whole line.
            const size_t end = line.find(' ', std::strlen(prefix));
            return line.substr(0, end);
        }
    }
    return line;
}

// Turns a raw log into the keys that can be compared with kStartupOrder. The order and any
// repeated calls are kept; only the device value lines are dropped.
std::vector<std::string> OrderOf(const std::vector<std::string>& log)
{
    std::vector<std::string> keys;
    for (const std::string& line : log)
    {
        // Which device values there are depends on the machine: their own
        // test below.
        if (line.rfind("Social.SetDeviceValue ", 0) != 0)
            keys.push_back(OrderKey(line));
    }
    return keys;
}

// Puts each entry on its own line, so that a failed order check can show the full log, with the
// arguments and device values that the keys leave out.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The order of the whole start-up on a machine that is not the first
// tablet, with the defaults of the later subsystems, grouped by step.
const std::vector<std::string> kStartupOrder = {
    // 2 the game UI; 3 blending; 4 the pending news; 5 the support screen
    "UI.InitialiseGameUI",
    "Game.EnableBlending",
    "Game.ClearPendingNews",
    "UI.LoadScreenDisabled TLsupport",
    "UI.LoadScreenDisabled TLinterstitial",
    // 6 to 8 the social networks (9, the device values, left out here)
    "Social.SetCallbacks",
    "Social.LoadSettings Config/socialnetworks.xml sndata.xml HD ios",
    "Social.SecondSetup 0",
    "Social.SetCurrentProvider 2",
    // 10 to 14
    "Game.LoadParticles",
    "Play.LoadPowerList",
    "Menus.CreateLeaderboardLists",
    "Game.LoadFruit",
    // 15 the player's data, in its nine steps
    "Game.ClearGameBlock",
    "Game.CreateSoundPool",
    "Play.CreateComboChecker Config\\comboChecker.xml",
    "Game.LoadSaveData",
    "Game.SetCurrentMode",
    "Game.StartSession",
    "Game.ReadSoundSwitches",
    "Game.LoadAchievementsAndAwards",
    "Game.SetVersionString",
    // 16 items; 17 the eleven matchmaking texts
    "Menus.LoadItems",
    "Game.SetMatchmakingTexts",
    "Play.SetMatchmakingText 0",
    "Play.SetMatchmakingText 1",
    "Play.SetMatchmakingText 2",
    "Play.SetMatchmakingText 3",
    "Play.SetMatchmakingText 4",
    "Play.SetMatchmakingText 5",
    "Play.SetMatchmakingText 6",
    "Play.SetMatchmakingText 7",
    "Play.SetMatchmakingText 8",
    "Play.SetMatchmakingText 9",
    "Play.SetMatchmakingText 10",
    // 18 the callbacks and the network preference
    "Social.SetPostCallback",
    "Play.SetNetworkPreferenceCallback",
    "Game.RegisterVersusMatch",
    "Play.OnNetworkPreferenceChanged 1",
    "Play.CheckNetworkPreference 1",
    // 19 to 23
    "Game.CreateCamera",
    "Game.LoadBitmapFont",
    "Game.PreloadFontsTTF UserInterface/Fonts/gangofchinese.ttf",
    "Game.PreloadResources",
    "Game.SuperFruit.Preload",
    "Menus.CreateConsumableCounters",
    "Game.PreloadSounds",
    // 24 the login backup (no iCloud here: the restore registers)
    "Login.Init",
    "Login.IsICloudUsable",
    "Login.Restore",
    // 25 no toy launch; 26 the service providers (the manager's state: its
    // own test below), then the rewarded video
    "Menus.InitialiseRewardedVideo HD",
};

// --- Under the shell

TEST(GameStartupRun, RunsEveryStepInTheFixedOrder)
{
    // The run's record is read only after its status is known to be 0. Otherwise a start-up that
    // broke off would show up as a confusing difference in the log.
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> seen = OrderOf(run.startupCalls);
    // Runs to the longer of the two lists, so a call that is missing at the end and a call too
    // many both fail, with "(nothing)" standing on the shorter side.
    for (size_t i = 0; i < std::max(seen.size(), kStartupOrder.size()); ++i)
    {
        // An ASSERT, because after the first difference the later entries are usually just shifted
        // by one and would bury the real cause.
        ASSERT_EQ(i < seen.size() ? seen[i] : "(nothing)", i < kStartupOrder.size() ? kStartupOrder[i] : "(nothing)")
            << "at entry " << i << " of the start-up log:\n"
            << Joined(run.startupCalls);
    }
}

TEST(GameStartupRun, LeavesNewMatchesToTheOnlineVersusFlow)
{
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    // Checks only that some callback is in the slot after the start-up, not which one it is.
    EXPECT_FALSE(Pelvane::MultiplayerDefaultDelegates::GetInstance().GetMatchFoundCallbackSlot().IsEmpty());
}

TEST(GameStartupRun, HooksTheToysTrackingToTheHub)
{
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    // The handler's address identifies the registration, so this finds exactly this function among
    // whatever else listens to touches.
    EXPECT_TRUE(Pelvane::ApplicationEvents::GetInstance().TouchesEvent.IsRegistered(&OnKobbletonTouches));
}

TEST(GameStartupRun, SetsUpTheServiceManagerWithTheProvidersThisBuildHas)
{
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    ServiceManager& manager = ServiceManager::GetInstance();
    // The configuration is dereferenced in the lines that follow, so a null one has to end the
    // test here.
    ASSERT_NE(manager.GetConfig(), nullptr);
    EXPECT_EQ(manager.GetConfig()->GetFolder(), "Config/Services/");
    // The manager has to carry the same version text that the shell reported, so the expected
    // value comes from the run and not from a literal.
    EXPECT_STREQ(manager.GetVersion().CStr(), run.versionText.c_str());
    // With at(), a define that is missing throws and fails the test, where operator[] would need a
    // map that can be changed and would add an empty entry.
    EXPECT_EQ(manager.GetConfig()->GetDefines().at("platform"), "ios");
    EXPECT_EQ(manager.GetConfig()->GetDefines().at("product"), "HD");
    EXPECT_EQ(manager.GetConfig()->GetRemoteName(), "conf.kivastorel.invalid");
    EXPECT_TRUE(manager.AreProvidersInitialised());
    // The networks' providers are not in this build: their names are
    // skipped, and only the update check's provider and the deep links by
    // address run.
    ASSERT_EQ(manager.GetProviders().size(), 2u);
    // The position counts here: the default provider is in the list before the one that the
    // start-up registers.
    EXPECT_STREQ(manager.GetProviders()[0]->GetName(), "Provider_Default");
    EXPECT_STREQ(manager.GetProviders()[1]->GetName(), "Provider_URL");
    EXPECT_TRUE(manager.GetProviders()[0]->IsEnabled());
    EXPECT_TRUE(manager.GetProviders()[1]->IsEnabled());
    EXPECT_NE(manager.GetServiceAggregate<IVersionService>(), nullptr);
    EXPECT_NE(manager.GetServiceAggregate<IDeepLinkService>(), nullptr);
    // An interface that no running provider serves has no aggregate at all. The result is null, so
    // callers have to test for it before use.
    EXPECT_EQ(manager.GetServiceAggregate<IAdvertisingService>(), nullptr);
}

TEST(GameStartupRun, TimesEachStepOverItsWholeLength)
{
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    // A step's line comes when the step ends: the inner steps first.
    std::vector<std::string> labels;
    // Adds up the steps inside the start-up. GameInitialise is left out because it is the span
    // that the sum is compared with.
    double inner = 0.0;
    for (const auto& [label, seconds] : run.profiles)
    {
        labels.push_back(label);
        if (label != "GameInitialise")
            inner += seconds;
    }
    const std::vector<std::string> expected = {"Fruit::LoadInfo",       "InitialiseData", "PreloadFontsTTF",
                                               "PreloadSounds",         "SetupServiceProviders",
                                               "GameInitialise"};
    // The labels are asserted before the times are used: this proves that the list is not empty,
    // that back() is GameInitialise and that front() is Fruit::LoadInfo.
    ASSERT_EQ(labels, expected);
    // The whole start-up holds its steps: its time cannot be below theirs.
    EXPECT_GT(run.profiles.back().second, 0.0);
    // The sum is a lower bound only as long as the inner steps follow one another. A timed step
    // nested in another timed step would be counted twice and could push the sum above the whole.
    EXPECT_GE(run.profiles.back().second, inner);
    // Reading the save and the achievements takes measurable time.
    EXPECT_GT(run.profiles.front().second, 0.0);
}

TEST(GameStartupRun, CountsTheSessionAndPublishesTheVersionAndFonts)
{
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    // A fresh save folder: the first session.
    EXPECT_EQ(run.sessionsAfterStart, 1);
    EXPECT_TRUE(run.variablesPublishedAfterStart);
    EXPECT_TRUE(run.fallbackFontMade);
    EXPECT_TRUE(run.bitmapFontMade);
    // Table 0's entry 206, the version text, 1405 and nothing: "%s %s (%i%s)".
    ASSERT_FALSE(run.versionWord.empty());
    // A failed lookup yields a marker text and not an empty one. The comparison below could still
    // hold with the marker on both sides, so the marker is ruled out on its own.
    EXPECT_NE(run.versionWord, GameText::NotFound) << "entry 206 is missing from the text tables";
    EXPECT_EQ(run.versionString, run.versionWord + " " + run.versionText + " (1405)");
}

TEST(GameStartupRun, GivesTheMatchmakingTheTextsOfItsElevenEntries)
{
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> texts;
    for (const std::string& line : run.startupCalls)
    {
        // The prefix has 24 characters. In "Play.SetMatchmakingText 10 Ready" the slot starts at
        // index 24, the next space is at 26 and the text runs from 27, so texts that contain
        // spaces stay whole.
        const std::string prefix = "Play.SetMatchmakingText ";
        if (line.rfind(prefix, 0) == 0)
            texts.push_back(line.substr(line.find(' ', prefix.size()) + 1));
    }
    // Both sizes are asserted before the loop indexes the two lists. A missing text would
    // otherwise read past the end.
    ASSERT_EQ(texts.size(), 11u);
    ASSERT_EQ(run.matchmakingTexts.size(), 11u);
    for (size_t slot = 0; slot < 11; ++slot)
    {
        // The texts were gathered in log order, so this also proves that slot 0 was set first and
        // slot 10 last.
        EXPECT_EQ(texts[slot], run.matchmakingTexts[slot]) << "slot " << slot;
        EXPECT_NE(texts[slot], GameText::NotFound) << "slot " << slot;
    }
}

// --- The profile timer

std::vector<std::pair<std::string, double>>& Captured()
{
    // The sink is a plain function with no object to write to, so the captured lines live in a
    // static that the test and the sink both reach through this function.
    static std::vector<std::pair<std::string, double>> lines;
    return lines;
}

// Stands in for the printing sink. The label is copied into a string, so the entry does not depend
// on how long the caller's text lives.
void Capture(const char* label, double seconds)
{
    Captured().emplace_back(label, seconds);
}

TEST(ScopedProfileTimer, ReportsTheTimeOfItsWholeScopeWhenItEnds)
{
    // The list is static and keeps its lines between uses, so it has to be emptied before the
    // count below means anything.
    Captured().clear();
    // SetSink hands back the sink it replaces. It is kept so that the later tests, among them the
    // one for the printed line, get it back.
    const ScopedProfileTimer::Sink previous = ScopedProfileTimer::SetSink(&Capture);
    {
        // The timer reports from its destructor, so the inner block decides when the line comes:
        // at the closing brace, while Capture is still the sink.
        ScopedProfileTimer timer("Step");
        // The timer started before this point: its time is at least the wait.
        const auto begun = std::chrono::steady_clock::now();
        // Nothing is reported while the step runs.
        while (std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(30))
        {
        }
        EXPECT_TRUE(Captured().empty());
    }
    // Restored before the first ASSERT. A failed ASSERT leaves the function, and would otherwise
    // leave Capture installed for the tests that follow.
    ScopedProfileTimer::SetSink(previous);
    ASSERT_EQ(Captured().size(), 1u);
    EXPECT_EQ(Captured()[0].first, "Step");
    // Only a lower bound is checked. A busy machine may stretch the wait well beyond 30
    // milliseconds, so an upper bound would fail at random.
    EXPECT_GE(Captured()[0].second, 0.030);
}

TEST(ScopedProfileTimer, PrintsItsLineToTheStandardOutput)
{
    // The capture has to begin before the timer exists and end after its block, because the line
    // is printed when the timer is destroyed.
    testing::internal::CaptureStdout();
    {
        ScopedProfileTimer timer("PreloadSounds");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // Starts below any real time, so a number that was never read cannot pass the check for zero
    // or more.
    double seconds = -1.0;
    // Room for the 31 characters that %31s reads at most, plus the terminating zero.
    char label[32] = {};
    // The result 2 means that the label and the number were both read. The words after the number
    // do not count towards it.
    ASSERT_EQ(std::sscanf(out.c_str(), "PROFILE: %31s - %lf seconds\n", label, &seconds), 2) << out;
    EXPECT_STREQ(label, "PreloadSounds");
    EXPECT_GE(seconds, 0.0);
    // The line break needs its own check: in a scanf format, white space also matches nothing at
    // all, so the call above accepts a line without one.
    EXPECT_EQ(out.back(), '\n');
}

// --- Edge cases without a window

// A save folder mounted as the save document's file system, holding a
// document written from a record.
class SavedGame
{
public:
    // The process number in the folder's name keeps test programs that run at the same time out of
    // each other's saves.
    SavedGame()
        : folder(std::filesystem::temp_directory_path() /
                 ("kivastorel-startup-save-" + std::to_string(getpid())))
    {
        // A process that was stopped early may have left a folder behind under the same number,
        // and an old save in it would change what the set-up reads.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto* fs = new NativeFileSystem();
        fs->SetRoot(folder.string().c_str(), false);
        // The name is hashed over 7 characters, and this key is how the file system is found. The
        // length has to be changed together with the name.
        FileSystemRegistry::GetInstance().Mount(fs, HashString(kSaveFileSystemName, 7), 0);
    }
    ~SavedGame()
    {
        // This takes away every mounted file system, not only the one made here, so a test that
        // needs others has to mount them again afterwards. It comes before the folder is deleted,
        // so nothing stays mounted on a folder that is gone.
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(folder);
    }
    void Write(SaveData& data)
    {
        // The stream is a temporary that ends with this statement, so the document is flushed and
        // closed before the data set-up opens it.
        std::ofstream(folder / kSaveFileName) << PrintSaveDocument(data);
    }

private:
    std::filesystem::path folder;
};

// The data set-up's own parts back to nothing.
void ReleaseData()
{
    // InitialiseData leaves these objects in the global record. Each pointer is cleared after its
    // delete, so the next case does not start with a dangling one, and a second call does nothing
    // to it.
    delete game_work.saveData;
    game_work.saveData = nullptr;
    delete game_work.soundPool;
    game_work.soundPool = nullptr;
    // The combo checker goes through the play set-up, which made it, and not through a bare
    // delete.
    GetPlaySetup().ReleaseComboChecker();
}

TEST(GameStartupData, SetsModeSwitchesAndSessionFromTheSave)
{
    // The first six members are what goes in: the launch and the save. The rest is what has to be
    // found after the set-up, so each row is a whole scenario.
    struct Case
    {
        const char* what;
        bool toyLaunch;
        int32_t savedMode;
        int32_t soundOff;
        int32_t musicOff;
        int32_t toyUnlock;
        // Expected after the data set-up.
        int32_t mode;
        bool soundEnabled;
        bool musicEnabled;
        int32_t unlockShown;
        int32_t unlockKept;
    };
    // In the third row the save says mode 5, but the toy launch wins and mode 0 results. In the
    // last row an unlock state of 3 is shown as 0 and leaves the save, while the 2 in the row
    // above stays.
    const Case cases[] = {
        {"sound off", false, 5, 1, 0, 0, 5, false, true, 0, 0},
        {"music off", false, 0, 0, 1, 0, 0, true, false, 0, 0},
        {"toy launch over a saved versus mode", true, 5, 0, 0, 2, 0, true, true, 2, 2},
        {"toy unlock at 3 starts again", false, 4, 0, 0, 3, 4, true, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Both resets come before each case. Otherwise the modes, switches and installed services
        // of the previous row would decide the result.
        ResetGameSession();
        ResetStartupServices();
        // Made inside the loop, so each case gets an empty folder and a new mount, and loses both
        // at the end of its turn.
        SavedGame folder;
        SaveData saved;
        // The mode is kept with a game in progress.
        saved.savedGamePresent = 1;
        saved.savedMode = c.savedMode;
        saved.SetValue("soundOff", c.soundOff, true, false);
        saved.SetValue("musicOff", c.musicOff, true, false);
        saved.SetValue("kobbletonVsUnlock", c.toyUnlock, true, false);
        // Four earlier sessions are stored, so the set-up has to count this start as the fifth.
        saved.SetValue("sessions", 4, true, false);
        folder.Write(saved);

        InitialiseData(c.toyLaunch);
        ASSERT_NE(game_work.saveData, nullptr) << c.what;
        SaveData& save = *game_work.saveData;
        EXPECT_EQ(game_work.gameMode, c.mode) << c.what;
        EXPECT_EQ(game_work.soundEnabled.Get(), c.soundEnabled) << c.what;
        EXPECT_EQ(game_work.musicEnabled.Get(), c.musicEnabled) << c.what;
        // The switches were taken once: the counters are back to 0.
        EXPECT_EQ(save.GetValue("soundOff"), 0) << c.what;
        EXPECT_EQ(save.GetValue("musicOff"), 0) << c.what;
        EXPECT_EQ(save.GetValue("sessions"), 5) << c.what;
        EXPECT_EQ(game_work.kobbletonUnlockState.Get(), c.unlockShown) << c.what;
        EXPECT_EQ(save.GetValue("kobbletonVsUnlock"), c.unlockKept) << c.what;
        // GetValue also answers 0 for a value that is not there, so the check above cannot tell a
        // stored 0 from a removed entry. HasValue shows that the entry itself is gone.
        if (c.toyUnlock == 3)
        {
            EXPECT_FALSE(save.HasValue("kobbletonVsUnlock")) << "a finger unlock lasts one run";
        }
        ReleaseData();
    }
    ResetGameSession();
}

// What a session starts from: the saved critical-hit odds and games
// played, or the record's own start values without a save.
TEST(GameStartupData, StartsTheSessionFromTheSavedOddsAndGames)
{
    struct Case
    {
        const char* what;
        bool saved;
        int32_t odds;
        int32_t games;
    };
    // The third row writes no save at all: 70 and 0 are the values that a new record starts with.
    const Case cases[] = {
        {"a saved player", true, 23, 6},
        {"odds at their lowest", true, 2, 1},
        {"no save yet", false, 70, 0},
    };
    for (const Case& c : cases)
    {
        ResetGameSession();
        ResetStartupServices();
        SavedGame folder;
        // Without a save the folder is still mounted but empty, so the load runs its normal way
        // and finds no document.
        if (c.saved)
        {
            SaveData saved;
            saved.criticalChance = c.odds;
            saved.SetValue("analytic_games_played", c.games, true, false);
            folder.Write(saved);
        }
        // Zero differs from all the expected odds and from the expected task, so those checks pass
        // only if the set-up really writes the values.
        game_work.criticalOdds = 0;
        game_work.gamesPlayed = 0;
        game_work.currentTask = 0;

        InitialiseData(false);
        ASSERT_NE(game_work.saveData, nullptr) << c.what;
        EXPECT_EQ(game_work.criticalOdds, c.odds) << c.what;
        EXPECT_EQ(game_work.gamesPlayed, c.games) << c.what;
        EXPECT_EQ(game_work.currentTask, 2) << c.what;
        ReleaseData();
    }
    ResetGameSession();
}

TEST(GameStartupData, WritesTheSavedModeUnderItsKeyNameAndReadsItBack)
{
    // Mode 4's key name is the other versus mode's parse name.
    SaveData saved;
    // As in the mode test above, the saved mode goes together with a game in progress, so this has
    // to be set for the mode to be written.
    saved.savedGamePresent = 1;
    saved.savedMode = 4;
    saved.modeHighScores[4] = 1234;
    const std::string text = PrintSaveDocument(saved);
    EXPECT_NE(text.find("mode=\"VS_CLASSIC\""), std::string::npos) << text;
    // The high score's attribute is the mode's key name with "highscore" directly behind it, so a
    // changed key name would lose the scores of existing saves as well as their mode.
    EXPECT_NE(text.find("VS_CLASSIChighscore=\"1234\""), std::string::npos) << text;
    SaveData read;
    // The reader gets the length explicitly and does not rely on a terminating zero. It answers 0
    // when the document was read.
    ASSERT_EQ(ReadSaveDocument(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                               read),
              0);
    // The round trip has to use the key names in both directions. GetGameModeFromName takes
    // VS_CLASSIC for mode 5, so reading with it would turn a saved 4 into a 5.
    EXPECT_EQ(read.savedMode, 4);
    EXPECT_EQ(read.modeHighScores[4], 1234);
    ResetGameSession();
}

// The data set-up's combo checker: read from the game's file through its
// backslash path, held by game_work, answering the blades' best-combo
// question until the shutdown frees it.
TEST(GameStartupData, TheComboCheckerIsMadeFromItsFileAndFreedAtShutdown)
{
    ResetGameSession();
    ResetStartupServices();
    // The calls are counted at the end of the test, so entries from earlier tests have to go
    // first.
    ClearStartupCalls();
    auto* data = new NativeFileSystem();
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    FileSystemRegistry::GetInstance().Mount(data, HashString("data", 4), 0);
    const int32_t pattern[] = {1, 2, 1, 2, 1};

    GetPlaySetup().CreateComboChecker("Config\\comboChecker.xml");
    ASSERT_NE(game_work.comboChecker, nullptr);
    EXPECT_EQ(game_work.comboChecker->GetNameHash(ComboChecker::kPattern), HashString("PATTERN", 7));
    // The question goes through the blades' hook, not to the checker directly, which proves that
    // creating the checker also connected it.
    EXPECT_EQ(GetSlashHooks().evaluateCombo(pattern, 5), ComboChecker::kPattern);
    // Made again (a second start-up), the first one goes.
    GetPlaySetup().CreateComboChecker("Config\\comboChecker.xml");
    ASSERT_NE(game_work.comboChecker, nullptr);

    GetPlaySetup().ReleaseComboChecker();
    EXPECT_EQ(game_work.comboChecker, nullptr);
    // The hook can still be called after the release. It answers 0 and does not reach into the
    // freed checker.
    EXPECT_EQ(GetSlashHooks().evaluateCombo(pattern, 5), 0) << "no checker: the blades' neutral answer";
    const std::vector<std::string> calls = GetStartupCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Play.CreateComboChecker Config\\comboChecker.xml"), 2);
    // Two creations but one release: replacing the first checker does not go through the logged
    // release call.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Play.ReleaseComboChecker"), 1);
    // Removes just the file system mounted by this test and leaves other mounts alone.
    FileSystemRegistry::GetInstance().Unmount(data);
    ResetSlashHooks();
    ResetGameSession();
}

TEST(GameStartupData, ParsesModeNamesAndMasks)
{
    struct Case
    {
        const char* name;
        int32_t mode;
    };
    // The number behind each name is what the rest of the game compares with, so this table also
    // fixes the numbering: vs_zen is 4 and VS_CLASSIC is 5.
    const Case cases[] = {{"VS_KOBBLETON", 7}, {"VS_KOBBLETONALL", 8}, {"vs_zen", 4}, {"VS_CLASSIC", 5}};
    for (const Case& c : cases)
        EXPECT_EQ(GetGameModeFromName(HashString(c.name, static_cast<uint32_t>(std::strlen(c.name)))), c.mode)
            << c.name;
    // A mode's mask is normally the single bit of its number: mode 3 gives 1 << 3 = 8. Mode 8 is
    // the exception, with all bits set (-1) and not 256, so it matches every mode.
    EXPECT_EQ(GetGameModeMask(8), -1);
    EXPECT_EQ(GetGameModeMask(3), 8);
}

// A builder table of every name the start-up registers, each making a
// provider of that name that runs, and, for the ad network, adds an
// advertising and an analytics service.
constexpr const char* kProviderNames[] = {"Provider_Push",         "Provider_URL",         "Provider_Parvelle",
                                          "Provider_LocationOffers", "Provider_RewardZones", "Provider_RewardList",
                                          "Provider_RewardSpaces",   "Provider_AdMediation", "Provider_Analytics"};

// Holds its two services as members and hands their addresses to the backend in Initialise. The
// backend does not own them, so the destructor has to take them back.
class AdNetworkProvider : public ServiceFakes::RecordingProvider
{
public:
    AdNetworkProvider(ServiceManagerBackend* backend, const char* name)
        : RecordingProvider(backend, name, true), ads(name), analytics(name)
    {
    }
    ~AdNetworkProvider() override
    {
        // The destructor's body runs before the members are destroyed. Without these calls the
        // backend would keep pointers to services that no longer exist.
        backend->RemoveService(&ads);
        backend->RemoveService(&analytics);
    }
    // The services are added and enabled before the base class does its own part, so they are
    // already there when the provider counts as initialised.
    bool Initialise() override
    {
        backend->AddService(&ads);
        backend->AddService(&analytics);
        ads.SetEnabled(true);
        analytics.SetEnabled(true);
        return RecordingProvider::Initialise();
    }
    // Public, so that a test can fire the advertising callbacks itself, as a real network would.
    ServiceFakes::FakeAdService ads;
    ServiceFakes::FakeAnalyticsService analytics;
};

class TestBuilder : public IProviderBuilder
{
public:
    // Keeps the pointer and does not copy the text. That holds here because the names come from
    // kProviderNames, whose literals live as long as the program.
    explicit TestBuilder(const char* name) : name(name) {}
    IProvider* CreateProvider(ServiceManagerBackend* backend) override
    {
        // Only this name gets the provider with advertising and analytics services. The others are
        // plain recording providers.
        if (std::strcmp(name, "Provider_AdMediation") == 0)
            return new AdNetworkProvider(backend, name);
        return new ServiceFakes::RecordingProvider(backend, name, true);
    }
    const char* GetName() const override { return name; }
    const char* name;
};

// The table holds plain function pointers, which cannot carry a name with them. The index as a
// template argument gives each name a function of its own.
template <size_t I>
void RegisterTestProvider(ServiceManager& manager)
{
    // There is one static builder per index. The manager is given its address, so it has to
    // outlive this call, and a repeated registration uses the same object again.
    static TestBuilder builder(kProviderNames[I]);
    manager.RegisterProvider(&builder);
}

// The index in the name and the index in the function have to agree on each entry, or a provider
// would be registered under another one's name.
constexpr ProviderBuilderEntry kTestBuilders[] = {
    {kProviderNames[0], &RegisterTestProvider<0>}, {kProviderNames[1], &RegisterTestProvider<1>},
    {kProviderNames[2], &RegisterTestProvider<2>}, {kProviderNames[3], &RegisterTestProvider<3>},
    {kProviderNames[4], &RegisterTestProvider<4>}, {kProviderNames[5], &RegisterTestProvider<5>},
    {kProviderNames[6], &RegisterTestProvider<6>}, {kProviderNames[7], &RegisterTestProvider<7>},
    {kProviderNames[8], &RegisterTestProvider<8>},
};

std::vector<std::string> RegisteredProviders()
{
    std::vector<std::string> names;
    for (const IProvider* provider : ServiceManager::GetInstance().GetProviders())
    {
        // The manager has this provider without any registration by the start-up, so it is left
        // out of the lists that are compared.
        if (std::strcmp(provider->GetName(), "Provider_Default") != 0)
            names.push_back(provider->GetName());
    }
    return names;
}

std::vector<std::string> ProvidersFor(const char* model)
{
    // Starting the manager again drops the providers of the previous call, so the lists of several
    // models do not pile up. The folder does not exist, so no configuration file plays a part.
    ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
    RegisterProviderBuilders(model);
    return RegisteredProviders();
}

TEST(GameStartupServices, NamesWithoutABuilderAreSkipped)
{
    ResetStartupServices();
    // An empty table does not mean "no builders": it brings back the build's own table, which is
    // why one provider is still expected. The same call at the end of a test undoes its table.
    SetProviderBuilders({});
    EXPECT_EQ(ProvidersFor(""), std::vector<std::string>{"Provider_URL"}) << "the build's own table";
    // The first two entries are Provider_Push and Provider_URL. The start-up still asks for the
    // other names, finds no builder for them and goes on.
    SetProviderBuilders(std::span<const ProviderBuilderEntry>(kTestBuilders).first(2));
    EXPECT_EQ(ProvidersFor(""), (std::vector<std::string>{"Provider_Push", "Provider_URL"}));
    SetProviderBuilders({});
}

TEST(GameStartupServices, LeavesTheAdNetworksOutOnlyForTheFirstTablet)
{
    ResetStartupServices();
    SetProviderBuilders(kTestBuilders);
    const std::vector<std::string> all = {"Provider_Push",         "Provider_URL",         "Provider_Parvelle",
                                          "Provider_LocationOffers", "Provider_RewardZones", "Provider_RewardList",
                                          "Provider_RewardSpaces",   "Provider_AdMediation", "Provider_Analytics"};
    // Compared with the full list, the three reward providers and the ad mediation are absent,
    // which leaves five of nine. The analytics provider stays.
    const std::vector<std::string> firstTablet = {"Provider_Push", "Provider_URL", "Provider_Parvelle",
                                                  "Provider_LocationOffers", "Provider_Analytics"};
    // The model has to match "iPad" exactly: a longer name, another case or an empty text all get
    // the full list.
    EXPECT_EQ(ProvidersFor("iPad"), firstTablet);
    EXPECT_EQ(ProvidersFor("iPad 2"), all);
    EXPECT_EQ(ProvidersFor("ipad"), all);
    EXPECT_EQ(ProvidersFor(""), all);
    SetProviderBuilders({});
}

TEST(GameStartupServices, SetsUpThePresentAggregatesAndMarksAdResults)
{
    ResetGameSession();
    ResetStartupServices();
    SetProviderBuilders(kTestBuilders);
    // The journal is shared by all the fakes and outlives a test, so it is emptied right before
    // the set-up that it is to record.
    ServiceFakes::Journal().clear();
    SetupServiceProviders();
    // A reference and not a copy, so the entries added by the callbacks further down can be seen
    // through it as well.
    const std::vector<std::string>& journal = ServiceFakes::Journal();
    const auto has = [&journal](const std::string& entry) {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    };
    ServiceManager& manager = ServiceManager::GetInstance();
    EXPECT_EQ(RegisteredProviders(), std::vector<std::string>(std::begin(kProviderNames), std::end(kProviderNames)));
    EXPECT_TRUE(has("user-information Provider_AdMediation"));
    // Only the start of the entry is compared, with the origin 0 0. The size behind it depends on
    // the screen.
    EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                           [](const std::string& entry) { return entry.rfind("viewport Provider_AdMediation 0 0 ", 0) == 0; }),
              journal.end());
    EXPECT_FALSE(game_work.isRemoveAdsPurchased.Get());

    // The cast is valid only because kTestBuilders is installed and its builder makes an
    // AdNetworkProvider for this very name.
    auto& ads = static_cast<AdNetworkProvider*>(manager.GetProvider("Provider_AdMediation"))->ads;
    // Calling the slot proves something only if the set-up has filled it, so this is asserted
    // first.
    ASSERT_FALSE(ads.fullscreenLoaded.IsEmpty());
    ads.fullscreenLoaded.Call();
    EXPECT_EQ(game_work.fullScreenAdReady, 1);
    // A full-screen ad that fails does two things: it takes back the ready mark and at once asks
    // for a banner in its place, which is the journal's last entry.
    ads.fullscreenFailed.Call();
    EXPECT_EQ(game_work.fullScreenAdReady, 0);
    EXPECT_EQ(journal.back(), "load-banner Provider_AdMediation KV_AFTER_GAME_BANNER");
    ads.bannerLoaded.Call();
    EXPECT_EQ(game_work.bannerShowing, 1);
    ads.bannerFailed.Call();
    EXPECT_EQ(game_work.bannerShowing, 0);

    // The push question goes to the push aggregate: the recording providers
    // have push services, none with requests pending.
    EXPECT_TRUE(GetServiceManagerSetup().HasPushAggregate());
    EXPECT_FALSE(GetServiceManagerSetup().HasPushPendingWork());
    // The test table goes first and the manager is started again after it, so no provider made by
    // these builders is left for the next test.
    SetProviderBuilders({});
    manager.Initialise("no-such-folder/", "1.0.0");
    ResetStartupServices();
    ResetGameSession();
}

// On the build's data, as the game has it: the fallback loads and becomes
// the face every other face draws what it lacks from.
TEST(GameStartupFonts, LoadsTheArabicFallbackOnlyForLanguageTwentyAndEveryFaceFallsBackOnIt)
{
    auto* data = new NativeFileSystem();
    data->SetRoot(KIVASTOREL_DATA_DIR, true);
    FileSystemRegistry::GetInstance().Mount(data, HashString("data", 4), 0);
    FontManager& fonts = FontManager::GetInstance();
    // An earlier test may already have started the font manager. This test starts it only if
    // needed, and at the end shuts down only what it started.
    const bool started = fonts.IsInitialised();
    if (!started)
        ASSERT_TRUE(fonts.Init(1.0f, 1.0f, 1)) << fonts.GetErrorText();
    struct Case
    {
        uint8_t language;
        const char* file;
    };
    // Languages 10 and 21 are there to show that 20 is a single case and not the beginning or the
    // end of a range.
    const Case cases[] = {{20, "UserInterface/Fonts/arabic.ttf"},
                          {0, "UserInterface/Fonts/gangofchinese.ttf"},
                          {10, "UserInterface/Fonts/gangofchinese.ttf"},
                          {21, "UserInterface/Fonts/gangofchinese.ttf"}};
    for (const Case& c : cases)
    {
        game_work.language = c.language;
        // Emptied for each language, so that the last call in the log can only come from this
        // round.
        ClearStartupCalls();
        PreloadFontsTTF();
        EXPECT_EQ(GetStartupCalls().back(), std::string("Game.PreloadFontsTTF ") + c.file)
            << "language " << int(c.language);
        // The same pointer is expected, not just an equal font: the font manager keeps one face
        // per file name, and the record points at that one.
        EXPECT_EQ(game_work.fallbackFont, fonts.GetFont(c.file)) << "language " << int(c.language);
        ASSERT_TRUE(game_work.fallbackFont->IsLoaded()) << c.file;
        EXPECT_EQ(fonts.GetFallbackFace(), game_work.fallbackFont) << "language " << int(c.language);
    }
    // The loop ends with language 21, so the face checked here is the general one and not the
    // Arabic one.
    EXPECT_TRUE(fonts.GetFont("Fonts/Sansation_Bold.ttf")->HasFallback(game_work.fallbackFont))
        << "the game's text face does not fall back on the language's face";
    if (!started)
        fonts.Shutdown();
    FileSystemRegistry::GetInstance().Unmount(data);
    ResetGameSession();
}

TEST(GameStartupDevice, PublishesOnlyTheValuesThePropertyTableHas)
{
    ResetStartupServices();
    // The property table is global, so it is emptied first. Any value left in it would be
    // published as well.
    DeviceProperties::Free();
    // No device identifier: its fallback (4) stands in.
    DeviceProperties::Set(4, "fallback-id");
    DeviceProperties::Set(1, "phone");
    DeviceProperties::Set(16, "GB");
    DeviceProperties::Set(3, "6.1");
    // The preferred provider comes from the social networks and not from the property table, so it
    // has to be set here to give the 2 expected below.
    GetSocialNetworks().SetCurrentProvider(2);
    ClearStartupCalls();
    SetDeviceInformation();
    // The language is published even when it is empty. The other keys without a value produce no
    // line at all.
    const std::vector<std::string> expected = {
        "Social.SetDeviceValue deviceid=fallback-id", "Social.SetDeviceValue devicetype=phone",
        "Social.SetDeviceValue language=",            "Social.SetDeviceValue localecountry=GB",
        "Social.SetDeviceValue preferredprovider=2",  "Social.SetDeviceValue deviceversion=6.1",
    };
    EXPECT_EQ(GetStartupCalls(), expected);

    // Every key present: all fourteen, the identifier from key 0.
    for (int32_t key : {0, 4, 5, 6, 1, 9, 12, 13, 14, 15, 17, 16, 3})
        DeviceProperties::Set(key, ("k" + std::to_string(key)).c_str());
    ClearStartupCalls();
    SetDeviceInformation();
    ASSERT_EQ(GetStartupCalls().size(), 14u);
    // Key 4 is also set now, with "k4", so this shows that the real identifier in key 0 goes
    // before its fallback.
    EXPECT_EQ(GetStartupCalls()[0], "Social.SetDeviceValue deviceid=k0");
    DeviceProperties::Free();
    ResetStartupServices();
}

// --- The game record's variables

TEST(GameWorkVariables, StartWithTheirDefaultsAndGoWhenReleased)
{
    ResetGameSession();
    struct Case
    {
        const char* name;
        const char* value;
    };
    // The values are compared as text whatever the variable's type is, so a flag reads "true" and
    // a number "-1".
    const Case cases[] = {
        {"soundEnabled", "true"},     {"musicEnabled", "true"},       {"TollamerVidId", ""},
        {"TollamerId", ""},           {"iCloudStatusCode", "0"},      {"HasIdFromiCloud", "false"},
        {"VersionString", ""},        {"CurrentFruitFact", ""},       {"NumFruitTypesInSliceCombo", "0"},
        {"TollamerServer", ""},       {"KobbletonUnlockState", "0"},  {"gameOverWinner", "-1"},
        {"ClassicSpeed", "1"},        {"ZenTime", "2"},               {"isGamePlaying", "false"},
        {"signUpForEmail", "0"},      {"hasInternetConnection", "false"}, {"youtubeEnabled", "true"},
        {"fruitStoreEnabled", "true"}, {"isRemoveAdsPurchased", "false"}, {"unreadNewsPostCount", "0"},
        {"socialButtonEnabled", "false"},
    };
    // Guards the table itself: a row dropped by accident would otherwise only make the test check
    // less.
    ASSERT_EQ(std::size(cases), 22u);
    for (const Case& c : cases)
    {
        RegisteredVarRef ref{AsciiString(c.name)};
        // The reference finds its variable by name at this moment. Its value may be read only
        // after that has succeeded, hence the ASSERT.
        ASSERT_TRUE(ref.Resolve()) << c.name;
        EXPECT_STREQ(ref.GetString().CStr(), c.value) << c.name;
    }
    EXPECT_TRUE(RefreshUIVariables(0.016f));

    game_work.ReleaseVariables();
    EXPECT_FALSE(game_work.HasPublishedVariables());
    for (const Case& c : cases)
    {
        // A new reference is made for each name, so the lookup runs again and does not use a
        // variable found before the release.
        RegisteredVarRef ref{AsciiString(c.name)};
        EXPECT_FALSE(ref.Resolve()) << c.name;
    }
    // Releasing twice (the destructor at exit after the shutdown) is safe.
    game_work.ReleaseVariables();
    // The reset publishes the variables again. The tests that follow rely on this, since they read
    // the same global record.
    ResetGameSession();
    EXPECT_TRUE(game_work.HasPublishedVariables());
}

} // namespace
