/*
 * Lets a whole mixer be played as one voice of another mixer. The group is its own cursor: Render
 * notes the parent and the ramps for the call, then renders the inner voices, whose mix calls are
 * passed on to the parent with the group's gain applied. That state exists once per group, so only
 * one voice may play it at a time.
 */
#include "Audio/Mixing/VoiceGroup.h"

#include "Core/Log.h"

#include <algorithm>

namespace Pelvane
{

IAudioCursor* VoiceGroup::CreateCursor()
{
    if (cursorInUse)
    {
        PELVANE_LOG_ERROR("VoiceGroup: already playing through another voice");
        return nullptr;
    }
    cursorInUse = true;
    return this;
}

void VoiceGroup::DestroyCursor(IAudioCursor*)
{
    cursorInUse = false;
}

AsciiString VoiceGroup::ToString() const
{
    return const_cast<VoiceGroup*>(this)->Dump();
}

void VoiceGroup::SetParentMixer(AudioMixer* mixer)
{
    // Takes over the parent's channel layout, because MixMulti drops its input when the channel
    // counts differ. A null or channelless mixer leaves the present layout alone.
    if (mixer != nullptr && mixer->GetChannelCount() != 0)
    {
        SetChannelAngles(mixer->GetChannelCount(), mixer->GetChannelAngles());
    }
}

void VoiceGroup::Update()
{
    AudioMixer::Update();
}

bool VoiceGroup::Advance(uint32_t sourceFrames)
{
    AudioMixer::Advance(sourceFrames);
    return true;
}

void VoiceGroup::Render(AudioMixer* parent_, uint32_t start, uint32_t count, float gain, float gainRate, float pitch,
                        float pitchRate)
{
    parent = parent_;
    renderStart = start;
    renderGain = gain;
    renderGainRate = gainRate;
    renderPitch = pitch;
    renderPitchRate = pitchRate;
    // The parent counts frames at its own pace; the group must render as many of its own as the
    // pitch ramp consumes over them.
    RenderVoices(FramesNeeded(count, pitch, pitchRate));
    // Outside a Render call there is no parent, and MixMono and MixMulti then do nothing.
    parent = nullptr;
}

uint32_t VoiceGroup::ParentStart(uint32_t start) const
{
    // Added in 64 bits and capped, so a start near the top cannot wrap to an early frame:
    // 4294967290 plus 10 gives 4294967295, not 4.
    const uint64_t at = static_cast<uint64_t>(renderStart) + OutputFramesFor(start, renderPitch, renderPitchRate);
    return static_cast<uint32_t>(std::min<uint64_t>(at, 0xFFFFFFFFu));
}

void VoiceGroup::MixMono(uint32_t start, uint32_t count, uint32_t stride, const int16_t* src, uint32_t srcFrames,
                         float gain, float gainRate, float pitch, float pitchRate)
{
    if (parent == nullptr)
    {
        return;
    }
    // The product of two ramps: G g changes at G gr + G' g.
    parent->MixMono(ParentStart(start), OutputFramesFor(count, renderPitch, renderPitchRate), stride, src, srcFrames,
                    renderGain * gain, renderGain * gainRate + renderGainRate * gain, pitch, pitchRate);
}

void VoiceGroup::MixMulti(uint32_t start, uint32_t count, uint32_t stride, const int16_t* const* srcs,
                          uint32_t srcFrames, float* gains, float* gainRates, float pitch, float pitchRate)
{
    const uint32_t channels = GetChannelCount();
    if (parent == nullptr || channels != parent->GetChannelCount())
    {
        return;
    }
    for (uint32_t c = 0; c < channels; ++c)
    {
        // The rate comes first because it needs the voice's gain before the next line overwrites
        // it. Both arrays are the caller's and are changed in place.
        gainRates[c] = renderGain * gainRates[c] + renderGainRate * gains[c];
        gains[c] = renderGain * gains[c];
    }
    parent->MixMulti(ParentStart(start), OutputFramesFor(count, renderPitch, renderPitchRate), stride, srcs, srcFrames,
                     gains, gainRates, pitch, pitchRate);
}

} // namespace Pelvane
