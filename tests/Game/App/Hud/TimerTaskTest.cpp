// The countdown on a HUD written by the test: the arcade countdown from
// "1:00" through the blinking and ticking of the last ten seconds to the
// time-up, added time and its green flash, two-player zen's game times on
// both players' texts, the holds (super fruit, rematch, pause, held time,
// the stopped flag), the untimed and counting-up modes, and the session's
// countdown with the power-up manager's reset.
#include "Game/App/Hud/TimerTask.h"

#include "Game/App/Startup/GameSessionServices.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"
#include "HudFixture.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "UI/ComponentBase/ComponentProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using Pelvane::Colour;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

class ScriptedNeighbours final : public ITimerNeighbours
{
public:
    bool IsSuperFruitActive() override { return superFruit; }
    bool IsRematchWaiting() override { return rematchWaiting; }
    bool superFruit = false;
    bool rematchWaiting = false;
};

// Every HUD's time texts; the arcade HUD also has a text the countdown must
// not touch.
std::string HudBody()
{
    return HudFixture::Group("top", HudFixture::Group("rightSide", HudFixture::Text("timeText"))) +
           HudFixture::Group("redPlayer", HudFixture::Text("timeText")) +
           HudFixture::Group("bluePlayer", HudFixture::Text("timeText")) +
           HudFixture::Group("timer", HudFixture::Text("timeText"));
}

class TimerTaskTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        TimerTask::SetNeighbours(&neighbours);
        TimerTask::ResetTickSounds();
        PowerUpManager::GetInstance().Reset(0);
        Fruit::ResetSharedState();
    }

    void TearDown() override
    {
        TimerTask::SetNeighbours(nullptr);
        PowerUpManager::GetInstance().Reset(0);
        Fruit::ResetSharedState();
        HudFixture::TearDown();
    }

    // A game of the mode running on its HUD.
    void StartGame(int32_t mode, const char* hud)
    {
        game_work.gameMode = mode;
        game_work.gameOver = 0;
        ASSERT_NE(LoadHud(hud, HudBody()), nullptr);
        // "-" marks a text the countdown has not written.
        for (const char* path : {"top.rightSide.timeText", "redPlayer.timeText", "bluePlayer.timeText",
                                 "timer.timeText"})
            TextAt((std::string(hud) + "." + path).c_str())->SetText(Pelvane::AsciiString("-"));
        timer.Reset();
    }

    std::string TextOf(const char* path)
    {
        KestUI::ComponentText* text = TextAt(path);
        return text != nullptr ? text->GetText().CStr() : "<none>";
    }

    Colour ColourOf(const char* path)
    {
        KestUI::ComponentText* text = TextAt(path);
        return text != nullptr ? text->GetColour() : Colour{};
    }

    ScriptedNeighbours neighbours;
    TimerTask timer;
};

// One frame as seen on the player's time text.
struct Frame
{
    float remaining;
    std::string text;
    Colour colour;
    std::vector<std::string> sounds;
};

TEST_F(TimerTaskTest, ArcadeCountsDownFromOneMinuteBlinksTicksAndEndsTheGameInRed)
{
    StartGame(2, "ingameHudArcadeScreen");
    Fruit::GetShared().lastSlicedType = 3;
    Fruit::GetShared().chainLength = 4;
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 60.9f);
    EXPECT_FLOAT_EQ(timer.GetStartTime(), 60.9f);

    const char* path = "ingameHudArcadeScreen.top.rightSide.timeText";
    std::vector<Frame> frames;
    for (int i = 0; i < 60 * 62 && game_work.gameOver == 0; ++i)
    {
        timer.Update(kFrame);
        frames.push_back(Frame{timer.GetRemaining(), TextOf(path), ColourOf(path),
                               TakeSounds({"Time-tock", "Time-tick", "time-up"})});
    }
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().text, "1:00");
    EXPECT_EQ(frames.front().colour, TimerTask::kWhite);
    // The other HUDs' texts are not the arcade's.
    EXPECT_EQ(TextOf("ingameHudArcadeScreen.redPlayer.timeText"), "-");
    EXPECT_EQ(TextOf("ingameHudArcadeScreen.timer.timeText"), "-");

    // Colour changes counted inside windows clear of the rate boundaries:
    // twice a second from 10.x s, four times from 5.x s, eight from 2.x s.
    auto changesBetween = [&frames](float high, float low) {
        int changes = 0;
        for (size_t i = 1; i < frames.size(); ++i)
        {
            if (frames[i].remaining < high && frames[i].remaining > low &&
                !(frames[i].colour == frames[i - 1].colour))
                ++changes;
        }
        return changes;
    };
    EXPECT_EQ(changesBetween(60.9f, 11.0f), 0) << "white until 11 s";
    EXPECT_EQ(changesBetween(9.8f, 6.2f), 7) << "9.5, 9.0 ... 6.5";
    EXPECT_EQ(changesBetween(5.9f, 3.1f), 11) << "5.75, 5.5 ... 3.25";
    EXPECT_EQ(changesBetween(2.9f, 1.1f), 15) << "2.875, 2.75 ... 1.125";

    // Every change of colour above 0 ticks once, "Time-tock" first, then
    // alternating; nothing else ticks.
    std::vector<std::string> ticks;
    for (size_t i = 1; i < frames.size(); ++i)
    {
        const Frame& f = frames[i];
        const bool changed = !(f.colour == frames[i - 1].colour);
        for (const std::string& sound : f.sounds)
        {
            if (sound != "time-up")
                ticks.push_back(sound);
        }
        if (f.remaining > 0.0f && f.remaining < 11.0f && changed)
        {
            EXPECT_EQ(f.sounds.size(), 1u) << "a tick at " << f.remaining;
        }
        else if (f.remaining > 0.0f)
        {
            EXPECT_TRUE(f.sounds.empty()) << "no tick at " << f.remaining;
        }
    }
    ASSERT_GT(ticks.size(), 30u);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i], i % 2 == 0 ? "Time-tock" : "Time-tick") << "tick " << i;

    // The frame that passes 0.5 s ends the game: "time-up", "0:00" in red,
    // the same-fruit streak reset and the saved time left 0.
    const Frame& last = frames.back();
    const Frame& before = frames[frames.size() - 2];
    EXPECT_GE(before.remaining, 0.5f);
    EXPECT_EQ(game_work.gameOver, 1);
    EXPECT_EQ(last.remaining, 0.0f);
    EXPECT_EQ(last.text, "0:00");
    EXPECT_EQ(last.colour, TimerTask::kWarningRed);
    EXPECT_EQ(last.sounds, std::vector<std::string>{"time-up"});
    EXPECT_EQ(Fruit::GetShared().lastSlicedType, -1);
    EXPECT_EQ(Fruit::GetShared().chainLength, 0);
    EXPECT_EQ(save.timer, 0.0f);

    // Over, the countdown stands.
    timer.Update(kFrame);
    EXPECT_EQ(timer.GetRemaining(), 0.0f);
    EXPECT_TRUE(TakeSounds({"Time-tock", "Time-tick", "time-up"}).empty());
}

TEST_F(TimerTaskTest, TheTickAlternationGoesOnAcrossCountdowns)
{
    StartGame(2, "ingameHudArcadeScreen");
    timer.Update(60.9f - 10.2f); // 10.2: still white, no tick
    EXPECT_TRUE(TakeSounds({"Time-tock", "Time-tick"}).empty());
    timer.Update(0.3f); // 9.9: red, the first tick
    EXPECT_EQ(TakeSounds({"Time-tock", "Time-tick"}), std::vector<std::string>{"Time-tock"});

    // A second countdown goes on where the first left off.
    TimerTask other;
    other.Reset();
    other.Update(60.9f - 9.9f);
    EXPECT_EQ(TakeSounds({"Time-tock", "Time-tick"}), std::vector<std::string>{"Time-tick"});
    EXPECT_STREQ(TimerTask::GetNextTickSound(), "Time-tock");
}

TEST_F(TimerTaskTest, AddedTimeShowsAndFlashesGreenForTheSecondsAndTheFraction)
{
    StartGame(2, "ingameHudArcadeScreen");
    const char* path = "ingameHudArcadeScreen.top.rightSide.timeText";
    timer.Update(60.9f - 8.3f);
    ASSERT_NEAR(timer.GetRemaining(), 8.3f, 1e-4f);

    timer.AddTime(2.0f);
    EXPECT_NEAR(timer.GetRemaining(), 10.3f, 1e-4f);
    EXPECT_NEAR(timer.GetFlash(), 2.3f, 1e-4f);
    timer.Update(kFrame);
    EXPECT_EQ(TextOf(path), "0:10");
    EXPECT_EQ(ColourOf(path), TimerTask::GetFlashGreen());

    // Green (no blinking) until the flash is spent, 2.3 s on.
    float shown = kFrame;
    while (shown + kFrame < 2.25f)
    {
        timer.Update(kFrame);
        shown += kFrame;
        ASSERT_EQ(ColourOf(path), TimerTask::GetFlashGreen()) << "at " << timer.GetRemaining();
    }
    for (int i = 0; i < 9; ++i)
        timer.Update(kFrame);
    EXPECT_LE(timer.GetFlash(), 0.0f);
    EXPECT_FALSE(ColourOf(path) == TimerTask::GetFlashGreen());
    EXPECT_EQ(TextOf(path), "0:07");
}

TEST_F(TimerTaskTest, AddedTimeStarsLandBesideThePlayersTimeText)
{
    // One effect of that name, without textures.
    std::filesystem::create_directories(folder / "particles");
    std::ofstream(folder / "particles" / "hud.xml")
        << "<particle_file><body><particleTemplate name=\"star\"><life>30</life></particleTemplate>"
           "<emitter name=\"bonus_star_impact\"><particleSet name=\"star\"><particleNumber init=\"1\"/>"
           "</particleSet></emitter></body></particle_file>";
    ParticleManager& particles = ParticleManager::GetInstance();
    ASSERT_TRUE(particles.Load("particles", "particles/hud.xml"));

    // At 480 x 320 a UI pixel is a virtual unit, y flipped about the centre.
    const int32_t width = static_cast<int32_t>(GetViewportWidth());
    const int32_t height = static_cast<int32_t>(GetViewportHeight());
    Pelvane::RenderDeviceGLES::GetInstance().SetSize(480, 320);
    manager.SetProjection(480.0f, 320.0f);
    StartGame(2, "ingameHudArcadeScreen");
    KestUI::Component* timeText = manager.FindComponent("ingameHudArcadeScreen.top.rightSide.timeText");
    static_cast<KestUI::Vector3Property*>(timeText->FindProperty(Pelvane::AsciiString("position")))
        ->SetValue(Pelvane::Vector3{400.0f, 20.0f, 0.0f});
    manager.Update(0.0f);
    Pelvane::Vector2 onScreen{0.0f, 0.0f};
    timeText->LocalToScreen(onScreen, Pelvane::Vector2{0.0f, 0.0f});
    ASSERT_NEAR(onScreen.x, 400.0f, 1e-3f);
    ASSERT_NEAR(onScreen.y, 20.0f, 1e-3f);

    timer.AddTime(2.0f);
    // The newest instance of the default id 0 is the stars'.
    ParticleEffectInstance* stars = particles.FindEffectInstance(0);
    ASSERT_NE(stars, nullptr);
    EXPECT_NEAR(stars->position[0], 160.0f - 32.0f, 1e-3f);
    EXPECT_NEAR(stars->position[1], 140.0f - 3.0f, 1e-3f);
    particles.Release();
    Pelvane::RenderDeviceGLES::GetInstance().SetSize(width, height);
}

TEST_F(TimerTaskTest, TwoPlayerZenStartsFromTheChosenGameTimeOnBothPlayersTexts)
{
    save.SetValue("vs_option_zen", 3, true, false);
    StartGame(4, "ingameHudMultiLocalZenScreen");
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 120.9f);
    EXPECT_FLOAT_EQ(timer.GetStartTime(), 120.9f);
    timer.Update(kFrame);
    EXPECT_EQ(TextOf("ingameHudMultiLocalZenScreen.redPlayer.timeText"), "2:00");
    EXPECT_EQ(TextOf("ingameHudMultiLocalZenScreen.bluePlayer.timeText"), "2:00");
    EXPECT_EQ(TextOf("ingameHudMultiLocalZenScreen.top.rightSide.timeText"), "-");

    // Options outside 0 to 4 take the nearest game time.
    const struct
    {
        int32_t option;
        float seconds;
    } times[] = {{-3, 30.0f}, {0, 30.0f}, {1, 60.0f}, {2, 90.0f}, {3, 120.0f}, {4, 180.0f}, {9, 180.0f}};
    for (const auto& t : times)
        EXPECT_EQ(TimerTask::GetZenGameTime(t.option), t.seconds) << "option " << t.option;
}

TEST_F(TimerTaskTest, OnlineVersusShowsOnItsOwnTimerText)
{
    StartGame(6, "ingameHudOnlineScreen");
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 60.9f);
    timer.Update(1.0f);
    EXPECT_EQ(TextOf("ingameHudOnlineScreen.timer.timeText"), "0:59");
    EXPECT_EQ(TextOf("ingameHudOnlineScreen.top.rightSide.timeText"), "-");

    // The power-ups' countdown speed applies here.
    PowerUpManager::GetInstance().clockSpeed = 2.0f;
    timer.Update(1.0f);
    EXPECT_NEAR(timer.GetRemaining(), 57.9f, 1e-4f);
}

TEST_F(TimerTaskTest, TheTimeHoldsWhileSomethingHoldsIt)
{
    struct Case
    {
        const char* what;
        bool superFruit;
        bool rematch;
        bool paused;
        float stoppedClockTime;
        bool stopped;
        const char* text; // what the frame shows ("-": nothing written)
        bool red;
    };
    const Case cases[] = {
        {"a super pomegranate is sliced", true, false, false, 0.0f, false, "0:30", false},
        {"the rematch waits for the opponent", false, true, false, 0.0f, false, "0:30", false},
        {"the game is paused", false, false, true, 0.0f, false, "0:30", false},
        {"arcade holds the time", false, false, false, 2.0f, false, "0:30", true},
        {"the waves are paused", false, false, false, 0.0f, true, "-", false},
    };
    const char* path = "ingameHudArcadeScreen.top.rightSide.timeText";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartGame(2, "ingameHudArcadeScreen");
        TextAt(path)->SetText(Pelvane::AsciiString("-"));
        timer.Update(60.9f - 30.5f);
        TextAt(path)->SetText(Pelvane::AsciiString("-"));
        neighbours.superFruit = c.superFruit;
        neighbours.rematchWaiting = c.rematch;
        game_work.paused = c.paused ? 1 : 0;
        PowerUpManager::GetInstance().stoppedClockTime = c.stoppedClockTime;
        timer.SetStopped(c.stopped);
        for (int i = 0; i < 120; ++i)
            timer.Update(kFrame);
        EXPECT_NEAR(timer.GetRemaining(), 30.5f, 1e-4f);
        EXPECT_EQ(TextOf(path), c.text);
        EXPECT_EQ(timer.GetColour() == TimerTask::kWarningRed, c.red);

        neighbours = ScriptedNeighbours();
        game_work.paused = 0;
        PowerUpManager::GetInstance().Reset(0);
        manager.RemoveScreen("ingameHudArcadeScreen");
    }
}

TEST_F(TimerTaskTest, TheGamesOwnNeighboursHoldTheTimeWhileTheRematchWaitRuns)
{
    TimerTask::SetNeighbours(nullptr);
    StartGame(2, "ingameHudArcadeScreen");
    timer.Update(10.0f);
    const float before = timer.GetRemaining();
    game_work.versusTimer = 5.0f;
    for (int i = 0; i < 60; ++i)
        timer.Update(kFrame);
    EXPECT_FLOAT_EQ(timer.GetRemaining(), before);
    game_work.versusTimer = 0.0f;
    for (int i = 0; i < 60; ++i)
        timer.Update(kFrame);
    EXPECT_NEAR(timer.GetRemaining(), before - 1.0f, 1e-3f);
}

TEST_F(TimerTaskTest, UntimedModesAndCountingUp)
{
    // Classic keeps no time: the saved time left is -1 and nothing shows.
    StartGame(0, "ingameHudClassicScreen");
    EXPECT_FLOAT_EQ(timer.GetRemaining(), TimerTask::kDefaultStartTime);
    timer.Update(1.0f);
    EXPECT_EQ(save.timer, -1.0f);
    EXPECT_FLOAT_EQ(timer.GetRemaining(), TimerTask::kDefaultStartTime);
    EXPECT_EQ(TextOf("ingameHudClassicScreen.top.rightSide.timeText"), "-");

    // Zen counts its configured time down and keeps it in the save data.
    StartGame(3, "ingameHudZenScreen");
    timer.Update(1.0f);
    EXPECT_EQ(TextOf("ingameHudZenScreen.top.rightSide.timeText"), "1:29");
    EXPECT_FLOAT_EQ(save.timer, 89.0f);

    // A configured time of 0 counts up, without blinking or ticks.
    timer.SetConfiguredTime(0.0f);
    timer.Reset();
    for (int i = 0; i < 5; ++i)
        timer.Update(2.0f);
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 10.0f);
    EXPECT_EQ(TextOf("ingameHudZenScreen.top.rightSide.timeText"), "0:10");
    EXPECT_EQ(timer.GetColour(), TimerTask::kWhite);
    EXPECT_TRUE(TakeSounds({"Time-tock", "Time-tick"}).empty());
}

TEST_F(TimerTaskTest, ResetPutsTheTextsBackToWhiteAndFillsTheSavedTimeBeforeTheFirstGame)
{
    StartGame(2, "ingameHudArcadeScreen");
    const char* path = "ingameHudArcadeScreen.top.rightSide.timeText";
    timer.Update(60.9f - 9.7f); // red
    ASSERT_EQ(ColourOf(path), TimerTask::kWarningRed);
    timer.SetStopped(true);
    timer.Reset();
    EXPECT_EQ(ColourOf(path), TimerTask::kWhite);
    EXPECT_FALSE(timer.IsStopped());
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 60.9f);

    // Before the first game (the game phase below 0) an empty saved time
    // starts full; once a game ran it is left alone.
    save.timer = 0.0f;
    game_work.introTimer = -1.0f;
    timer.Reset();
    EXPECT_FLOAT_EQ(save.timer, 60.9f);
    save.timer = 0.0f;
    game_work.introTimer = 0.0f;
    timer.Reset();
    EXPECT_EQ(save.timer, 0.0f);
}

TEST_F(TimerTaskTest, TheSessionKeepsTheCountdownAndThePowerUpResetRestartsIt)
{
    GameSessionServices app;
    TaskList list;
    game_work.gameMode = 2;
    game_work.gameOver = 0;
    float remaining = -1.0f;
    EXPECT_FALSE(app.GetTimerRemaining(remaining));
    ASSERT_TRUE(app.CreateSessionTasks(list));
    ASSERT_NE(TimerTask::GetGameTimer(), nullptr);
    EXPECT_TRUE(list.Contains(game_work.timerTask));
    EXPECT_FLOAT_EQ(TimerTask::GetGameTimer()->GetRemaining(), 60.9f) << "started when added";

    list.Update(10.0f);
    ASSERT_TRUE(app.GetTimerRemaining(remaining));
    EXPECT_NEAR(remaining, 50.9f, 1e-4f);
    PowerUpManager::GetInstance().Reset(0);
    EXPECT_NEAR(TimerTask::GetGameTimer()->GetRemaining(), 50.9f, 1e-4f);
    PowerUpManager::GetInstance().Reset(1);
    EXPECT_FLOAT_EQ(TimerTask::GetGameTimer()->GetRemaining(), 60.9f);

    // A counted game start restarts it for the new mode.
    save.SetValue("vs_option_zen", 2, true, false);
    game_work.gameMode = 4;
    WaveManager::GetInstance().CountGamePlayed();
    EXPECT_FLOAT_EQ(TimerTask::GetGameTimer()->GetRemaining(), 90.9f);

    app.DestroySessionTasks();
    EXPECT_EQ(game_work.timerTask, nullptr);
    EXPECT_FALSE(app.GetTimerRemaining(remaining));
    PowerUpManager::GetInstance().Reset(1); // the hook went with the countdown
    list.DeleteAll();
}

} // namespace
