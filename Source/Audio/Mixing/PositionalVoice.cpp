/*
 * Hands the cursor its render call with the latest direction and with gain and gain rate both
 * scaled by the volume.
 */
#include "Audio/Mixing/PositionalVoice.h"

#include "Audio/Samples/IAudioCursor.h"
#include "Core/Threads/Atomic.h"

#include <cmath>

namespace Pelvane
{

void PositionalVoice::SetPan(float angle, float volume)
{
    // Written as a negated test so that NaN also becomes 0.
    if (!(volume > 0.0f))
    {
        volume = 0.0f;
    }
    else if (volume > 1.0f)
    {
        volume = 1.0f;
    }
    if (!std::isfinite(angle))
    {
        angle = 0.0f;
    }
    // Fills the slot that readers are not sent to, then publishes it: at sequence 4 readers use
    // slot 0, so slot 1 is written and the increment to 5 switches them over.
    Pan& slot = slots[(AtomicLoad(&sequence) & 1) ^ 1];
    AtomicStore(&slot.angle, angle);
    AtomicStore(&slot.volume, volume);
    AtomicIncrement(&sequence);
}

void PositionalVoice::RenderChunk(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate,
                                  float pitch, float pitchRate)
{
    IAudioCursor* cursor = GetCursor();
    if (cursor == nullptr)
    {
        return;
    }
    float angle;
    float volume;
    int before;
    do
    {
        before = AtomicLoad(&sequence);
        const Pan& slot = slots[before & 1];
        angle = AtomicLoad(&slot.angle);
        volume = AtomicLoad(&slot.volume);
    } while (AtomicLoad(&sequence) != before);
    cursor->RenderImpl(mixer, start, count, gain * volume, gainRate * volume, pitch, pitchRate, angle);
}

} // namespace Pelvane
