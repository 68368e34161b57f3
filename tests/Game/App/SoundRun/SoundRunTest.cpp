// The sound and music switches and the music through the whole program:
// `kivastorel --headless --fixed-step --touch-script` three times on one
// save folder, on the build's data with the menu run's calm wave list laid
// over it. OpenAL's wave writer ("ALSOFT_DRIVERS=wave", a configuration
// file naming the output) records what the mixer played.
//
//   1. A new save: the title menu's switches show "on" and the menu music
//      plays; one tap on each switch turns sound and music off, and the
//      exit save keeps that.
//   2. The next launch shows both switches "off" (the saved settings) and
//      stays silent on the title menu, although the menu music is started.
//   3. Again "off" at launch; one tap on the music switch brings the music
//      in. A classic game starts, its pause screen shows the music switch
//      as the title menu left it, and one tap there turns sound on. The exit
//      save holds both on.
//
// The switches' states come from the game trace's show lines
// ("switch-on:buttons.soundToggle=..."); the taps are checked against the
// rectangles those lines give.
#include "MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;

namespace
{

// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 240s;
constexpr const char* kWindowSize = "240x160";
constexpr float kWindowScale = 0.5f;

// Taps in UI units (480 x 320, y down), as the screens place the switches:
// the title menu's sound and music switches, the classic HUD's pause button
// and the pause screen's sound switch.
struct Point
{
    float x;
    float y;
};
constexpr Point kTitleSound{26.0f, 294.0f};
constexpr Point kTitleMusic{68.0f, 294.0f};
constexpr Point kPauseButton{24.0f, 296.0f};
constexpr Point kPauseSound{216.0f, 230.0f};

std::string Tap(int frame, Point p)
{
    const std::string at = " 0 " + std::to_string(p.x / 480.0f) + " " + std::to_string(p.y / 320.0f) + "\n";
    return std::to_string(frame) + " down" + at + std::to_string(frame + 1) + " up" + at;
}

// Through the middle of the title menu's classic fruit, left to right.
std::string SwipeClassic(int frame)
{
    std::string script;
    for (int step = 0; step <= 10; ++step)
    {
        const float x = (170.0f + 14.0f * static_cast<float>(step)) / 480.0f;
        const char* action = step == 0 ? "down" : step == 10 ? "up" : "move";
        script += std::to_string(frame + step) + " " + action + " 0 " + std::to_string(x) + " 0.5813\n";
    }
    return script;
}

// The samples of a wave file as OpenAL's writer leaves it (16-bit PCM; a
// data size the writer could not fill in is taken as "to the end").
std::vector<int16_t> ReadWave(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
                                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
                                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
                                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24; };
    std::vector<int16_t> samples;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
    {
        ADD_FAILURE() << path << " is no wave file (" << bytes.size() << " bytes)";
        return samples;
    }
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = word(at + 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0)
        {
            const uint16_t format = static_cast<uint16_t>(word(at + 8) & 0xffff);
            const uint16_t bits = static_cast<uint16_t>(word(at + 22) & 0xffff);
            if ((format != 1 && format != 0xfffe) || bits != 16)
            {
                ADD_FAILURE() << path << ": format " << format << ", " << bits << " bits, not 16-bit PCM";
                return samples;
            }
        }
        if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            const size_t end = size == 0 || size > bytes.size() - at - 8 ? bytes.size() : at + 8 + size;
            for (size_t i = at + 8; i + 1 < end; i += 2)
                samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                       static_cast<uint8_t>(bytes[i + 1]) << 8));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << path << " has no data";
    return samples;
}

// The loudest root mean square over windows of a tenth of a second (44100
// stereo frames a second).
double LoudestWindow(const std::vector<int16_t>& samples)
{
    constexpr size_t kWindow = 8820;
    double loudest = 0.0;
    for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow)
    {
        double sum = 0.0;
        for (size_t i = at; i < at + kWindow; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(sum / kWindow));
    }
    return loudest;
}

// The seconds of exact silence at the end of the recording.
double TrailingSilence(const std::vector<int16_t>& samples)
{
    size_t end = samples.size();
    while (end > 0 && samples[end - 1] == 0)
        --end;
    return static_cast<double>(samples.size() - end) / (2.0 * 44100.0);
}

int PeakOf(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// A counter of the save folder's document; -1 when it cannot be read.
int32_t SavedCounter(const std::filesystem::path& saveFolder, const char* name)
{
    Pelvane::ContainerFileSystem container;
    if (!std::filesystem::exists(saveFolder / "save2.bin") ||
        !container.OpenImage(saveFolder.c_str(), "save2.bin", 102400))
        return -1;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool owns = false;
    if (!container.LoadFile(kSaveFileName, bytes, size, owns))
        return -1;
    SaveData data;
    const int32_t read = ReadSaveDocument(bytes, size, data);
    if (owns)
        delete[] bytes;
    return read == 0 ? data.GetValue(name) : -1;
}

struct LaunchResult : PelvaneTest::GameRun
{
    std::vector<TraceLine> trace;
    std::vector<int16_t> wave;
};

class SoundRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("sound-run");
        MakeDataFolder(folder / "data");
    }
    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure(), "the runs' files"); }

    // One launch on the shared save folder with the touch script, its mixed
    // audio written to NAME.wav.
    LaunchResult Launch(const std::string& name, int frames, const std::string& touches)
    {
        const std::filesystem::path wave = folder / (name + ".wav");
        const std::filesystem::path conf = folder / (name + ".conf");
        std::ofstream(conf) << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\ndither = false\n"
                               "[wave]\nfile = "
                            << wave.string() << "\n";
        const std::filesystem::path script = folder / (name + ".touch");
        std::ofstream(script) << touches;
        const std::filesystem::path trace = folder / (name + ".trace");
        const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames)
                                                     .Set("ALSOFT_DRIVERS", "wave")
                                                     .Set("ALSOFT_CONF", conf.string())
                                                     .Add("--size", kWindowSize)
                                                     .Add("--touch-script", script.string())
                                                     .Add("--data", (folder / "data").string())
                                                     .Inside(folder)
                                                     .Traced(trace, kSeed);
        LaunchResult run{PelvaneTest::RunGame(command, folder / (name + ".sh-errors"), kDeadline), {}, {}};
        run.trace = ParseAll(ReadLines(trace.string()));
        run.wave = ReadWave(wave);
        EXPECT_TRUE(run.RanToTheEnd()) << name << " ended with wait status " << run.status << ":\n"
                                       << PelvaneTest::Joined(run.output);
        return run;
    }

    std::filesystem::path folder;
};

// The switches of the first show line of the screen, by name.
std::map<std::string, Shown> SwitchesShown(const std::vector<TraceLine>& trace, const std::string& screen)
{
    std::map<std::string, Shown> found;
    const size_t show = Find(trace, "show", {screen});
    EXPECT_LT(show, trace.size()) << "no show line for " << screen;
    if (show < trace.size())
        for (const Shown& s : Buttons(trace[show]))
            if (s.kind.rfind("switch-", 0) == 0)
                found[s.name] = s;
    return found;
}

std::map<std::string, std::string> Kinds(const std::map<std::string, Shown>& shown)
{
    std::map<std::string, std::string> kinds;
    for (const auto& [name, s] : shown)
        kinds[name] = s.kind;
    return kinds;
}

// Whether a tap lands on the switch as shown (the show lines give the
// window's pixels: the runs' window is half the UI's 480 x 320).
bool Hits(Point p, const std::map<std::string, Shown>& shown, const std::string& name)
{
    const auto found = shown.find(name);
    if (found == shown.end())
        return false;
    const Rect& r = found->second.rect;
    const float x = p.x * kWindowScale;
    const float y = p.y * kWindowScale;
    return x > static_cast<float>(r.left) && x < static_cast<float>(r.right) && y > static_cast<float>(r.top) &&
           y < static_cast<float>(r.bottom);
}

// The lines of that kind and leading words after the screen's first show
// line: what the taps did, leaving out what the screens' loading did (a
// switch set from the saved setting runs its change script too).
size_t CountAfterShow(const std::vector<TraceLine>& trace, const std::string& screen, const std::string& kind,
                      const std::vector<std::string>& words)
{
    size_t count = 0;
    for (size_t i = Find(trace, kind, words, Find(trace, "show", {screen})); i < trace.size();
         i = Find(trace, kind, words, i + 1))
        ++count;
    return count;
}

// Clearly audible: the music at its volume is far above this; the silence
// of a muted mixer is exactly zero.
constexpr double kAudible = 300.0;

} // namespace

TEST_F(SoundRun, SwitchesShowTheSavedSettingsAndTheMusicObeysThem)
{
    using KindMap = std::map<std::string, std::string>;
    const std::string sound = "buttons.soundToggle";
    const std::string music = "buttons.musicToggle";
    const std::string pauseSound = "music_soundButtons.soundButton";
    const std::string pauseMusic = "music_soundButtons.musicButton";

    // 1. A new save: on, music heard; a tap on each switch turns it off. The
    // wave writer records in real time while the headless frames run
    // unpaced, so the run goes on for many frames after the switch: enough
    // wall time for the fade and the silence after it however fast the
    // frames are drawn.
    const LaunchResult first = Launch("first", 420, Tap(80, kTitleSound) + Tap(90, kTitleMusic));
    const auto title1 = SwitchesShown(first.trace, "mainscreen");
    EXPECT_EQ(Kinds(title1), (KindMap{{sound, "switch-on"}, {music, "switch-on"}}));
    EXPECT_TRUE(Hits(kTitleSound, title1, sound) && Hits(kTitleMusic, title1, music)) << "the taps miss the switches";
    EXPECT_LT(Find(first.trace, "command", {"Music", "menu"}), first.trace.size());
    EXPECT_EQ(CountAfterShow(first.trace, "mainscreen", "command", {"GameOption", "ToggleSound"}), 1u);
    EXPECT_EQ(CountAfterShow(first.trace, "mainscreen", "command", {"GameOption", "ToggleMusic"}), 1u);
    EXPECT_GT(LoudestWindow(first.wave), kAudible) << "no music on the title menu";
    // Switched off, the music fades within a fifth of a second of play and
    // the frames after it are silent.
    EXPECT_GT(TrailingSilence(first.wave), 0.2) << "the music played on after it was switched off";
    EXPECT_EQ(SavedCounter(folder / "save", "soundOff"), 1);
    EXPECT_EQ(SavedCounter(folder / "save", "musicOff"), 1);

    // 2. Saved off: shown off, and nothing heard while the menu music runs.
    const LaunchResult second = Launch("second", 80, "");
    EXPECT_EQ(Kinds(SwitchesShown(second.trace, "mainscreen")), (KindMap{{sound, "switch-off"}, {music, "switch-off"}}));
    EXPECT_LT(Find(second.trace, "command", {"Music", "menu"}), second.trace.size());
    EXPECT_EQ(CountAfterShow(second.trace, "mainscreen", "command", {"GameOption"}), 0u) << "the switches changed by themselves";
    EXPECT_FALSE(second.wave.empty());
    EXPECT_EQ(PeakOf(second.wave), 0) << "heard with music and sound off";

    // 3. Saved off again; one tap brings the music in, a classic game's
    // pause screen shows it on, and one tap on its sound switch turns sound
    // on.
    const LaunchResult third =
        Launch("third", 240, Tap(60, kTitleMusic) + SwipeClassic(70) + Tap(140, kPauseButton) + Tap(200, kPauseSound));
    EXPECT_EQ(Kinds(SwitchesShown(third.trace, "mainscreen")), (KindMap{{sound, "switch-off"}, {music, "switch-off"}}));
    EXPECT_EQ(CountAfterShow(third.trace, "mainscreen", "command", {"GameOption", "ToggleMusic"}), 1u);
    EXPECT_LT(Find(third.trace, "command", {"Music", "background"}), third.trace.size());
    const auto paused = SwitchesShown(third.trace, "pauseScreen");
    EXPECT_EQ(Kinds(paused), (KindMap{{pauseSound, "switch-off"}, {pauseMusic, "switch-on"}}));
    EXPECT_TRUE(Hits(kPauseSound, paused, pauseSound)) << "the tap misses the pause screen's sound switch";
    EXPECT_EQ(CountAfterShow(third.trace, "pauseScreen", "command", {"GameOption", "ToggleSound"}), 1u);
    EXPECT_GT(LoudestWindow(third.wave), kAudible) << "the music did not come back";
    EXPECT_EQ(SavedCounter(folder / "save", "soundOff"), 0);
    EXPECT_EQ(SavedCounter(folder / "save", "musicOff"), 0);
}
