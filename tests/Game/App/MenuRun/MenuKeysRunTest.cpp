// The keys and mouse buttons a desktop player tries, headless at the fixed
// step: `kivastorel --headless --fixed-step --touch-script
// tests/fixtures/app/menu-keys.touch` on the menu run's data (one slow
// watermelon at a time). On the title menu Escape, P and the right and
// middle buttons do nothing; a swipe starts a classic game, in which P, the
// middle button and Pause each pause it and Escape, the right button and
// Backspace each resume it; three fruit
// fall; on the results P does nothing and Escape leaves for the title menu,
// where the keys again do nothing. One run, followed through its game
// trace, with pictures of several of its frames (--screenshot given once
// for each).
#include "MenuRunSupport.h"
#include "Picture/Formats/PngFile.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;
using PelvaneTest::Joined;

namespace
{

const std::string kKeysScript = kFixtures + "/menu-keys.touch";
// The title menu comes back at rest near frame 1048; the last keys are
// pressed at 1062.
constexpr int kFrames = 1080;
constexpr auto kDeadline = 280s;

// The frames the pictures are taken of: the game in play just before the
// first pause, paused (the pause screen at rest), and in play again after
// the first resume (the pause screen gone).
constexpr int kPlayingFrame = 128;
constexpr int kPausedFrame = 168;
constexpr int kResumedFrame = 210;

// Beside the pause panel (which spans 100 to 380 across): playfield that
// the pause screen's shade darkens.
constexpr Rect kBesidePanel{0, 80, 90, 260};

float Brightness(const Picture& p, const Rect& r)
{
    const Mean m = MeanColour(p, r);
    return (m.r + m.g + m.b) / 3.0f;
}

class MenuKeysRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("menu-keys");
        MakeDataFolder(folder / "data");
        const std::string trace = (folder / "run.trace").string();
        PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames)
                                               .Add("--touch-script", kKeysScript)
                                               .Add("--data", (folder / "data").string())
                                               .Inside(folder)
                                               .Traced(trace, kSeed);
        for (const int frame : {kPlayingFrame, kPausedFrame, kResumedFrame})
            command.Screenshot(frame, Shot(frame));
        run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
        lines = ReadLines(trace);
        parsed = ParseAll(lines);
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    static std::string Shot(int frame) { return (folder / ("frame-" + std::to_string(frame) + ".png")).string(); }

    static Picture ReadShot(int frame)
    {
        Picture p;
        uint32_t w = 0;
        uint32_t h = 0;
        if (Pelvane::PngFile::ReadRGBA8(Shot(frame).c_str(), p.pixels, w, h))
        {
            p.frame = frame;
            p.width = static_cast<int>(w);
            p.height = static_cast<int>(h);
        }
        return p;
    }

    // The lines of the frames from first to last (both included).
    static std::vector<std::string> Between(int first, int last)
    {
        std::vector<std::string> found;
        for (const TraceLine& line : parsed)
            if (line.frame >= first && line.frame <= last)
                found.push_back(line.text);
        return found;
    }

public:
    // The stages of the run, each checked on its own.
    void KeysOnTheTitleMenuDoNothing();
    void KeysAndButtonsPauseAndResumeTheGame();
    void EscapeOnTheResultsGoesBackToTheTitleMenu();
    void ThePictureDarkensWhilePausedAndClearsOnResume();

    static PelvaneTest::GameRun run;
    static std::filesystem::path folder;
    static std::vector<std::string> lines;
    static std::vector<TraceLine> parsed;
};

PelvaneTest::GameRun MenuKeysRun::run;
std::filesystem::path MenuKeysRun::folder;
std::vector<std::string> MenuKeysRun::lines;
std::vector<TraceLine> MenuKeysRun::parsed;

// The title menu rests before the keys and stays: nothing happens from the
// keys to the swipe's cut, nor after the title menu came back.
void MenuKeysRun::KeysOnTheTitleMenuDoNothing()
{
    const size_t menu = Find(parsed, "show", {"mainscreen"});
    ASSERT_LT(menu, parsed.size()) << Joined(lines);
    ASSERT_LT(parsed[menu].frame, 58) << "the title menu must be at rest before the script's first key";
    const size_t cut = Find(parsed, "cut", {}, menu);
    ASSERT_LT(cut, parsed.size()) << Joined(lines);
    EXPECT_EQ(cut, menu + 1) << "something happened on the title menu before the swipe:\n" << Joined(lines);

    const size_t again = Find(parsed, "show", {"mainscreen"}, cut);
    ASSERT_LT(again, parsed.size()) << "the title menu did not come back:\n" << Joined(lines);
    ASSERT_LT(parsed[again].frame, 1060) << "the title menu must be at rest before the script's last keys";
    EXPECT_EQ(again + 1, parsed.size()) << "something happened on the title menu after the game:\n" << Joined(lines);
}

// Each key and button of the script's game pauses or resumes at its own
// frame, through the HUD's pause button and the pause screen's resume
// button.
void MenuKeysRun::KeysAndButtonsPauseAndResumeTheGame()
{
    const size_t hud = Find(parsed, "show", {"ingameHudClassicScreen"});
    ASSERT_LT(hud, parsed.size()) << Joined(lines);
    ASSERT_LT(parsed[hud].frame, 130) << "the game must run before the script's first P";

    struct Step
    {
        const char* key;
        int frame;
        bool pauses;
    };
    const Step steps[] = {{"P", 130, true},          {"Escape", 180, false},   {"middle button", 220, true},
                          {"right button", 260, false}, {"Pause", 300, true}, {"Backspace", 340, false}};
    for (const Step& s : steps)
    {
        std::vector<std::string> expected{std::to_string(s.frame) + " command PauseGame " +
                                          (s.pauses ? "true" : "false")};
        if (s.pauses)
            expected.push_back(std::to_string(s.frame) + " command ShowScreen pauseScreen true animateIn");
        std::vector<std::string> commands;
        for (const std::string& line : Between(s.frame, s.frame))
            if (ParseLine(line).kind == "command")
                commands.push_back(line);
        EXPECT_EQ(commands, expected) << s.key << "; the trace:\n" << Joined(lines);
        // The pause screen shows before the next key, and hides after a
        // resume.
        const char* kind = s.pauses ? "show" : "hide";
        bool followed = false;
        for (const TraceLine& line : parsed)
            followed = followed || (line.kind == kind && line.frame > s.frame && line.frame < s.frame + 40 &&
                                    !line.words.empty() && line.words[0] == "pauseScreen");
        EXPECT_TRUE(followed) << s.key << ": no \"" << kind << " pauseScreen\" before the next key:\n"
                              << Joined(lines);
    }
    // Six, one a step: no key off the game did anything.
    size_t pauses = 0;
    for (const TraceLine& line : parsed)
        pauses += line.kind == "command" && !line.words.empty() && line.words[0] == "PauseGame" ? 1u : 0u;
    EXPECT_EQ(pauses, 6u) << Joined(lines);
}

// On the results P does nothing and Escape cuts the fruit that leaves: the
// title menu comes back.
void MenuKeysRun::EscapeOnTheResultsGoesBackToTheTitleMenu()
{
    const size_t results = Find(parsed, "show", {"resultsScreen"});
    ASSERT_LT(results, parsed.size()) << Joined(lines);
    ASSERT_LT(parsed[results].frame, 960) << "the results must be at rest before the script's P";
    // The results go on counting their starfruit and flying them to the
    // top bar meanwhile; P adds nothing of its own.
    std::vector<std::string> byKey;
    for (const std::string& text : Between(960, 972))
    {
        const TraceLine line = ParseLine(text);
        const bool results = line.kind == "coins" || line.kind == "coin" || line.kind == "counter" ||
                             (line.kind == "command" && !line.words.empty() &&
                              (line.words[0] == "CodeEffect" || line.words[0] == "DrumRoll"));
        if (!results)
            byKey.push_back(text);
    }
    EXPECT_EQ(byKey, std::vector<std::string>{}) << "P on the results did something";
    const size_t quit = Find(parsed, "command", {"StartGame", "QUIT"}, results);
    ASSERT_LT(quit, parsed.size()) << "Escape did not leave the results:\n" << Joined(lines);
    EXPECT_LT(parsed[quit].frame, 990) << "the fruit's cut takes a few frames, not more";
    EXPECT_LT(Find(parsed, "remove", {"resultsScreen"}, quit), parsed.size());
    EXPECT_LT(Find(parsed, "show", {"mainscreen"}, quit), parsed.size());
}

// The pictures of one run: the pause screen's shade darkens the playfield
// beside its panel, and the playfield is as bright again once resumed.
void MenuKeysRun::ThePictureDarkensWhilePausedAndClearsOnResume()
{
    const Picture playing = ReadShot(kPlayingFrame);
    const Picture paused = ReadShot(kPausedFrame);
    const Picture resumed = ReadShot(kResumedFrame);
    ASSERT_FALSE(playing.Empty() || paused.Empty() || resumed.Empty()) << "a screenshot is missing";
    const float before = Brightness(playing, kBesidePanel);
    EXPECT_LT(Brightness(paused, kBesidePanel), before * 0.7f) << "no shade beside the pause panel";
    EXPECT_NEAR(Brightness(resumed, kBesidePanel), before, before * 0.1f) << "the shade stayed after the resume";
    // The panel itself, light paper, covers the middle while paused.
    const Rect middle{200, 100, 280, 120};
    EXPECT_GT(Brightness(paused, middle), Brightness(playing, middle) + 60.0f) << "no pause panel";
}

// One run of the program for every stage (a run is the costly part).
TEST_F(MenuKeysRun, KeysAndButtonsActOnEachScreenOfARun)
{
    ExpectRanToTheEnd(run, lines);
    if (HasFatalFailure())
        return;
    for (void (MenuKeysRun::*stage)() :
         {&MenuKeysRun::KeysOnTheTitleMenuDoNothing, &MenuKeysRun::KeysAndButtonsPauseAndResumeTheGame,
          &MenuKeysRun::EscapeOnTheResultsGoesBackToTheTitleMenu,
          &MenuKeysRun::ThePictureDarkensWhilePausedAndClearsOnResume})
        (this->*stage)();
}

} // namespace
