// The UI's time value: an unsigned 32-bit count of milliseconds.
#pragma once

#include <cstdint>

namespace KestUI
{

class UITime
{
public:
    UITime() = default;

    static UITime FromSeconds(float seconds)
    {
        UITime time;
        time.SetSeconds(seconds);
        return time;
    }

    void SetMilliseconds(uint32_t value) { milliseconds = value; }
    uint32_t GetMilliseconds() const { return milliseconds; }

    // Rounds to the nearest millisecond; a negative time (or NaN) is 0, and
    // a time past the range of the count holds at its largest value.
    void SetSeconds(float seconds);
    float GetSeconds() const { return static_cast<float>(milliseconds) * 0.001f; }

    friend bool operator<(UITime a, UITime b) { return a.milliseconds < b.milliseconds; }
    friend bool operator==(UITime a, UITime b) = default;

private:
    uint32_t milliseconds = 0;
};

} // namespace KestUI
