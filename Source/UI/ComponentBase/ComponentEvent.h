// Named events of UI components.
//
// A component event is a command script with a list of delegates. Raising it
// runs the script first (for the event's owner) and calls the delegates only
// when the script ran to its end; an event without command calls always does.
//
// Rule for callers: an event belongs to its component and to the main thread;
// delegates may register and unregister delegates while it is raised.
#pragma once

#include "Core/Event.h"
#include "UI/Scripts/CommandScript.h"

namespace KestUI
{

class Component;

// What every component event has, whatever its delegates' arguments: the
// owner and the command script. Components keep their named events by this
// type.
class ComponentEventBase : public CommandScript
{
public:
    ComponentEventBase() = default;
    virtual ~ComponentEventBase() = default;

    ComponentEventBase(const ComponentEventBase&) = delete;
    ComponentEventBase& operator=(const ComponentEventBase&) = delete;

    // Runs the command script; true when it ran to its end (a script
    // without calls always does).
    bool RunScript() { return Run() == 1; }

    // Registered delegates, including those marked for removal.
    virtual int GetDelegateCount() const = 0;
};

// An event whose delegates take the arguments A.
template <typename... A>
class ComponentEvent final : public ComponentEventBase
{
public:
    using DelegateType = typename Pelvane::MulticastEvent<A...>::DelegateType;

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

    Pelvane::MulticastEvent<A...>& GetDelegates() { return delegates; }

private:
    Pelvane::MulticastEvent<A...> delegates;
};

} // namespace KestUI
