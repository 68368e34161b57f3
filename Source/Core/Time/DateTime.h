// A calendar snapshot: whether it is local time, then the nine fields of the
// C library's broken-down time in its order (so year counts from 1900, month
// from 0 and the daylight-saving flag may be negative for "unknown").
#pragma once

#include <cstdint>

namespace Pelvane
{

struct DateTime
{
    int32_t isLocal;
    int32_t seconds;
    int32_t minutes;
    int32_t hours;
    int32_t dayOfMonth;
    int32_t month;
    int32_t yearsSince1900;
    int32_t dayOfWeek;
    int32_t dayOfYear;
    int32_t daylightSaving;

    // Breaks the calendar time of now (GetTimeSeconds) down into local time
    // when local is 1, else UTC, and stores local in isLocal. When the time
    // cannot be broken down, logs it, zeroes the fields and answers false.
    static bool Now(DateTime& out, int32_t local);
};

} // namespace Pelvane
