#include "Services/Framework/EventDispatcher.h"

#include "Core/Strings/StringHash.h"

#include <cstring>

namespace Pelvane
{

namespace
{

uint32_t NameHash(const char* name)
{
    return name != nullptr ? HashString(name, unsigned(std::strlen(name))) : 0;
}

} // namespace

EventDispatcher& EventDispatcher::GetInstance()
{
    // Never destroyed, so that a listener removing itself from a static
    // object's destructor still finds it.
    static EventDispatcher* instance = new EventDispatcher();
    return *instance;
}

void EventDispatcher::AddListener(const char* name, const Listener& listener)
{
    // Map nodes stay where they are, so a list being delivered survives the
    // creation of another name's list from inside a listener.
    lists[NameHash(name)].Register(listener);
}

void EventDispatcher::RemoveListener(const char* name, const Listener& listener)
{
    const auto found = lists.find(NameHash(name));
    if (found != lists.end())
        found->second.UnRegister(listener);
}

void EventDispatcher::Dispatch(Event& event)
{
    const auto found = lists.find(event.GetNameHash());
    if (found != lists.end())
        found->second.Fire(event);
}

int32_t EventDispatcher::GetListenerCount(const char* name) const
{
    const auto found = lists.find(NameHash(name));
    return found != lists.end() ? found->second.GetEntryCount() : 0;
}

} // namespace Pelvane
