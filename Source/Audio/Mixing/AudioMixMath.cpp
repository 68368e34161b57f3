#include "Audio/Mixing/AudioMixMath.h"

#include <cmath>

namespace Pelvane
{

namespace
{

uint32_t ClampFrames(double frames)
{
    if (!(frames > 0.0))
    {
        return 0;
    }
    if (frames >= static_cast<double>(kFramesUnbounded))
    {
        return kFramesUnbounded;
    }
    return static_cast<uint32_t>(frames);
}

} // namespace

float AngularGain(float a, float b)
{
    float d = a - b;
    if (!std::isfinite(d))
    {
        return 0.0f;
    }
    // One step of folding per turn would take forever on a huge angle.
    if (std::fabs(d) > 64.0f)
    {
        d = std::fmod(d, 6.28318f);
    }
    while (d > 3.14159f)
    {
        d -= 6.28318f;
    }
    while (d < -3.14159f)
    {
        d += 6.28318f;
    }
    const float k = std::trunc(d);
    const float x = std::fabs(k) / 1.334112f;
    return std::pow(2.7182817f, -x * x / 2.0f);
}

uint32_t FramesNeeded(uint32_t n, float pitch, float pitchRate)
{
    if (pitch == 1.0f && pitchRate == 0.0f)
    {
        return n;
    }
    const double frames = static_cast<double>(n) * (static_cast<double>(n) * pitchRate / kMixRate + pitch) + 1.0;
    return ClampFrames(frames);
}

uint32_t OutputFramesFor(uint32_t m, float pitch, float pitchRate)
{
    if (pitch == 1.0f && pitchRate == 0.0f)
    {
        return m;
    }
    if (m == 0)
    {
        return 0;
    }
    const double rate = kMixRate;
    if (pitchRate == 0.0f)
    {
        if (!(pitch > 0.0f))
        {
            return kFramesUnbounded;
        }
        return ClampFrames((m - 1.0) / pitch);
    }
    // Solve for the frame count at which a linearly ramping rate has consumed
    // m - 1 frames; a slowing rate may stop short of it for good.
    const double root = rate * rate * pitch * pitch + 4.0 * rate * pitchRate * (m - 1.0);
    if (!(root >= 0.0))
    {
        return kFramesUnbounded;
    }
    const double frames = std::fabs(std::sqrt(root) - rate * pitch) / (2.0 * pitchRate);
    return ClampFrames(std::fabs(frames) + 1.0);
}

} // namespace Pelvane
