// The game's shutdown: after the running task has exited, GameShutdown
// releases what the start-up made in its fixed order, the game record's
// registered variables last, under the whole shell.
#include "StartupShellRun.h"

#include <gtest/gtest.h>

namespace
{

TEST(GameShutdown, ReleasesEverythingInItsOrderAndTheVariablesLast)
{
    const StartupShellRun& run = RunStartupShellOnce();
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> expected = {
        "Menus.ReleaseLeaderboardLists",
        "Play.ReleaseMatchmaking",
        "Game.ReleaseCoinEffects",
        "Game.SuperFruit.Unload",
        "Game.ReleaseAchievements",
        "Menus.ReleaseItems",
        "Game.ReleaseHudControls",
        "Game.ReleaseCamera",
        "Game.ReleaseBitmapFont",
        "Game.ReleaseSaveData",
        "Game.ReleaseSoundPool",
        "Play.ReleaseComboChecker",
        "Game.ReleaseParticles",
        "Game.UnloadGameText",
        "Game.ReleaseObjectResources",
        "Game.DeleteAllTasks",
        "Game.ReleaseInput",
        "Game.ReleaseTextureCache",
        "Game.ReleaseModelCache",
        "Social.ReleaseProviders",
        "UI.Release",
        "Game.ReleaseRenderDevice",
        "Game.ReleaseSound",
        "Game.UnmountFileSystems",
        "Game.ReleaseFrameTimer",
        "Game.ReleaseFontManager",
        "Game.ReleaseVariables",
    };
    EXPECT_EQ(run.shutdownCalls, expected);
    EXPECT_TRUE(run.variablesPublishedAfterStart);
    EXPECT_FALSE(run.variablesPublishedAfterShutdown);
}

} // namespace
