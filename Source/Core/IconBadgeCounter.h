// The number shown on the application's icon; the engine base of the online
// service's message list.
//
// This platform has no icon badge: the count is kept and handed to the badge
// hook when one is installed (a desktop integration could show it).
#pragma once

#include <cstdint>

namespace Pelvane
{

class IconBadgeCounter
{
public:
    using BadgeHook = void (*)(int32_t count);

    IconBadgeCounter() = default;
    virtual ~IconBadgeCounter() = default;

    virtual int32_t GetBadgeCount() const { return badgeCount; }
    virtual void* GetCurrentItem() const { return currentItem; }
    virtual void Update() {}
    // 0 removes the badge.
    virtual void SetBadgeCount(int32_t n);

    static void SetBadgeHook(BadgeHook hook);

protected:
    int32_t badgeCount = 0;
    void* currentItem = nullptr;
};

} // namespace Pelvane
