// A single pointer slot that is written only by atomic exchange.
//
// The slot inside every SmartPtr. Writers swap a new value in and receive the
// old one, so two threads assigning the same slot each get back exactly one
// distinct old value to release.
#pragma once

#include "Core/Threads/Atomic.h"

namespace Pelvane
{

template <typename T>
class InterlockedPointer
{
public:
    InterlockedPointer() = default;
    explicit InterlockedPointer(T* p) : pointer(p) {}

    InterlockedPointer(const InterlockedPointer&) = delete;
    InterlockedPointer& operator=(const InterlockedPointer&) = delete;

    T* Get() const
    {
        return AtomicLoad(&pointer);
    }

    // Stores p and returns the pointer it replaced.
    T* Exchange(T* p)
    {
        return AtomicExchange(&pointer, p);
    }

private:
    T* pointer = nullptr;
};

} // namespace Pelvane
