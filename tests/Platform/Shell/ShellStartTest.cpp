// What the shell settles before the game starts and how a run begins and
// ends: the device language from the setting or the locale, the caches
// folder, the check for a display (a run that cannot open its window makes
// nothing), the log line of the first interactive frame, and SIGTERM as a
// clean end through the game's shutdown.
#include "Core/Shell/Device.h"
#include "Core/Log.h"
#include "Core/Shell/ProgramName.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Platform/Shell/DeviceLinux.h"
#include "Platform/Input/InputManager.h"
#include "IO/Documents/Settings.h"
#include "Platform/Shell/ShellOptions.h"
#include "Platform/ShellTestGame/TestGame.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Sets (or, with nullopt, removes) environment variables for a scope and
// puts the old values back after it.
class ScopedEnvironment
{
public:
    // Notes the value a variable had before changing it, so the destructor can put it back.
    // Returns the object itself, which lets calls be chained and lets ClearLocale hand it on.
    ScopedEnvironment& Set(const char* name, std::optional<std::string> value)
    {
        const char* old = getenv(name);
        // The old value is copied before setenv or unsetenv runs, since either may invalidate the
        // pointer from getenv. A variable that was not set is kept as nullopt, apart from one that
        // was set but empty.
        saved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
        return *this;
    }
    ~ScopedEnvironment()
    {
        // Goes from the newest entry to the oldest. When one name was set several times, its first
        // entry is applied last, and that one holds the value from before the scope.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // In the order of the Set calls; a name appears once for each time it was set.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The locale variables of the process, all cleared for a test.
ScopedEnvironment& ClearLocale(ScopedEnvironment& environment)
{
    // The variable of the language setting goes too, because it would win over any locale a test
    // sets. The same object comes back, so a test can go on with .Set("LANG", ...).
    return environment.Set("LC_ALL", std::nullopt)
        .Set("LC_MESSAGES", std::nullopt)
        .Set("LANG", std::nullopt)
        .Set(Settings::EnvironmentName("language").CStr(), std::nullopt);
}

// The region is dropped except where it changes the code: Portuguese of Portugal stays apart from
// "pt", Chinese splits into two scripts, and Spanish from the listed places outside Spain becomes
// "spa". The encoding after the dot and the modifier after @ do not count.
TEST(ShellLanguage, LocaleNamesBecomeTheGamesCodes)
{
    struct Case
    {
        const char* locale;
        const char* code;
    };
    // Some rows settle a conflict. "zh_Hans_HK" names its script, which beats the region, though
    // "zh_HK" alone gives "zh-Hant". "FR_fr" shows that letter case is evened out, "zz" that an
    // unknown language passes through, and the last rows that a name without a leading language
    // falls back to "en".
    const Case cases[] = {
        {"fr_FR.UTF-8", "fr"},   {"de_DE", "de"},         {"it_IT@euro", "it"},     {"ja_JP.eucJP", "ja"},
        {"ko_KR.UTF-8", "ko"},   {"ru_RU", "ru"},         {"pl_PL", "pl"},          {"en_GB.UTF-8", "en"},
        {"pt_PT.UTF-8", "pt-PT"}, {"pt-PT", "pt-PT"},     {"pt_BR", "pt"},          {"pt", "pt"},
        {"zh_CN.UTF-8", "zh-Hans"}, {"zh_SG", "zh-Hans"}, {"zh-Hans", "zh-Hans"},   {"zh_Hans_HK", "zh-Hans"},
        {"zh_TW.UTF-8", "zh-Hant"}, {"zh_HK", "zh-Hant"}, {"zh_MO", "zh-Hant"},     {"zh-Hant", "zh-Hant"},
        {"zh", "zh"},            {"es_ES.UTF-8", "es"},   {"es", "es"},             {"es_MX.UTF-8", "spa"},
        {"es_AR", "spa"},        {"es_CO", "spa"},        {"es_419", "spa"},        {"es-US", "spa"},
        {"spa", "spa"},          {"ar_EG.UTF-8", "ar"},   {"zz", "zz"},             {"FR_fr", "fr"},
        {"C", "en"},             {"C.UTF-8", "en"},       {"POSIX", "en"},          {"", "en"},
        {"_FR", "en"},           {"../fr", "en"},         {".UTF-8", "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceLinux::GameLanguageCode(c.locale), c.code) << '"' << c.locale << '"';
    // Null stands outside the table because the loop streams c.locale into its failure message,
    // and a null char pointer must not be streamed.
    EXPECT_EQ(DeviceLinux::GameLanguageCode(nullptr), "en");
}

// The setting goes in as a constructor argument and the three locale variables through the
// environment. Each row fills a source of higher rank with another language than those below it,
// so the code shows which source was used.
TEST(ShellLanguage, TheSettingComesBeforeLcAllLcMessagesAndLang)
{
    const auto folder = std::filesystem::temp_directory_path() / ("shell-language-" + std::to_string(getpid()));
    ScopedEnvironment environment;
    // Besides clearing, this records the old values of the locale variables. The plain setenv and
    // unsetenv calls in the loop rely on it to be undone at the end of the test.
    ClearLocale(environment);
    struct Case
    {
        const char* setting;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, "pt_PT.UTF-8", "de_DE.UTF-8", "pt-PT"},
        {nullptr, "zh_TW.UTF-8", "pt_PT.UTF-8", "de_DE.UTF-8", "zh-Hant"},
        {nullptr, "", "", "es_MX.UTF-8", "spa"}, // empty is unset
        {"ja_JP", "zh_TW.UTF-8", nullptr, "de_DE", "ja"},
        {"zz", nullptr, nullptr, "fr_FR", "zz"},
        {"", nullptr, nullptr, "fr_FR", "fr"},
    };
    for (const Case& c : cases)
    {
        // Null removes the variable while "" sets it to nothing. The row with two empty variables
        // needs that difference: both must be passed over for LANG, which gives "spa".
        auto set = [&](const char* name, const char* value) {
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        // A new device for each row, built once the row's variables are in place, so no language
        // from an earlier row can carry over.
        DeviceLinux device(folder.c_str(), "m", "phone", c.setting);
        EXPECT_STREQ(device.GetLanguage(), c.code)
            << (c.setting ? c.setting : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
    // Clears away whatever the devices made there; a folder that was never created is no error for
    // remove_all.
    std::filesystem::remove_all(folder);
}

// A save folder wins and gets "/cache" added, even when it is a relative path. Without one, an
// absolute XDG_CACHE_HOME gets "/pelvane" added. If that is unset, empty or relative, the result
// is built from HOME, as in "/home/p/.cache/pelvane".
TEST(ShellCaches, TheCachesFolderFollowsSaveThenXdgCacheHomeThenHome)
{
    struct Case
    {
        const char* save;
        const char* xdg;
        const char* home;
        const char* caches;
    };
    const Case cases[] = {
        {"/tmp/s", "/x/cache", "/home/p", "/tmp/s/cache"},
        {"rel/save", nullptr, "/home/p", "rel/save/cache"},
        {"", "/x/cache", "/home/p", "/x/cache/pelvane"},
        {"", "", "/home/p", "/home/p/.cache/pelvane"},
        {"", "relative", "/home/p", "/home/p/.cache/pelvane"}, // only an absolute XDG path counts
        {"", nullptr, "/home/p", "/home/p/.cache/pelvane"},
    };
    for (const Case& c : cases)
    {
        // Lives for one row only, so the next row starts from the real environment again.
        ScopedEnvironment environment;
        environment.Set("XDG_CACHE_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt)
            .Set("HOME", std::string(c.home));
        ShellOptions options;
        options.saveDir = c.save;
        EXPECT_EQ(options.CachesDir(), c.caches) << c.save << " " << (c.xdg ? c.xdg : "-");
    }
}

// Runs the whole shell inside the test process. The test game reports through process-wide records
// (its trace and the last file systems call) and takes orders through process-wide knobs, so the
// fixture resets them around each test.
class ShellStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, and the test name does
        // the same for tests within one program.
        folder = std::filesystem::temp_directory_path() /
                 ("shell-start-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The records outlive a run, so without this reset a check such as "the trace is empty"
        // would see what an earlier test left.
        ShellTest::Trace().clear();
        ShellTest::TestKnobs() = ShellTest::Knobs();
        ShellTest::LastFileSystemsCall() = ShellTest::FileSystemsCall();
    }
    void TearDown() override
    {
        // Reset here as well, so a knob such as sigtermAtUpdate cannot reach a later test that
        // does not use this fixture.
        ShellTest::TestKnobs() = ShellTest::Knobs();
        std::filesystem::remove_all(folder);
    }

    // Returns the exit status of the shell. The argv entries point into the strings of args, which
    // the caller keeps alive for the length of the call.
    static int Run(const std::vector<std::string>& args)
    {
        std::vector<const char*> argv{"kivastorel"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        return RunApplicationShell(static_cast<int>(argv.size()), argv.data(), &ShellTest::TestGame::Create);
    }

    // Every path under the folder.
    std::vector<std::string> Contents() const
    {
        std::vector<std::string> found;
        // Folders are listed as well as files, so even an empty folder made by a run shows up. The
        // fixture's folder itself must exist, or the iterator throws.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            found.push_back(entry.path().string());
        return found;
    }

    std::filesystem::path folder;
};

// Runs fn with the process's standard error going to a file; what it wrote.
template <typename Fn>
std::string CaptureStandardError(const std::filesystem::path& file, Fn&& fn)
{
    // The redirection works on descriptor 2, not on a stream object, so it catches everything
    // written to standard error in the process. Text already buffered is flushed first, as it
    // belongs to the old target.
    fflush(stderr);
    const int saved = dup(2);
    const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(target, 2);
    // Descriptor 2 now keeps the file open by itself, so this one is no longer needed.
    close(target);
    fn();
    // Must come before the descriptor is switched back; buffered text would otherwise go to the
    // real standard error and be missing from the result.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    std::filesystem::remove(file);
    return text.str();
}

// Four runs: the display variables unset or empty, each with the default folders and with --save.
// The XDG variables point into the fixture's folder, so anything made in a default place would
// show in Contents().
TEST_F(ShellStart, WithoutADisplayAWindowedRunSaysSoInOneLineExitsTwoAndMakesNothing)
{
    // Beside the fixture's folder, not in it, so the check that the folder is empty speaks for the
    // shell alone.
    const std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                         ("shell-no-display-" + std::to_string(getpid()) + ".txt");
    // The cast gives both elements the same type, which a braced list in a range-for needs.
    for (const char* empty : {static_cast<const char*>(nullptr), ""})
    {
        ScopedEnvironment environment;
        environment.Set("DISPLAY", empty ? std::optional<std::string>(empty) : std::nullopt)
            .Set("WAYLAND_DISPLAY", empty ? std::optional<std::string>(empty) : std::nullopt)
            .Set("XDG_DATA_HOME", (folder / "data-home").string())
            .Set("XDG_CACHE_HOME", (folder / "cache-home").string());
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--save", (folder / "save").string()}})
        {
            PelvaneTest::LogCapture log;
            int status = -1;
            const std::string said = CaptureStandardError(errors, [&] { status = Run(args); });
            EXPECT_EQ(status, 2);
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            for (const char* named : {"DISPLAY", "WAYLAND_DISPLAY", "--headless"})
                EXPECT_NE(said.find(named), std::string::npos) << named << " is not named in: " << said;
            EXPECT_TRUE(log.GetLines().empty()) << log.Last();
            // The part after << is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(Contents().empty()) << Contents().front();
            EXPECT_FALSE(ShellTest::LastFileSystemsCall().called);
            EXPECT_TRUE(ShellTest::Trace().empty());
        }
    }
}

// HasDisplay is checked with neither variable, then with each one alone. The run at the end has
// neither again, so it can start only because of --headless.
TEST_F(ShellStart, EitherDisplayVariableOrHeadlessLetsTheRunStart)
{
    ScopedEnvironment environment;
    environment.Set("DISPLAY", std::nullopt).Set("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_FALSE(ShellOptions::HasDisplay());
    environment.Set("WAYLAND_DISPLAY", std::string("wayland-0"));
    EXPECT_TRUE(ShellOptions::HasDisplay());
    environment.Set("WAYLAND_DISPLAY", std::nullopt).Set("DISPLAY", std::string(":0"));
    EXPECT_TRUE(ShellOptions::HasDisplay());
    environment.Set("DISPLAY", std::nullopt);
    EXPECT_EQ(Run({"--headless", "--fixed-step", "--frames", "1", "--save", (folder / "save").string()}), 0);
    EXPECT_TRUE(ShellTest::LastFileSystemsCall().called);
}

// Reads the arguments the shell passed on: --data arrives as the bundle, --save as the documents,
// and the caches lie in "cache" under the save folder.
TEST_F(ShellStart, TheGameGetsDataSaveCachesRetinaAndLanguageBeforeItMounts)
{
    ScopedEnvironment environment;
    ClearLocale(environment).Set("LANG", std::string("pt_BR.UTF-8"));
    const std::string save = (folder / "save").string();
    const std::string data = (folder / "data").string();
    std::filesystem::create_directories(data);
    ASSERT_EQ(Run({"--headless", "--fixed-step", "--frames", "1", "--save", save, "--data", data}), 0);
    const ShellTest::FileSystemsCall& call = ShellTest::LastFileSystemsCall();
    ASSERT_TRUE(call.called);
    EXPECT_EQ(call.bundle, data);
    EXPECT_EQ(call.documents, save);
    EXPECT_EQ(call.caches, save + "/cache");
    EXPECT_TRUE(std::filesystem::is_directory(call.caches));
    // The offscreen window's drawable is the window's own size.
    EXPECT_FALSE(call.retina);
    EXPECT_EQ(call.language, "pt");

    // The setting (here from its environment variable) wins over the locale.
    environment.Set(Settings::EnvironmentName("language").CStr(), std::string("zh_TW"));
    // LANG is still pt_BR here, so "zh-Hant" can only have come from the setting, which takes
    // locale names too. The second run overwrites the record, hence the fresh look at it.
    ASSERT_EQ(Run({"--headless", "--fixed-step", "--frames", "1", "--save", save}), 0);
    EXPECT_EQ(ShellTest::LastFileSystemsCall().language, "zh-Hant");
}

// Without --save both folders come from the XDG variables with the program's id added. They point
// into the fixture's folder, so the run leaves the user's own folders alone.
TEST_F(ShellStart, WithoutSaveTheCachesFolderIsUnderXdgCacheHome)
{
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder / "data-home").string())
        .Set("XDG_CACHE_HOME", (folder / "cache-home").string());
    ASSERT_EQ(Run({"--headless", "--fixed-step", "--frames", "1"}), 0);
    EXPECT_EQ(ShellTest::LastFileSystemsCall().documents, (folder / "data-home" / ProgramId()).string());
    EXPECT_EQ(ShellTest::LastFileSystemsCall().caches, (folder / "cache-home" / ProgramId()).string());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "cache-home" / ProgramId()));
}

TEST(ShellRetina, ADenseDrawableReachesDeviceIsRetina)
{
    const auto folder = std::filesystem::temp_directory_path() / ("shell-retina-" + std::to_string(getpid()));
    DeviceLinux device(folder.c_str(), "Workstation", "phone");
    Device::SetPlatform(&device);
    EXPECT_FALSE(Device::IsRetina());
    // The drawable is 960 x 640 for a window of 480 x 320, twice the size each way, which counts
    // as dense.
    device.SetHighDensityDisplay(DeviceLinux::IsHighDensity(960, 640, 480, 320));
    Device::SetPlatform(&device); // the shell sets it again once the window is open
    EXPECT_TRUE(Device::IsRetina());
    // Device was given the address of a local object, so it must let go of it before the test
    // ends.
    Device::SetPlatform(nullptr);
    std::filesystem::remove_all(folder);
}

// The lines of the log that contain text.
std::vector<std::string> LinesWith(const PelvaneTest::LogCapture& log, const std::string& text)
{
    // Keeps the order and any repeats, so a caller can check how often a line was logged as well
    // as its text.
    std::vector<std::string> found;
    for (const std::string& line : log.GetLines())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// Updates take input from the fourth on and the run has eight frames, so the line has five chances
// to appear (frames 4 to 8) and must use only the first.
TEST_F(ShellStart, TheFirstFrameWhoseUpdateTakesInputIsLoggedOnce)
{
    ShellTest::TestKnobs().inputFromUpdate = 4;
    PelvaneTest::LogCapture log;
    ASSERT_EQ(Run({"--headless", "--fixed-step", "--frames", "8", "--save", (folder / "save").string()}), 0);
    EXPECT_EQ(LinesWith(log, "first interactive frame"), std::vector<std::string>{"first interactive frame 4"});

    // A game that never takes input never logs it.
    ShellTest::TestKnobs().inputFromUpdate = 0;
    // A new capture, so the line from the first run is not counted against the second.
    PelvaneTest::LogCapture quiet;
    ASSERT_EQ(Run({"--headless", "--fixed-step", "--frames", "8", "--save", (folder / "save").string()}), 0);
    EXPECT_TRUE(LinesWith(quiet, "first interactive frame").empty());
}

// The signal comes in the third update. The first frame has a step of zero, so three finished
// updates leave two "Update 0.016667" lines; a third would mean another frame had started.
TEST_F(ShellStart, SigtermEndsTheRunThroughTheGamesShutdownWithStatusZero)
{
    ShellTest::TestKnobs().sigtermAtUpdate = 3;
    PelvaneTest::LogCapture log;
    // Without the signal the run would go on for 100000 frames.
    ASSERT_EQ(Run({"--headless", "--fixed-step", "--frames", "100000", "--save", (folder / "save").string()}), 0);
    const std::vector<std::string>& trace = ShellTest::Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "deleted");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Shutdown"), 1);
    // The frame that raised it is finished; no other starts.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Update 0.016667"), 2);
    EXPECT_EQ(LinesWith(log, "SIGTERM").size(), 1u);
    EXPECT_EQ(LinesWith(log, "The game has shut down").size(), 1u);
}

// Loading fails both times, but only the first failure is logged. The process id in the name makes
// it unlikely that such a file exists.
TEST(ShellFiles, AMissingFileAskedForAgainIsReportedOnce)
{
    PelvaneTest::LogCapture log;
    const std::string path = "Config/no-such-bindings-" + std::to_string(getpid()) + ".txt";
    EXPECT_FALSE(InputManager::GetInstance().LoadBindings(path.c_str()));
    EXPECT_FALSE(InputManager::GetInstance().LoadBindings(path.c_str()));
    // Checked before the second file is asked for: that name begins with this path, so its line
    // would match here too.
    EXPECT_EQ(LinesWith(log, path), std::vector<std::string>{"Input bindings \"" + path + "\" not found"});
    const std::string other = path + ".other";
    EXPECT_FALSE(InputManager::GetInstance().LoadBindings(other.c_str()));
    EXPECT_EQ(LinesWith(log, other).size(), 1u) << "another file is reported on its own";
}

} // namespace
