/*
 * Splits the seconds from GetTimeSeconds into calendar fields with the C library's reentrant
 * calls, then copies them out one by one without adjusting any.
 */
#include "Core/Time/DateTime.h"

#include "Core/Log.h"
#include "Core/Time/Clock.h"

#include <ctime>

namespace Pelvane
{

bool DateTime::Now(DateTime& out, int32_t local)
{
    int64_t seconds = GetTimeSeconds();
    std::time_t now = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // Only exactly 1 selects local time: a value of 2 breaks down as UTC, yet isLocal still stores
    // 2.
    bool broken = local == 1 ? localtime_r(&now, &parts) != nullptr : gmtime_r(&now, &parts) != nullptr;
    if (!broken)
    {
        PELVANE_LOG_ERROR("DateTime::Now: cannot break down time %lld", static_cast<long long>(seconds));
        out = DateTime{};
        out.isLocal = local;
        return false;
    }
    out.isLocal = local;
    out.seconds = parts.tm_sec;
    out.minutes = parts.tm_min;
    out.hours = parts.tm_hour;
    out.dayOfMonth = parts.tm_mday;
    out.month = parts.tm_mon;
    out.yearsSince1900 = parts.tm_year;
    out.dayOfWeek = parts.tm_wday;
    out.dayOfYear = parts.tm_yday;
    out.daylightSaving = parts.tm_isdst;
    return true;
}

} // namespace Pelvane
