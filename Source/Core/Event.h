// Events: multicast lists of delegates.
//
// `MulticastEvent<A...>`, with the names `Event0`, `Event1<T>`,
// `Event2<A, B>` and `Event3<A, B, C>` by arity, holds delegates
// `DelegateN<void, ...>` of the same argument types and calls them in
// registration order. A handler may register or unregister handlers, and
// raise the event again, while it is being raised: such changes are stamped
// with the firing depth and settled when the outermost raise ends, so the
// walk in progress never meets a freed entry.
//
// Rules for callers: an event belongs to the thread that raises it (it is not
// locked), and must not be destroyed or assigned to while it is being raised.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

namespace Pelvane
{

template <typename... A>
class MulticastEvent
{
public:
    using DelegateType = Delegate<void, A...>;

    // The state of one entry.
    enum : int32_t
    {
        StateActive = 0,
        StateAdded = 1,   // registered during a raise
        StateRemoved = 2, // unregistered during a raise
    };

    // One registered handler with its stamp; depth is 0 when unmarked.
    struct EventDelegate
    {
        DelegateType delegate;
        int32_t depth = 0;
        int32_t state = StateActive;
        EventDelegate* next = nullptr;
    };

    MulticastEvent() = default;

    ~MulticastEvent()
    {
        Clear();
    }

    // Copies the list: every delegate is cloned, stamps and states kept.
    MulticastEvent(const MulticastEvent& other)
    {
        CopyFrom(other);
    }

    MulticastEvent& operator=(const MulticastEvent& other)
    {
        if (this != &other)
        {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }

    // Appends a copy of the delegate; duplicates are allowed and each is
    // called. During a raise the entry waits for that raise to end.
    void Register(const DelegateType& delegate)
    {
        EventDelegate* entry = Append(delegate);
        if (depth > 0)
        {
            entry->depth = depth;
            entry->state = StateAdded;
            ++pending;
        }
    }

    // Removes every entry equal to the delegate. During a raise they are only
    // marked, are no longer called, and go when the outermost raise ends.
    void UnRegister(const DelegateType& delegate)
    {
        if (depth > 0)
        {
            for (EventDelegate* entry = head; entry != nullptr; entry = entry->next)
            {
                if (entry->delegate == delegate)
                {
                    entry->depth = depth;
                    entry->state = StateRemoved;
                    ++pending;
                }
            }
            return;
        }
        EventDelegate** link = &head;
        tail = nullptr;
        while (*link != nullptr)
        {
            EventDelegate* entry = *link;
            if (entry->delegate == delegate)
            {
                *link = entry->next;
                delete entry;
            }
            else
            {
                tail = entry;
                link = &entry->next;
            }
        }
    }

    // Calls every handler that was registered before this raise (or before an
    // enclosing one) and not unregistered since.
    void Fire(A... args)
    {
        ++depth;
        EventDelegate* entry = head;
        while (entry != nullptr)
        {
            if (entry->depth == 0 || (entry->depth < depth && entry->state == StateAdded))
            {
                entry->delegate.Call(args...);
            }
            // Read only now: the call may have appended entries.
            entry = entry->next;
        }
        EndFire();
    }

    // Whether an entry equal to the delegate is registered and not marked
    // for removal.
    bool IsRegistered(const DelegateType& delegate) const
    {
        for (const EventDelegate* entry = head; entry != nullptr; entry = entry->next)
        {
            if (entry->delegate == delegate && entry->state != StateRemoved)
            {
                return true;
            }
        }
        return false;
    }

    // Raises in progress, counting nested ones.
    int32_t GetDepth() const
    {
        return depth;
    }

    // Entries still carrying a mark (an upper bound while raising).
    int32_t GetPending() const
    {
        return pending;
    }

    // Entries in the list, including those marked for removal.
    int32_t GetEntryCount() const
    {
        int32_t count = 0;
        for (const EventDelegate* entry = head; entry != nullptr; entry = entry->next)
        {
            ++count;
        }
        return count;
    }

private:
    // Ends one raise and settles what changed during it.
    void EndFire()
    {
        --depth;
        if (pending == 0)
        {
            return;
        }
        pending = 0;
        EventDelegate** link = &head;
        tail = nullptr;
        while (*link != nullptr)
        {
            EventDelegate* entry = *link;
            if (entry->depth > depth)
            {
                if (entry->state == StateRemoved)
                {
                    if (depth == 0)
                    {
                        *link = entry->next;
                        delete entry;
                        continue;
                    }
                }
                else if (entry->state == StateAdded)
                {
                    entry->depth = depth;
                    if (depth == 0)
                    {
                        entry->state = StateActive;
                    }
                }
            }
            if (entry->state != StateActive)
            {
                ++pending;
            }
            tail = entry;
            link = &entry->next;
        }
    }

    EventDelegate* Append(const DelegateType& delegate)
    {
        EventDelegate* entry = new EventDelegate{delegate};
        if (tail == nullptr)
        {
            head = entry;
        }
        else
        {
            tail->next = entry;
        }
        tail = entry;
        return entry;
    }

    void CopyFrom(const MulticastEvent& other)
    {
        for (const EventDelegate* source = other.head; source != nullptr; source = source->next)
        {
            EventDelegate* entry = Append(source->delegate);
            entry->depth = source->depth;
            entry->state = source->state;
            if (entry->state != StateActive)
            {
                ++pending;
            }
        }
    }

    void Clear()
    {
        EventDelegate* entry = head;
        while (entry != nullptr)
        {
            EventDelegate* next = entry->next;
            delete entry;
            entry = next;
        }
        head = nullptr;
        tail = nullptr;
        pending = 0;
    }

    EventDelegate* head = nullptr;
    EventDelegate* tail = nullptr;
    int32_t depth = 0;
    int32_t pending = 0;
};

using Event0 = MulticastEvent<>;
template <typename T>
using Event1 = MulticastEvent<T>;
template <typename A, typename B>
using Event2 = MulticastEvent<A, B>;
template <typename A, typename B, typename C>
using Event3 = MulticastEvent<A, B, C>;

} // namespace Pelvane
