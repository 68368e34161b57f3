/*
 * Each setter derives the other form of the time from the one it is given, so the two are written
 * together.
 */
#include "UI/Animation/AnimationTime.h"

#include <limits>

namespace KestUI
{

void AnimationTime::SetSeconds(float value)
{
    seconds = value > 0.0f ? value : 0.0f; // NaN fails the test too
    const double scaled = static_cast<double>(seconds) * 1000.0 + 0.5;
    // Tested first because converting an out-of-range double to uint32_t is undefined.
    if (scaled >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        milliseconds = std::numeric_limits<uint32_t>::max();
    else
        milliseconds = static_cast<uint32_t>(scaled);
}

void AnimationTime::SetMilliseconds(uint32_t value)
{
    milliseconds = value;
    seconds = static_cast<float>(value) * 0.001f;
}

} // namespace KestUI
