/*
 * Turns the text of a bindings file into InputBinding records in one pass over its bytes. Byte
 * collects the characters of a name in token, and a separator consumes that name according to
 * field: 0 while reading the action, 1 the controls, 2 the states. A line feed, and Parse after
 * the last byte, calls EndLine, which takes the final name, appends a binding when the line is
 * usable and clears the per-line state. lastAction and lastMask outlive that clearing, which is
 * what lets a line of controls alone continue an earlier one.
 */
#include "Platform/Input/InputBindings.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Platform/Input/InputManager.h"

namespace Pelvane
{

namespace
{

class BindingsReader
{
public:
    BindingsReader(const char* source, std::vector<InputBinding>& output) : sourceName(source), out(output) {}

    void Byte(uint8_t c)
    {
        if (c == '\n')
        {
            // The count goes up only after EndLine, so warnings and the binding carry the number
            // of the line that just ended.
            EndLine();
            ++line;
        }
        else if (c <= 0x20 || c >= 0xB0)
        {
            // Layout and stray bytes carry no meaning.
        }
        else if (c == ':')
        {
            if (field != 0 || continuation)
            {
                Malformed("a second ':'");
            }
            actionId = TokenHash();
            codes.clear();
            ++field;
            Clear();
        }
        else if (c == ',')
        {
            if (field == 0)
            {
                // In "KeyB,KeyC" the first comma arrives with field still 0, so the name before it
                // is a control and not an action. This call moves field to 1, and the same comma
                // then goes on to AddControl below.
                StartContinuation();
            }
            if (field == 1)
            {
                AddControl();
            }
            else
            {
                AddState();
            }
            Clear();
        }
        else if (c == ';')
        {
            if (field == 0)
            {
                StartContinuation();
            }
            else if (field != 1)
            {
                Malformed("a second ';'");
            }
            mask = 0;
            AddControl();
            ++field;
            Clear();
        }
        else if (length < InputBindings::MaxTokenLength)
        {
            // Skipped blanks do not end a name, so "Key A" is collected as KeyA. No terminator is
            // written; length alone bounds the token.
            token[length++] = static_cast<char>(c);
        }
        else if (!cut)
        {
            cut = true;
            PELVANE_LOG_WARNING("%s:%u: name longer than %u characters cut short", sourceName, line,
                                InputBindings::MaxTokenLength);
        }
    }

    void EndLine()
    {
        const bool blank = field == 0 && length == 0 && !sawText;
        if (blank)
        {
            // Blank lines separate nothing: a continuation after them still
            // adds to the action before them.
            Reset();
            return;
        }
        if (field == 0)
        {
            // Controls alone: more controls for the previous line's action,
            // in the previous line's states.
            StartContinuation();
        }
        // The name after the last comma, or the only name, is still waiting in token. After
        // "Jump:KeyA;down", a line "KeyB" becomes Jump with code 2 and mask 0x2; field 2 then
        // sends it through the same checks as a full line.
        if (field == 1 && continuation && !broken)
        {
            AddControl();
            mask = lastMask;
            field = 2;
        }
        else if (field == 2)
        {
            AddState();
        }
        else if (!broken)
        {
            // "Jump:KeyA" ends here: a line that names its action must give its own states and
            // never inherits them.
            Malformed("a line that is not action:controls;states");
        }
        if (field == 2 && !broken)
        {
            if (actionId == 0)
            {
                PELVANE_LOG_WARNING("%s:%u: no action name; line ignored", sourceName, line);
            }
            else if (codes.empty() || mask == 0)
            {
                PELVANE_LOG_WARNING("%s:%u: no known %s; line ignored", sourceName, line,
                                    codes.empty() ? "control" : "state");
            }
            else
            {
                out.push_back({actionId, codes, mask, line});
            }
        }
        if (broken)
        {
            // What a broken line meant is unknown: nothing may continue it.
            lastAction = 0;
            lastMask = 0;
        }
        else if (field == 2 && actionId != 0)
        {
            // Remembered even when the line bound nothing, so that following controls join this
            // action and not an earlier one. If its states were all unknown the mask is 0, and a
            // following line without states of its own is reported as well.
            lastAction = actionId;
            lastMask = mask;
        }
        Reset();
    }

private:
    void Reset()
    {
        field = 0;
        actionId = 0;
        codes.clear();
        mask = 0;
        broken = false;
        continuation = false;
        sawText = false;
        length = 0;
        cut = false;
    }

    // A line that starts with controls instead of "action:" adds them to the
    // action of the line before it.
    void StartContinuation()
    {
        if (lastAction == 0)
        {
            Malformed("controls without an action, and no line before to add them to");
        }
        continuation = true;
        actionId = lastAction;
        codes.clear();
        field = 1;
    }

    // An empty name hashes to 0, "none".
    uint32_t TokenHash() const
    {
        return length == 0 ? 0 : HashString(token, length);
    }

    // Ends a name. Callers must hash or report the token first, since its length is lost here.
    void Clear()
    {
        sawText = sawText || length != 0 || field != 0;
        length = 0;
        cut = false;
    }

    // A bad name is reported but does not break the line: "Jump:KeyA,Foo;down" still binds KeyA.
    void AddControl()
    {
        const uint32_t code = InputManager::GetControlCode(TokenHash());
        if (code != 0)
        {
            codes.push_back(code);
        }
        else if (length == 0)
        {
            PELVANE_LOG_WARNING("%s:%u: missing control name", sourceName, line);
        }
        else
        {
            PELVANE_LOG_WARNING("%s:%u: unknown control name \"%.*s\"", sourceName, line, static_cast<int>(length), token);
        }
    }

    void AddState()
    {
        const uint32_t flag = InputManager::GetStateFlag(TokenHash());
        if (flag != 0)
        {
            // "pressed,released" gives 0x1 | 0x4 = 0x5.
            mask |= flag;
        }
        else if (length == 0)
        {
            PELVANE_LOG_WARNING("%s:%u: missing state name", sourceName, line);
        }
        else
        {
            PELVANE_LOG_WARNING("%s:%u: unknown state name \"%.*s\"", sourceName, line, static_cast<int>(length), token);
        }
    }

    // Reading goes on to the end of the line after this; it is the broken flag that keeps EndLine
    // from binding it. Only the first such fault of a line is reported.
    void Malformed(const char* what)
    {
        if (!broken)
        {
            PELVANE_LOG_WARNING("%s:%u: %s; line ignored", sourceName, line, what);
        }
        broken = true;
    }

    const char* sourceName;
    std::vector<InputBinding>& out;
    char token[InputBindings::MaxTokenLength + 1];
    uint32_t length = 0;
    bool cut = false;
    uint32_t field = 0;
    uint32_t actionId = 0;
    std::vector<uint32_t> codes;
    uint32_t mask = 0;
    uint32_t line = 1;
    bool broken = false;
    bool continuation = false;
    bool sawText = false;
    uint32_t lastAction = 0; // the action of the last whole line, for continuations
    uint32_t lastMask = 0;
};

} // namespace

std::vector<InputBinding> InputBindings::Parse(const uint8_t* data, uint32_t size, const char* sourceName)
{
    std::vector<InputBinding> bindings;
    BindingsReader reader(sourceName != nullptr ? sourceName : "(bindings)", bindings);
    // With size 0 data is not read and the result is empty. When the text ends in a line feed, the
    // final EndLine sees a blank line and adds nothing.
    for (uint32_t i = 0; i < size; ++i)
    {
        reader.Byte(data[i]);
    }
    // The last line needs no line feed.
    reader.EndLine();
    return bindings;
}

} // namespace Pelvane
