#include "Audio/Mixing/MixerVoice.h"

#include "Audio/Mixing/AudioMixer.h"
#include "Audio/Samples/IAudioCursor.h"
#include "Core/Threads/Atomic.h"
#include "Core/Threads/Thread.h"

#include <algorithm>
#include <cmath>

namespace Pelvane
{

namespace
{

constexpr uint32_t kCommandIdle = 0;
constexpr uint32_t kCommandBusy = 1;
constexpr uint32_t kCommandStartAt = 3;

// Takes a slot word by exchanging 1 into it, waiting while another thread
// holds it. Returns the value that was there.
uint32_t TakeSlot(uint32_t* slot)
{
    uint32_t old;
    while ((old = AtomicExchange(slot, kCommandBusy)) == kCommandBusy)
    {
        Thread::Sleep(0, 0);
    }
    return old;
}

float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

uint32_t ToSourceFrames(double frames)
{
    if (!(frames > 0.0))
    {
        return 0;
    }
    return frames >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
}

// Whether a ramp has reached (or passed) its target in its own direction.
bool Reached(const MixerVoice::Ramp& r)
{
    return (r.rate > 0.0f && r.current >= r.target) || (r.rate < 0.0f && r.current <= r.target);
}

// The frames until a ramp reaches its target; snaps the ramp when that is
// within two frames (or already behind it). Answers frames when it does not
// end within the pass.
uint32_t RampEnd(MixerVoice::Ramp& r, uint32_t frames)
{
    if (r.rate == 0.0f)
    {
        return frames;
    }
    // Counted in whole frames: a ramp ending inside the third frame snaps too.
    const double end = std::floor((static_cast<double>(r.target) - r.current) / (static_cast<double>(r.rate) / kMixRate));
    if (!(end > 2.0))
    {
        r.current = r.target;
        r.rate = 0.0f;
        return frames;
    }
    return end < frames ? static_cast<uint32_t>(end) : frames;
}

} // namespace

MixerVoice::MixerVoice(const SmartPtr<IAudioSource>& source_) : source(source_)
{
    if (source)
    {
        cursor = source->CreateCursor();
    }
}

MixerVoice::~MixerVoice()
{
    if (cursor != nullptr)
    {
        source->DestroyCursor(cursor);
    }
}

void MixerVoice::RenderChunk(AudioMixer* target, uint32_t start, uint32_t count, float gain, float gainRate,
                             float pitch, float pitchRate)
{
    cursor->Render(target, start, count, gain, gainRate, pitch, pitchRate);
}

void MixerVoice::SetMixer(AudioMixer* newMixer)
{
    // Joining another mixer takes the voice out of the one it is in. A voice
    // that leaves (null) is being dropped by its own mixer already.
    if (newMixer != nullptr)
    {
        SmartPtr<AudioMixer> old = mixer.Lock();
        if (old && old.Get() != newMixer)
        {
            old->RemoveVoice(SmartPtr<MixerVoice>(this));
        }
    }
    if (cursor != nullptr)
    {
        cursor->SetParentMixer(newMixer);
    }
    mixer = newMixer;
    mixerRaw = newMixer;
    SetAttached(newMixer != nullptr);
}

void MixerVoice::SetAttached(bool value)
{
    AtomicStore(&attached, value);
}

void MixerVoice::SetGain(float value)
{
    value = Finite(value);
    TakeSlot(&controlSlot);
    controlGain = Ramp{value, value, 0.0f};
    gainChanged = true;
    AtomicStore(&controlSlot, 0u);
}

void MixerVoice::RampGain(float from, float to, float seconds)
{
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
    {
        SetGain(to);
        return;
    }
    from = Finite(from);
    to = Finite(to);
    TakeSlot(&controlSlot);
    controlGain = Ramp{from, to, (to - from) / seconds};
    gainChanged = true;
    AtomicStore(&controlSlot, 0u);
}

void MixerVoice::FadeGain(float to, float seconds)
{
    RampGain(GetGain(), to, seconds);
}

void MixerVoice::SetPitchOctaves(float octaves)
{
    // Beyond these the 8.24 play rate cannot follow (at most 112 times).
    const double p = std::clamp(std::pow(2.0, static_cast<double>(Finite(octaves))), 1.0 / 256.0, 112.0);
    TakeSlot(&controlSlot);
    controlPitch = Ramp{static_cast<float>(p), static_cast<float>(p), 0.0f};
    pitchChanged = true;
    AtomicStore(&controlSlot, 0u);
}

void MixerVoice::StartAt(int32_t frames, const SmartPtr<MixerVoice>& sync)
{
    TakeSlot(&command);
    commandFrames = frames;
    syncVoice = sync;
    AtomicStore(&command, kCommandStartAt);
}

void MixerVoice::StartAtSeconds(float seconds, const SmartPtr<MixerVoice>& sync)
{
    const double frames = std::clamp(static_cast<double>(Finite(seconds)) * kMixRate, -1879048192.0, 1879048192.0);
    StartAt(static_cast<int32_t>(frames), sync);
}

void MixerVoice::Restart()
{
    TakeSlot(&command);
    syncVoice = nullptr;
    commandFrames = 0;
    AtomicStore(&restartRequested, true);
    AtomicStore(&command, kCommandIdle);
}

void MixerVoice::SetPaused(bool value)
{
    AtomicStore(&controlPaused, value);
}

void MixerVoice::SetStopWhenSilent(bool value)
{
    AtomicStore(&stopWhenSilent, value);
}

float MixerVoice::GetGain() const
{
    return AtomicLoad(&playingGain);
}

float MixerVoice::GetPitch() const
{
    return AtomicLoad(&playingPitch);
}

bool MixerVoice::IsPaused() const
{
    return AtomicLoad(&playingPaused);
}

bool MixerVoice::IsPauseRequested() const
{
    return AtomicLoad(&controlPaused);
}

bool MixerVoice::IsAttached() const
{
    return AtomicLoad(&attached);
}

bool MixerVoice::IsIdleAndUnshared() const
{
    // The audio thread lets go of a voice it dropped by releasing its last
    // reference there, after every other use: a count of one seen here means
    // all of that is done. Only this thread adds the voice to a mixer.
    return !IsAttached() && GetReferenceCount() == 1;
}

void MixerVoice::Reset()
{
    TakeSlot(&controlSlot);
    controlGain = Ramp{};
    controlPitch = Ramp{};
    gainChanged = true;
    pitchChanged = true;
    AtomicStore(&controlSlot, 0u);
    AtomicStore(&controlPaused, false);
    AtomicStore(&stopWhenSilent, false);

    TakeSlot(&command);
    syncVoice = nullptr;
    commandFrames = 0;
    AtomicStore(&restartRequested, true);
    AtomicStore(&command, kCommandIdle);

    // No mixer runs the voice, so its render state is free to set here.
    renderPaused = false;
    renderGain = Ramp{};
    renderPitch = Ramp{};
    Publish();
}

void MixerVoice::RecreateCursor()
{
    if (!source)
    {
        return;
    }
    if (cursor != nullptr && cursor->Rewind())
    {
        return;
    }
    if (cursor != nullptr)
    {
        source->DestroyCursor(cursor);
    }
    cursor = source->CreateCursor();
    if (cursor != nullptr && mixerRaw != nullptr)
    {
        cursor->SetParentMixer(mixerRaw);
    }
}

void MixerVoice::Publish()
{
    AtomicStore(&playingGain, renderGain.current);
    AtomicStore(&playingPitch, renderPitch.current);
    AtomicStore(&playingPaused, renderPaused);
}

void MixerVoice::Update()
{
    if (cursor != nullptr)
    {
        cursor->Update();
    }
    renderPaused = AtomicLoad(&controlPaused);

    // Never wait for the game here: a change being written now is taken over
    // at the next pass, its changed flag still set.
    if (AtomicExchange(&controlSlot, kCommandBusy) != kCommandBusy)
    {
        if (gainChanged)
        {
            gainChanged = false;
            renderGain = controlGain;
        }
        if (pitchChanged)
        {
            pitchChanged = false;
            renderPitch = controlPitch;
        }
        AtomicStore(&controlSlot, 0u);
    }

    if (AtomicExchange(&restartRequested, false))
    {
        RecreateCursor();
    }

    if (TakeSlot(&command) == kCommandStartAt)
    {
        RecreateCursor();
        int64_t position = commandFrames;
        if (syncVoice && syncVoice->cursor != nullptr)
        {
            const uint32_t syncPosition = syncVoice->cursor->GetPosition();
            if (syncPosition != 0xFFFFFFFFu)
            {
                position += syncPosition;
            }
        }
        position = std::clamp<int64_t>(position, 0, 0x7FFFFFFF);
        if (cursor != nullptr && position > 0)
        {
            cursor->Advance(static_cast<uint32_t>(position));
        }
    }
    syncVoice = nullptr;
    commandFrames = 0;
    AtomicStore(&command, kCommandIdle);

    Publish();
}

void MixerVoice::Render(AudioMixer* target, uint32_t frames)
{
    if (!source || cursor == nullptr || renderPaused || frames == 0)
    {
        return;
    }
    if (renderGain.current <= 0.01f && renderGain.rate == 0.0f)
    {
        return;
    }
    const uint32_t gEnd = RampEnd(renderGain, frames);
    const uint32_t pEnd = RampEnd(renderPitch, frames);

    float gain = renderGain.current;
    float gainRate = renderGain.rate;
    float pitch = renderPitch.current;
    float pitchRate = renderPitch.rate;
    uint32_t start = 0;
    while (start < frames)
    {
        uint32_t end = frames;
        if (gEnd > start && gEnd < end)
        {
            end = gEnd;
        }
        if (pEnd > start && pEnd < end)
        {
            end = pEnd;
        }
        const uint32_t length = end - start;
        RenderChunk(target, start, length, gain, gainRate, pitch, pitchRate);
        if (end == gEnd)
        {
            gain = renderGain.target;
            gainRate = 0.0f;
        }
        else
        {
            gain += length * gainRate / kMixRate;
        }
        if (end == pEnd)
        {
            pitch = renderPitch.target;
            pitchRate = 0.0f;
        }
        else
        {
            pitch += length * pitchRate / kMixRate;
        }
        start = end;
    }
}

uint32_t MixerVoice::AdvanceRamps(uint32_t frames)
{
    if (renderPaused)
    {
        return 0;
    }
    Ramp& g = renderGain;
    if (g.rate != 0.0f)
    {
        g.current += frames * g.rate / kMixRate;
        if (Reached(g))
        {
            g.current = g.target;
            g.rate = 0.0f;
        }
    }

    Ramp& p = renderPitch;
    const double pitch = p.current;
    if (p.rate == 0.0f)
    {
        if (pitch >= 0.9999 && pitch <= 1.0001)
        {
            return frames;
        }
        return ToSourceFrames(frames * pitch);
    }
    const double step = static_cast<double>(p.rate) / kMixRate;
    const double k = (p.target - pitch) / step;
    if (k >= frames)
    {
        const double next = pitch + frames * step;
        p.current = static_cast<float>(next);
        return ToSourceFrames(frames * (pitch + next) / 2.0);
    }
    const double reach = std::max(k, 0.0);
    p.current = p.target;
    p.rate = 0.0f;
    return ToSourceFrames(reach * (pitch + p.target) / 2.0 + (frames - reach) * p.target);
}

bool MixerVoice::Advance(uint32_t frames)
{
    if (frames == 0)
    {
        return true;
    }
    const uint32_t consumed = AdvanceRamps(frames);
    bool alive = cursor != nullptr;
    if (alive && consumed != 0)
    {
        alive = cursor->Advance(consumed);
    }
    Publish();
    if (renderGain.current <= 0.0f && AtomicLoad(&stopWhenSilent))
    {
        return false;
    }
    return alive;
}

} // namespace Pelvane
