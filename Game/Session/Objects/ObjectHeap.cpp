/*
 * Wraps a single memory heap behind static calls, so that game objects share one arena. Create has
 * to come before Alloc can supply anything, and Destroy ends the life of every block at once.
 * Without a heap the queries answer 0, false or null.
 */
#include "Game/Session/Objects/ObjectHeap.h"

#include "Core/Log.h"
#include "Core/Memory/MemoryHeap.h"

namespace
{
Pelvane::MemoryHeap* heap = nullptr;
uint32_t heapSize = 0;
} // namespace

bool ObjectHeap::Create(uint32_t size)
{
    if (heap != nullptr)
    {
        PELVANE_LOG_WARNING("ObjectHeap: a heap of %u bytes exists already", heapSize);
        return false;
    }
    heap = new Pelvane::MemoryHeap(size);
    heapSize = size;
    return true;
}

void* ObjectHeap::Alloc(uint32_t size)
{
    return heap != nullptr ? heap->Alloc(size, nullptr) : nullptr;
}

void ObjectHeap::Free(void* block)
{
    if (block == nullptr)
    {
        return;
    }
    // A block that outlived its heap is only logged, since its memory went with the arena.
    if (heap == nullptr)
    {
        PELVANE_LOG_ERROR("ObjectHeap: block %p freed after the heap was destroyed", block);
        return;
    }
    heap->Free(block);
}

void ObjectHeap::Destroy()
{
    delete heap;
    heap = nullptr;
    heapSize = 0;
}

bool ObjectHeap::Exists()
{
    return heap != nullptr;
}

uint32_t ObjectHeap::GetSize()
{
    return heapSize;
}

size_t ObjectHeap::GetUsedBytes()
{
    return heap != nullptr ? heap->GetUsedBytes() : 0;
}
