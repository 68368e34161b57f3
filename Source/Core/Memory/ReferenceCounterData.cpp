#include "Core/Memory/ReferenceCounterData.h"

#include "Core/Memory/WeakHandle.h"
#include "Core/Threads/Atomic.h"
#include "Core/Threads/Scheduler.h"

namespace Pelvane
{

__ReferenceCounterData::~__ReferenceCounterData()
{
    // Objects destroyed without going through Release (members, objects on
    // the stack) still have to close their handle, or a WeakPtr would lock
    // freed memory.
    if (weak != nullptr)
    {
        RetireWeakHandle();
    }
}

void __ReferenceCounterData::DeleteThis() const
{
    delete this;
}

int __ReferenceCounterData::AddReference() const
{
    return AtomicIncrement(&count);
}

bool __ReferenceCounterData::TryAddReference() const
{
    int seen = AtomicLoad(&count);
    while (seen > 0)
    {
        const int found = AtomicCompareExchange(&count, seen + 1, seen);
        if (found == seen)
        {
            return true;
        }
        seen = found;
    }
    return false;
}

int __ReferenceCounterData::Release() const
{
    const int remaining = AtomicDecrement(&count);
    if (remaining != 0)
    {
        return remaining;
    }

    // The count reached 0 and lockers only add to a count above 0, so this
    // thread alone decides the object's end. Close the handle first, so that
    // nobody locks the object while its destructors run.
    if (AtomicLoad(&weak) != nullptr)
    {
        RetireWeakHandle();
    }
    DeleteThis();
    return 0;
}

int __ReferenceCounterData::GetReferenceCount() const
{
    return AtomicLoad(&count);
}

WeakHandle* __ReferenceCounterData::AcquireWeakHandle() const
{
    WeakHandle* handle = AtomicLoad(&weak);
    if (handle != nullptr)
    {
        return handle;
    }

    WeakHandle* created = new WeakHandle;
    created->AddReference();
    AtomicStore(&created->live, 1);
    WeakHandle* found = AtomicCompareExchangePointer(&weak, created, static_cast<WeakHandle*>(nullptr));
    if (found != nullptr)
    {
        // Another thread installed its handle first; share that one.
        created->Release();
        return found;
    }
    return created;
}

void __ReferenceCounterData::RetireWeakHandle() const
{
    WeakHandle* handle = AtomicExchange(&weak, static_cast<WeakHandle*>(nullptr));
    // A pinning locker holds `live` above 1 for a few instructions only; it
    // finds the count at 0 and lets go.
    while (!AtomicCompareAndSwap(&handle->live, 0, 1))
    {
        Scheduler::Yield();
    }
    handle->Release();
}

bool WeakHandle::Pin()
{
    int seen = AtomicLoad(&live);
    while (seen != 0)
    {
        const int found = AtomicCompareExchange(&live, seen + 1, seen);
        if (found == seen)
        {
            return true;
        }
        seen = found;
    }
    return false;
}

void WeakHandle::Unpin()
{
    AtomicDecrement(&live);
}

bool WeakHandle::IsLive() const
{
    return AtomicLoad(&live) != 0;
}

} // namespace Pelvane
