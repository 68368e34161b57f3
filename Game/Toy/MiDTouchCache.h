// The recogniser's memory of touch frames: every touch of a touch event as
// one entry, the newest first, the last ten kept. Fixed-size storage: caching
// a frame allocates nothing.
#pragma once

#include "Game/Toy/SGPoint.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct MiDTouchEvent
{
    SGPoint point;
    double time = 0.0;
    bool began = false;
    bool ended = false;
};

struct MiDTouchCacheElement
{
    MiDTouchEvent event;

    SGPoint touchPoint() const { return event.point; }
};

class MiDTouchCacheEntry
{
public:
    static constexpr int32_t kMaxTouches = 11;

    MiDTouchCacheEntry() = default;
    // Keeps the first min(n, 11) events.
    MiDTouchCacheEntry(const MiDTouchEvent* events, int32_t n, double entryTime);

    int32_t count() const { return touchCount; }
    // Element i, or element 0 when i is not below the count.
    const MiDTouchCacheElement& cacheElement(int32_t i) const;
    double Time() const { return time; }

private:
    double time = 0.0;
    int32_t touchCount = 0;
    std::array<MiDTouchCacheElement, kMaxTouches> elements{};
};

class MiDTouchCache
{
public:
    static constexpr int32_t kCapacity = 10;

    // Puts the entry first, moving the others one place on and dropping the
    // oldest when ten are held.
    void addEntry(const MiDTouchCacheEntry& entry);
    void Clear() { entryCount = 0; }
    int32_t Count() const { return entryCount; }
    // Null when the cache is empty.
    const MiDTouchCacheEntry* Newest() const { return entryCount > 0 ? &entries[0] : nullptr; }
    const MiDTouchCacheEntry* Entry(int32_t i) const { return i >= 0 && i < entryCount ? &entries[i] : nullptr; }

private:
    std::array<MiDTouchCacheEntry, kCapacity> entries{};
    int32_t entryCount = 0;
};
