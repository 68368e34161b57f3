// The program's start as people start it: `kivastorel --headless
// --fixed-step --save DIR` reaches its first interactive frame with the
// start-up's PROFILE lines in their order and no missing-file warning but
// those of data later work brings, and without the libraries loaded on first
// use (libcurl, FreeImage, the media back ends) in its memory; SIGTERM then
// ends it through the game's shutdown with status 0. A second run on the same save folder counts the
// second session in the save document and keeps the cache folder. In a real
// window on a virtual X server the same holds; with no display and no
// --headless it says so in one line, exits 2 and makes nothing.
//
// Every wait is for an event (a line of the program's output, its window)
// with a generous deadline: a program built with the sanitizers on a busy
// machine is slow, and the deadlines are for one that hangs.
#include "IO/Files/ContainerFileSystem.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::ChildProcess;
using PelvaneTest::FreshRunFolder;
using PelvaneTest::Joined;
using PelvaneTest::ReadAll;
using PelvaneTest::RemoveUnlessFailed;

namespace
{

constexpr auto kDeadline = 240s;
constexpr const char* kFrameLine = "first interactive frame";
constexpr const char* kShutdownLine = "The game has shut down";

// The start-up's timed steps, in the order their PROFILE lines are printed:
// each line is printed when its step ends, so a step inside another comes
// before it.
const std::vector<std::string> kProfileOrder = {
    "CreateFileSystems", "SystemInit", "Fruit::LoadInfo", "InitialiseData", "PreloadFontsTTF", "PreloadSounds",
    "SetupServiceProviders", "GameInitialise", "GameInit", "WaveManager::Init",
};
// Which step holds which (a step's time covers those it holds).
const std::map<std::string, std::vector<std::string>> kProfileNesting = {
    {"GameInit", {"GameInitialise"}},
    {"GameInitialise", {"Fruit::LoadInfo", "InitialiseData", "PreloadFontsTTF", "PreloadSounds", "SetupServiceProviders"}},
};

// The warnings a start-up gives today, for files and parts that later work
// brings (screens and the like), each a part of the line. Any other warning
// or error fails the run, and so does a line given twice (a missing file is
// warned of once, however often it is asked for).
const std::vector<std::string> kWarningsForLaterWork = {};

bool OnPath(const char* program)
{
    return system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// One run's output (standard output and error as one stream, in the order
// written) and how it ended.
struct RunResult
{
    std::vector<std::string> lines;
    int status = -1; // the wait status; -1: it did not end in time
    bool reachedFrame = false;
    // The files the program had mapped when it logged its first interactive
    // frame (/proc/PID/maps): the shared libraries its start loaded.
    std::string mappedAtFrame;
};

struct Profile
{
    std::string label;
    double seconds = -1.0;
};

std::vector<Profile> ProfileLines(const std::vector<std::string>& lines)
{
    static const std::regex format(R"(^PROFILE: (.+) - ([0-9]+\.[0-9]+) seconds$)");
    std::vector<Profile> found;
    for (const std::string& line : lines)
    {
        if (line.rfind("PROFILE:", 0) != 0)
            continue;
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, format)) << "a malformed PROFILE line: " << line;
        if (!match.empty())
            found.push_back({match[1].str(), std::stod(match[2].str())});
    }
    return found;
}

// The log's warning and error lines.
std::vector<std::string> WarningLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind("[pelvane warning]", 0) == 0 || line.rfind("[pelvane error]", 0) == 0)
            found.push_back(line);
    return found;
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& part)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            return i;
    return lines.size();
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// The "score" of the save document's counter named name; nullopt when the
// container, the document or the counter is missing.
std::optional<int> SavedCounter(const std::filesystem::path& saveFolder, const std::string& name)
{
    if (!std::filesystem::exists(saveFolder / "save2.bin"))
        return std::nullopt;
    Pelvane::ContainerFileSystem container;
    if (!container.OpenImage(saveFolder.c_str(), "save2.bin", 102400))
        return std::nullopt;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    bool owns = false;
    if (!container.LoadFile("DuvozeSaveHD.xml", data, size, owns))
        return std::nullopt;
    const std::string document(reinterpret_cast<const char*>(data), size);
    if (owns)
        delete[] data;
    const std::regex counter("<total[^>]*\\btype=\"" + name + "\"[^>]*\\bscore=\"(-?[0-9]+)\"");
    std::smatch match;
    if (!std::regex_search(document, match, counter))
        return std::nullopt;
    return std::stoi(match[1].str());
}

class StartupRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        folder = FreshRunFolder(std::string("startup-run-") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Nothing of a run goes outside the test's folder, whatever it does
        // with the default folders.
        Keep("XDG_DATA_HOME", (folder / "data-home").string());
        Keep("XDG_CACHE_HOME", (folder / "cache-home").string());
    }
    void TearDown() override
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        RemoveUnlessFailed(folder, HasFailure(), "the runs' files");
    }

    // Sets (nullopt: removes) a variable of the environment the runs get.
    void Keep(const char* name, std::optional<std::string> value)
    {
        const char* old = ::getenv(name);
        saved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    // Starts the program with args, its standard error joined to its
    // standard output; with stopAtFrame, sends SIGTERM once the first
    // interactive frame is logged. Reads everything it says until it ends.
    RunResult Run(const std::string& name, const std::vector<std::string>& args, bool stopAtFrame)
    {
        const PelvaneTest::GameCommand command{KIVASTOREL_PROGRAM, args, {}};
        RunResult result;
        ChildProcess program;
        if (!program.Start(command.Line(), (folder / (name + ".sh-errors")).string()))
            return result;
        std::string line;
        while (program.ReadLine(line, kDeadline))
        {
            result.lines.push_back(line);
            if (stopAtFrame && !result.reachedFrame && line.find(kFrameLine) != std::string::npos)
            {
                result.reachedFrame = true;
                result.mappedAtFrame = ReadAll("/proc/" + std::to_string(program.Id()) + "/maps");
                program.Signal(SIGTERM);
            }
        }
        result.status = program.Wait(kDeadline);
        std::ofstream(folder / (name + ".log")) << Joined(result.lines);
        return result;
    }

    // A run that reached its frame and ended through the game's shutdown
    // with status 0, its PROFILE lines in order, each step's time covering
    // the steps it holds, and no missing-file warning but the expected ones,
    // each once.
    void ExpectCleanStart(const RunResult& run, const std::string& name)
    {
        const std::string log = Joined(run.lines);
        ASSERT_TRUE(run.reachedFrame) << name << " never logged its first interactive frame:\n" << log;
        EXPECT_TRUE(run.status != -1 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << name << " ended with wait status " << run.status << ":\n"
            << log;
        EXPECT_EQ(CountOf(run.lines, kFrameLine), 1u) << log;
        const size_t frame = IndexOf(run.lines, kFrameLine);
        EXPECT_EQ(run.lines[frame].substr(run.lines[frame].find(kFrameLine)).find_first_of("0123456789"),
                  std::string(kFrameLine).size() + 1)
            << "the frame line has no frame number: " << run.lines[frame];
        const size_t shutdown = IndexOf(run.lines, kShutdownLine);
        EXPECT_LT(frame, shutdown) << "the game's shutdown was not logged after the frame line:\n" << log;
        EXPECT_EQ(CountOf(run.lines, "SIGTERM"), 1u) << log;

        const std::vector<Profile> profile = ProfileLines(run.lines);
        std::vector<std::string> labels;
        std::map<std::string, double> seconds;
        for (const Profile& p : profile)
        {
            labels.push_back(p.label);
            seconds[p.label] = p.seconds;
        }
        std::vector<std::string> timedSteps;
        for (const std::string& label : labels)
            if (std::find(kProfileOrder.begin(), kProfileOrder.end(), label) != kProfileOrder.end())
                timedSteps.push_back(label);
        EXPECT_EQ(timedSteps, kProfileOrder) << log;
        for (const auto& [outer, inner] : kProfileNesting)
        {
            for (const std::string& step : inner)
            {
                if (seconds.count(outer) != 0 && seconds.count(step) != 0)
                {
                    EXPECT_GE(seconds[outer], seconds[step]) << outer << " holds " << step << ":\n" << log;
                }
            }
        }
        if (seconds.count("GameInit") != 0)
        {
            EXPECT_GT(seconds["GameInit"], 0.0) << "the start-up's time was not measured:\n" << log;
        }
        // Every PROFILE line comes before the frame line: start-up is done.
        for (size_t i = frame; i < run.lines.size(); ++i)
            EXPECT_NE(run.lines[i].rfind("PROFILE:", 0), 0u) << run.lines[i];

        std::set<std::string> warned;
        for (const std::string& line : WarningLines(run.lines))
        {
            EXPECT_TRUE(warned.insert(line).second) << "said twice: " << line;
            const bool expected =
                std::any_of(kWarningsForLaterWork.begin(), kWarningsForLaterWork.end(),
                            [&](const std::string& part) { return line.find(part) != std::string::npos; });
            EXPECT_TRUE(expected) << name << ": " << line;
        }
    }

    std::filesystem::path folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The cache folders of versions ("cache<digits>") in a caches folder.
std::vector<std::filesystem::path> VersionCacheFolders(const std::filesystem::path& caches)
{
    static const std::regex name("cache[0-9]+");
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(caches, error))
        if (entry.is_directory() && std::regex_match(entry.path().filename().string(), name))
            found.push_back(entry.path());
    return found;
}

TEST_F(StartupRun, AHeadlessStartReachesItsFirstInteractiveFrameAndASecondCountsTwoSessions)
{
    const std::filesystem::path save = folder / "save";
    const std::vector<std::string> args{"--headless", "--fixed-step", "--save", save.string()};

    const RunResult first = Run("first", args, true);
    ExpectCleanStart(first, "the first run");
    if (HasFatalFailure())
        return;
    // The libraries loaded on first use are not loaded by the start: libcurl
    // comes with the first HTTP request, FreeImage with the first picture
    // the engine's own decoders do not read, WebKitGTK and libmpv with the
    // first web or video view.
    ASSERT_NE(first.mappedAtFrame.find("libSDL2"), std::string::npos)
        << "not the program's maps:\n" << first.mappedAtFrame;
    for (const char* late : {"libcurl", "libfreeimage", "libwebkit2gtk", "libmpv"})
        EXPECT_EQ(first.mappedAtFrame.find(late), std::string::npos) << late << " is loaded at the first frame";
    EXPECT_EQ(SavedCounter(save, "sessions"), 1) << Joined(first.lines);
    const std::vector<std::filesystem::path> caches = VersionCacheFolders(save / "cache");
    ASSERT_EQ(caches.size(), 1u) << "the running version's cache folder is not under " << (save / "cache");
    std::ofstream(caches.front() / "kept-by-the-next-start") << "a file of the first run\n";
    const auto decoded = std::distance(std::filesystem::directory_iterator(caches.front()),
                                       std::filesystem::directory_iterator());

    const RunResult second = Run("second", args, true);
    ExpectCleanStart(second, "the second run");
    EXPECT_EQ(SavedCounter(save, "sessions"), 2) << Joined(second.lines);
    EXPECT_TRUE(std::filesystem::exists(caches.front() / "kept-by-the-next-start"))
        << "the second start deleted the running version's cache folder";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(caches.front()), std::filesystem::directory_iterator()),
              decoded);
    EXPECT_EQ(VersionCacheFolders(save / "cache"), caches);
    // Nothing of the game's went to the default folders (the GL driver
    // keeps its shader cache there).
    EXPECT_FALSE(std::filesystem::exists(folder / "data-home" / "kivastorel"));
    EXPECT_FALSE(std::filesystem::exists(folder / "cache-home" / "kivastorel"));
}

TEST_F(StartupRun, WithoutADisplayOrHeadlessItSaysSoInOneLineExitsTwoAndMakesNothing)
{
    Keep("DISPLAY", std::nullopt);
    Keep("WAYLAND_DISPLAY", std::nullopt);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--save", (folder / "save").string()},
          std::vector<std::string>{"--fixed-step", "--save", (folder / "save").string()}})
    {
        const RunResult run = Run("no-display", args, false);
        ASSERT_TRUE(run.status != -1 && WIFEXITED(run.status)) << Joined(run.lines);
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << Joined(run.lines);
        ASSERT_EQ(run.lines.size(), 1u) << Joined(run.lines);
        EXPECT_EQ(run.lines[0].rfind("kivastorel: ", 0), 0u) << "the line does not name the game: " << run.lines[0];
        for (const char* named : {"DISPLAY", "WAYLAND_DISPLAY", "--headless"})
            EXPECT_NE(run.lines[0].find(named), std::string::npos) << named << " is not named: " << run.lines[0];
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() != ".log" && entry.path().extension() != ".sh-errors")
                made.push_back(entry.path().string());
        EXPECT_TRUE(made.empty()) << "the run made " << Joined(made);
    }
}

// Without --save the game keeps its data in folders named after it, where
// players' saves have always been.
TEST_F(StartupRun, WithoutSaveItKeepsItsDataInTheFoldersNamedAfterIt)
{
    const RunResult run = Run("default-folders", {"--headless", "--fixed-step"}, true);
    ExpectCleanStart(run, "the run");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "data-home" / "kivastorel")) << Joined(run.lines);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "cache-home" / "kivastorel")) << Joined(run.lines);
}

// The program in a real window on a virtual X server: it reaches its first
// interactive frame, its window is found by name, and SIGTERM ends it
// through the game's shutdown with status 0.
TEST_F(StartupRun, InARealWindowSigtermAfterTheFirstInteractiveFrameEndsItCleanly)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool (apt-get install xvfb xdotool)";
    const std::string output = (folder / "window.log").string();
    const std::string script = (folder / "window.sh").string();
    std::ofstream(script)
        << "out='" << output << "'\n"
        << "unset WAYLAND_DISPLAY\n"
        << "'" << KIVASTOREL_PROGRAM << "' --fixed-step --save '" << (folder / "save").string()
        << "' > \"$out\" 2>&1 &\n"
        << "game=$!\n"
        // Waits for a line of the output as it is written (tail follows the
        // file and ends with the program): 200 s at most.
        << "wait_for() {\n"
        << "  if ! timeout 200 tail -n +1 -F --pid=$game \"$out\" 2>/dev/null | grep -qF -m 1 -e \"$1\"; then\n"
        << "    echo \"gave up waiting for '$1'\" >&2; kill -TERM $game 2>/dev/null; exit 3\n"
        << "  fi\n"
        << "}\n"
        << "wait_for '" << kFrameLine << "'\n"
        << "if ! timeout 200 xdotool search --sync --name Kivastorel > /dev/null; then\n"
        << "  echo 'no window named Kivastorel' >&2; kill -TERM $game; exit 4\n"
        << "fi\n"
        << "kill -TERM $game\n"
        << "wait $game\n";
    const std::string command = "timeout -s KILL 280 xvfb-run -a -s '-screen 0 800x600x24' sh '" + script + "'";
    const int status = system(command.c_str());
    const std::string log = ReadAll(output);
    ASSERT_TRUE(WIFEXITED(status)) << command << "\n" << log;
    ASSERT_NE(WEXITSTATUS(status), 3) << "the first interactive frame never came:\n" << log;
    ASSERT_NE(WEXITSTATUS(status), 4) << "no window was found:\n" << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not end cleanly on SIGTERM:\n" << log;

    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const size_t frame = IndexOf(lines, kFrameLine);
    EXPECT_EQ(CountOf(lines, kFrameLine), 1u) << log;
    EXPECT_LT(frame, IndexOf(lines, "SIGTERM")) << log;
    EXPECT_LT(IndexOf(lines, "SIGTERM"), IndexOf(lines, kShutdownLine)) << log;
    EXPECT_EQ(CountOf(lines, kShutdownLine), 1u) << log;
}

} // namespace

// A save folder the game cannot write to (here its temporary file's name is
// taken by a folder, which stops every save as a read-only folder would,
// even for root): the game plays on and tells the player once that nothing
// is kept, however often it saves.
TEST_F(StartupRun, ASaveFolderThatCannotBeWrittenIsToldOnce)
{
    const std::filesystem::path save = folder / "save";
    std::filesystem::create_directories(save / "save2.bin.tmp");
    const std::string trace = (folder / "run.trace").string();
    Keep("KIVASTOREL_GAME_TRACE", trace);
    const RunResult run =
        Run("unwritable", {"--headless", "--fixed-step", "--frames", "400", "--save", save.string()}, false);
    const std::string log = Joined(run.lines);
    EXPECT_TRUE(run.status != -1 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << log;
    EXPECT_EQ(CountOf(run.lines, "the save folder cannot be written; nothing of this run is kept"), 1u) << log;
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("dialog save-failed") != std::string::npos; }),
              1)
        << Joined(lines);
    EXPECT_FALSE(std::filesystem::exists(save / "save2.bin"));
}
