// The looping drum roll under the bonus screens: the UI script starts it,
// lets it swell and stops it. One loop at most plays: starting again only
// brings its volume back to one half.
//
// Rules: main thread only. The loop plays on game_work's sound pool; without
// a pool, or with every voice busy, the task stays silent.
#pragma once

#include "Game/Session/Core/Task.h"

#include <cstdint>

namespace Pelvane
{
class SoundChannel;
}

class DrumRollTask : public Task
{
public:
    static constexpr const char* kSoundName = "Bonus-drum-roll";
    static constexpr float kStartVolume = 0.5f;
    // The volume gained each second while rising.
    static constexpr float kRisePerSecond = 0.2f;

    // Stops the loop.
    ~DrumRollTask() override;

    // Loads the loop's sound ahead of use.
    void OnStart() override;
    // While rising, the volume climbs to 1; the loop plays at the volume.
    bool Update(float dt) override;

    // Volume one half; the loop starts when none plays.
    void Start();
    // The volume rises from now on, for this and every later start.
    void RampUp() { rising = 1; }
    // Stops the loop; nothing when none plays.
    void Stop();

    // The UI script's drum-roll command: "Start", "RampUp" or "Stop". False
    // for any other argument.
    bool RunCommand(const char* arg);

    // The playing loop's channel, null while silent.
    Pelvane::SoundChannel* channel = nullptr;
    float volume = 0.0f;
    uint32_t rising = 0;

private:
    // Forgets a channel whose voice the pool no longer holds for the loop
    // (its sound could not play, or somebody stopped it by name): that
    // channel may carry another sound by now.
    void ForgetLostLoop();
};

// Runs the drum-roll command on game_work's drum roll; false when there is
// none or the argument is not a command.
bool RunDrumRollCommand(const char* arg);
