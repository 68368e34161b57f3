// What a power, or a named effect such as the combo blitz's "blitz_%i",
// shows and plays while it runs: particle emitters placed on the screen,
// tints of the play-field background and of the HUD that fade in and out,
// sounds that start and stop at fractions of the power's time, and
// animations played on UI screens when it starts and ends.
//
// Read from an "effect" element of "Config/poweruplist.xml": inside a
// "power" it belongs to that power, at the top level it is a named effect.
// Copies (one per running power or per start of a named effect) share
// nothing that runs: a copy starts with no particle effect and no channel.
//
// Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>
#include <vector>

class PowerInfo;
class TiXmlElement;
struct ParticleEffectInstance;

namespace Pelvane
{
class SoundChannel;
}

struct EffectEmitter
{
    uint32_t particleHash = 0;
    // The running particle effect; the particle manager clears it when the
    // effect ends by itself.
    ParticleEffectInstance* effect = nullptr;
    Pelvane::Vector3 pos{};
    Pelvane::Vector3 anchor{};
};

struct EffectTint
{
    float weight = 0.0f;
    float transitionTime = 0.0f;
    float timeStart = 1.0f;
    float timeEnd = 0.0f;
    float backgroundTint[3] = {0.0f, 0.0f, 0.0f};
    float hudTint[3] = {0.0f, 0.0f, 0.0f};
};

struct EffectSound
{
    std::string name;
    float timeStart = 1.0f;
    float timeEnd = -1.0f;
    Pelvane::SoundChannel* channel = nullptr;
};

struct EffectScreenAnim
{
    Pelvane::AsciiString screenName;
    Pelvane::AsciiString activateAnim;
    Pelvane::AsciiString deactivateAnim;
    Pelvane::AsciiString instantDismissAnim;
};

class PowerEffect
{
public:
    PowerEffect() = default;
    // A copy holds no running particle effect and no channel.
    PowerEffect(const PowerEffect& other);
    PowerEffect& operator=(const PowerEffect&) = delete;
    // Kills what still runs, as an instant deactivation does.
    ~PowerEffect();

    void Read(const TiXmlElement& element);
    void Activate();
    // dt of the frame; remaining and total of the owning power (0 and 0 for
    // a named effect, which runs on its own length).
    void Update(float dt, float remaining, float total);
    void Deactivate(bool instant);

    std::vector<EffectEmitter> emitters;
    std::vector<EffectTint> tints;
    std::vector<EffectSound> sounds;
    std::vector<EffectScreenAnim> screenAnims;
    std::string name = "void";
    uint32_t nameHash = 0;
    PowerInfo* power = nullptr;
    float remaining = 0.0f;
    float length = 0.0f;

private:
    void KillEmitters();
    void StopSound(EffectSound& sound);
    void StopSounds();
};
