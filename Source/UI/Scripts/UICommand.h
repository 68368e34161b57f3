// The base of script commands with a parameter signature and a help text,
// the names of parameter kinds, the commands that hand their work to a
// delegate, and the registry's checks before a command runs.
//
// The kind names describe parameters for tools and help; they do not steer
// parsing. The game's own commands derive from `UICommand` and call
// `UICommand::CheckArgumentCount` first thing in their Execute.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"
#include "UI/Scripts/IUICommand.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace KestUI
{

// The parameter-kind names, one table shared with the game's commands.
namespace UICommandParameter
{
// The name of a call or kind not yet given.
extern const Pelvane::AsciiString Empty;
extern const Pelvane::AsciiString Component;
extern const Pelvane::AsciiString Screen;
extern const Pelvane::AsciiString Property;
extern const Pelvane::AsciiString Animation;
extern const Pelvane::AsciiString Value;
extern const Pelvane::AsciiString Bool;
extern const Pelvane::AsciiString String;
extern const Pelvane::AsciiString Number;
extern const Pelvane::AsciiString Unknown;
extern const Pelvane::AsciiString Vector;
extern const Pelvane::AsciiString Colour;
} // namespace UICommandParameter

// A command's parameters: one kind name each, of which the last
// optionalCount may be left out.
class UICommandSignature
{
public:
    // The most kind names the constructor takes.
    static constexpr size_t kMaxKinds = 7;

    UICommandSignature() = default;
    // Takes the kind names in order up to the first null or empty one, then
    // validates.
    explicit UICommandSignature(uint32_t optionalCount, const char* kind0 = nullptr, const char* kind1 = nullptr,
                                const char* kind2 = nullptr, const char* kind3 = nullptr,
                                const char* kind4 = nullptr, const char* kind5 = nullptr,
                                const char* kind6 = nullptr);

    // With n kind names and o optional ones, the minimum becomes n - o; more
    // optional parameters than names drop the names and leave a signature
    // of none.
    void Validate();

    uint32_t GetMinimum() const { return minimum; }
    uint32_t GetMaximum() const { return minimum + optionalCount; }
    uint32_t GetOptionalCount() const { return optionalCount; }
    uint32_t GetParameterTypeCount() const { return static_cast<uint32_t>(kinds.size()); }
    // The first kind name, or null when there are none.
    const Pelvane::AsciiString* GetParameterTypes() const { return kinds.empty() ? nullptr : kinds.data(); }

private:
    uint32_t minimum = 0;
    uint32_t optionalCount = 0;
    std::vector<Pelvane::AsciiString> kinds;
};

class UICommand : public IUICommand
{
public:
    UICommand(const char* name, const UICommandSignature& signature, const char* helpText);
    // No parameters and no help text.
    explicit UICommand(const char* name);

    Pelvane::AsciiString GetName() const override { return name; }
    // The minimum in the low half, the maximum in the high half.
    uint32_t GetParameterCount() const override;
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;

    const UICommandSignature& GetSignature() const { return signature; }
    const Pelvane::AsciiString& GetHelpText() const { return helpText; }

    // False when the minimum is not 0 and there are fewer arguments; else
    // true when the maximum is 0; else whether there are at most maximum.
    bool CheckArgumentCount(const std::vector<Pelvane::AsciiString>& arguments) const;

private:
    Pelvane::AsciiString name;
    UICommandSignature signature;
    Pelvane::AsciiString helpText;
};

// The forms of a delegate command, by what the delegate is handed besides
// the running component.
struct UICommandNoParameter
{
};
struct UICommandTextParameter
{
};
struct UICommandOptionalScreenParameter
{
};
struct UICommandComponentParameter
{
};

template <typename Form>
struct UIDelegateCommandForm;

template <>
struct UIDelegateCommandForm<UICommandNoParameter>
{
    using DelegateType = Pelvane::Delegate<int32_t, Component*>;
    static constexpr uint32_t kArity = 0;
    static UICommandSignature Signature() { return UICommandSignature(0); }
};

template <>
struct UIDelegateCommandForm<UICommandTextParameter>
{
    using DelegateType = Pelvane::Delegate<int32_t, Component*, const Pelvane::AsciiString&>;
    static constexpr uint32_t kArity = 1;
    static UICommandSignature Signature() { return UICommandSignature(0, "Unknown"); }
};

// The delegate learns whether an argument was given, and the screen it
// names (null when none was given or it names no screen).
template <>
struct UIDelegateCommandForm<UICommandOptionalScreenParameter>
{
    using DelegateType = Pelvane::Delegate<int32_t, Component*, bool, Component*>;
    static constexpr uint32_t kArity = 1;
    static UICommandSignature Signature() { return UICommandSignature(1, "Unknown"); }
};

template <>
struct UIDelegateCommandForm<UICommandComponentParameter>
{
    using DelegateType = Pelvane::Delegate<int32_t, Component*, Component*>;
    static constexpr uint32_t kArity = 1;
    static UICommandSignature Signature() { return UICommandSignature(0, "Component"); }
};

Component* ResolveComponentArgument(Component* running, const Pelvane::AsciiString& path);
Component* ResolveScreenArgument(Component* running, const Pelvane::AsciiString& path);

// A command that hands its work to a delegate and answers what it returns.
template <typename Form>
class UIDelegateCommand final : public UICommand
{
public:
    using DelegateType = typename UIDelegateCommandForm<Form>::DelegateType;

    UIDelegateCommand(const char* name, const DelegateType& commandDelegate, const char* helpText = "")
        : UICommand(name, UIDelegateCommandForm<Form>::Signature(), helpText), delegate(commandDelegate)
    {
    }

    uint32_t GetArity() const { return UIDelegateCommandForm<Form>::kArity; }

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (!CheckArgumentCount(arguments) || delegate.IsEmpty())
        {
            return UICommandResultContinue;
        }
        int32_t result = UICommandResultContinue;
        if constexpr (std::is_same_v<Form, UICommandNoParameter>)
        {
            result = delegate.Call(owner);
        }
        else if constexpr (std::is_same_v<Form, UICommandTextParameter>)
        {
            result = delegate.Call(owner, arguments[0]);
        }
        else if constexpr (std::is_same_v<Form, UICommandComponentParameter>)
        {
            result = delegate.Call(owner, ResolveComponentArgument(owner, arguments[0]));
        }
        else
        {
            const bool given = !arguments.empty();
            result = delegate.Call(owner, given, given ? ResolveScreenArgument(owner, arguments[0]) : nullptr);
        }
        return static_cast<UICommandResult>(result);
    }

private:
    DelegateType delegate;
};

// The registry's checks around one command: a null command (a name that is
// not registered) answers Stop, and so does an argument count below the
// minimum or above the maximum of GetParameterCount (a half of 65535 sets no
// limit); otherwise the command's Execute. Each refusal is logged once per
// command name and owner, naming the command, the argument count and the
// owner's full path.
UICommandResult RunRegisteredCommand(IUICommand* command, Component* owner, const char* name,
                                     const std::vector<Pelvane::AsciiString>& arguments);

// Forgets which refusals were logged, so that they are logged again (the UI
// manager's shutdown calls it).
void ForgetReportedCommandFailures();

} // namespace KestUI
