// The online services through the whole program: `kivastorel --headless
// --fixed-step` on one save folder, four times, its settings (given through
// the environment) pointing at a content server and a DNS resolver of the
// test's on 127.0.0.1, with a publisher's key made for the test. Each run
// goes on until the game trace tells what the run is for; then the program
// is asked to end with SIGTERM, as a person closing it would.
//
//   1. The server holds "update": 0. The game fetches it ("remote-config
//      updated"), saves the signed copy in the save folder, and the title
//      menu brings no prompt.
//   2. The server now holds "update": 3, which the game fetches in its turn.
//   3. The server is gone. The saved copy applies at start-up, so the title
//      menu's "OnMainMenu" brings the mandatory prompt, and the services go
//      offline.
//   4. One byte of the saved copy flipped: one log line says it is ignored,
//      and the title menu comes up without a prompt.
//
// The drawn prompts run from a saved copy at "update": 2, each run with a
// touch script made from the frames the runs before it found (a run from
// the same saved copy at the fixed step replays identically): the title
// menu's prompt, whose "Download" leaves it due again; a classic game,
// whose HUD's "OnInGameCheck" brings the same two-button prompt over the
// running game, which pauses under it while a swipe across it cuts
// nothing; "Ask me later", after which the pause screen stays, and the
// title menu and a second game bring no prompt.
//
// No run may show the document key, its IV or the user store's
// authentication text in its output or its trace.
#include "Picture/Formats/PngFile.h"
#include "support/Peers/ContentServerPeer.h"
#include "support/Peers/LoopbackDnsResolver.h"
#include "support/Peers/RemoteConfigSigner.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::TraceLine;

namespace
{

// The name ServiceManager.xml gives the remote configuration: the document
// the server is asked for and the saved copy's file names.
const std::string kRemoteName = "conf.kivastorel.invalid";
// A program built with the sanitizers, on a busy machine, is slow: the
// deadline is for a run that hangs.
constexpr auto kDeadline = 240s;

struct Outcome
{
    std::vector<TraceLine> trace;
    std::string traceText;
    std::string output;
    // The trace told what the run waited for before the deadline.
    bool sawEnd = false;
    bool endedCleanly = false;

    size_t Find(const std::string& kind, const std::vector<std::string>& words = {}) const
    {
        return PelvaneTest::Find(trace, kind, words);
    }
    bool Has(const std::string& kind, const std::vector<std::string>& words = {}) const
    {
        return Find(kind, words) < trace.size();
    }
    // The output's lines that hold part.
    std::vector<std::string> OutputLinesWith(const std::string& part) const
    {
        std::vector<std::string> found;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

class ServicesRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game fetches only while the internet counts as reachable: a
        // default route through an interface that is up.
        if (!HasDefaultRoute())
            GTEST_SKIP() << "this machine has no default route: the game would never fetch";
        folder = PelvaneTest::FreshRunFolder("services-run");
        dns.SetTable({});
    }
    void TearDown() override
    {
        if (!folder.empty())
            PelvaneTest::RemoveUnlessFailed(folder, HasFailure());
    }

    static bool HasDefaultRoute()
    {
        std::ifstream routes("/proc/net/route");
        std::string line;
        std::getline(routes, line);
        while (std::getline(routes, line))
        {
            std::istringstream fields(line);
            std::string name, destination;
            fields >> name >> destination;
            if (destination == "00000000")
                return true;
        }
        return false;
    }

    std::filesystem::path SaveFolder() const { return folder / "save"; }
    std::filesystem::path SavedFile(const char* extension) const
    {
        return SaveFolder() / (kRemoteName + extension);
    }

    // Runs the game on the test's save folder until the trace satisfies
    // done (or the program ends, or the deadline passes), then ends it with
    // SIGTERM and reads what it left.
    Outcome RunGame(const std::string& name, const std::function<bool(const Outcome&)>& done,
                    const std::function<void(PelvaneTest::GameCommand&)>& extra = {})
    {
        const std::filesystem::path trace = folder / (name + ".trace");
        const std::filesystem::path log = folder / (name + ".log");
        PelvaneTest::GameCommand command =
            PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt).Inside(folder).Traced(trace, "1");
        command.Add("--data", KIVASTOREL_DATA_DIR);
        for (const auto& [key, value] : SettingsOf(signer.SettingsText(urls, dns.GetPort())))
            command.Set(key, value);
        if (extra)
            extra(command);

        Outcome run;
        PelvaneTest::ChildProcess program;
        if (!program.Start(command.LineTo(log), (folder / (name + ".sh-errors")).string()))
        {
            ADD_FAILURE() << "the program could not be started";
            return run;
        }
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool running = true;
        while (std::chrono::steady_clock::now() < deadline)
        {
            Read(trace, run);
            run.sawEnd = done(run);
            if (run.sawEnd || program.Wait(0ms) != -1)
            {
                running = run.sawEnd;
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        if (running)
            program.Signal(SIGTERM);
        const int status = program.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));
        run.endedCleanly = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        Read(trace, run);
        run.output = PelvaneTest::ReadAll(log);
        CheckNoSecrets(name, run);
        return run;
    }

    // "key = value" lines as KIVASTOREL_<KEY> variables.
    static std::vector<std::pair<std::string, std::string>> SettingsOf(const std::string& text)
    {
        std::vector<std::pair<std::string, std::string>> variables;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            const size_t equals = line.find(" = ");
            if (equals == std::string::npos)
                continue;
            std::string key = "KIVASTOREL_" + line.substr(0, equals);
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
            variables.emplace_back(key, line.substr(equals + 3));
        }
        return variables;
    }

    static void Read(const std::filesystem::path& trace, Outcome& run)
    {
        run.traceText = PelvaneTest::ReadAll(trace);
        std::vector<std::string> lines;
        std::istringstream in(run.traceText);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        run.trace = PelvaneTest::ParseAll(lines);
    }

    void CheckNoSecrets(const std::string& name, const Outcome& run) const
    {
        for (const std::string& secret : {signer.GetKeyText(), signer.GetIvText(), std::string("tlauth")})
        {
            EXPECT_EQ(run.output.find(secret), std::string::npos) << name << "'s output shows a secret";
            EXPECT_EQ(run.traceText.find(secret), std::string::npos) << name << "'s trace shows a secret";
        }
    }

    static bool SawRemoteConfig(const Outcome& run) { return run.Has("remote-config"); }

    std::filesystem::path folder;
    PelvaneTest::RemoteConfigSigner signer;
    PelvaneTest::ContentServerPeer server{signer};
    Pelvane::LoopbackDnsResolver dns;
    std::string urls = server.BaseUrl() + " " + server.BaseUrl() + " " + server.BaseUrl();
};

TEST_F(ServicesRun, FetchesSavesAndAppliesTheUpdateLevelAcrossRuns)
{
    server.SetDocument(kRemoteName, R"({"update": 0})", 3600);
    const Outcome first = RunGame("run1", SawRemoteConfig);
    ASSERT_TRUE(first.sawEnd) << first.traceText << first.output;
    EXPECT_TRUE(first.Has("remote-config", {"updated"})) << first.traceText;
    EXPECT_TRUE(first.Has("command", {"EventTrigger", "OnMainMenu"})) << first.traceText;
    EXPECT_FALSE(first.Has("dialog")) << first.traceText;
    EXPECT_TRUE(first.endedCleanly) << first.output;
    ASSERT_TRUE(std::filesystem::exists(SavedFile(".dat")));
    ASSERT_EQ(std::filesystem::file_size(SavedFile(".sig")), 128u);
    EXPECT_GE(server.GetRequestCount(), 1);
    const std::string firstCopy = PelvaneTest::ReadAll(SavedFile(".dat"));

    server.SetDocument(kRemoteName, R"({"update": 3})", 3600);
    const Outcome second = RunGame("run2", SawRemoteConfig);
    ASSERT_TRUE(second.sawEnd) << second.traceText << second.output;
    EXPECT_TRUE(second.Has("remote-config", {"updated"})) << second.traceText;
    EXPECT_NE(PelvaneTest::ReadAll(SavedFile(".dat")), firstCopy) << "the second document was not saved";

    server.Stop();
    const Outcome third = RunGame("run3", [](const Outcome& run) { return run.Has("dialog") && run.Has("services"); });
    ASSERT_TRUE(third.sawEnd) << third.traceText << third.output;
    const size_t mainMenu = third.Find("command", {"EventTrigger", "OnMainMenu"});
    const size_t dialog = third.Find("dialog");
    ASSERT_LT(mainMenu, third.trace.size()) << third.traceText;
    EXPECT_EQ(third.trace[dialog].words, std::vector<std::string>{"mandatory"}) << third.traceText;
    EXPECT_GT(dialog, mainMenu) << "the prompt came before the title menu asked for it";
    EXPECT_TRUE(third.Has("services", {"offline"})) << third.traceText;
    EXPECT_FALSE(third.Has("remote-config", {"updated"})) << third.traceText;
}

TEST_F(ServicesRun, DamagedSavedCopyIsIgnoredWithOneLogLine)
{
    server.SetDocument(kRemoteName, R"({"update": 3})", 3600);
    const Outcome first = RunGame("run1", SawRemoteConfig);
    ASSERT_TRUE(first.Has("remote-config", {"updated"})) << first.traceText << first.output;

    server.Stop();
    std::string copy = PelvaneTest::ReadAll(SavedFile(".dat"));
    ASSERT_FALSE(copy.empty());
    copy[copy.size() / 2] = static_cast<char>(copy[copy.size() / 2] ^ 0x20);
    std::ofstream(SavedFile(".dat"), std::ios::binary | std::ios::trunc) << copy;

    // The title menu at rest: any prompt of its "OnMainMenu" came before.
    const Outcome damaged = RunGame("damaged", [](const Outcome& run) { return run.Has("show", {"mainscreen"}); });
    ASSERT_TRUE(damaged.sawEnd) << damaged.traceText << damaged.output;
    EXPECT_FALSE(damaged.Has("dialog")) << damaged.traceText;
    EXPECT_EQ(damaged.OutputLinesWith("saved copy").size(), 1u) << damaged.output;
    EXPECT_TRUE(damaged.OutputLinesWith("Signature").empty()) << damaged.output;
    EXPECT_TRUE(damaged.endedCleanly) << damaged.output;
}

// A touch script for a 480 x 320 view, written line by line.
struct Script
{
    std::ostringstream text;

    static std::string At(float v)
    {
        std::ostringstream out;
        out.setf(std::ios::fixed);
        out.precision(4);
        out << v;
        return out.str();
    }
    // A tap at (x, y) in UI units, down in frame, up in the next.
    void Tap(int frame, float x, float y)
    {
        text << frame << " down 0 " << At(x / 480) << " " << At(y / 320) << "\n";
        text << frame + 1 << " up 0 " << At(x / 480) << " " << At(y / 320) << "\n";
    }
    // A swipe along the row y from x0 to x1 over ten frames.
    void Swipe(int frame, float x0, float x1, float y)
    {
        for (int i = 0; i <= 10; ++i)
        {
            const char* action = i == 0 ? "down" : (i == 10 ? "up" : "move");
            text << frame + i << " " << action << " 0 " << At((x0 + (x1 - x0) * i / 10.0f) / 480) << " "
                 << At(y / 320) << "\n";
        }
    }
    void Write(const std::filesystem::path& path) const { std::ofstream(path) << text.str(); }
};

// The prompt's buttons (two, side by side under the message) and the
// classic fruit's row on the title menu, in UI units.
constexpr float kDownloadX = 190.0f;
constexpr float kAskLaterX = 290.0f;
constexpr float kButtonY = 210.0f;
constexpr float kClassicRowY = 186.0f;
// The pause screen's "QUIT".
constexpr float kQuitX = 300.0f;
constexpr float kQuitY = 150.0f;

// A line of that kind whose words start with these.
bool Starts(const TraceLine& line, const std::string& kind, const std::vector<std::string>& words)
{
    return line.kind == kind && line.words.size() >= words.size() &&
           std::equal(words.begin(), words.end(), line.words.begin());
}

size_t CountFrom(const Outcome& run, size_t from, const std::string& kind, const std::vector<std::string>& words = {})
{
    size_t count = 0;
    for (size_t i = from; i < run.trace.size(); ++i)
        if (Starts(run.trace[i], kind, words))
            ++count;
    return count;
}

size_t FindFrom(const Outcome& run, size_t from, const std::string& kind, const std::vector<std::string>& words = {})
{
    for (size_t i = from; i < run.trace.size(); ++i)
        if (Starts(run.trace[i], kind, words))
            return i;
    return run.trace.size();
}

TEST_F(ServicesRun, DrawnPromptsOverTheTitleMenuAndOverAGameInPlay)
{
    server.SetDocument(kRemoteName, R"({"update": 2})", 3600);
    const Outcome fetch = RunGame("fetch", SawRemoteConfig);
    ASSERT_TRUE(fetch.Has("remote-config", {"updated"})) << fetch.traceText << fetch.output;
    server.Stop();
    const auto shown = [](size_t times) {
        return [times](const Outcome& run) { return CountFrom(run, 0, "dialog-shown") >= times; };
    };
    const auto scripted = [this](const Script& script, const std::string& name) {
        const std::filesystem::path path = folder / (name + ".touch");
        script.Write(path);
        return [path](PelvaneTest::GameCommand& command) { command.Add("--touch-script", path.string()); };
    };

    // The title menu's prompt.
    const Outcome title = RunGame("title", shown(1));
    ASSERT_TRUE(title.sawEnd) << title.traceText << title.output;
    const TraceLine& titlePrompt = title.trace[title.Find("dialog-shown")];
    EXPECT_EQ(titlePrompt.words, std::vector<std::string>{"2"});
    EXPECT_LT(title.Find("dialog", {"online-required"}), title.Find("dialog-shown")) << title.traceText;

    // "Download" on it, then a classic game: the game's own check brings the
    // prompt again.
    Script script;
    const int download = titlePrompt.frame + 30;
    script.Tap(download, kDownloadX, kButtonY);
    script.Swipe(download + 40, 170.0f, 310.0f, kClassicRowY);
    const Outcome ingame = RunGame("ingame", shown(2), scripted(script, "ingame"));
    ASSERT_TRUE(ingame.sawEnd) << ingame.traceText << ingame.output;
    const size_t choice = ingame.Find("dialog-choice");
    ASSERT_LT(choice, ingame.trace.size()) << ingame.traceText;
    EXPECT_EQ(ingame.trace[choice].words, std::vector<std::string>{"0"});
    const size_t start = FindFrom(ingame, choice, "command", {"StartGame", "CLASSIC"});
    const size_t again = FindFrom(ingame, choice, "dialog-shown");
    ASSERT_LT(start, ingame.trace.size()) << ingame.traceText;
    ASSERT_LT(again, ingame.trace.size()) << ingame.traceText;
    EXPECT_EQ(ingame.trace[again].words, std::vector<std::string>{"2"});
    const int prompted = ingame.trace[again].frame;

    // Over the game: a swipe across the prompt's shade and a screenshot,
    // then "Ask me later", then "QUIT" on the pause screen and a second
    // classic game from the title menu.
    const int swipe = prompted + 20;
    const int shot = prompted + 35;
    const int askLater = prompted + 45;
    script.Swipe(swipe, 40.0f, 440.0f, 60.0f);
    script.Tap(askLater, kAskLaterX, kButtonY);
    script.Tap(askLater + 60, kQuitX, kQuitY);
    const int secondGame = askLater + 200;
    script.Swipe(secondGame, 170.0f, 310.0f, kClassicRowY);
    const std::filesystem::path png = folder / "prompt.png";
    const Outcome later = RunGame(
        "later",
        [](const Outcome& run) {
            return CountFrom(run, 0, "start", {"CLASSIC"}) >= 2 && CountFrom(run, 0, "dialog-choice") >= 2;
        },
        [&](PelvaneTest::GameCommand& command) {
            scripted(script, "later")(command);
            command.Screenshot(shot, png);
        });
    ASSERT_TRUE(later.sawEnd) << later.traceText << later.output;
    // The second prompt, in the frame the game starts.
    const size_t overGame = FindFrom(later, later.Find("dialog-shown") + 1, "dialog-shown");
    ASSERT_LT(overGame, later.trace.size()) << later.traceText;
    const size_t asked = FindFrom(later, overGame, "dialog-choice");
    ASSERT_LT(asked, later.trace.size()) << later.traceText;
    EXPECT_EQ(later.trace[asked].words, std::vector<std::string>{"1"});
    // Pressed as the tap ends.
    EXPECT_EQ(later.trace[asked].frame, askLater + 1);
    // The game paused under the prompt: the pause screen came, the fruit
    // stopped, and the swipe cut nothing.
    const size_t paused = FindFrom(later, overGame, "show", {"pauseScreen"});
    EXPECT_LT(FindFrom(later, overGame, "command", {"PauseGame", "true"}), asked) << later.traceText;
    EXPECT_LT(paused, later.trace.size()) << later.traceText;
    EXPECT_EQ(CountFrom(later, overGame, "cut") - CountFrom(later, asked, "cut"), 0u) << later.traceText;
    EXPECT_EQ(CountFrom(later, overGame, "miss") - CountFrom(later, asked, "miss"), 0u) << later.traceText;
    // The pause screen stays once the prompt is gone, until "QUIT".
    const size_t hidden = FindFrom(later, overGame, "hide", {"pauseScreen"});
    ASSERT_LT(hidden, later.trace.size()) << later.traceText;
    EXPECT_GE(later.trace[hidden].frame, askLater + 60);
    // No prompt in the title menu or the second game.
    EXPECT_EQ(CountFrom(later, asked, "dialog"), 0u) << later.traceText;
    EXPECT_EQ(CountFrom(later, asked, "dialog-shown"), 0u) << later.traceText;

    // The screenshot: the prompt's light panel in the middle, the shade
    // darkening the play field around it.
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8(png.c_str(), pixels, width, height)) << png;
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    const auto pixel = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; };
    int light = 0;
    int bright = 0;
    for (int y = 100; y < 180; ++y)
        for (int x = 100; x < 380; ++x)
        {
            const uint8_t* c = pixel(x, y);
            light += c[0] > 200 && c[1] > 190 && c[2] > 150 ? 1 : 0;
        }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 480; ++x)
        {
            const uint8_t* c = pixel(x, y);
            bright += c[0] > 200 || c[1] > 200 || c[2] > 200 ? 1 : 0;
        }
    EXPECT_GT(light, 280 * 80 / 2) << "no panel in the middle of the screenshot";
    EXPECT_LT(bright, 480 * 40 / 20) << "nothing darkens the play field around the prompt";
}

} // namespace
