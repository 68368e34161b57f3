// The play position in a SampleAudioSource; renders its frames through the
// mixer's mono or panned mix, continuing from the loop start within a pass.
//
// Rule: made and destroyed only by its source, which outlives it (the voice
// that holds the cursor holds the source).
#pragma once

#include "Audio/Samples/IAudioCursor.h"

namespace Pelvane
{

class SampleAudioSource;

class SampleCursor final : public IAudioCursor
{
public:
    explicit SampleCursor(SampleAudioSource* source) : source(source) {}
    ~SampleCursor() = default;

    bool Advance(uint32_t sourceFrames) override;
    void Update() override {}
    void Render(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate, float pitch,
                float pitchRate) override;
    void RenderImpl(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate, float pitch,
                    float pitchRate, float angle) override;
    uint32_t GetPosition() const override { return position; }
    void SetParentMixer(AudioMixer*) override {}
    bool Rewind() override
    {
        position = 0;
        return true;
    }

private:
    SampleAudioSource* source;
    uint32_t position = 0;
};

} // namespace Pelvane
