// A virtual X server for runs of the game in a real window: Xvfb on a
// display number it picks itself, this process's DISPLAY pointing at it (at
// the last one started, when there are several), a connection to read
// windows' pictures back and xdotool, run against this server whatever
// DISPLAY says, to find and move them. The server is ended with the object.
// Every wait has a deadline. Mouse drags go straight to the server through
// its test extension: a program started for each step of a drag takes, on a
// busy machine, longer than a blade's trail lasts in the game.
#pragma once

#include "support/Runs/ChildProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace PelvaneTest
{

class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    ~VirtualDisplay()
    {
        if (display != nullptr)
            XCloseDisplay(display);
        if (server)
        {
            server->Signal(SIGTERM);
            server->Wait(std::chrono::seconds(30));
        }
    }

    static bool ToolsPresent() { return OnPath("Xvfb") && OnPath("xdotool"); }

    // Starts the server with one screen of the given size; its complaints
    // go to errorPath. False with a reason in Error() when it did not come.
    bool Start(const std::string& errorPath, std::chrono::milliseconds deadline, int width = 800, int height = 600)
    {
        server = std::make_unique<ChildProcess>();
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::vector<std::string> command{"/bin/sh", "-c", "exec Xvfb \"$@\"", "Xvfb",      "-displayfd", "1",
                                               "-screen", "0",  screen,             "-nolisten", "tcp"};
        if (!server->Start(command, errorPath))
        {
            error = "Xvfb could not be started";
            return false;
        }
        std::string number;
        if (!server->ReadLine(number, deadline) || number.empty())
        {
            error = "Xvfb gave no display number";
            return false;
        }
        name = ":" + number;
        ::setenv("DISPLAY", name.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        display = XOpenDisplay(name.c_str());
        if (display == nullptr)
        {
            error = "cannot open the display " + name;
            return false;
        }
        int event = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor))
        {
            error = "the display " + name + " has no test extension for synthetic input";
            return false;
        }
        return true;
    }

    const std::string& Error() const { return error; }

    // The server's display name (":N"), for a program's DISPLAY.
    const std::string& Name() const { return name; }

    // Runs xdotool with the arguments (words the caller made, nothing from
    // outside) against this server; true when it ended well.
    bool Xdotool(const std::string& arguments) const
    {
        return std::system((XdotoolCommand() + arguments + " > /dev/null 2>&1").c_str()) == 0;
    }

    // The first window whose name matches, 0 while there is none.
    Window FindWindow(const std::string& windowName) const
    {
        const std::string command = XdotoolCommand() + "search --name '" + windowName + "' 2>/dev/null | head -n 1";
        std::FILE* found = ::popen(command.c_str(), "r");
        if (found == nullptr)
            return 0;
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, found) != nullptr;
        ::pclose(found);
        return read ? static_cast<Window>(std::strtoul(line, nullptr, 10)) : 0;
    }

    // The window's size as the server has it; false when it is unknown.
    bool GetSize(Window window, int& width, int& height) const
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0)
            return false;
        width = attributes.width;
        height = attributes.height;
        return true;
    }

    // The pointer to the window's pixel (x, y), once the server has it.
    void MovePointer(Window window, int x, int y) const
    {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
        XSync(display, False);
    }

    // A mouse button (1 the left) down or up where the pointer is.
    void SetButton(unsigned button, bool down) const
    {
        XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    // The window's picture, RGBA rows top first (alpha 255), of the given
    // size from its top left corner; false when the server gave none.
    bool ReadWindow(Window window, int width, int height, std::vector<uint8_t>& rgba) const
    {
        // A window not mapped yet, or reaching past the screen, has no
        // picture to give: the server answers with an error, which the
        // default handler would make the end of this process.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        const XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        XSync(display, False);
        XSetErrorHandler(previous);
        if (image == nullptr)
            return false;
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                uint8_t* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
                out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
                out[2] = static_cast<uint8_t>(pixel & image->blue_mask);
                out[3] = 255;
            }
        XDestroyImage(image);
        return true;
    }

private:
    // The display name is the server's own ":N", safe in a shell's words.
    std::string XdotoolCommand() const { return "DISPLAY=" + name + " xdotool "; }

    static bool OnPath(const char* program)
    {
        return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
    }

    std::unique_ptr<ChildProcess> server;
    ::Display* display = nullptr;
    std::string name;
    std::string error;
};

} // namespace PelvaneTest
