// A pointer that observes a reference-counted object without keeping it
// alive, and that can be turned back into a SmartPtr while the object lives.
//
// Rules: take a WeakPtr to an object only while it is alive (see
// __ReferenceCounterData). One WeakPtr variable is not to be assigned on one
// thread while another reads it; give each thread its own copy.
#pragma once

#include "Core/Memory/SmartPtr.h"

#include <cstddef>

namespace Pelvane
{

template <typename T>
class WeakPtr
{
public:
    WeakPtr() = default;
    WeakPtr(std::nullptr_t) {}
    WeakPtr(T* p) { Assign(p); }
    WeakPtr(const SmartPtr<T>& p) { Assign(p.Get()); }

    WeakPtr& operator=(T* p)
    {
        Assign(p);
        return *this;
    }

    WeakPtr& operator=(const SmartPtr<T>& p)
    {
        Assign(p.Get());
        return *this;
    }

    WeakPtr& operator=(std::nullptr_t)
    {
        Clear();
        return *this;
    }

    void Clear()
    {
        object = nullptr;
        handle.Clear();
    }

    // The object while a SmartPtr still holds it; null once it is gone (its
    // memory may since have been reused) or when this WeakPtr is empty.
    SmartPtr<T> Lock() const
    {
        SmartPtr<T> result;
        WeakHandle* h = handle.Get();
        if (h == nullptr || !h->Pin())
        {
            return result;
        }
        // Pinned: the object cannot be destroyed until Unpin.
        if (object != nullptr && static_cast<const __ReferenceCounterData*>(object)->TryAddReference())
        {
            result.Adopt(object);
        }
        h->Unpin();
        return result;
    }

    // Whether the observed object has been destroyed (or nothing is observed).
    bool Expired() const
    {
        const WeakHandle* h = handle.Get();
        return h == nullptr || !h->IsLive();
    }

    const SmartPtr<WeakHandle>& GetHandle() const { return handle; }

private:
    void Assign(T* p)
    {
        object = p;
        if (p == nullptr)
        {
            handle.Clear();
            return;
        }
        handle.SetPtr(static_cast<const __ReferenceCounterData*>(p)->AcquireWeakHandle());
    }

    T* object = nullptr;
    SmartPtr<WeakHandle> handle;
};

} // namespace Pelvane
