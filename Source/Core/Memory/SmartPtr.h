// The intrusive strong pointer: one machine word, no allocation.
//
// Taking a pointer adds a reference to the object's own count, letting go
// drops it, and the last one to let go destroys the object. The slot changes
// only by atomic exchange, so distinct SmartPtrs to one object may be copied,
// assigned and cleared on any threads at once, and several threads may assign
// one shared SmartPtr at once.
//
// Rule: copying from a SmartPtr slot is safe only while no other thread may
// drop that slot's object (reassign or clear the slot) at the same moment;
// hand each thread a SmartPtr or a WeakPtr of its own instead.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/WeakHandle.h"
#include "Core/Threads/InterlockedPointer.h"

#include <cstddef>
#include <utility>

namespace Pelvane
{

template <typename T>
class WeakPtr;

template <typename T>
class SmartPtr
{
public:
    SmartPtr() = default;
    SmartPtr(std::nullptr_t) {}
    SmartPtr(T* p) { SetPtrCast(p); }
    SmartPtr(const SmartPtr& other) { SetPtrCast(other.Get()); }
    SmartPtr(SmartPtr&& other) noexcept : pointer(other.pointer.Exchange(nullptr)) {}

    template <typename U>
    SmartPtr(const SmartPtr<U>& other) { SetPtrCast(other.Get()); }

    ~SmartPtr() { Clear(); }

    SmartPtr& operator=(const SmartPtr& other)
    {
        SetPtrCast(other.Get());
        return *this;
    }

    SmartPtr& operator=(SmartPtr&& other) noexcept
    {
        if (this != &other)
        {
            Drop(pointer.Exchange(other.pointer.Exchange(nullptr)));
        }
        return *this;
    }

    template <typename U>
    SmartPtr& operator=(const SmartPtr<U>& other)
    {
        SetPtrCast(other.Get());
        return *this;
    }

    SmartPtr& operator=(T* p)
    {
        SetPtrCast(p);
        return *this;
    }

    SmartPtr& operator=(std::nullptr_t)
    {
        Clear();
        return *this;
    }

    // Takes p (any pointer convertible to T*). The new reference is added
    // before the old one is dropped, so assigning an object to itself is safe.
    template <typename U>
    void SetPtrCast(U* p)
    {
        T* target = p;
        if (target != nullptr)
        {
            Counter(target)->AddReference();
        }
        Drop(pointer.Exchange(target));
    }

    void SetPtr(T* p) { SetPtrCast(p); }

    void Clear() { Drop(pointer.Exchange(nullptr)); }

    T* Get() const { return pointer.Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    template <typename U>
    bool operator==(const SmartPtr<U>& other) const { return Get() == other.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    friend class WeakPtr<T>;

    static const __ReferenceCounterData* Counter(const T* p) { return p; }

    static void Drop(T* old)
    {
        if (old != nullptr)
        {
            Counter(old)->Release();
        }
    }

    // Takes over a reference that the caller has already added.
    void Adopt(T* p) { Drop(pointer.Exchange(p)); }

    InterlockedPointer<T> pointer;
};

} // namespace Pelvane
