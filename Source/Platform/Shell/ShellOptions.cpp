/*
 * Turns the command line into a ShellOptions and works out the folders for saved data and caches.
 * Parse walks the arguments once, writes straight into the caller's struct and stops at the first
 * bad one with a message. The folder and display methods read the environment anew on each call;
 * of these only CachesDir also depends on a parsed value, saveDir.
 */
#include "Platform/Shell/ShellOptions.h"

#include "Core/Shell/ProgramName.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Pelvane
{

namespace
{

// No window side beyond this is asked of the window system.
constexpr int64_t kLargestSide = 16384;

// Accepts the whole text or nothing: "60" passes, while "60x", "+60", "0", an empty text and a
// number too large for 64 bits fail. On failure out keeps its value.
bool ParseCount(const std::string& text, int64_t& out)
{
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || value < 1)
        return false;
    out = value;
    return true;
}

// An XDG base folder is used only when it is an absolute path.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* xdg = getenv(variable);
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/" + ProgramId();
    // Without HOME the folder is relative to the working directory, as in "./.cache/<program>".
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/" + fallbackUnderHome + "/" + ProgramId();
}

// A variable set to the empty string counts as not set.
bool IsSet(const char* variable)
{
    const char* value = getenv(variable);
    return value != nullptr && value[0] != '\0';
}

} // namespace

std::string ShellOptions::Usage()
{
    return std::string("Usage: ") + ProgramId() +
           " [options] [URL]\n"
           "  --headless               no window (offscreen video)\n"
           "  --frames N               stop after N frames\n"
           "  --fixed-step             every frame lasts 1/60 s (repeatable runs; headless,\n"
           "                           frames follow each other without waiting)\n"
           "  --touch-script FILE      play the touches of FILE (see docs/touch-script.md)\n"
           "  --screenshot FRAME:FILE  write frame FRAME (from 1) to the PNG file FILE\n"
           "                           (may be given several times: each is taken)\n"
           "  --size WxH               the window's size in pixels (default 480x320)\n"
           "  --data DIR               read the game's data from DIR\n"
           "  --save DIR               keep saved data in DIR (and the caches in DIR/cache)\n"
           "  --help                   show this text\n"
           "  URL                      open this address once the game has started\n";
}

std::string ShellOptions::DefaultCachesDir()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string ShellOptions::CachesDir() const
{
    // An empty saveDir means that no save folder was named; with "--save /tmp/run" the result is
    // "/tmp/run/cache".
    return saveDir.empty() ? DefaultCachesDir() : saveDir + "/cache";
}

std::string ShellOptions::DefaultSaveDir()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

bool ShellOptions::HasDisplay()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

std::string ShellOptions::NoDisplayMessage()
{
    return std::string(ProgramId()) +
           ": no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "run with --headless to play without a window\n";
}

// out is not reset first, so values the caller set beforehand stand unless an option replaces
// them. After a false return it holds whatever was read before the bad argument.
bool ShellOptions::Parse(int argc, const char* const* argv, ShellOptions& out, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool needsValue = option == "--frames" || option == "--touch-script" || option == "--screenshot" ||
                                option == "--data" || option == "--save" || option == "--size";
        // Tested once here so that the branches below can take argv[++i] without a bounds check.
        // The next argument is taken whatever it looks like: "--data --headless" names a folder
        // "--headless".
        if (needsValue && i + 1 >= argc)
        {
            error = option + " needs a value";
            return false;
        }
        if (option == "--headless")
            out.headless = true;
        else if (option == "--fixed-step")
            out.fixedStep = true;
        else if (option == "--help")
            out.help = true;
        else if (option == "--frames")
        {
            if (!ParseCount(argv[++i], out.frames))
            {
                // i has already moved on to the value, so argv[i] is the rejected text and not the
                // option.
                error = std::string("--frames needs a whole number from 1, not \"") + argv[i] + "\"";
                return false;
            }
        }
        else if (option == "--touch-script")
            out.touchScript = argv[++i];
        else if (option == "--data")
            out.dataDir = argv[++i];
        else if (option == "--save")
            out.saveDir = argv[++i];
        else if (option == "--screenshot")
        {
            const std::string value = argv[++i];
            const size_t colon = value.find(':');
            Screenshot shot;
            // The split is at the first colon, so the file name may hold more of them:
            // "30:out/a:b.png" gives frame 30 and file "out/a:b.png". The last test refuses an
            // empty file name, as in "30:".
            if (colon == std::string::npos || !ParseCount(value.substr(0, colon), shot.frame) ||
                colon + 1 >= value.size())
            {
                error = "--screenshot needs FRAME:FILE.png, not \"" + value + "\"";
                return false;
            }
            shot.file = value.substr(colon + 1);
            out.screenshots.push_back(std::move(shot));
        }
        else if (option == "--size")
        {
            const std::string value = argv[++i];
            const size_t cross = value.find('x');
            int64_t width = 0;
            int64_t height = 0;
            // "800x600" gives 800 and 600; "800x600x2" fails because ParseCount refuses text after
            // the number. The limit is checked on the 64-bit values, so the casts to 32 bits below
            // cannot lose anything.
            if (cross == std::string::npos || !ParseCount(value.substr(0, cross), width) ||
                !ParseCount(value.substr(cross + 1), height) || width > kLargestSide || height > kLargestSide)
            {
                error = "--size needs WIDTHxHEIGHT in pixels (1 to " + std::to_string(kLargestSide) + "), not \"" +
                        value + "\"";
                return false;
            }
            out.width = static_cast<int32_t>(width);
            out.height = static_cast<int32_t>(height);
        }
        else if (!option.empty() && option[0] != '-')
        {
            if (!out.url.empty())
            {
                error = "one address only, not also \"" + option + "\"";
                return false;
            }
            out.url = option;
        }
        else
        {
            // An empty argument and a lone "-" end here too, since neither is taken as an address.
            error = "unknown option \"" + option + "\"";
            return false;
        }
    }
    return true;
}

} // namespace Pelvane
