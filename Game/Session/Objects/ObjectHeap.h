// The object heap: one fixed arena holding every game object of a session.
//
// The game task makes it at its first start and destroys it when it exits,
// after the object manager has deleted every object, so a whole session's
// objects go at once and play never touches the general heap for them.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class ObjectHeap
{
public:
    // The size the game task makes it with.
    static constexpr uint32_t kDefaultSize = 0x20000;

    // Makes the heap of that size. Refused with a warning (false) while one
    // exists, since its objects would be lost.
    static bool Create(uint32_t size);
    // A block from the heap, or null when there is no heap or it cannot
    // supply the block.
    static void* Alloc(uint32_t size);
    // Hands a block back; null is ignored.
    static void Free(void* block);
    // Deletes the heap, whatever blocks are still in use, and forgets its size.
    static void Destroy();
    static bool Exists();
    static uint32_t GetSize();
    // Bytes taken from the arena so far (0 without a heap).
    static size_t GetUsedBytes();
};
