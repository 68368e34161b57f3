// The wave trace: one line per wave start and per throw, in fixed decimals,
// written by the wave simulator and, with the setting "wave_trace", by the
// game. The same seed gives the same lines.
//
//   wave <step> <player> <wave count> <list index>
//   throw <step> <player> <fruit name|bomb> <owner> <x> <y> <vx> <vy> <launch delay>
//
// step counts the wave manager's 1/60 s spawning steps since the game
// started. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

class WaveTrace
{
public:
    // The trace in use, or null (nothing is traced).
    static WaveTrace* Get();
    // Installs a trace (null stops tracing); the caller owns it.
    static void Set(WaveTrace* trace);

    explicit WaveTrace(std::FILE* out) : out(out) {}

    void WaveStart(int64_t step, int32_t player, int32_t waveCount, int32_t listIndex);
    // type: a fruit type index, or -2 for a bomb.
    void Throw(int64_t step, int32_t player, int32_t type, int32_t owner, float x, float y, float vx, float vy,
               float launchDelay);

    std::FILE* out;
};
