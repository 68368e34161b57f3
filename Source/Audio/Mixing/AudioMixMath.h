// The mixer's shared numbers: its rate, its channel limit, the gain of a
// sound heard from a direction, and the conversions between output frames
// and the source frames they consume under a (possibly ramping) play rate.
#pragma once

#include <cstdint>

namespace Pelvane
{

// Frames per second of every mix; gain and pitch rates are per second of it.
inline constexpr uint32_t kMixRate = 44100;
// The most output channels a mixer drives (the panned mix keeps per-channel
// arrays of this size on the stack).
inline constexpr uint32_t kMaxMixChannels = 10;
// Angles at or above this mean "no direction".
inline constexpr float kNoDirectionThreshold = 1.0e38f;
// The angle passed by renders that have no direction.
inline constexpr float kNoDirection = 1.001e38f;
// The directions of the two stereo output channels, and of the two channels
// of a stereo sound: 60 degrees either side.
inline constexpr float kStereoAngle = 1.0471967f;
// The largest frame count the conversions answer: "never within reach".
inline constexpr uint32_t kFramesUnbounded = 0x7FFFFFFFu;

// The gain of a sound at angle a heard by a channel at angle b: 1.0 within
// one radian, then 0.7550874, 0.3250790 and 0.0797949 by whole radians.
float AngularGain(float a, float b);

// The source frames that n output frames consume.
uint32_t FramesNeeded(uint32_t n, float pitch, float pitchRate);

// The output frames that consume m source frames: the inverse of FramesNeeded.
// Answers kFramesUnbounded when the play rate never gets that far.
uint32_t OutputFramesFor(uint32_t m, float pitch, float pitchRate);

} // namespace Pelvane
