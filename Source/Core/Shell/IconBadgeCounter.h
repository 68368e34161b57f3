// The number shown on the application's icon; the engine base of the online
// service's message list.
//
// This platform has no icon badge: the count is kept and handed to the badge
// hook when one is installed (a desktop integration could show it).
//
// The current item is a reference-counted object that the counter holds one
// reference to: setting another item or deleting the counter releases it.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"

#include <cstdint>

namespace Pelvane
{

class IconBadgeCounter
{
public:
    using BadgeHook = void (*)(int32_t count);

    IconBadgeCounter() = default;
    virtual ~IconBadgeCounter() = default;
    IconBadgeCounter(const IconBadgeCounter&) = delete;
    IconBadgeCounter& operator=(const IconBadgeCounter&) = delete;

    virtual int32_t GetBadgeCount() const { return badgeCount; }
    virtual __ReferenceCounterData* GetCurrentItem() const { return currentItem.Get(); }
    virtual void Update() {}
    // 0 removes the badge.
    virtual void SetBadgeCount(int32_t n);

    static void SetBadgeHook(BadgeHook hook);

protected:
    // Holds item (null: none) and releases the item held before.
    void SetCurrentItem(__ReferenceCounterData* item) { currentItem = item; }

    int32_t badgeCount = 0;

private:
    SmartPtr<__ReferenceCounterData> currentItem;
};

} // namespace Pelvane
