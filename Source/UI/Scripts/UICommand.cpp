/*
 * Checks script commands before they run and turns the path texts in their arguments into
 * components. RunRegisteredCommand compares the argument count with the packed limits a command
 * reports, logs a refusal, and otherwise calls Execute, whose implementations can use the two
 * Resolve functions to find their targets. A signature works out its limits in its constructor
 * from the kind names and the number of optional ones. The record of logged refusals is shared by
 * all commands and lasts until ForgetReportedCommandFailures clears it.
 */
#include "UI/Scripts/UICommand.h"

#include "Core/Log.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cstdio>
#include <cstring>

#include <string>
#include <unordered_set>

namespace KestUI
{

namespace UICommandParameter
{
const Pelvane::AsciiString Empty("~EMPTY~");
const Pelvane::AsciiString Component("Component");
const Pelvane::AsciiString Screen("Screen");
const Pelvane::AsciiString Property("Property");
const Pelvane::AsciiString Animation("Animation");
const Pelvane::AsciiString Value("Value");
const Pelvane::AsciiString Bool("Bool");
const Pelvane::AsciiString String("String");
const Pelvane::AsciiString Number("Number");
const Pelvane::AsciiString Unknown("Unknown");
const Pelvane::AsciiString Vector("Vector");
const Pelvane::AsciiString Colour("Colour");
} // namespace UICommandParameter

// ---- UICommandSignature -----------------------------------------------------

UICommandSignature::UICommandSignature(uint32_t optional, const char* kind0, const char* kind1, const char* kind2,
                                       const char* kind3, const char* kind4, const char* kind5, const char* kind6)
    : optionalCount(optional)
{
    for (const char* kind : {kind0, kind1, kind2, kind3, kind4, kind5, kind6})
    {
        // The first missing kind ends the list, so a name after a gap is dropped: "A", null, "B"
        // leaves one kind.
        if (kind == nullptr || kind[0] == '\0')
        {
            break;
        }
        kinds.emplace_back(kind);
    }
    Validate();
}

void UICommandSignature::Validate()
{
    const uint32_t count = GetParameterTypeCount();
    if (optionalCount <= count)
    {
        // Four kinds with one optional give a minimum of 3 and, through GetMaximum, a maximum of
        // 4.
        minimum = count - optionalCount;
    }
    else
    {
        kinds.clear();
        minimum = 0;
        optionalCount = 0;
    }
}

// ---- UICommand ----------------------------------------------------------------

UICommand::UICommand(const char* commandName, const UICommandSignature& commandSignature, const char* help)
    : name(commandName), signature(commandSignature), helpText(help)
{
}

UICommand::UICommand(const char* commandName) : name(commandName) {}

uint32_t UICommand::GetParameterCount() const
{
    // The mask keeps the minimum out of the maximum's half: 3 and 4 pack to 0x00040003.
    return (signature.GetMinimum() & 0xFFFFu) | (signature.GetMaximum() << 16);
}

const Pelvane::AsciiString* UICommand::GetParameterTypes(uint32_t& count) const
{
    count = signature.GetParameterTypeCount();
    return signature.GetParameterTypes();
}

bool UICommand::CheckArgumentCount(const std::vector<Pelvane::AsciiString>& arguments) const
{
    const size_t count = arguments.size();
    if (signature.GetMinimum() != 0 && count < signature.GetMinimum())
    {
        return false;
    }
    // A maximum of 0 accepts any count here, whereas RunRegisteredCommand takes the same 0 as a
    // real limit and refuses even one argument.
    return signature.GetMaximum() == 0 || count <= signature.GetMaximum();
}

// ---- Argument resolution -------------------------------------------------------

namespace
{

bool IsPathSeparator(char c)
{
    return c == '.' || c == ':' || c == '@' || c == '^';
}

enum class KeywordMatch
{
    None,
    Whole,  // the path is the keyword
    Prefix, // the keyword, then a separator and the rest
};

// Whether the path is the keyword (ASCII case ignored), or begins with it
// and a separator; rest is then the text after the keyword without its
// leading '.' characters.
KeywordMatch MatchKeyword(const Pelvane::AsciiString& path, const char* keyword, Pelvane::AsciiString& rest)
{
    const unsigned length = static_cast<unsigned>(std::strlen(keyword));
    if (!path.StartsWithNoCase(keyword, length))
    {
        return KeywordMatch::None;
    }
    if (path.Length() == length)
    {
        return KeywordMatch::Whole;
    }
    // Without this test "parentscreen" would match "parent" and "thisPanel" would match "this"; a
    // longer word counts only when a separator follows the keyword.
    if (!IsPathSeparator(path.CStr()[length]))
    {
        return KeywordMatch::None;
    }
    unsigned start = length;
    // Only dots are dropped, other separators stay in rest: "this.panel" gives "panel", while
    // "this:panel" gives ":panel".
    while (start < path.Length() && path.CStr()[start] == '.')
    {
        ++start;
    }
    rest = path.Substring(start);
    return KeywordMatch::Prefix;
}

// The keyword's component itself, or the rest of the path looked up below it.
Component* Below(Component* base, KeywordMatch match, const Pelvane::AsciiString& rest)
{
    if (base == nullptr || match == KeywordMatch::Whole)
    {
        return base;
    }
    return base->FindComponent(rest);
}

} // namespace

Component* ResolveComponentArgument(Component* running, const Pelvane::AsciiString& path)
{
    Pelvane::AsciiString rest;
    KeywordMatch match = MatchKeyword(path, "this", rest);
    if (match != KeywordMatch::None)
    {
        // Once a keyword matches, whatever Below answers is final; there is no second try through
        // the UI manager.
        return Below(running, match, rest);
    }
    // The order of this test and the next does not matter: "parentscreen.x" has an 's' after
    // "parent", so it falls through to the "parentscreen" test.
    match = MatchKeyword(path, "parent", rest);
    if (match != KeywordMatch::None)
    {
        return Below(running != nullptr ? running->GetParent() : nullptr, match, rest);
    }
    match = MatchKeyword(path, "parentscreen", rest);
    if (match != KeywordMatch::None)
    {
        return Below(running != nullptr ? running->GetParentScreen() : nullptr, match, rest);
    }
    return UIManager::GetInstance().FindComponent(path.CStr());
}

Component* ResolveScreenArgument(Component* running, const Pelvane::AsciiString& path)
{
    Pelvane::AsciiString rest;
    // Just the bare word "this" is special here. "this.panel" or "parent" goes to the UI manager
    // as an ordinary path, and the result counts only if it is a screen.
    if (MatchKeyword(path, "this", rest) == KeywordMatch::Whole)
    {
        return running != nullptr ? running->GetParentScreen() : nullptr;
    }
    Component* found = UIManager::GetInstance().FindComponent(path.CStr());
    if (found != nullptr && IsOfType(found->GetComponentType(), ComponentTypeIdScreen))
    {
        return found;
    }
    return nullptr;
}

// ---- The registry's checks ----------------------------------------------------

namespace
{

// Command name and owner path of every refusal logged so far. Never freed:
// the UI manager's shutdown clears it, also while statics are destroyed.
std::unordered_set<std::string>& ReportedFailures()
{
    static auto* reported = new std::unordered_set<std::string>();
    return *reported;
}

void ReportFailure(Component* owner, const char* name, size_t count, const char* why)
{
    const Pelvane::AsciiString path = owner != nullptr ? owner->GetFullPath() : Pelvane::AsciiString("(none)");
    // The newline between name and path keeps "ab" with "c" apart from "a" with "bc". The count
    // and the reason are not part of the key, so a second refusal of the same command for the same
    // owner stays silent even when its cause differs.
    std::string key(name != nullptr ? name : "");
    key.push_back('\n');
    key.append(path.CStr(), path.Length());
    if (!ReportedFailures().insert(key).second)
    {
        return;
    }
    PELVANE_LOG_WARNING("UI script: command \"%s\" with %zu argument%s %s; the script of \"%s\" stops there",
                        name != nullptr ? name : "", count, count == 1 ? "" : "s", why, path.CStr());
}

} // namespace

UICommandResult RunRegisteredCommand(IUICommand* command, Component* owner, const char* name,
                                     const std::vector<Pelvane::AsciiString>& arguments)
{
    if (command == nullptr)
    {
        ReportFailure(owner, name, arguments.size(), "is not a registered command");
        return UICommandResultStop;
    }
    const uint32_t counts = command->GetParameterCount();
    const size_t minimum = counts & 0xFFFFu;
    const size_t maximum = counts >> 16;
    // Each half is compared with 65535 first, since that value lifts the limit instead of setting
    // one. With counts of 0x00030002, two or three arguments pass and one or four are refused.
    if ((minimum != UICommandNoLimit && arguments.size() < minimum) ||
        (maximum != UICommandNoLimit && arguments.size() > maximum))
    {
        char why[96];
        // At least one limit is real at this point, so the first branch can rely on maximum and
        // the second on minimum.
        if (minimum == UICommandNoLimit)
        {
            std::snprintf(why, sizeof(why), "is more than the command's %zu", maximum);
        }
        else if (maximum == UICommandNoLimit)
        {
            std::snprintf(why, sizeof(why), "is fewer than the command's %zu", minimum);
        }
        else
        {
            std::snprintf(why, sizeof(why), "is outside the command's range of %zu to %zu", minimum, maximum);
        }
        ReportFailure(owner, name, arguments.size(), why);
        return UICommandResultStop;
    }
    return command->Execute(owner, arguments);
}

void ForgetReportedCommandFailures()
{
    ReportedFailures().clear();
}

} // namespace KestUI
