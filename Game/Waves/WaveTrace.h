// The wave trace: one line per wave start and per throw, in fixed decimals,
// written by the wave simulator and, with the setting "wave_trace", by the
// game. The same seed gives the same lines.
//
//   wave <step> <player> <wave count> <list index>
//   throw <step> <player> <fruit name|bomb> <owner> <x> <y> <vx> <vy> <launch delay>
//   power <step> <name> start|end <remaining>
//   speed <step> <factor>
//   pause <step> 1|0
//
// A power's line comes when it starts (a new instance, not a refresh) and
// when it ends, with the seconds its modifiers had left; a speed line when
// the power-ups' game speed at the end of a frame differs from the last
// one written (1 at the start); a pause line when the waves stop for a
// while (the super fruit's sequence) and when they go on.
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
    void Power(int64_t step, const char* name, bool started, float remaining);
    void Speed(int64_t step, float factor);
    void Pause(int64_t step, bool paused);

    std::FILE* out;
};
