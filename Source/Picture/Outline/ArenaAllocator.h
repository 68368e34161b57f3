// A standard-library allocator over a BlockAllocator, so that the vectors and
// maps of one geometry arena draw from the arena's own chunks and go with it.
// The block allocator must outlive every container that uses it.
#pragma once

#include "Core/Memory/BlockAllocator.h"

#include <cstddef>
#include <new>

namespace Pelvane
{

template <typename T>
class ArenaAllocator
{
public:
    using value_type = T;

    explicit ArenaAllocator(BlockAllocator* blocks) : allocator(blocks) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) : allocator(other.GetBlockAllocator())
    {
    }

    T* allocate(size_t n)
    {
        void* p = allocator->Allocate(n * sizeof(T));
        if (p == nullptr)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t) { allocator->Free(p); }

    BlockAllocator* GetBlockAllocator() const { return allocator; }

    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const
    {
        return allocator == other.GetBlockAllocator();
    }

private:
    BlockAllocator* allocator;
};

} // namespace Pelvane
