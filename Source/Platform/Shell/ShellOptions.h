// The shell's command-line options, which let every test run the whole
// program without a person.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

struct ShellOptions
{
    bool headless = false;     // --headless: offscreen video, no window
    int64_t frames = 0;        // --frames N: stop after N frames (0: run on)
    bool fixedStep = false;    // --fixed-step: every frame is 1/60 s
    std::string touchScript;   // --touch-script FILE
    // --screenshot FRAME:FILE.png (frames count from 1), as often as given:
    // each is taken, in the order given.
    struct Screenshot
    {
        int64_t frame = 0;
        std::string file;
    };
    std::vector<Screenshot> screenshots;
    std::string dataDir;       // --data DIR
    std::string saveDir;       // --save DIR
    bool help = false;         // --help
    int32_t width = 480;       // --size WxH: the window's size (landscape)
    int32_t height = 320;
    int32_t glMajorVersion = 2;
    std::string url;           // URL: the address to open once started (a desktop entry's %u)
    // Where the kernel tells of memory pressure; no option sets it (tests do).
    std::string memoryPressureFile = "/proc/pressure/memory";

    // Reads argv[1..]; false with a message in error for an unknown option,
    // a missing or malformed value.
    static bool Parse(int argc, const char* const* argv, ShellOptions& out, std::string& error);
    static std::string Usage();
    // $XDG_DATA_HOME/<program>, else ~/.local/share/<program> (ProgramId).
    static std::string DefaultSaveDir();
    // $XDG_CACHE_HOME/<program>, else ~/.cache/<program>.
    static std::string DefaultCachesDir();
    // Where the game keeps what it can make again (decoded sounds, the
    // cache folder of each version): the folder "cache" inside the save
    // folder when --save names one, so that a run with its own save folder
    // leaves nothing elsewhere; else DefaultCachesDir.
    std::string CachesDir() const;

    // A window can be opened: DISPLAY or WAYLAND_DISPLAY is set and not empty.
    static bool HasDisplay();
    // The one line a program that needs a window and has no display prints.
    static std::string NoDisplayMessage();
    // The exit status of that program.
    static constexpr int NoDisplayStatus = 2;
};

} // namespace Pelvane
