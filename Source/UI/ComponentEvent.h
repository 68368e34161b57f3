// Named events of UI components.
//
// A component event pairs a command script with a list of delegates. Raising
// it runs the script first and calls the delegates only when the script ran
// to its end. Command scripts arrive with the script subsystem: until then no
// event carries one, and `ComponentEventBase::RunScript` always answers that
// the (absent) script ran to its end.
//
// Rule for callers: an event belongs to its component and to the main thread;
// delegates may register and unregister delegates while it is raised.
#pragma once

#include "Core/Event.h"

namespace KestUI
{

class Component;
class CommandScript;

// What every component event has, whatever its delegates' arguments: the
// owner and the script seam. Components keep their named events by this type.
class ComponentEventBase
{
public:
    ComponentEventBase() = default;
    virtual ~ComponentEventBase() = default;

    ComponentEventBase(const ComponentEventBase&) = delete;
    ComponentEventBase& operator=(const ComponentEventBase&) = delete;

    void SetOwner(Component* component) { owner = component; }
    Component* GetOwner() const { return owner; }

    // The event's command script; null while the event has none.
    CommandScript* GetScript() const { return script; }

    // Runs the command script; true when it ran to its end (an event without
    // a script always does).
    bool RunScript() { return script == nullptr; }

    // Registered delegates, including those marked for removal.
    virtual int GetDelegateCount() const = 0;

private:
    Component* owner = nullptr;
    CommandScript* script = nullptr;
};

// An event whose delegates take the arguments A.
template <typename... A>
class ComponentEvent final : public ComponentEventBase
{
public:
    using DelegateType = typename Pelvane::Event<A...>::DelegateType;

    void Register(const DelegateType& delegate) { delegates.Register(delegate); }
    void UnRegister(const DelegateType& delegate) { delegates.UnRegister(delegate); }
    bool IsRegistered(const DelegateType& delegate) const { return delegates.IsRegistered(delegate); }

    // Runs the script, then, when it ran to its end, every delegate.
    void Raise(A... args)
    {
        if (RunScript())
        {
            delegates.Fire(args...);
        }
    }

    int GetDelegateCount() const override { return delegates.GetEntryCount(); }

    Pelvane::Event<A...>& GetDelegates() { return delegates; }

private:
    Pelvane::Event<A...> delegates;
};

} // namespace KestUI
