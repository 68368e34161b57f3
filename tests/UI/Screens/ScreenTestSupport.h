// Helpers for the screen tests: a recorder of the UI manager's screen events
// and of a screen's own events, in the order they are raised, and a screen
// made directly under the root.
#pragma once

#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScreenTest
{

// Registers with the manager's six events on construction and takes them off on destruction, so a
// record in a test's scope hears just what happens while it lives. A screen's own events are heard
// only after Watch. Both kinds go into one list, where the manager's names start in lower case and
// the screen's with "On", so a test can check how the two interleave.
class EventRecord
{
public:
    using Notify = KestUI::UIManager::NotifyEvent::DelegateType;

    EventRecord()
    {
        KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
        manager.screenLoaded.Register(Notify(this, &EventRecord::Loaded));
        manager.screenDisabled.Register(Notify(this, &EventRecord::Disabled));
        manager.screenDisplayed.Register(Notify(this, &EventRecord::Displayed));
        manager.screenEnabled.Register(Notify(this, &EventRecord::Enabled));
        manager.screenRemoved.Register(Notify(this, &EventRecord::Removed));
        manager.triggerFired.Register(Notify(this, &EventRecord::TriggerFired));
    }

    // Each delegate is built again from the same object and method, so the six pairs here must
    // stay the same as those in the constructor; an event added there needs its line here too.
    ~EventRecord()
    {
        KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
        manager.screenLoaded.UnRegister(Notify(this, &EventRecord::Loaded));
        manager.screenDisabled.UnRegister(Notify(this, &EventRecord::Disabled));
        manager.screenDisplayed.UnRegister(Notify(this, &EventRecord::Displayed));
        manager.screenEnabled.UnRegister(Notify(this, &EventRecord::Enabled));
        manager.screenRemoved.UnRegister(Notify(this, &EventRecord::Removed));
        manager.triggerFired.UnRegister(Notify(this, &EventRecord::TriggerFired));
    }

    // The manager's delegates hold this object's address. A copy would not be registered, yet its
    // destructor would run UnRegister all the same.
    EventRecord(const EventRecord&) = delete;
    EventRecord& operator=(const EventRecord&) = delete;

    // Records the screen's six events too.
    void Watch(KestUI::ComponentScreen& screen)
    {
        screen.onScreenLoaded.Register(Notify(this, &EventRecord::OnLoaded));
        screen.onScreenDisplayed.Register(Notify(this, &EventRecord::OnDisplayed));
        screen.onScreenRemoved.Register(Notify(this, &EventRecord::OnRemoved));
        screen.onScreenEnabled.Register(Notify(this, &EventRecord::OnEnabled));
        screen.onScreenDisabled.Register(Notify(this, &EventRecord::OnDisabled));
        screen.onScreenTransitionInComplete.Register(Notify(this, &EventRecord::OnTransitionInComplete));
    }

    // The names recorded since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping with a fresh vector leaves the record empty, so the next call returns only what
        // a later step raised.
        out.swap(names);
        return out;
    }

private:
    // The handlers drop the component they are given, so a record tells which event came and when,
    // but not from which screen.
    void Loaded(KestUI::Component*) { names.emplace_back("screenLoaded"); }
    void Disabled(KestUI::Component*) { names.emplace_back("screenDisabled"); }
    void Displayed(KestUI::Component*) { names.emplace_back("screenDisplayed"); }
    void Enabled(KestUI::Component*) { names.emplace_back("screenEnabled"); }
    void Removed(KestUI::Component*) { names.emplace_back("screenRemoved"); }
    void TriggerFired(KestUI::Component*) { names.emplace_back("triggerFired"); }
    void OnLoaded(KestUI::Component*) { names.emplace_back("OnScreenLoaded"); }
    void OnDisplayed(KestUI::Component*) { names.emplace_back("OnScreenDisplayed"); }
    void OnRemoved(KestUI::Component*) { names.emplace_back("OnScreenRemoved"); }
    void OnEnabled(KestUI::Component*) { names.emplace_back("OnScreenEnabled"); }
    void OnDisabled(KestUI::Component*) { names.emplace_back("OnScreenDisabled"); }
    void OnTransitionInComplete(KestUI::Component*) { names.emplace_back("OnScreenTransitionInComplete"); }

    std::vector<std::string> names;
};

// A disabled, unloaded screen of that name under the root.
template <typename T = KestUI::ComponentScreen>
T* AddScreen(const char* name)
{
    T* screen = new T();
    screen->SetName(Pelvane::AsciiString(name));
    // Disabled before it is added, so the root never holds it in the enabled state.
    screen->SetEnabled(false);
    KestUI::UIManager::GetInstance().GetRoot()->AddChild(screen);
    return screen;
}

// T must be exactly the type the property was made with, since the cast below is not checked at
// run time.
template <typename T>
void SetValue(KestUI::Component& component, const char* name, const T& value)
{
    auto* property = component.FindProperty(Pelvane::AsciiString(name));
    // Stops before the cast result is used through null. ASSERT_NE returns from this helper only,
    // so the calling test runs on with the failure recorded.
    ASSERT_NE(property, nullptr) << name;
    static_cast<KestUI::TypedComponentProperty<T>*>(property)->SetValue(value);
}

// Wraps the text first so that T becomes AsciiString and not a character pointer.
inline void SetText(KestUI::Component& component, const char* name, const char* text)
{
    SetValue(component, name, Pelvane::AsciiString(text));
}

} // namespace ScreenTest
