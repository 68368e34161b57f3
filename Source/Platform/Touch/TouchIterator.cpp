/*
 * Walks the sixteen slots from before the first, skipping those whose sequence is 0.
 */
#include "Platform/Touch/TouchIterator.h"

namespace Pelvane
{

bool TouchIterator::Next()
{
    while (++index < SlotCount)
    {
        if (slots[index].sequence != 0)
        {
            return true;
        }
    }
    // Pinned to the end, so repeated calls cannot run the index on and finished iterators over the
    // same slots compare equal.
    index = SlotCount;
    return false;
}

const TouchSlot* TouchIterator::Get() const
{
    return (index >= 0 && index < SlotCount) ? &slots[index] : nullptr;
}

bool TouchIterator::Equals(const TouchIterator& other) const
{
    return slots == other.slots && index == other.index;
}

void TouchIterator::Clone(TouchIteratorHolder& holder) const
{
    holder.Construct<TouchIterator>(*this);
}

} // namespace Pelvane
