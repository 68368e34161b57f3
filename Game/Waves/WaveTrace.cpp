/*
 * Formats wave events as text lines and writes them with fprintf to the stream the trace was built
 * with. Callers fetch the installed trace through Get, which may return null, and call one method
 * per event. Each call writes one whole line and keeps nothing for the next.
 */
#include "Game/Waves/WaveTrace.h"

#include "Game/Session/Objects/Fruit.h"

namespace
{

// Not owned here: whoever installed the trace must call Set(nullptr) before destroying it, or Get
// returns a dangling pointer.
WaveTrace* g_trace = nullptr;

} // namespace

WaveTrace* WaveTrace::Get()
{
    return g_trace;
}

void WaveTrace::Set(WaveTrace* trace)
{
    g_trace = trace;
}

void WaveTrace::WaveStart(int64_t step, int32_t player, int32_t waveCount, int32_t listIndex)
{
    std::fprintf(out, "wave %lld %d %d %d\n", static_cast<long long>(step), static_cast<int>(player),
                 static_cast<int>(waveCount), static_cast<int>(listIndex));
}

void WaveTrace::Throw(int64_t step, int32_t player, int32_t type, int32_t owner, float x, float y, float vx, float vy,
                      float launchDelay)
{
    const char* name = "bomb";
    if (type != -2)
    {
        // An index without info still gives a line, with "unknown" as the name.
        const FruitInfo* info = Fruit::GetInfoByIndex(type);
        name = info != nullptr ? info->name.CStr() : "unknown";
    }
    std::fprintf(out, "throw %lld %d %s %d %.3f %.3f %.4f %.4f %.4f\n", static_cast<long long>(step),
                 static_cast<int>(player), name, static_cast<int>(owner), static_cast<double>(x),
                 static_cast<double>(y), static_cast<double>(vx), static_cast<double>(vy),
                 static_cast<double>(launchDelay));
}

void WaveTrace::Power(int64_t step, const char* name, bool started, float remaining)
{
    // A null name prints as an empty field, because passing null to %s is undefined.
    std::fprintf(out, "power %lld %s %s %.3f\n", static_cast<long long>(step), name != nullptr ? name : "",
                 started ? "start" : "end", static_cast<double>(remaining));
}

void WaveTrace::Speed(int64_t step, float factor)
{
    std::fprintf(out, "speed %lld %.4f\n", static_cast<long long>(step), static_cast<double>(factor));
}

void WaveTrace::Pause(int64_t step, bool paused)
{
    std::fprintf(out, "pause %lld %d\n", static_cast<long long>(step), paused ? 1 : 0);
}
