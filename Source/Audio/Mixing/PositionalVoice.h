// A mixer voice heard from a direction, at a volume, both of which the game
// may change at any time.
//
// The (angle, volume) pair is double-buffered behind a sequence counter, so
// the audio thread always reads a pair that was written together.
// Rule: one game thread calls SetPan.
#pragma once

#include "Audio/Mixing/MixerVoice.h"

namespace Pelvane
{

class PositionalVoice : public MixerVoice
{
public:
    explicit PositionalVoice(const SmartPtr<IAudioSource>& source) : MixerVoice(source) {}

    // angle in radians; volume is clamped to [0, 1].
    void SetPan(float angle, float volume);

    void RenderChunk(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate, float pitch,
                     float pitchRate) override;

private:
    struct Pan
    {
        float angle = 0.0f;
        float volume = 1.0f;
    };

    Pan slots[2];
    int sequence = 0;
};

} // namespace Pelvane
