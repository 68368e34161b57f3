// Records what a displayed screen tells the world, in the order it comes:
// the manager's screen events, each loaded screen's own events, button
// presses and the text of every Command message.
//
// Rule: make it after the UI manager has started and before the screen is
// loaded (a screen's own events are heard from its screenLoaded on), and
// destroy it before the manager shuts down.
#pragma once

#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Manager/UIManager.h"
#include "UI/Manager/UIMessage.h"

#include <string>
#include <vector>

namespace UITestSupport
{

class UIEventRecord
{
public:
    UIEventRecord();
    ~UIEventRecord();
    UIEventRecord(const UIEventRecord&) = delete;
    UIEventRecord& operator=(const UIEventRecord&) = delete;

    // "screenLoaded", "OnScreenLoaded", ..., "buttonPressed", "Command <text>".
    std::vector<std::string> names;

private:
    using Notify = KestUI::UIManager::NotifyEvent::DelegateType;

    void Loaded(KestUI::Component* c);
    void Displayed(KestUI::Component*) { names.emplace_back("screenDisplayed"); }
    void Enabled(KestUI::Component*) { names.emplace_back("screenEnabled"); }
    void Disabled(KestUI::Component*) { names.emplace_back("screenDisabled"); }
    void Pressed(KestUI::Component*) { names.emplace_back("buttonPressed"); }
    void OnLoaded(KestUI::Component*) { names.emplace_back("OnScreenLoaded"); }
    void OnDisplayed(KestUI::Component*) { names.emplace_back("OnScreenDisplayed"); }
    void OnEnabled(KestUI::Component*) { names.emplace_back("OnScreenEnabled"); }
    void OnDisabled(KestUI::Component*) { names.emplace_back("OnScreenDisabled"); }
    void OnTransitionInComplete(KestUI::Component*) { names.emplace_back("OnScreenTransitionInComplete"); }
    void OnMessage(const KestUI::UIMessageData& message, int32_t&, bool&);

    KestUI::UIMessageHandler handler;
    // The screens whose own events are heard, to let go of them at the end.
    std::vector<KestUI::ComponentRef> screens;
};

} // namespace UITestSupport
