/*
 * Keeps the badge count in the object and passes each new value to one process-wide hook.
 */
#include "Core/Shell/IconBadgeCounter.h"

namespace Pelvane
{

namespace
{
IconBadgeCounter::BadgeHook badgeHook = nullptr;
}

void IconBadgeCounter::SetBadgeCount(int32_t n)
{
    badgeCount = n;
    if (badgeHook != nullptr)
        badgeHook(n);
}

void IconBadgeCounter::SetBadgeHook(BadgeHook hook)
{
    badgeHook = hook;
}

} // namespace Pelvane
