/*
 * Provides the built-in script commands and puts them into the UI manager's registry under the
 * names scripts use. The commands for animations, screens and triggers resolve their targets, hand
 * the work on, and answer Continue even if no target was found, so the script goes on.
 * IsAnimFinished and SendMessage can also answer Stop. A change of screen runs in two stages:
 * HideScreen starts the first screen's transition with a callback, and the callback later calls
 * FinishScreenTransition for the second. RegisterScriptCommands must have run before a script can
 * find these commands.
 */
#include "UI/Scripts/UIScriptCommands.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Log.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <iterator>

namespace KestUI
{

namespace
{

// ---- Help texts -------------------------------------------------------------

const char* const kPlayAnimationDelayedHelp = "Plays the specified animation after the specified delay.";
const char* const kSendMessageHelp = "SendMessage\n  Used to send a message to the UIManager, which then broadcasts to all listeners.\n  Parameters:\n    MessageType        - The type of the message, from the UIMessageType enum, typically 'custom'\n    (Optional) Message - The content of the message, passed to the listeners.";
const char* const kInvalidateLayoutHelp = "InvalidateLayout\n  Calls InvalidateLayout on the specified component.\n  If not a ComponentVisual, the command is ignored and a warning is logged.\n  Parameters:\n    (Optional) ComponentPath - The path to the component, if not specified, the current component is used.";
const char* const kInvokeTriggerHelp = "InvokeTrigger - Gets the specified ComponentTrigger, and calls its' Fire() function.\n Parameters:\n  Component* - The target ComponentTrigger.\n";
const char* const kResetComponentHelp = "ResetComponent - Resets the component properties to their original loaded state.\n Parameters:\n  Component* - The target ComponentTrigger.\n";

// The recursive flag of the animation commands: the argument at index, true
// when it is absent.
bool RecursiveArgument(const std::vector<Pelvane::AsciiString>& arguments, size_t index)
{
    // PlayAnimation keeps the flag at index 2: two arguments leave it out and give true, while a
    // third is parsed as a bool. The size test comes first, so the element is read only when it
    // exists.
    return arguments.size() <= index || UIValue::ParseBool(arguments[index].CStr());
}

// ---- Light commands: a fixed name, no data ------------------------------------

// A light command declares itself in its class: kName, kMinimum, kMaximum
// and kKinds (one kind name per parameter). Its kind array is built on first
// use and lives until exit.
template <typename Self>
class LightCommand : public IUICommand
{
public:
    Pelvane::AsciiString GetName() const override { return Self::kName; }
    // The same packing as in UICommand: a minimum of 2 and a maximum of 3 give 0x00030002. There
    // is no mask here, so kMinimum must stay below 65536 to keep out of the high half.
    uint32_t GetParameterCount() const override { return Self::kMinimum | (Self::kMaximum << 16); }
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override
    {
        // Each command class gets its own static vector, because the template is instantiated per
        // Self. The pointer handed out belongs to that vector, so callers must not free it.
        static const std::vector<Pelvane::AsciiString> kinds(std::begin(Self::kKinds), std::end(Self::kKinds));
        count = static_cast<uint32_t>(kinds.size());
        return kinds.data();
    }
};

class PlayAnimationCommand final : public LightCommand<PlayAnimationCommand>
{
public:
    static constexpr const char* kName = "PlayAnimation";
    static constexpr uint32_t kMinimum = 2;
    static constexpr uint32_t kMaximum = 3;
    static constexpr const char* kKinds[] = {"Component", "Animation", "Bool"};

    // The path "root", exactly so, plays the animation on every screen,
    // recursively; any other path names one component.
    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        // RunRegisteredCommand already refuses a short list with Stop; this test protects the
        // indexing below when Execute is called directly, and then the answer is Continue.
        if (arguments.size() < 2)
        {
            return UICommandResultContinue;
        }
        // A third argument has no effect on this path. "Root" or "root.panel" does not match and
        // is resolved as an ordinary component path.
        if (arguments[0] == "root")
        {
            UIManager::GetInstance().PlayAnimationOnScreens(arguments[1].CStr());
            return UICommandResultContinue;
        }
        Component* target = ResolveComponentArgument(owner, arguments[0]);
        if (target != nullptr)
        {
            target->PlayAnimation(arguments[1], RecursiveArgument(arguments, 2));
        }
        return UICommandResultContinue;
    }
};

// Unlike PlayAnimation, this command gives "root" no meaning of its own: that text goes through
// ResolveComponentArgument like any other path.
class StopAnimationCommand final : public LightCommand<StopAnimationCommand>
{
public:
    static constexpr const char* kName = "StopAnimation";
    static constexpr uint32_t kMinimum = 2;
    static constexpr uint32_t kMaximum = 3;
    static constexpr const char* kKinds[] = {"Component", "Animation", "Bool"};

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (arguments.size() < 2)
        {
            return UICommandResultContinue;
        }
        Component* target = ResolveComponentArgument(owner, arguments[0]);
        if (target != nullptr)
        {
            StopComponentAnimation(target, arguments[1], RecursiveArgument(arguments, 2));
        }
        return UICommandResultContinue;
    }
};

// Hides the first screen; once it has hidden, shows and enables the second.
class TransitionToScreenCommand final : public LightCommand<TransitionToScreenCommand>
{
public:
    static constexpr const char* kName = "TransitionToScreen";
    static constexpr uint32_t kMinimum = 2;
    static constexpr uint32_t kMaximum = 2;
    static constexpr const char* kKinds[] = {"Screen", "Screen"};

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (arguments.size() != 2)
        {
            return UICommandResultContinue;
        }
        Component* screen = ResolveScreenArgument(owner, arguments[0]);
        if (screen != nullptr)
        {
            // Only the first screen is looked up now. The second is passed on as a name and
            // resolved after the first has hidden, so it need not be loaded when the command runs.
            HideScreen(screen, &arguments[1]);
        }
        return UICommandResultContinue;
    }
};

// Continues the script only while the component is reporting the end of
// the named animation (inside its OnAnimationFinishedEvent).
class IsAnimFinishedCommand final : public LightCommand<IsAnimFinishedCommand>
{
public:
    static constexpr const char* kName = "IsAnimFinished";
    static constexpr uint32_t kMinimum = 2;
    static constexpr uint32_t kMaximum = 2;
    static constexpr const char* kKinds[] = {"Component", "Animation"};

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (arguments.size() < 2)
        {
            return UICommandResultStop;
        }
        Component* target = ResolveComponentArgument(owner, arguments[0]);
        if (target != nullptr && target->GetFinishedAnimationName() == arguments[1])
        {
            return UICommandResultContinue;
        }
        // Stop ends the script, so a following "else" is not reached. The command acts as a gate
        // for the whole rest of the script, not as a condition with two branches.
        return UICommandResultStop;
    }
};

class PlaySoundCommand final : public LightCommand<PlaySoundCommand>
{
public:
    static constexpr const char* kName = "PlaySound";
    static constexpr uint32_t kMinimum = 1;
    static constexpr uint32_t kMaximum = 1;
    static constexpr const char* kKinds[] = {"String"};

    UICommandResult Execute(Component*, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (!arguments.empty())
        {
            Pelvane::SoundManager::GetInstance().PlaySound(arguments[0].CStr(), nullptr, 0.0f);
        }
        return UICommandResultContinue;
    }
};

// One argument starts the music at once; a second is a cross-fade time in
// seconds.
class PlayMusicCommand final : public LightCommand<PlayMusicCommand>
{
public:
    static constexpr const char* kName = "PlayMusic";
    static constexpr uint32_t kMinimum = 1;
    static constexpr uint32_t kMaximum = 2;
    static constexpr const char* kKinds[] = {"String", "Number"};

    UICommandResult Execute(Component*, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (arguments.empty())
        {
            return UICommandResultContinue;
        }
        const float fade = arguments.size() > 1 ? UIValue::ParseFloat(arguments[1].CStr()) : 0.0f;
        Pelvane::SoundManager::GetInstance().PlayMusic(arguments[0].CStr(), fade);
        return UICommandResultContinue;
    }
};

// ---- Commands with a signature and help text ----------------------------------

class PlayAnimationDelayedCommand final : public UICommand
{
public:
    // Four kinds with one optional allow three or four arguments: path, animation, delay and the
    // recursive flag, which is true when left out.
    PlayAnimationDelayedCommand()
        : UICommand("PlayAnimationDelayed", UICommandSignature(1, "Component", "Animation", "Number", "Value"),
                    kPlayAnimationDelayedHelp)
    {
    }

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        // The signature's minimum is 3 already, so the second test matters only if the signature
        // is changed; it keeps arguments[2] in range.
        if (!CheckArgumentCount(arguments) || arguments.size() < 3)
        {
            return UICommandResultContinue;
        }
        Component* target = ResolveComponentArgument(owner, arguments[0]);
        if (target != nullptr)
        {
            const uint32_t delay = UIValue::ParseUnsigned(arguments[2].CStr());
            target->PlayAnimationDelayed(arguments[1], delay, RecursiveArgument(arguments, 3));
        }
        return UICommandResultContinue;
    }
};

// Sends a message of the named type with the running component as sender;
// Stop when a handler vetoed it.
class SendMessageCommand final : public UICommand
{
public:
    SendMessageCommand() : UICommand("SendMessage", UICommandSignature(1, "String", "String"), kSendMessageHelp) {}

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (!CheckArgumentCount(arguments) || arguments.empty())
        {
            return UICommandResultContinue;
        }
        const int32_t type = GetMessageTypeByName(arguments[0].CStr());
        // A type outside the range from Draw to Command is dropped without a log line here, and
        // the script goes on.
        if (type < UIMessageType_Draw || type > UIMessageType_Command)
        {
            return UICommandResultContinue;
        }
        // The payload lives on this stack frame and the message only points to it, so a handler
        // must not keep the pointer after Execute has returned. Without a second argument it
        // carries an empty text.
        UIMessageDataText payload(arguments.size() > 1 ? arguments[1] : Pelvane::AsciiString());
        UIMessageData message;
        message.type = type;
        message.senderNameHash = owner != nullptr ? owner->GetNameHash() : 0;
        message.sender = owner;
        message.payload = &payload;
        return UIManager::GetInstance().DispatchMessage(message) ? UICommandResultContinue : UICommandResultStop;
    }
};

// Asks the component at the path (the running one when none is given) to lay
// out again; anything but a visual component is left alone with a warning.
class InvalidateLayoutCommand final : public UICommand
{
public:
    InvalidateLayoutCommand()
        : UICommand("InvalidateLayout", UICommandSignature(1, "String"), kInvalidateLayoutHelp)
    {
    }

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (!CheckArgumentCount(arguments))
        {
            return UICommandResultContinue;
        }
        // An empty path counts as no path, so both cases fall back to the running component. A
        // path that was given but finds nothing does not fall back; it ends in the warning below.
        const bool given = !arguments.empty() && !arguments[0].IsEmpty();
        Component* target = given ? ResolveComponentArgument(owner, arguments[0]) : owner;
        // The null test comes first because the type is read through target. With no path and no
        // running component, the warning names "this".
        if (target == nullptr || !IsOfType(target->GetComponentType(), ComponentTypeIdVisual))
        {
            PELVANE_LOG_WARNING("UI script: InvalidateLayout: \"%s\" is not a visual component; ignored",
                                given ? arguments[0].CStr() : "this");
            return UICommandResultContinue;
        }
        target->InvalidateLayout();
        return UICommandResultContinue;
    }
};

// TransitionToScreen's callback, once the first screen has hidden: the
// arguments are the two screens.
void ContinueScreenTransition(ComponentScreen*, const std::vector<Pelvane::AsciiString>& arguments)
{
    // HideScreen fills the list with the hidden screen's name at index 0 and the next one's at
    // index 1, which is the one used here. Changing that layout means changing both places.
    if (arguments.size() == 2)
    {
        FinishScreenTransition(arguments[1]);
    }
}

// ---- The delegates of the delegate commands -------------------------------------

int32_t DisplayScreenByName(Component*, const Pelvane::AsciiString& name)
{
    UIManager::GetInstance().DisplayScreen(name.CStr());
    return UICommandResultContinue;
}

int32_t LoadScreenByName(Component*, const Pelvane::AsciiString& name)
{
    UIManager::GetInstance().LoadScreen(name.CStr());
    return UICommandResultContinue;
}

// Without an argument, the screen that holds the running component.
int32_t HideScreenOrOwn(Component* owner, bool given, Component* screen)
{
    // Leaving the argument out and giving a wrong one are kept apart: given with a null screen
    // hides nothing, so a mistyped name does not hide the script's own screen.
    if (!given)
    {
        screen = owner != nullptr ? owner->GetParentScreen() : nullptr;
    }
    if (screen != nullptr)
    {
        HideScreen(screen, nullptr);
    }
    return UICommandResultContinue;
}

// "this", exactly so, names the running component's own screen.
int32_t RemoveScreenByName(Component* owner, const Pelvane::AsciiString& name)
{
    if (name == "this")
    {
        Component* screen = owner != nullptr ? owner->GetParentScreen() : nullptr;
        if (screen != nullptr)
        {
            UIManager::GetInstance().QueueScreenRemoval(screen->GetName().CStr());
        }
        return UICommandResultContinue;
    }
    UIManager::GetInstance().QueueScreenRemoval(name.CStr());
    return UICommandResultContinue;
}

int32_t InvokeTrigger(Component*, Component* target)
{
    // Any other component type, or a path that finds nothing, is passed over without a warning,
    // and the script continues.
    if (target != nullptr && IsOfType(target->GetComponentType(), ComponentTypes::ComponentTrigger.GetId()))
    {
        FireTrigger(target);
    }
    return UICommandResultContinue;
}

int32_t ResetComponent(Component*, Component* target)
{
    if (target != nullptr)
    {
        target->Reset();
    }
    return UICommandResultContinue;
}

int32_t ActivateConsole(Component*)
{
    UIManager::GetInstance().ShowDebugger();
    return UICommandResultContinue;
}

// The profiler is started by the game, never by a script.
int32_t ProfilerStart(Component*)
{
    // The name still has to be registered: for an unknown command RunRegisteredCommand answers
    // Stop, and a script that contains ProfilerStart would end at that line.
    return UICommandResultContinue;
}

} // namespace

ComponentProperty* FindTypedProperty(Component* component, uint32_t typeId, const Pelvane::AsciiString& name)
{
    // The type id selects the property list to search, so the name alone is not enough to find a
    // property. A null component gives null, which lets callers pass an unresolved target straight
    // in.
    return component != nullptr ? component->GetPropertyList(typeId).Find(name.CStr()) : nullptr;
}

// False means the component is not a screen and nothing was started. With a next screen, true says
// just that the transition was requested; showing the next one is left to the callback.
bool HideScreen(Component* screen, const Pelvane::AsciiString* nextScreen)
{
    ComponentScreen* target = AsScreen(screen);
    if (target == nullptr)
    {
        return false;
    }
    if (nextScreen == nullptr)
    {
        target->Hide();
        return true;
    }
    ScreenTransitionCallback callback;
    callback.delegate = ScreenTransitionCallback::DelegateType(&ContinueScreenTransition);
    // The next screen travels as a name instead of a component pointer, so it is looked up afresh
    // when the callback runs.
    callback.arguments = {target->GetName(), *nextScreen};
    target->TransitionOut(callback);
    return true;
}

bool FireTrigger(Component* trigger)
{
    ComponentTrigger* target = AsTrigger(trigger);
    if (target == nullptr)
    {
        return false;
    }
    target->Fire();
    return true;
}

// True means the stop was passed on to a component, not that an animation of that name was
// playing.
bool StopComponentAnimation(Component* component, const Pelvane::AsciiString& name, bool recursive)
{
    if (component == nullptr)
        return false;
    component->StopAnimation(name, recursive);
    return true;
}

void FinishScreenTransition(const Pelvane::AsciiString& nextScreen)
{
    UIManager& manager = UIManager::GetInstance();
    // A component found under the name counts only if it is a screen. If so it is just enabled;
    // otherwise DisplayScreen is asked to bring it up, and its result is checked because it may be
    // null.
    Component* screen = AsScreen(manager.FindComponent(nextScreen.CStr()));
    if (screen == nullptr)
    {
        screen = manager.DisplayScreen(nextScreen.CStr());
    }
    if (screen != nullptr)
    {
        screen->SetEnabled(true);
    }
}

void RegisterScriptCommands(UIManager& manager)
{
    using Pelvane::AsciiString;
    // SetProperty exists once per value type, with the type in the command's name, so a script
    // chooses the type by the name it calls. The objects are created on the heap and handed to
    // RegisterCommand; nothing here deletes them or keeps a pointer, and a second call creates a
    // second set. A new command has to be added to this list to be registered with the others.
    IUICommand* const commands[] = {
        new UICommandSetProperty<bool>("SetProperty_bool", "Bool"),
        new UICommandSetProperty<AsciiString>("SetProperty_string", "String"),
        new UICommandSetProperty<Pelvane::Vector2>("SetProperty_vector2", "Vector"),
        new UICommandSetProperty<Pelvane::Vector3>("SetProperty_vector3", "Vector"),
        new UICommandSetProperty<float>("SetProperty_float", "Number"),
        new UICommandSetProperty<UIRotation>("SetProperty_rotation", "Vector"),
        new UICommandSetProperty<int32_t>("SetProperty_int", "Number"),
        new UICommandSetProperty<Pelvane::Colour>("SetProperty_colour", "Colour"),
        new PlayAnimationCommand,
        new PlayAnimationDelayedCommand,
        new StopAnimationCommand,
        new UIDelegateCommand<UICommandTextParameter>("DisplayScreen", &DisplayScreenByName),
        new UIDelegateCommand<UICommandTextParameter>("LoadScreen", &LoadScreenByName),
        new UIDelegateCommand<UICommandOptionalScreenParameter>("HideScreen", &HideScreenOrOwn),
        new TransitionToScreenCommand,
        new UIDelegateCommand<UICommandTextParameter>("RemoveScreen", &RemoveScreenByName),
        new IsAnimFinishedCommand,
        new SendMessageCommand,
        new PlaySoundCommand,
        new PlayMusicCommand,
        new InvalidateLayoutCommand,
        new UIDelegateCommand<UICommandComponentParameter>("InvokeTrigger", &InvokeTrigger, kInvokeTriggerHelp),
        new UIDelegateCommand<UICommandComponentParameter>("ResetComponent", &ResetComponent,
                                                           kResetComponentHelp),
        new UIDelegateCommand<UICommandNoParameter>("ActivateConsole", &ActivateConsole),
        new UIDelegateCommand<UICommandNoParameter>("ProfilerStart", &ProfilerStart),
    };
    for (IUICommand* command : commands)
    {
        manager.RegisterCommand(command);
    }
}

void RegisterScriptCommands()
{
    RegisterScriptCommands(UIManager::GetInstance());
}

} // namespace KestUI
