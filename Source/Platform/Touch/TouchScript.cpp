/*
 * Turns script text into a checked list of events in frame order. Load reads a file and hands its
 * text to Parse, which takes one line at a time, branches on the action word and remembers which
 * fingers, keys and buttons are down so that impossible sequences are refused. The first bad line
 * ends the parse with its number and cause. The list replaces the old events only once every line
 * has passed.
 */
#include "Platform/Touch/TouchScript.h"

#include "Core/Strings/Utf8Edit.h"
#include "Platform/Input/KeyboardDeviceSDL.h"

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

// Accepts a number only when it uses up the whole text: "12" passes, while "12x" stops at the x
// and fails, as do an empty text, a value too large for T and a minus sign for an unsigned T.
// After a failure out may already hold the leading digits, so it must not be used.
template <typename T>
bool ParseNumber(const std::string& text, T& out)
{
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// Wheel lines move at most this many notches at once.
constexpr int32_t kMaxScriptNotches = 100;

// Appends the UTF-8 form of a code point.
void AppendCodePoint(std::string& out, uint32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        // Four bytes, right only up to 0x10FFFF, a limit the caller checks beforehand: 0x1F600
        // becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of a quoted argument, its escapes undone; an empty cause when it
// is good.
std::string ParseQuotedText(const std::string& rest, std::string& out)
{
    // The argument still begins with the blank that ended the action word. A line with nothing
    // after that word gives npos, which has to be tested before rest[i] is read.
    size_t i = rest.find_first_not_of(" \t");
    if (i == std::string::npos || rest[i] != '"')
        return "expected FRAME text \"TEXT\"";
    out.clear();
    for (++i; i < rest.size(); ++i)
    {
        const char c = rest[i];
        if (c == '"')
        {
            // A carriage return is allowed here so that files with CRLF line ends parse too.
            if (rest.find_first_not_of(" \t\r", i + 1) != std::string::npos)
                return "unexpected text after the closing quote";
            if (out.empty())
                return "the text is empty";
            // The limit applies to the text after its escapes are undone, in bytes rather than
            // characters.
            if (out.size() > TouchScript::MaxTextBytes)
                return "the text is longer than 4096 bytes";
            if (!Utf8IsValid(out))
                return "the text is not UTF-8";
            return std::string();
        }
        if (c != '\\')
        {
            out += c;
            continue;
        }
        // A backslash as the last character leaves the loop and is reported as a missing closing
        // quote.
        if (++i >= rest.size())
            break;
        switch (rest[i])
        {
        case '"':
        case '\\':
            out += rest[i];
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'u':
        {
            const size_t close = rest.find('}', i);
            if (i + 1 >= rest.size() || rest[i + 1] != '{' || close == std::string::npos || close > i + 8)
                return "\\u takes {HEX}";
            uint32_t code = 0;
            const char* first = rest.data() + i + 2;
            const char* last = rest.data() + close;
            auto [ptr, ec] = std::from_chars(first, last, code, 16);
            if (ec != std::errc() || ptr != last || first == last || code == 0 || code > 0x10FFFF ||
                (code >= 0xD800 && code <= 0xDFFF))
                return "\\u{HEX} must name a character from 1 to 10FFFF, no surrogate";
            AppendCodePoint(out, code);
            // The loop's own increment then steps past the brace.
            i = close;
            break;
        }
        default:
            return std::string("unknown escape \\") + rest[i];
        }
    }
    return "the text has no closing quote";
}

} // namespace

bool TouchScript::Parse(const std::string& text, std::string& error)
{
    // Cleared before anything can fail, so a malformed script leaves no events; good lines gather
    // in a local list meanwhile.
    events.clear();
    next = 0;
    std::vector<TouchScriptEvent> parsed;
    std::set<uint32_t> down;
    std::set<std::pair<int32_t, uint32_t>> held;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // file.
        ++lineNumber;
        std::istringstream words(line);
        std::string frameText, action, fingerText, xText, yText, extra;
        // Reading a word skips leading blanks, so an indented # also starts a comment.
        if (!(words >> frameText) || frameText[0] == '#')
            continue;
        auto fail = [&](const std::string& cause) {
            error = "touch script line " + std::to_string(lineNumber) + ": " + cause;
            return false;
        };
        TouchScriptEvent event{};
        if (!(words >> action))
            return fail("expected FRAME ACTION FINGER X Y");
        if (!ParseNumber(frameText, event.frame) || event.frame < 1)
            return fail("the frame must be a whole number from 1");
        // Equal frames are fine and keep their script order. Play stops at the first event of a
        // later frame, so an earlier frame behind it would be delivered late.
        if (!parsed.empty() && event.frame < parsed.back().frame)
            return fail("frames must not decrease");
        if (action == "wheel")
        {
            std::string notchText;
            if (!(words >> xText >> yText >> notchText))
                return fail("expected FRAME wheel X Y NOTCHES");
            if (words >> extra)
                return fail("unexpected text after NOTCHES");
            // The ranges are written as negated tests because from_chars accepts "nan", which
            // fails every comparison and would slip past a plain x < 0 or x > 1.
            if (!ParseNumber(xText, event.x) || !ParseNumber(yText, event.y) || !(event.x >= 0.0f && event.x <= 1.0f) ||
                !(event.y >= 0.0f && event.y <= 1.0f))
                return fail("X and Y must be numbers from 0 to 1");
            if (!ParseNumber(notchText, event.notches) || event.notches == 0 || event.notches < -kMaxScriptNotches ||
                event.notches > kMaxScriptNotches)
                return fail("NOTCHES must be a whole number from -100 to 100, not 0");
            event.kind = TouchScriptEvent::Wheel;
            event.phase = 1;
            parsed.push_back(event);
            continue;
        }
        if (action == "text")
        {
            std::string rest;
            // Takes the rest of the line unsplit, since reading it word by word would lose the
            // blanks inside the quotes.
            std::getline(words, rest);
            const std::string cause = ParseQuotedText(rest, event.text);
            if (!cause.empty())
                return fail(cause);
            event.kind = TouchScriptEvent::Text;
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
            if (direction == "down")
                event.phase = 0;
            else if (direction == "up")
                event.phase = 2;
            else
                return fail("a " + action + " goes down or up");
            // Held keys and buttons are tracked apart from the fingers.
            const std::pair<int32_t, uint32_t> id{event.kind, event.finger};
            // The kind is part of the identity, so a key whose code equals a button number does
            // not clash with that button.
            const bool isDown = held.count(id) != 0;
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
        // The fields are counted before the action is checked: "5 jump 1" gets the format error,
        // and only "5 jump 1 0.5 0.5" is told that the action must be down, move or up.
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
        // A finger number is free again after its up, so a script may use it for several touches
        // in turn.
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
    // Fingers, keys and buttons still down at the end of the script are not an error.
    events.swap(parsed);
    return true;
}

bool TouchScript::Load(const char* path, std::string& error)
{
    std::ifstream in(path != nullptr ? path : "");
    if (!in)
    {
        error = std::string("cannot read the touch script \"") + (path != nullptr ? path : "") + "\"";
        return false;
    }
    std::stringstream text;
    // An empty file yields an empty text, which Parse accepts as a script without events.
    text << in.rdbuf();
    return Parse(text.str(), error);
}

} // namespace Pelvane
