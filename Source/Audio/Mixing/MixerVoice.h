// One entry of an AudioMixer: plays an IAudioSource through a cursor that the
// source makes, with a gain ramp, a pitch ramp, a pause flag and a start
// command.
//
// Hand-over between the threads takes none of the mixer's locks:
// - the game thread writes the control gain and pitch inside a small slot
//   taken by atomic exchange; the audio thread takes them over at the start
//   of a pass when the slot is free (and a pass later when it is not), so no
//   change is lost, and it never writes into the control copy;
// - what is playing is published in atomic words for the game to read;
// - the start command has a slot of its own, taken by atomic exchange.
// Rule: one game thread changes a voice's parameters; the audio thread alone
// calls Update, Render and Advance.
#pragma once

#include "Audio/Samples/IAudioSource.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Memory/WeakPtr.h"

#include <cstdint>

namespace Pelvane
{

class AudioMixer;
class IAudioCursor;

class MixerVoice : public virtual __ReferenceCounterData
{
public:
    // A value moving towards a target at rate per second (0: not moving).
    struct Ramp
    {
        float current = 1.0f;
        float target = 1.0f;
        float rate = 0.0f;
    };

    explicit MixerVoice(const SmartPtr<IAudioSource>& source);
    ~MixerVoice() override;

    MixerVoice(const MixerVoice&) = delete;
    MixerVoice& operator=(const MixerVoice&) = delete;

    // Renders output frames [start, start + count) with the values at start.
    virtual void RenderChunk(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate,
                             float pitch, float pitchRate);
    // Called by a mixer when the voice joins it (or leaves, with null).
    virtual void SetMixer(AudioMixer* mixer);
    virtual void SetAttached(bool value);

    // --- Game thread.
    void SetGain(float value);
    void RampGain(float from, float to, float seconds);
    // Ramps from the gain that is playing now.
    void FadeGain(float to, float seconds);
    void SetPitchOctaves(float octaves);
    // Starts the sound afresh at a frame, counted from syncVoice's position
    // when one is given, at the next pass.
    void StartAt(int32_t frames, const SmartPtr<MixerVoice>& syncVoice);
    void StartAtSeconds(float seconds, const SmartPtr<MixerVoice>& syncVoice);
    // Starts the sound afresh at its first frame at the next pass (dropping a
    // pending start).
    void Restart();
    void SetPaused(bool value);
    void SetStopWhenSilent(bool value);
    // Whether the caller may Reset the voice: no mixer holds it or is about
    // to take it, and the caller's reference is the only one.
    bool IsIdleAndUnshared() const;
    // Puts an idle, unshared voice back into the state of a new one (full
    // gain and pitch, not paused, not stopping when silent, nothing pending)
    // to play its source from the first frame; the cursor is kept.
    void Reset();

    // What is playing, as of the last pass.
    float GetGain() const;
    float GetPitch() const;
    bool IsPaused() const;
    // The pause the game asked for (the control flag), taken over next pass.
    bool IsPauseRequested() const;
    bool IsAttached() const;

    const SmartPtr<IAudioSource>& GetSource() const { return source; }
    AudioMixer* GetMixer() const { return mixerRaw; }

    // --- Audio thread.
    void Update();
    void Render(AudioMixer* mixer, uint32_t frames);
    // Moves on by a pass of frames; false once the voice has ended.
    bool Advance(uint32_t frames);
    IAudioCursor* GetCursor() const { return cursor; }

private:
    void RecreateCursor();
    void Publish();
    // The source frames a pass of frames consumes; moves both ramps on.
    uint32_t AdvanceRamps(uint32_t frames);

    WeakPtr<AudioMixer> mixer;
    AudioMixer* mixerRaw = nullptr;
    SmartPtr<IAudioSource> source;
    IAudioCursor* cursor = nullptr;
    bool attached = false;
    bool restartRequested = false;

    // Render state: the audio thread's own.
    bool renderPaused = false;
    Ramp renderGain;
    Ramp renderPitch;

    // Control state, guarded by controlSlot.
    uint32_t controlSlot = 0;
    Ramp controlGain;
    Ramp controlPitch;
    bool gainChanged = false;
    bool pitchChanged = false;

    // Plain flags written by the game, read atomically by the audio thread.
    bool controlPaused = false;
    bool stopWhenSilent = false;

    // 0 idle, 1 being written, 3 start at commandFrames.
    uint32_t command = 0;
    int32_t commandFrames = 0;
    SmartPtr<MixerVoice> syncVoice;

    // What is playing, for the game thread.
    float playingGain = 1.0f;
    float playingPitch = 1.0f;
    bool playingPaused = false;
};

} // namespace Pelvane
