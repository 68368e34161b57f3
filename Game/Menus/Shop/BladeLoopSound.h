// A blade's looping swipe sound: it fades towards the level the game sets
// from the blade's movement (2.5 level units a second), starts when the
// level rises above 0 and is stopped when the level is back at 0.
// Main thread only.
#pragma once

#include <string>

namespace Pelvane
{
class SoundChannel;
}

class BladeLoopSound
{
public:
    static constexpr float kFadePerSecond = 2.5f;

    void SetName(const char* sound) { name = sound != nullptr ? sound : ""; }
    const std::string& GetName() const { return name; }
    bool HasSound() const { return !name.empty(); }

    void SetTarget(float level) { target = level; }
    float GetTarget() const { return target; }
    float GetLevel() const { return level; }
    bool IsPlaying() const { return channel != nullptr; }

    void Update(float dt);
    // Silent at once: target and level 0, the channel stopped.
    void Stop();

private:
    std::string name;
    float target = 0.0f;
    float level = 0.0f;
    Pelvane::SoundChannel* channel = nullptr;
};
