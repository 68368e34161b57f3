/*
 * Turns float seconds into whole milliseconds, working in double and checking the range before the
 * cast, because converting an out-of-range value is undefined.
 */
#include "UI/Values/UITime.h"

#include <limits>

namespace KestUI
{

void UITime::SetSeconds(float seconds)
{
    const double scaled = static_cast<double>(seconds) * 1000.0 + 0.5;
    if (!(scaled >= 0.0)) // negative or NaN
        milliseconds = 0;
    else if (scaled >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        milliseconds = std::numeric_limits<uint32_t>::max();
    else
        milliseconds = static_cast<uint32_t>(scaled);
}

} // namespace KestUI
