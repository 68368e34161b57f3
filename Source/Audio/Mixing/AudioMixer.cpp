/*
 * Mixes voices into a mono buffer and an interleaved multichannel buffer of saturated 16-bit
 * samples. Added and removed voices wait in pending lists until Update applies them to the active
 * list, so Update comes before PrepareAndMix, which sizes and zeroes the buffers and has each
 * active voice render. The Mix methods add samples within that pass, FoldMono then spreads the
 * mono mix over the channels, and Advance moves the voices on and drops those that have ended.
 * activeLock guards the active list and pendingLock the waiting ones; where both are held,
 * activeLock is taken first.
 */
#include "Audio/Mixing/AudioMixer.h"

#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Samples/IAudioSource.h"
#include "Core/Log.h"
#include "Core/Threads/Atomic.h"

#include <algorithm>
#include <cmath>

namespace Pelvane
{

namespace
{

// Gains in 16.16: [0, 1] is [0, 65536], so a full-scale sample times a gain
// stays inside 32 bits.
constexpr int32_t kUnityGain = 65536;
// Play rates in 8.24, at most 112 times normal speed.
constexpr int64_t kMaxStep = 0x70000000;

// The negated test also sends NaN to 0, and gains above 1 are held at unity, so mixing never
// amplifies: 0.5 gives 32768, 3.0 gives 65536.
int32_t Gain16(float gain)
{
    if (!(gain > 0.0f))
    {
        return 0;
    }
    return gain >= 1.0f ? kUnityGain : static_cast<int32_t>(gain * 65536.0f);
}

// Turns a gain change per second into one per frame, limited to the full range in a single frame:
// a rate of 44100 gives 65536.
int32_t GainStep16(float gainRate)
{
    const double step = static_cast<double>(gainRate) / kMixRate * 65536.0;
    if (!std::isfinite(step))
    {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(step, -65536.0, 65536.0));
}

// Converts to 8.24 fixed point, so 1.5 becomes 25165824; a value that is not finite becomes 0,
// which means no movement.
int64_t Step24(double value)
{
    if (!std::isfinite(value))
    {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(value * 16777216.0, -static_cast<double>(kMaxStep),
                                           static_cast<double>(kMaxStep)));
}

// Within 0.0001 of normal speed the source is taken frame by frame. The test is a negation so that
// a NaN pitch goes the resampling way, where Step24 makes it 0.
bool NeedsResampling(float pitch, float pitchRate)
{
    return !(pitch >= 0.9999f && pitch <= 1.0001f && pitchRate >= -0.0001f && pitchRate <= 0.0001f);
}

inline int16_t Saturate(int32_t v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

inline int32_t ClampGain(int32_t g)
{
    return std::clamp(g, 0, kUnityGain);
}

// A sample of 20000 at gain 32768 adds 10000. The sum is clamped at every addition, so the order
// of voices can matter once a sample clips.
inline void AddScaled(int16_t& out, int16_t sample, int32_t gain16)
{
    out = Saturate(out + ((sample * gain16) >> 16));
}

// A resampling read position: a source frame index and a 24-bit fraction,
// moving on by a play rate that may itself ramp. It never moves backwards
// and never passes the last source frame there is.
struct ResampleCursor
{
    ResampleCursor(float pitch, float pitchRate, uint32_t srcFrames)
        : step(std::max<int64_t>(Step24(pitch), 0)),
          slope(Step24(static_cast<double>(pitchRate) / kMixRate)),
          last(srcFrames - 1)
    {
    }

    void Next()
    {
        // With a steady pitch of 1.5 the step is 0x1800000 and the indexes run 0, 1, 3, 4, 6: the
        // fraction carries the half frame over, and nothing is interpolated between frames.
        fraction += step;
        index += fraction >> 24;
        fraction &= 0xFFFFFF;
        if (index > last)
        {
            index = last;
        }
        // A negative slope brings the step down to 0 at the lowest, after which the cursor stays
        // on its frame.
        step = std::clamp<int64_t>(step + slope, 0, kMaxStep);
    }

    int64_t step;
    int64_t slope;
    uint64_t last;
    uint64_t index = 0;
    int64_t fraction = 0;
};

} // namespace

AudioMixer::AudioMixer()
{
    for (std::vector<SmartPtr<MixerVoice>>* list : {&pendingRemove, &pendingAdd, &active, &takenRemove, &takenAdd})
    {
        list->reserve(kReservedVoices);
    }
}

AudioMixer::~AudioMixer() = default;

bool AudioMixer::SetChannelAngles(uint32_t count, const float* angles)
{
    if (count == 0 || count > kMaxMixChannels || angles == nullptr)
    {
        PELVANE_LOG_ERROR("AudioMixer: %u output channels asked for, 1 to %u supported", count, kMaxMixChannels);
        return false;
    }
    ScopedLock lock(activeLock);
    if (count != channelCount)
    {
        // The interleaved buffer's layout depends on the count: make it anew.
        multiBuffer.clear();
        multiBuffer.shrink_to_fit();
    }
    channelAngles.assign(angles, angles + count);
    channelCount = count;
    return true;
}

void AudioMixer::AddVoice(const SmartPtr<MixerVoice>& voice)
{
    if (!voice)
    {
        return;
    }
    voice->SetAttached(true);
    ScopedLock lock(pendingLock);
    pendingAdd.push_back(voice);
}

SmartPtr<MixerVoice> AudioMixer::AddSource(const SmartPtr<IAudioSource>& source)
{
    SmartPtr<MixerVoice> voice(new MixerVoice(source));
    AddVoice(voice);
    return voice;
}

void AudioMixer::RemoveVoice(const SmartPtr<MixerVoice>& voice)
{
    if (!voice)
    {
        return;
    }
    // Queued for Update and also struck from the waiting additions, so a voice added and removed
    // between two updates never becomes active.
    ScopedLock lock(pendingLock);
    pendingRemove.push_back(voice);
    pendingAdd.erase(std::remove(pendingAdd.begin(), pendingAdd.end(), voice), pendingAdd.end());
    voice->SetAttached(false);
}

void AudioMixer::RemoveAll()
{
    ScopedLock active_(activeLock);
    ScopedLock pending(pendingLock);
    // Only a flag is set; Update empties the active list. Voices added after this call are queued
    // as usual and survive, because Update clears before it adds.
    clearRequested = true;
    pendingAdd.clear();
    for (const SmartPtr<MixerVoice>& voice : active)
    {
        voice->SetAttached(false);
    }
}

uint32_t AudioMixer::GetVoiceCount()
{
    ScopedLock lock(pendingLock);
    // Reads activeCount atomically rather than taking activeLock, which is held for a whole mix.
    // Active voices waiting for removal still count until the next Update.
    return static_cast<uint32_t>(pendingAdd.size()) + AtomicLoad(&activeCount);
}

// This only turns flags on, never off, so a need outlasts the voice that raised it.
void AudioMixer::AddVoiceNeeds(const MixerVoice& voice, bool& mono, bool& multi)
{
    const SmartPtr<IAudioSource>& source = voice.GetSource();
    if (source)
    {
        mono = mono || source->NeedsMonoBuffer();
        multi = multi || source->NeedsMultiBuffer();
    }
}

void AudioMixer::Update()
{
    ScopedLock lock(activeLock);
    for (const SmartPtr<MixerVoice>& voice : active)
    {
        voice->Update();
        AddVoiceNeeds(*voice, needsMono, needsMulti);
    }

    bool clear;
    {
        // Swapping keeps the hold on pendingLock short: the voices' own code runs afterwards,
        // without blocking AddVoice or RemoveVoice.
        ScopedLock pending(pendingLock);
        takenRemove.swap(pendingRemove);
        takenAdd.swap(pendingAdd);
        clear = clearRequested;
        clearRequested = false;
    }

    if (clear)
    {
        for (const SmartPtr<MixerVoice>& voice : active)
        {
            if (voice->GetMixer() == this)
            {
                voice->SetMixer(nullptr);
            }
        }
        active.clear();
    }
    else
    {
        for (const SmartPtr<MixerVoice>& voice : takenRemove)
        {
            // A voice may belong to another mixer by now, and its link to that one must stay.
            if (voice->GetMixer() == this)
            {
                voice->SetMixer(nullptr);
            }
            active.erase(std::remove(active.begin(), active.end(), voice), active.end());
        }
    }
    takenRemove.clear();

    // Additions follow removals, so a voice removed and then added again before this update ends
    // up active.
    for (const SmartPtr<MixerVoice>& voice : takenAdd)
    {
        voice->SetMixer(this);
        voice->Update();
        active.push_back(voice);
        AddVoiceNeeds(*voice, needsMono, needsMulti);
    }
    takenAdd.clear();

    AtomicStore(&activeCount, static_cast<uint32_t>(active.size()));
}

void AudioMixer::Advance(uint32_t frames)
{
    if (frames == 0)
    {
        return;
    }
    ScopedLock lock(activeLock);
    for (size_t i = 0; i < active.size();)
    {
        if (active[i]->Advance(frames))
        {
            ++i;
            continue;
        }
        // Holds the voice while erase drops the list's reference; i stays, since the next voice
        // has moved into this place.
        SmartPtr<MixerVoice> ended = active[i];
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
        ended->SetMixer(nullptr);
    }
    AtomicStore(&activeCount, static_cast<uint32_t>(active.size()));
}

void AudioMixer::PrepareAndMix(uint32_t frames, bool forceMulti)
{
    ScopedLock lock(activeLock);
    capacity = std::max(capacity, frames);
    if (needsMono)
    {
        if (monoBuffer.size() < capacity)
        {
            monoBuffer.resize(capacity);
        }
        std::fill_n(monoBuffer.begin(), frames, int16_t(0));
    }
    const size_t multiSize = static_cast<size_t>(channelCount) * capacity;
    if ((needsMulti || forceMulti) && multiBuffer.size() < multiSize)
    {
        multiBuffer.resize(multiSize);
    }
    std::fill(multiBuffer.begin(), multiBuffer.end(), int16_t(0));
    // RenderVoices takes activeLock again on this thread, so the lock has to be re-entrant.
    RenderVoices(frames);
}

void AudioMixer::RenderVoices(uint32_t frames)
{
    ScopedLock lock(activeLock);
    // Set before rendering because ClipToPass and the size checks of the Mix methods measure
    // against it.
    frameCount = frames;
    for (const SmartPtr<MixerVoice>& voice : active)
    {
        voice->Render(this, frames);
    }
}

// Adds the mono mix at full level to every channel, for the frames of the last pass. It belongs
// after rendering and once per pass, as a second call would add the mix again.
void AudioMixer::FoldMono()
{
    ScopedLock lock(activeLock);
    if (!needsMono || monoBuffer.empty() || frameCount == 0 || multiBuffer.empty())
    {
        return;
    }
    for (uint32_t f = 0; f < frameCount; ++f)
    {
        int16_t* frame = multiBuffer.data() + static_cast<size_t>(f) * channelCount;
        for (uint32_t c = 0; c < channelCount; ++c)
        {
            frame[c] = Saturate(frame[c] + monoBuffer[f]);
        }
    }
}

// With frameCount 512, a start of 500 and a count of 100 leave 12 frames; false means nothing
// remains to be mixed.
bool AudioMixer::ClipToPass(uint32_t start, uint32_t& count) const
{
    if (start >= frameCount)
    {
        return false;
    }
    count = std::min(count, frameCount - start);
    return count != 0;
}

// stride is the distance in samples between source frames, 2 for one channel of interleaved
// stereo. Without resampling, mixing stops where the source ends; with it, the cursor repeats the
// last frame until count runs out.
void AudioMixer::MixMono(uint32_t start, uint32_t count, uint32_t stride, const int16_t* src, uint32_t srcFrames,
                         float gain, float gainRate, float pitch, float pitchRate)
{
    if (src == nullptr || srcFrames == 0 || monoBuffer.size() < frameCount || !ClipToPass(start, count))
    {
        return;
    }
    int16_t* out = monoBuffer.data() + start;
    int32_t gain16 = Gain16(gain);
    const int32_t gainStep = GainStep16(gainRate);

    if (!NeedsResampling(pitch, pitchRate))
    {
        count = std::min(count, srcFrames);
        if (gainStep == 0)
        {
            for (uint32_t k = 0; k < count; ++k)
            {
                AddScaled(out[k], src[static_cast<size_t>(k) * stride], gain16);
            }
            return;
        }
        for (uint32_t k = 0; k < count; ++k)
        {
            AddScaled(out[k], src[static_cast<size_t>(k) * stride], gain16);
            gain16 = ClampGain(gain16 + gainStep);
        }
        return;
    }

    ResampleCursor at(pitch, pitchRate, srcFrames);
    for (uint32_t k = 0; k < count; ++k)
    {
        AddScaled(out[k], src[at.index * stride], gain16);
        at.Next();
        gain16 = ClampGain(gain16 + gainStep);
    }
}

// Each output channel has its own source pointer, gain and gain rate, so the three arrays must
// hold channelCount entries. When resampling, all channels share one cursor and so stay in step.
void AudioMixer::MixMulti(uint32_t start, uint32_t count, uint32_t stride, const int16_t* const* srcs,
                          uint32_t srcFrames, float* gains, float* gainRates, float pitch, float pitchRate)
{
    const uint32_t channels = channelCount;
    if (srcs == nullptr || srcFrames == 0 || channels == 0 ||
        multiBuffer.size() < static_cast<size_t>(frameCount) * channels || !ClipToPass(start, count))
    {
        return;
    }
    // SetChannelAngles refuses counts above kMaxMixChannels, which keeps these arrays large
    // enough.
    int32_t gain16[kMaxMixChannels];
    int32_t gainStep[kMaxMixChannels];
    bool ramped = false;
    for (uint32_t c = 0; c < channels; ++c)
    {
        gain16[c] = Gain16(gains[c]);
        gainStep[c] = GainStep16(gainRates[c]);
        ramped = ramped || gainStep[c] != 0;
    }
    int16_t* out = multiBuffer.data() + static_cast<size_t>(start) * channels;

    if (!NeedsResampling(pitch, pitchRate))
    {
        count = std::min(count, srcFrames);
        for (uint32_t k = 0; k < count; ++k, out += channels)
        {
            const size_t at = static_cast<size_t>(k) * stride;
            for (uint32_t c = 0; c < channels; ++c)
            {
                AddScaled(out[c], srcs[c][at], gain16[c]);
            }
            if (ramped)
            {
                for (uint32_t c = 0; c < channels; ++c)
                {
                    gain16[c] = ClampGain(gain16[c] + gainStep[c]);
                }
            }
        }
        return;
    }

    ResampleCursor at(pitch, pitchRate, srcFrames);
    for (uint32_t k = 0; k < count; ++k, out += channels)
    {
        const size_t index = at.index * stride;
        for (uint32_t c = 0; c < channels; ++c)
        {
            AddScaled(out[c], srcs[c][index], gain16[c]);
            gain16[c] = ClampGain(gain16[c] + gainStep[c]);
        }
        at.Next();
    }
}

void AudioMixer::MixPanned(uint32_t start, uint32_t count, uint32_t stride, const int16_t* src, uint32_t srcFrames,
                           float angle, float gain, float gainRate, float pitch, float pitchRate)
{
    const uint32_t channels = std::min(channelCount, kMaxMixChannels);
    const int16_t* srcs[kMaxMixChannels];
    float gains[kMaxMixChannels];
    float gainRates[kMaxMixChannels];
    for (uint32_t c = 0; c < channels; ++c)
    {
        // A channel 1.2 radians from the sound gets about 0.755 of the gain. The rate takes the
        // same factor, so a ramp is scaled like the gain it changes.
        const float a = AngularGain(angle, channelAngles[c]);
        srcs[c] = src;
        gains[c] = a * gain;
        gainRates[c] = a * gainRate;
    }
    MixMulti(start, count, stride, srcs, srcFrames, gains, gainRates, pitch, pitchRate);
}

AsciiString AudioMixer::Dump()
{
    std::vector<SmartPtr<MixerVoice>> activeCopy;
    std::vector<SmartPtr<MixerVoice>> addCopy;
    std::vector<SmartPtr<MixerVoice>> removeCopy;
    {
        ScopedLock active_(activeLock);
        ScopedLock pending(pendingLock);
        activeCopy = active;
        addCopy = pendingAdd;
        removeCopy = pendingRemove;
    }
    // The text is written outside the locks: a voice's text may be a group's
    // own dump, which takes that group's locks, and a pendingLock stays the
    // innermost lock.
    AsciiString text("<AudioMixer>\r\n");
    const auto writeList = [&text](const std::vector<SmartPtr<MixerVoice>>& list, const char* tag) {
        for (const SmartPtr<MixerVoice>& voice : list)
        {
            char address[2 + 16 + 1];
            static const char kHex[] = "0123456789ABCDEF";
            uint64_t value = reinterpret_cast<uintptr_t>(voice.Get());
            address[0] = '0';
            address[1] = 'x';
            // Fills the digits from the right, four bits at a time, always sixteen of them: 0x1A2B
            // is written as 0x0000000000001A2B.
            for (int i = 17; i >= 2; --i, value >>= 4)
            {
                address[i] = kHex[value & 0xF];
            }
            address[18] = '\0';
            text.Append("<");
            text.Append(tag);
            text.Append(" ptr=\"");
            text.Append(address);
            text.Append("\">");
            if (voice->GetSource())
            {
                text.Append(voice->GetSource()->ToString());
            }
            text.Append("</");
            text.Append(tag);
            text.Append(">\r\n");
        }
    };
    writeList(activeCopy, "ActiveVoice");
    writeList(addCopy, "PendingVoice");
    writeList(removeCopy, "RemovedVoice");
    text.Append("</AudioMixer>\r\n");
    return text;
}

} // namespace Pelvane
