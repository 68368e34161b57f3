// A clock value of the UI's animations, kept in two forms that always agree:
// float seconds (never negative) and whole milliseconds. Setting seconds
// rounds the milliseconds half up; setting milliseconds is exact and gives
// the seconds in single precision.
#pragma once

#include <cstdint>

namespace KestUI
{

class AnimationTime
{
public:
    AnimationTime() = default;

    static AnimationTime FromSeconds(float seconds)
    {
        AnimationTime time;
        time.SetSeconds(seconds);
        return time;
    }

    // Both forms 0.
    void Reset()
    {
        seconds = 0.0f;
        milliseconds = 0;
    }
    // A negative value (or NaN) gives 0; a time past the millisecond range
    // holds the count at its largest value.
    void SetSeconds(float value);
    void SetMilliseconds(uint32_t value);

    float GetSeconds() const { return seconds; }
    uint32_t GetMilliseconds() const { return milliseconds; }
    // Exactly 0.0 s: 0.0004 s has 0 ms but is not zero.
    bool IsZero() const { return seconds == 0.0f; }

    // A new time of these seconds + dt, floored at 0.
    AnimationTime Plus(float dt) const { return FromSeconds(seconds + dt); }
    void AddSeconds(float dt) { SetSeconds(seconds + dt); }
    void SubtractSeconds(float dt) { SetSeconds(seconds - dt); }

    friend bool operator==(const AnimationTime&, const AnimationTime&) = default;

private:
    float seconds = 0.0f;
    uint32_t milliseconds = 0;
};

} // namespace KestUI
