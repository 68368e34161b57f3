/*
 * Matches raw touches to the slots of a known point pattern and keeps the slot positions, angle
 * and centre consistent from frame to frame. The searches compare touches at the ring's next
 * position with the newest frame, so the incoming time must be stored there before frameIndex
 * advances. They record their matches in slotTouch. UpdateFillLastTouchData then works on the
 * newest frame and the present flags: it checks the turn, rebuilds missing slots through
 * MiDCalTrianglePosByAngle and finally accepts or refuses the centre. The public fields carry all
 * the state between calls, so the order of calls matters.
 */
#include "Game/Toy/MidTracking.h"

#include <cmath>

namespace
{

float Distance(SGPoint a, SGPoint b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The result runs from -pi to pi, so a difference of two directions can jump by a full turn.
// Coincident points give 0.
float Direction(SGPoint from, SGPoint to)
{
    return static_cast<float>(std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x)));
}

} // namespace

MidTracking::MidTracking()
{
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        // Touch 0 is a valid index, so an empty slot needs a value outside the touch range.
        // Neither array has an initialiser of its own.
        slotTouch[slot] = kNone;
        slotPoint[slot] = kNone;
    }
}

// pointCount is a public field, so it is clamped to 0-5 here before it bounds a loop or serves as
// a divisor.
int32_t MidTracking::SlotCount() const
{
    return pointCount < 0 ? 0 : (pointCount > kSlots ? kSlots : pointCount);
}

int32_t MidTracking::VerifyDataWithHistory(int32_t n) const
{
    const int32_t newest = NewestFrame();
    const int32_t previous = PreviousFrame();
    const double span = frameTimes[newest] - frameTimes[previous];
    // Equal times would divide by zero below.
    if (span == 0.0)
        return 1;
    const int32_t slots = n < SlotCount() ? n : SlotCount();
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        // At the default limit of 3200, a move of 48 units in 0.016 s is 3000 and passes, while 64
        // units is 4000 and fails.
        const double speed = Distance(framePoints[newest][slot], framePoints[previous][slot]) / span;
        if (speed > speedLimit)
            return 0;
    }
    return 1;
}

int32_t MidTracking::GetLastCenterPos()
{
    const int32_t newest = NewestFrame();
    const SGPoint* points = framePoints[newest];
    SGPoint mean;
    mean.x = (points[0].x + points[1].x + points[2].x) / 3.0f;
    mean.y = (points[0].y + points[1].y + points[2].y) / 3.0f;

    // The tolerance grows with the frame gap up to a ceiling. At the default limit, 0.016 s allows
    // 102.4 units on each axis, and from 0.0255 s on the ceiling of 163.2 holds.
    float tolerance = static_cast<float>(2.0 * speedLimit * (frameTimes[newest] - frameTimes[PreviousFrame()]));
    const float ceiling = speedLimit * 0.051f;
    if (ceiling < tolerance)
        tolerance = ceiling;
    // A refused mean leaves the old centre in place, so the next call is measured against the last
    // accepted one.
    if (std::fabs(centre.x - mean.x) > tolerance || std::fabs(centre.y - mean.y) > tolerance)
        return 0;
    centre = mean;
    return 1;
}

float MidTracking::GetLastRotAngle()
{
    const SGPoint* points = framePoints[NewestFrame()];
    // The difference is stored unfolded and may exceed pi; UpdateFillLastTouchData folds the
    // change when it compares angles.
    angle = Direction(points[0], points[1]) - Direction(referencePoints[0], referencePoints[1]);
    return angle;
}

// Needs the stored angle and slot 2's newest position to be set first. With five points it covers
// slots 3 and 4; with four it wraps to 3 and 0.
int32_t MidTracking::InitFillLastTouchData()
{
    return MiDCalTrianglePosByAngle(2, angle);
}

// Rotates three reference points about their own mean, then shifts them so that the first lands on
// its slot's position. The two others are filled in or checked in turn, so a result of 0 can come
// after the first of them was already written.
int32_t MidTracking::MiDCalTrianglePosByAngle(int32_t slot, float rotation)
{
    const int32_t count = SlotCount();
    if (count <= 0 || slot < 0)
        return 0;
    int32_t slots[3];
    SGPoint shape[3];
    SGPoint mean;
    for (int32_t i = 0; i < 3; ++i)
    {
        // The modulo closes the pattern into a ring: slot 3 of five gives 3, 4, 0.
        slots[i] = (slot + i) % count;
        shape[i] = referencePoints[slots[i]];
        mean.x += shape[i].x;
        mean.y += shape[i].y;
    }
    mean.x /= 3.0f;
    mean.y /= 3.0f;
    for (SGPoint& point : shape)
    {
        const double x = point.x - mean.x;
        const double y = point.y - mean.y;
        const double a = std::atan2(y, x) + rotation;
        const double r = std::sqrt(x * x + y * y);
        point.x = static_cast<float>(r * std::cos(a));
        point.y = static_cast<float>(r * std::sin(a));
    }

    SGPoint* points = framePoints[NewestFrame()];
    const SGPoint anchor = points[slots[0]];
    // The rotated shape is centred on the origin; this offset carries it to the anchor.
    const float dx = anchor.x - shape[0].x;
    const float dy = anchor.y - shape[0].y;
    const float reach = speedLimit * 0.016f;
    for (int32_t i = 1; i < 3; ++i)
    {
        const SGPoint computed{shape[i].x + dx, shape[i].y + dy};
        const int32_t target = slots[i];
        if (!present[target])
        {
            // Marking the slot present lets later rebuilds use it as an anchor, and makes later
            // checks compare against it.
            points[target] = computed;
            present[target] = 1;
        }
        else if (std::fabs(points[target].x - computed.x) > reach || std::fabs(points[target].y - computed.y) > reach)
            return 0;
    }
    return 1;
}

int32_t MidTracking::UpdateFillLastTouchData(int32_t /*touchChangeFlags*/)
{
    const int32_t count = SlotCount();
    const SGPoint* points = framePoints[NewestFrame()];
    int32_t first = -1;
    int32_t second = -1;
    // Two present slots are enough to measure the turn. With only one, the stored angle is kept as
    // it is.
    for (int32_t slot = 0; slot < count && second < 0; ++slot)
        if (present[slot])
            (first < 0 ? first : second) = slot;

    if (second >= 0)
    {
        const float turned =
            Direction(points[first], points[second]) - Direction(referencePoints[first], referencePoints[second]);
        // The change in thousandths, folded into (-pi, pi]: a turn across
        // the +pi/-pi seam counts as the short way round.
        const float change = (angle - turned) * 1000.0f;
        // Written as a negated comparison so that NaN is refused too; the bound also keeps the
        // conversion to an integer in range.
        if (!(std::fabs(change) < 1.0e9f))
            return -300;
        // The remainder keeps its sign and drops whole turns. From 3.1 to -3.1 the change is 6200
        // thousandths, which folds to about -0.083 rad and passes as a small turn.
        const int32_t thousandths = static_cast<int32_t>(change) % 6283;
        float folded = static_cast<float>(thousandths) / 1000.0f;
        if (folded < -3.1415926f)
            folded += 6.2831852f;
        else if (folded > 3.1415926f)
            folded -= 6.2831852f;
        if (folded > 0.79f || folded < -0.79f)
            return -300;
        // The new angle must be stored before the rebuild below, which lays the shape at it.
        angle = turned;
    }

    if (first < 0)
        return -200;
    {
        // Rebuild every slot that follows a present one without a touch of
        // its own; each rebuild marks slots present, so the scan ends.
        for (int32_t slot = 0; slot < count;)
        {
            const int32_t successor = slot + 1 < count ? slot + 1 : 0;
            if (present[slot] && !present[successor])
            {
                // With five slots and only slot 1 present, the first rebuild fills 2 and 3, and
                // the next, from slot 3, fills 4 and 0.
                if (MiDCalTrianglePosByAngle(slot, angle) == 0)
                    return -100;
                // A rebuild can wrap round and fill slots already passed, so the scan starts over.
                slot = 0;
                continue;
            }
            ++slot;
        }
    }

    return GetLastCenterPos() ? 0 : -200;
}

// Speed times the time gap is a radius around the slot: 320 over 0.016 s reaches 5.12 units.
int32_t MidTracking::CheckPatternDataWithHistory(int32_t touch, int32_t slot, float speed) const
{
    const double newestTime = frameTimes[NewestFrame()];
    const double incomingTime = frameTimes[NextFrame()];
    if (newestTime == incomingTime)
        return 1;
    const double distance = Distance(rawTouches[touch], framePoints[NewestFrame()][slot]);
    return distance <= speed * (incomingTime - newestTime) ? 1 : 0;
}

int32_t MidTracking::CheckPatternDataWithDS(int32_t touchI, int32_t touchJ, int32_t pointA, int32_t pointB) const
{
    auto squared = [](SGPoint a, SGPoint b) {
        const double dx = static_cast<double>(a.x) - b.x;
        const double dy = static_cast<double>(a.y) - b.y;
        return dx * dx + dy * dy;
    };
    // Comparing squares avoids the roots; the bounds allow lengths from 0.9 to about 1.11 times
    // the reference. Coincident reference points give infinity or NaN, and both fail the test.
    const double ratio = squared(rawTouches[touchI], rawTouches[touchJ]) /
                         squared(referencePoints[pointA], referencePoints[pointB]);
    return ratio > 0.81 && ratio < 1.24 ? 1 : 0;
}

// Widens the allowed speed in ten steps, so an assignment needing less movement is found before
// one needing more. Within a step the first fit in loop order wins. Touches are taken in rising
// order while slots are tried in every order, so no pairing is missed or tried twice. Only the
// matched slots' entries in slotTouch are written, and nothing is written on failure.
int32_t MidTracking::SearchTouches(int32_t touchesWanted, float speedStep)
{
    const int32_t touches = presentCount < 0 ? 0 : (presentCount > kTouches ? kTouches : presentCount);
    const int32_t slots = SlotCount();
    for (int32_t step = 1; step <= 10; ++step)
    {
        const float speed = static_cast<float>(step) * speedStep;
        for (int32_t i = 0; i < touches; ++i)
            for (int32_t a = 0; a < slots; ++a)
            {
                if (!CheckPatternDataWithHistory(i, a, speed))
                    continue;
                for (int32_t j = i + 1; j < touches; ++j)
                    for (int32_t b = 0; b < slots; ++b)
                    {
                        if (b == a || !CheckPatternDataWithHistory(j, b, speed) || !CheckPatternDataWithDS(i, j, a, b))
                            continue;
                        if (touchesWanted == 2)
                        {
                            slotTouch[a] = i;
                            slotTouch[b] = j;
                            return 1;
                        }
                        for (int32_t l = j + 1; l < touches; ++l)
                            for (int32_t c = 0; c < slots; ++c)
                            {
                                // The third touch must fit its distance to both others, so all
                                // three sides of the triangle are checked.
                                if (c == a || c == b || !CheckPatternDataWithHistory(l, c, speed) ||
                                    !CheckPatternDataWithDS(i, l, a, c) || !CheckPatternDataWithDS(j, l, b, c))
                                    continue;
                                slotTouch[a] = i;
                                slotTouch[b] = j;
                                slotTouch[c] = l;
                                return 1;
                            }
                    }
            }
    }
    return 0;
}

int32_t MidTracking::MiDUpdateTrackingMatr2P(float speedStep)
{
    return SearchTouches(2, speedStep);
}

int32_t MidTracking::MiDUpdateTrackingMatr3P(float speedStep)
{
    return SearchTouches(3, speedStep);
}

int32_t MidTracking::MiDUpdateTrackingMatrix()
{
    const double span = frameTimes[NextFrame()] - frameTimes[NewestFrame()];
    // Up to 0.051 s the tenth step reaches the full speed limit. Beyond that the step shrinks with
    // the gap, so the tenth step always reaches 158.1 units: at 0.1 s it is 158.1 a step, or 1581
    // × 0.1.
    const float step = span <= 0.051 ? speedLimit / 10.0f : static_cast<float>(15.81 / span);
    if (presentCount == 1)
    {
        // One touch has no distance to compare with the pattern, so only its closeness to a slot
        // decides; within a step the lowest slot wins.
        for (int32_t k = 1; k <= 10; ++k)
            for (int32_t slot = 0; slot < SlotCount(); ++slot)
                if (CheckPatternDataWithHistory(0, slot, static_cast<float>(k) * step))
                {
                    slotTouch[slot] = 0;
                    return 1;
                }
        return 0;
    }
    if (presentCount == 2)
        return MiDUpdateTrackingMatr2P(step);
    // If three touches do not fit, two of them may still do so, which leaves a stray touch
    // unassigned.
    return MiDUpdateTrackingMatr3P(step) || MiDUpdateTrackingMatr2P(step) ? 1 : 0;
}

SGPoint MidTracking::CalculateFuturePosByTime(double /*time*/) const
{
    const int32_t newest = NewestFrame();
    const int32_t previous = PreviousFrame();
    // A result of (0, 0) can therefore mean a short gap as well as a slot that stood still.
    if (frameTimes[newest] - frameTimes[previous] < 0.048)
        return SGPoint();
    return SGPoint{framePoints[newest][0].x - framePoints[previous][0].x,
                   framePoints[newest][0].y - framePoints[previous][0].y};
}
