// An easing number counter: a float that moves toward a whole-number target
// a little every step, read as the whole number it has reached.
//
// It eases toward target + 0.6 so that the truncated value lands on the
// target in finite time, never passing it; a rising count moves at most 2
// units a step, so a large gap counts steadily rather than in one jump.
#pragma once

#include <cstdint>

class NumberCounter
{
public:
    virtual ~NumberCounter() = default;

    // Init(value, rate, value): at rest on value.
    virtual void Reset(int32_t value, float rate);
    // Starts at start, counting toward target at rate (per second).
    virtual void Init(int32_t start, float rate, int32_t target);
    // One step of dt seconds; nothing once the value is the target.
    virtual void Step(float dt);

    // The current value truncated toward zero.
    int32_t GetValue() const { return static_cast<int32_t>(current); }
    int32_t GetTarget() const { return target; }
    float GetCurrent() const { return current; }

    // The largest rising step.
    static constexpr float kMaxStep = 2.0f;

private:
    float current = 0.0f;
    int32_t target = 0;
    float rate = 0.0f;
    bool countingUp = false;
};
