// A mixer whose voices play through a common fader: it is also the audio
// source (and the one cursor) of a voice in its parent mixer, and it forwards
// its children's mixing to that parent with its own gain applied.
//
// The group's pitch moves the frame range its children write but does not
// change their play rate. Its own buffers are never used.
// Rule: a group plays through one voice at a time.
#pragma once

#include "Audio/Mixing/AudioMixer.h"
#include "Audio/Samples/IAudioCursor.h"
#include "Audio/Samples/IAudioSource.h"

namespace Pelvane
{

class VoiceGroup : public AudioMixer, public IAudioSource, public IAudioCursor
{
public:
    VoiceGroup() = default;

    // --- As a source.
    IAudioCursor* CreateCursor() override;
    void DestroyCursor(IAudioCursor* cursor) override;
    AsciiString ToString() const override;
    bool NeedsMonoBuffer() const override { return needsMono; }
    bool NeedsMultiBuffer() const override { return needsMulti; }

    // --- As the cursor of its voice.
    void SetParentMixer(AudioMixer* mixer) override;
    void Update() override;
    bool Advance(uint32_t sourceFrames) override;
    void Render(AudioMixer* parent, uint32_t start, uint32_t count, float gain, float gainRate, float pitch,
                float pitchRate) override;
    void RenderImpl(AudioMixer*, uint32_t, uint32_t, float, float, float, float, float) override {}
    uint32_t GetPosition() const override { return 0xFFFFFFFFu; }

    // --- Mixing, forwarded to the parent during a render.
    void MixMono(uint32_t start, uint32_t count, uint32_t stride, const int16_t* src, uint32_t srcFrames, float gain,
                 float gainRate, float pitch, float pitchRate) override;
    void MixMulti(uint32_t start, uint32_t count, uint32_t stride, const int16_t* const* srcs, uint32_t srcFrames,
                  float* gains, float* gainRates, float pitch, float pitchRate) override;

private:
    // The parent's frame for a child's, and the parent's frame count for a
    // child's, under the group's pitch.
    uint32_t ParentStart(uint32_t start) const;

    AudioMixer* parent = nullptr;
    uint32_t renderStart = 0;
    float renderGain = 0.0f;
    float renderGainRate = 0.0f;
    float renderPitch = 1.0f;
    float renderPitchRate = 0.0f;
    bool cursorInUse = false;
};

} // namespace Pelvane
