// The game's music task over the real sound manager and the build's music:
// its level follows the switch and the wanted state, the volume follows
// the level, and a track is started once by name.
#include "Game/Session/Sound/MusicTask.h"

#include "Audio/Sounds/SoundManager.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

class MusicTaskTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        built = new Pelvane::NativeFileSystem();
        built->SetRoot(PELVANE_BINARY_DIR "/data", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(built, 0, 0);
        sound.Start();
        game_work.musicEnabled.Init("musicEnabled", true);
        sound.SetMusicVolume(MusicTask::kVolume);
    }
    void TearDown() override
    {
        sound.Shutdown();
        game_work.musicEnabled.Destroy();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(built);
    }

    // Runs the task for that many seconds in frames of a sixtieth.
    void Run(float seconds)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f + 0.5f); ++frame)
            music.Update(1.0f / 60.0f);
    }

    Pelvane::SoundManager& sound = Pelvane::SoundManager::GetInstance();
    Pelvane::NativeFileSystem* built = nullptr;
    MusicTask music;
};

TEST_F(MusicTaskTest, TracksStartOnceByNameAndCrossFade)
{
    music.PlayTrack("menu");
    const auto menu = sound.GetCurrentTrack();
    ASSERT_TRUE(menu) << "music/menu.ogg does not play";
    EXPECT_EQ(music.GetTrack(), "menu");

    // The same name again keeps the track where it stands.
    music.Stop();
    music.PlayTrack("menu");
    EXPECT_EQ(sound.GetCurrentTrack().Get(), menu.Get());
    EXPECT_TRUE(music.IsPlaying());

    music.PlayTrack("background");
    ASSERT_TRUE(sound.GetCurrentTrack());
    EXPECT_NE(sound.GetCurrentTrack().Get(), menu.Get());
    EXPECT_EQ(music.GetTrack(), "background");
}

// The level, and the volume with it: up by the frame time while wanted and
// switched on, down by it once stopped, down five times as fast once
// switched off; on again, a wanted track comes back.
TEST_F(MusicTaskTest, LevelFollowsTheSwitch)
{
    struct Step
    {
        const char* what;
        bool playing;
        bool switchOn;
        float seconds;
        float level;
    };
    const Step steps[] = {
        {"rises while wanted", true, true, 0.5f, 0.5f},
        {"full after a second", true, true, 1.0f, 1.0f},
        {"stopped: falls over a second", false, true, 0.25f, 0.75f},
        {"wanted again", true, true, 0.25f, 1.0f},
        {"switched off: falls five times as fast", true, false, 0.1f, 0.5f},
        {"silent", true, false, 0.5f, 0.0f},
        {"switched on again: comes back", true, true, 0.25f, 0.25f},
    };
    music.PlayTrack("menu");
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.playing)
            music.PlayTrack("menu");
        else
            music.Stop();
        game_work.musicEnabled.Set(step.switchOn);
        Run(step.seconds);
        EXPECT_NEAR(music.GetLevel(), step.level, 0.01f);
        EXPECT_NEAR(sound.GetMusicVolume(), step.level * MusicTask::kVolume, 0.005f);
    }
}

// A track started with the switch off starts silent at once, whatever the
// volume was; nothing changes the volume while the level rests at zero.
TEST_F(MusicTaskTest, TrackStartedWhileSwitchedOffIsSilent)
{
    game_work.musicEnabled.Set(false);
    sound.SetMusicVolume(MusicTask::kVolume);
    music.PlayTrack("background");
    EXPECT_EQ(sound.GetMusicVolume(), 0.0f);
    Run(1.0f);
    EXPECT_EQ(sound.GetMusicVolume(), 0.0f);
    EXPECT_EQ(music.GetLevel(), 0.0f);
}

} // namespace
