// The toy recogniser's flat function interface. The game registers its
// patterns (all of them, centres set, before the next call that reaches the
// recogniser; a later batch replaces the earlier one), hands over every
// touch of every touch event with MiDAddTouch and MiDCacheTouches, steps
// the recogniser once a frame with MiDUpdateStateByTime and reads the toys
// found. Main thread only.
#pragma once

#include <cstdint>

// Appends one touch of the current event. A touch that began marks the set
// of touches changed for one processed update, one that ended for two.
void MiDAddTouch(float x, float y, double time, bool began, bool ended);
// Hands the touches added since the last call to the recogniser as one
// frame at the time.
void MiDCacheTouches(double time);
// One step of the recogniser.
void MiDUpdateStateByTime(double time);
void MiDReset();

// Registers a pattern: nonFeatureCount points (x, y pairs) that define the
// toy, featureCount optional feature points. Refused (0, logged) when it has
// more than five points in all, or three feet all within one unit of their
// centre, or counts that do not fit the arrays; 1 when added.
int32_t MiDAddTouchPatternData(int32_t nonFeatureCount, const float* nonFeaturePoints, int32_t featureCount,
                               const float* featurePoints, int32_t id);
// The centre (x, y) to report for the pending pattern of that index; ignored
// unless the index is below the number of pending patterns.
void MiDSetTouchPatternCenterPos(int32_t index, const float* centre);

int32_t MiDNumIdsDetected();
// The pattern index of the n-th toy present (from 0), or 11 when fewer are.
int32_t MiDGetId(int32_t n);
// The toy's reported position; (0, 0) for an index that is no pattern's.
float MiDGetX(int32_t patternIndex);
float MiDGetY(int32_t patternIndex);
// The toy's angle (radians); -100.0 for an index that is no pattern's.
float MiDGetAngle(int32_t patternIndex);

// Deletes the recogniser and every pending pattern, buffered touch and
// change flag: the module as before its first call.
void MiDShutdown();
