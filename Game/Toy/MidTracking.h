// The toy tracker: once the recogniser has found a toy, follows it from
// frame to frame. It keeps a ring of the last ten frames of the toy's point
// slots, decides which new touches belong to which slot, rejects movements
// too fast to be real, rebuilds slots that lost their touch from the toy's
// shape and angle, and gives the toy's centre and rotation.
//
// The recogniser fills the data members directly (pattern, slot assignment,
// frames) and calls the operations below; one tracker serves one toy at a
// time. Nothing here allocates. The ring of frame times starts zeroed, so a
// comparison against a frame never written reads 0, not garbage.
#pragma once

#include "Game/Toy/SGPoint.h"

#include <cstdint>

class MidTracking
{
public:
    static constexpr int32_t kFrames = 10;
    static constexpr int32_t kSlots = 5;
    static constexpr int32_t kTouches = 11;
    static constexpr int32_t kNone = 255;

    MidTracking();

    // 0 when one of the first n slots (no more than the point count) moved
    // faster than the speed limit between the previous and the newest frame;
    // equal frame times skip the test.
    int32_t VerifyDataWithHistory(int32_t n) const;
    // Takes the mean of slots 0-2 of the newest frame as the centre unless it
    // jumped further than the time between the frames allows: 1 when taken.
    int32_t GetLastCenterPos();
    // The angle of slots 0-1 of the newest frame against the pattern's;
    // stored and returned.
    float GetLastRotAngle();
    // Fills the slots after slot 2 from the shape at the stored angle.
    int32_t InitFillLastTouchData();
    // Lays the pattern points of slots s, s+1, s+2 (modulo the point count)
    // at the angle onto slot s's newest position; a slot without a position
    // takes its computed point, one with a position must lie within 51.2
    // units of it in x and y (else 0).
    int32_t MiDCalTrianglePosByAngle(int32_t slot, float rotation);
    // The frame step while tracking: 0 on success; -300 when the angle turned
    // more than 0.79 rad, -100 when a rebuilt slot disagrees with a touch,
    // -200 when the centre jumped or no slot has a position.
    int32_t UpdateFillLastTouchData(int32_t touchChangeFlags);
    // Whether raw touch i lies within speed × (incoming - newest frame time)
    // of slot s's newest position (1 when the times are equal).
    int32_t CheckPatternDataWithHistory(int32_t touch, int32_t slot, float speed) const;
    // Whether the squared distance of raw touches i, j over that of reference
    // points a, b lies in (0.81, 1.24).
    int32_t CheckPatternDataWithDS(int32_t touchI, int32_t touchJ, int32_t pointA, int32_t pointB) const;
    int32_t MiDUpdateTrackingMatr2P(float speedStep);
    int32_t MiDUpdateTrackingMatr3P(float speedStep);
    // Reassigns the raw touches to slots after touches appeared or vanished:
    // 1 when an assignment was found.
    int32_t MiDUpdateTrackingMatrix();
    // The displacement of slot 0 from the previous frame to the newest when
    // they are at least 0.048 s apart, else (0, 0).
    SGPoint CalculateFuturePosByTime(double time) const;

    // Ring positions: the newest frame, the one before it, the one after.
    // All are 0 before the first frame.
    int32_t NewestFrame() const { return frameIndex < 0 ? 0 : frameIndex; }
    int32_t PreviousFrame() const { return frameIndex <= 0 ? kFrames - 1 : frameIndex - 1; }
    int32_t NextFrame() const { return frameIndex + 1 >= kFrames ? 0 : frameIndex + 1; }
    bool HasFrame() const { return frameIndex >= 0; }

    double frameTimes[kFrames] = {};
    SGPoint framePoints[kFrames][kSlots] = {};
    SGPoint rawTouches[kTouches] = {};
    SGPoint referencePoints[kSlots] = {};
    int32_t slotTouch[kSlots];
    int32_t slotPoint[kSlots];
    int32_t patternIndex = 0;
    int32_t pointCount = 0;
    int32_t frameIndex = -1;
    int32_t presentCount = 0;
    int32_t lastTouchCount = 0;
    float angle = 0.0f;
    SGPoint centre;
    int32_t present[kSlots] = {};
    float speedLimit = 3200.0f;

private:
    // The touch searches: two or three raw touches to distinct slots.
    int32_t SearchTouches(int32_t touchesWanted, float speedStep);
    int32_t SlotCount() const;
};
