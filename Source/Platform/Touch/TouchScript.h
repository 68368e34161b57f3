// A script of timed touches, keys and mouse buttons, so that a run can be
// driven without a person.
//
// Text, one event per line; blank lines and lines starting with '#' are
// skipped:
//
//     FRAME ACTION FINGER X Y
//     FRAME key NAME down|up
//     FRAME button BUTTON down|up
//     FRAME wheel X Y NOTCHES
//     FRAME text "TEXT"
//
// FRAME   the frame (counting from 1) before whose update the event arrives
// ACTION  "down", "move" or "up"
// FINGER  a whole number naming the finger (0 to 65535)
// X, Y    the position, 0 to 1 across and down the view
// NAME    a key the keyboard device knows: a letter, a digit, F1 to F12,
//         Escape, Backspace, Tab, Return, Space, Pause, Left, Right, Up, Down
//         (any case)
// BUTTON  "right" or "middle", the mouse buttons that are not touches
// NOTCHES whole notches of the mouse wheel with the pointer at (X, Y):
//         positive away from the user, -100 to 100, not 0
// TEXT    typed text, UTF-8, 1 to 4096 bytes, in double quotes; \" is a
//         quote, \\ a backslash, \n a line feed, \t a tab and \u{HEX} the
//         character of that code point (1 to 10FFFF, no surrogates)
//
// Frames must not decrease from line to line; a finger, key or button must be
// down before it moves or goes up. With --fixed-step a script replays
// identically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

struct TouchScriptEvent
{
    enum Kind : int32_t
    {
        Touch,
        Key,    // finger holds the SDL key code
        Button, // finger holds the SDL mouse button number
        Wheel,  // notches in notches, the pointer at (x, y)
        Text,   // text typed, as the window system's text input events
    };

    int64_t frame;
    int32_t phase; // 0 down, 1 move, 2 up (the hub's touch phases)
    uint32_t finger;
    float x;
    float y;
    Kind kind = Touch;
    int32_t notches = 0;
    std::string text;
};

class TouchScript
{
public:
    // The longest text a text line may type.
    static constexpr size_t MaxTextBytes = 4096;

    // The identity a script finger's touches carry.
    static constexpr uint64_t FingerIdBase = 0x5C000000ull;

    // Replaces the events with those of text; false with the line and cause
    // in error for anything malformed (the events are then empty).
    bool Parse(const std::string& text, std::string& error);
    bool Load(const char* path, std::string& error);

    // The events of this frame, in script order.
    template <typename Deliver>
    void Play(int64_t frame, Deliver&& deliver)
    {
        while (next < events.size() && events[next].frame <= frame)
            deliver(events[next++]);
    }

    const std::vector<TouchScriptEvent>& GetEvents() const { return events; }

private:
    std::vector<TouchScriptEvent> events;
    size_t next = 0;
};

} // namespace Pelvane
