// Hands out objects from one preallocated array.
//
// All n objects are default-constructed when the pool is created and live
// until it is destroyed; Take and Return only move pointers on a stack of free
// objects, so an object keeps whatever state its last user left in it.
// Rules for callers: one thread; return an object only to its own pool, once.
// Objects still taken when the pool is destroyed become invalid.
#pragma once

#include "Core/Log.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Pelvane
{

template <typename T>
class FixedObjectPool
{
public:
    FixedObjectPool() = default;
    ~FixedObjectPool() { Destroy(); }

    FixedObjectPool(const FixedObjectPool&) = delete;
    FixedObjectPool& operator=(const FixedObjectPool&) = delete;

    // Builds n objects, all free. A pool already built is destroyed first.
    // False (and an empty pool) when n is 0 or memory is exhausted.
    bool Create(uint32_t n)
    {
        Destroy();
        if (n == 0)
            return false;
        objects = new (std::nothrow) T[n];
        freeStack = new (std::nothrow) T*[n];
        if (objects == nullptr || freeStack == nullptr)
        {
            PELVANE_LOG_ERROR("FixedObjectPool: cannot allocate %u objects of %zu bytes", n, sizeof(T));
            Destroy();
            return false;
        }
        // Stacked in reverse so that the first Take hands out the first object.
        for (uint32_t i = 0; i < n; ++i)
            freeStack[i] = &objects[n - 1 - i];
        freeCount = n;
        capacity = n;
        return true;
    }

    // A free object, or null when every object is taken.
    T* Take()
    {
        if (freeCount == 0)
            return nullptr;
        return freeStack[--freeCount];
    }

    // Puts an object back. Pointers outside the pool, and returns beyond the
    // pool's capacity, are refused with a log line: they would overrun the
    // free stack.
    bool Return(T* object)
    {
        if (object == nullptr)
            return false;
        if (!Holds(object))
        {
            PELVANE_LOG_ERROR("FixedObjectPool: %p is not an object of this pool", static_cast<void*>(object));
            return false;
        }
        if (freeCount == capacity)
        {
            PELVANE_LOG_ERROR("FixedObjectPool: object %p returned while every object is free", static_cast<void*>(object));
            return false;
        }
        freeStack[freeCount++] = object;
        return true;
    }

    void Destroy()
    {
        delete[] objects;
        delete[] freeStack;
        objects = nullptr;
        freeStack = nullptr;
        freeCount = 0;
        capacity = 0;
    }

    uint32_t GetFreeCount() const { return freeCount; }
    uint32_t GetCapacity() const { return capacity; }

private:
    bool Holds(const T* object) const
    {
        if (objects == nullptr)
            return false;
        // Compared as addresses: the pointer may lie anywhere.
        uintptr_t first = reinterpret_cast<uintptr_t>(objects);
        uintptr_t address = reinterpret_cast<uintptr_t>(object);
        if (address < first || address >= first + sizeof(T) * static_cast<uintptr_t>(capacity))
            return false;
        return (address - first) % sizeof(T) == 0;
    }

    T* objects = nullptr;
    T** freeStack = nullptr;
    uint32_t freeCount = 0;
    uint32_t capacity = 0;
};

} // namespace Pelvane
