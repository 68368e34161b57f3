/*
 * Copies touch events into fixed-size frames and keeps the frames in an array ordered newest
 * first.
 */
#include "Game/Toy/MiDTouchCache.h"

MiDTouchCacheEntry::MiDTouchCacheEntry(const MiDTouchEvent* events, int32_t n, double entryTime)
    : time(entryTime)
{
    touchCount = n < 0 ? 0 : (n > kMaxTouches ? kMaxTouches : n);
    for (int32_t i = 0; i < touchCount; ++i)
        elements[static_cast<std::size_t>(i)].event = events[i];
}

const MiDTouchCacheElement& MiDTouchCacheEntry::cacheElement(int32_t i) const
{
    return elements[i >= 0 && i < touchCount ? static_cast<std::size_t>(i) : 0];
}

void MiDTouchCache::addEntry(const MiDTouchCacheEntry& entry)
{
    const int32_t kept = entryCount < kCapacity ? entryCount : kCapacity - 1;
    // Runs from the old end so that each entry is copied before it is overwritten; with ten held,
    // kept is 9 and the last one is lost.
    for (int32_t i = kept; i > 0; --i)
        entries[static_cast<std::size_t>(i)] = entries[static_cast<std::size_t>(i - 1)];
    entries[0] = entry;
    entryCount = kept + 1;
}
