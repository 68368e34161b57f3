/*
 * Hooks one object into the UI manager's events and Command messages, and appends a string to a
 * single list for each callback, so the list order is the order of arrival. The constructor
 * attaches to the manager; each load report then attaches five more callbacks to that screen and
 * stores a reference to it. The destructor undoes both sets, since every delegate holds this
 * object's address.
 */
#include "support/Runs/UIEventRecord.h"

#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Scripts/UIScriptCommands.h"

namespace UITestSupport
{

using KestUI::Component;
using KestUI::ComponentScreen;
using KestUI::UIManager;

UIEventRecord::UIEventRecord()
    : handler("eventrecord", KestUI::UIMessageDelegate(this, &UIEventRecord::OnMessage),
              KestUI::UIMessageSelector{0, KestUI::UIMessageType_Command, nullptr})
{
    UIManager& manager = UIManager::GetInstance();
    manager.AddMessageHandler(&handler);
    manager.screenLoaded.Register(Notify(this, &UIEventRecord::Loaded));
    manager.screenDisplayed.Register(Notify(this, &UIEventRecord::Displayed));
    manager.screenEnabled.Register(Notify(this, &UIEventRecord::Enabled));
    manager.screenDisabled.Register(Notify(this, &UIEventRecord::Disabled));
    manager.buttonPressed.Register(Notify(this, &UIEventRecord::Pressed));
}

UIEventRecord::~UIEventRecord()
{
    UIManager& manager = UIManager::GetInstance();
    manager.RemoveMessageHandler(&handler);
    // No delegate is stored, so each removal builds an equal one from the same object and method;
    // a registration added in the constructor or in Loaded needs its match here.
    manager.screenLoaded.UnRegister(Notify(this, &UIEventRecord::Loaded));
    manager.screenDisplayed.UnRegister(Notify(this, &UIEventRecord::Displayed));
    manager.screenEnabled.UnRegister(Notify(this, &UIEventRecord::Enabled));
    manager.screenDisabled.UnRegister(Notify(this, &UIEventRecord::Disabled));
    manager.buttonPressed.UnRegister(Notify(this, &UIEventRecord::Pressed));
    for (KestUI::ComponentRef& ref : screens)
    {
        auto* screen = static_cast<ComponentScreen*>(ref.Get());
        // A reference that yields null has no screen left to detach from.
        if (screen == nullptr)
            continue;
        screen->onScreenLoaded.UnRegister(Notify(this, &UIEventRecord::OnLoaded));
        screen->onScreenDisplayed.UnRegister(Notify(this, &UIEventRecord::OnDisplayed));
        screen->onScreenEnabled.UnRegister(Notify(this, &UIEventRecord::OnEnabled));
        screen->onScreenDisabled.UnRegister(Notify(this, &UIEventRecord::OnDisabled));
        screen->onScreenTransitionInComplete.UnRegister(Notify(this, &UIEventRecord::OnTransitionInComplete));
    }
}

void UIEventRecord::Loaded(Component* c)
{
    // Recorded before the screen's own callbacks are attached, so this name precedes theirs. The
    // cast below is unchecked: the component must be a ComponentScreen.
    names.emplace_back("screenLoaded");
    // The screen's own events, from before its first one is raised.
    auto* screen = static_cast<ComponentScreen*>(c);
    screen->onScreenLoaded.Register(Notify(this, &UIEventRecord::OnLoaded));
    screen->onScreenDisplayed.Register(Notify(this, &UIEventRecord::OnDisplayed));
    screen->onScreenEnabled.Register(Notify(this, &UIEventRecord::OnEnabled));
    screen->onScreenDisabled.Register(Notify(this, &UIEventRecord::OnDisabled));
    screen->onScreenTransitionInComplete.Register(Notify(this, &UIEventRecord::OnTransitionInComplete));
    screens.emplace_back(screen);
}

void UIEventRecord::OnMessage(const KestUI::UIMessageData& message, int32_t&, bool&)
{
    // The handler's selector names the Command type, and the unchecked payload cast relies on
    // that. A text of "Close" is recorded as "Command Close"; the two reference parameters are
    // left as they came.
    names.push_back(std::string("Command ") +
                    static_cast<const KestUI::UIMessageDataText*>(message.payload)->GetText().CStr());
}

} // namespace UITestSupport
