/*
 * Turns a text script of timed input, one event per line, into a list of events ordered by frame.
 * Load reads the whole file and hands it to Parse, which checks the words, ranges and order of an
 * event line before adding its event. The events collect in a local list that replaces the member
 * list only after the last line has passed, so one bad line means no events at all. Parse also
 * follows which fingers, keys and buttons are down, so that presses and releases alternate.
 */
#include "Platform/TouchScript.h"

#include "Platform/KeyboardDeviceSDL.h"

#include <SDL2/SDL_mouse.h>

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace Pelvane
{

namespace
{

// The conversion skips no leading spaces, takes no plus sign and ignores the locale. The end
// pointer must reach the end of the text, so "12" passes while "12x" and "+12" fail. A value too
// large for T fails through ec.
template <typename T>
bool ParseNumber(const std::string& text, T& out)
{
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// Wheel lines move at most this many notches at once.
constexpr int32_t kMaxScriptNotches = 100;

} // namespace

bool TouchScript::Parse(const std::string& text, std::string& error)
{
    // Cleared before anything is checked: after a failed parse the events of an earlier script are
    // gone as well.
    events.clear();
    next = 0;
    std::vector<TouchScriptEvent> parsed;
    std::set<uint32_t> down;
    // Keys and buttons are stored as kind and code together, so a key and a button with the same
    // number do not collide.
    std::set<std::pair<int32_t, uint32_t>> held;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        std::istringstream words(line);
        std::string frameText, action, fingerText, xText, yText, extra;
        // Blank lines and lines whose first word starts with # are skipped after they were
        // counted, so the line number in an error still matches the text.
        if (!(words >> frameText) || frameText[0] == '#')
            continue;
        // Gives back false so that a check can store its message and leave Parse in one statement.
        auto fail = [&](const std::string& cause) {
            error = "touch script line " + std::to_string(lineNumber) + ": " + cause;
            return false;
        };
        TouchScriptEvent event{};
        if (!(words >> action))
            return fail("expected FRAME ACTION FINGER X Y");
        if (!ParseNumber(frameText, event.frame) || event.frame < 1)
            return fail("the frame must be a whole number from 1");
        // Equal frames are allowed, so several events can share one: 10, 10, 12 passes, while 10,
        // 9 fails. Comparing with the last event is enough, since those before it are already in
        // order.
        if (!parsed.empty() && event.frame < parsed.back().frame)
            return fail("frames must not decrease");
        if (action == "wheel")
        {
            std::string notchText;
            if (!(words >> xText >> yText >> notchText))
                return fail("expected FRAME wheel X Y NOTCHES");
            if (words >> extra)
                return fail("unexpected text after NOTCHES");
            // The ranges are written as "not inside" rather than "outside" because the text "nan"
            // converts to a float: every ordered comparison with NaN is false, so this form
            // refuses it and the other would let it through.
            if (!ParseNumber(xText, event.x) || !ParseNumber(yText, event.y) || !(event.x >= 0.0f && event.x <= 1.0f) ||
                !(event.y >= 0.0f && event.y <= 1.0f))
                return fail("X and Y must be numbers from 0 to 1");
            if (!ParseNumber(notchText, event.notches) || event.notches == 0 || event.notches < -kMaxScriptNotches ||
                event.notches > kMaxScriptNotches)
                return fail("NOTCHES must be a whole number from -100 to 100, not 0");
            event.kind = TouchScriptEvent::Wheel;
            // A wheel line is complete in itself: it takes the middle phase and leaves the sets of
            // held things alone.
            event.phase = 1;
            parsed.push_back(event);
            continue;
        }
        if (action == "key" || action == "button")
        {
            std::string name, direction;
            if (!(words >> name >> direction))
                return fail("expected FRAME " + action + " NAME down|up");
            if (words >> extra)
                return fail("unexpected text after " + direction);
            if (action == "key")
            {
                event.kind = TouchScriptEvent::Key;
                // Key and button events reuse the finger field: the key code goes here, the mouse
                // button number in the branch below.
                event.finger = static_cast<uint32_t>(KeyboardDeviceSDL::GetKeyFromName(name.c_str()));
                if (event.finger == SDLK_UNKNOWN)
                    return fail("unknown key \"" + name + "\"");
            }
            else
            {
                event.kind = TouchScriptEvent::Button;
                if (name == "right")
                    event.finger = SDL_BUTTON_RIGHT;
                else if (name == "middle")
                    event.finger = SDL_BUTTON_MIDDLE;
                else
                    return fail("the button must be right or middle");
            }
            // The phases match those of the finger lines: 0 is down, 1 is move and 2 is up. A key
            // or button has no move.
            if (direction == "down")
                event.phase = 0;
            else if (direction == "up")
                event.phase = 2;
            else
                return fail("a " + action + " goes down or up");
            // Held keys and buttons are tracked apart from the fingers.
            const std::pair<int32_t, uint32_t> id{event.kind, event.finger};
            const bool isDown = held.count(id) != 0;
            // A second down needs an up in between, and an up needs a down before it. Nothing has
            // to be released by the end of the script.
            if (event.phase == 0 && isDown)
                return fail(action + " " + name + " is already down");
            if (event.phase == 2 && !isDown)
                return fail(action + " " + name + " is not down");
            if (event.phase == 0)
                held.insert(id);
            else
                held.erase(id);
            parsed.push_back(event);
            continue;
        }
        if (!(words >> fingerText >> xText >> yText))
            return fail("expected FRAME ACTION FINGER X Y");
        if (words >> extra)
            return fail("unexpected text after Y");
        if (action == "down")
            event.phase = 0;
        else if (action == "move")
            event.phase = 1;
        else if (action == "up")
            event.phase = 2;
        else
            return fail("the action must be down, move or up");
        if (!ParseNumber(fingerText, event.finger) || event.finger > 65535)
            return fail("the finger must be a whole number from 0 to 65535");
        if (!ParseNumber(xText, event.x) || !ParseNumber(yText, event.y) || !(event.x >= 0.0f && event.x <= 1.0f) ||
            !(event.y >= 0.0f && event.y <= 1.0f))
            return fail("X and Y must be numbers from 0 to 1");
        // Move and up both need a finger that is down, so a script that begins with "5 move 0 0.5
        // 0.5" fails. After its up, the same finger number may go down again.
        const bool isDown = down.count(event.finger) != 0;
        if (event.phase == 0 && isDown)
            return fail("finger " + fingerText + " is already down");
        if (event.phase != 0 && !isDown)
            return fail("finger " + fingerText + " is not down");
        if (event.phase == 0)
            down.insert(event.finger);
        else if (event.phase == 2)
            down.erase(event.finger);
        parsed.push_back(event);
    }
    // A text with only blank lines and comments also gets here and succeeds with no events.
    events.swap(parsed);
    return true;
}

bool TouchScript::Load(const char* path, std::string& error)
{
    // Null is replaced here and in the message because building a string or opening a stream from
    // a null pointer is undefined.
    std::ifstream in(path != nullptr ? path : "");
    if (!in)
    {
        error = std::string("cannot read the touch script \"") + (path != nullptr ? path : "") + "\"";
        return false;
    }
    std::stringstream text;
    // An empty file inserts nothing and sets the fail bit of the string stream, but str() still
    // works and Parse gets an empty text.
    text << in.rdbuf();
    return Parse(text.str(), error);
}

} // namespace Pelvane
