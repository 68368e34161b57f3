// A play position in an audio source: what a mixer voice renders through.
//
// Rule: every operation runs on the audio thread, inside a pass of the mixer
// that holds the voice.
#pragma once

#include "Core/Memory/SmartPtr.h"

#include <cstdint>

namespace Pelvane
{

class AudioMixer;

class IAudioCursor
{
public:
    // Moves on by sourceFrames; false once the sound has ended.
    virtual bool Advance(uint32_t sourceFrames) = 0;
    virtual void Update() = 0;
    // Renders output frames [start, start + count) of the pass, without direction.
    virtual void Render(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate, float pitch,
                        float pitchRate) = 0;
    // The same from a direction (angles at or above kNoDirectionThreshold have none).
    virtual void RenderImpl(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate,
                            float pitch, float pitchRate, float angle) = 0;
    // The source frame about to play, or 0xFFFFFFFF when there is none.
    virtual uint32_t GetPosition() const = 0;
    virtual void SetParentMixer(AudioMixer* mixer) = 0;
    // Goes back to the first frame in place, as a new cursor of the same
    // source would start; false when this cursor cannot (its voice then makes
    // a new one).
    virtual bool Rewind() { return false; }

protected:
    ~IAudioCursor() = default;
};

} // namespace Pelvane
