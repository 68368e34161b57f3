/*
 * Moves a float toward a whole-number target by a share of the remaining distance each step, then
 * clamps it at the target.
 */
#include "Game/Menus/Results/NumberCounter.h"

#include <algorithm>

void NumberCounter::Reset(int32_t value, float rate)
{
    Init(value, rate, value);
}

void NumberCounter::Init(int32_t start, float newRate, int32_t newTarget)
{
    current = static_cast<float>(start);
    target = newTarget;
    rate = newRate;
    countingUp = newTarget > start;
}

void NumberCounter::Step(float dt)
{
    if (GetValue() == target)
        return;
    // Only a rising step is limited: a falling one eases all the way.
    const float step = std::min((static_cast<float>(target) + 0.6f - current) * rate * dt, kMaxStep);
    current += step;
    // The clamp catches the extra 0.6 on a rise, and a step that overshoots when rate * dt is
    // above 1.
    const float end = static_cast<float>(target);
    current = countingUp ? std::min(current, end) : std::max(current, end);
}
