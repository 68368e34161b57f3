// An iterator over the occupied latched slots of a touch device.
//
// Lives in a TouchIteratorHolder (inline storage, no allocation); valid while
// its device lives and between two frames.
#pragma once

#include "Core/Memory/StackAllocatedPointer.h"
#include "Platform/Touch/TouchSlot.h"

#include <cstdint>

namespace Pelvane
{

class TouchIterator;
using TouchIteratorHolder = StackAllocatedPointer<TouchIterator, 4 * sizeof(void*)>;

class TouchIterator
{
public:
    static constexpr int32_t SlotCount = 16;

    explicit TouchIterator(const TouchSlot* first) : slots(first) {}
    virtual ~TouchIterator() = default;

    // Moves to the next occupied slot; false (and past the end) when none.
    virtual bool Next();
    // The slot at the current position; null before the first or past the end.
    virtual const TouchSlot* Get() const;
    virtual void Reset() { index = -1; }
    virtual bool Equals(const TouchIterator& other) const;
    virtual void Clone(TouchIteratorHolder& holder) const;

private:
    const TouchSlot* slots;
    int32_t index = -1;
};

} // namespace Pelvane
