// Delivers game events to the listeners registered for their names.
//
// One list of listeners per name hash (so "OnMainMenu" and "onmainmenu" share
// a list), each an Event1 of the engine: listeners are called in the order
// they were added; one added during a delivery is first called by the next
// delivery (or by one nested in the running one), one removed during a
// delivery is not called again and leaves the list when the outermost
// delivery ends. A listener may therefore add and remove listeners and send
// events, the same one included, from inside its call.
//
// Rules for callers: main thread only (nothing is locked). A listener's
// object must be removed before it goes away. Lists are never dropped.
#pragma once

#include "Core/Delegate.h"
#include "Core/Event.h"
#include "Services/Framework/Event.h"

#include <cstdint>
#include <map>

namespace Pelvane
{

class EventDispatcher
{
public:
    using Listener = Delegate1<void, Event&>;

    // The program's dispatcher, made on first use; it lasts until exit.
    static EventDispatcher& GetInstance();

    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Appends a copy of the listener to the name's list; a listener added
    // twice is called twice.
    void AddListener(const char* name, const Listener& listener);
    // Removes every entry equal to the listener from the name's list.
    void RemoveListener(const char* name, const Listener& listener);
    // Calls the listeners of the event's name; none is no error.
    void Dispatch(Event& event);

    // The listeners of a name, those waiting to leave included (0 for a name
    // never listened to).
    int32_t GetListenerCount(const char* name) const;

private:
    using ListenerList = Event1<Event&>;

    std::map<uint32_t, ListenerList> lists;
};

} // namespace Pelvane
