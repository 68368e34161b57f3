// One named sound effect at a time, played in the sound manager's effects
// group, optionally following an emitter for its direction.
//
// A channel without a loaded sound ignores play, pause, stop, pitch and
// volume. Loading keeps the voice and source of the last sound once the mixer
// has let go of them and plays the new sound through them, so that starting
// sounds on a channel again and again makes no new objects.
// Rules: main thread only; a channel is made and destroyed through the sound
// manager (or on the stack by PlaySound).
#pragma once

#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Mixing/PositionalVoice.h"
#include "Audio/Samples/SampleAudioSource.h"
#include "Audio/Sounds/ISoundEmitter.h"
#include "Core/Memory/SmartPtr.h"

namespace Pelvane
{

class SoundManager;

class SoundChannel
{
public:
    explicit SoundChannel(SoundManager& manager);
    virtual ~SoundChannel();

    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    virtual void ClearEmitter();
    virtual void SetEmitter(const SmartPtr<ISoundEmitter>& emitter, const float offset[3]);

    void Load(const char* name);
    // Starts the sound from its beginning; a new voice joins only while the
    // effects group holds fewer than kMaxEffectVoices.
    void Play();
    void Pause();
    void Resume();
    // Fades out over fade seconds (then the voice ends), or stops at once.
    void Stop(float fade);
    void SetPitch(float octaves);
    void SetVolume(float volume);
    bool IsPlaying() const;
    bool IsPaused() const;
    void Unload();

    // Lets go of the voice and sound without stopping them: the voice plays
    // on in the effects group until the sound ends.
    void Detach();

    const SmartPtr<MixerVoice>& GetVoice() const { return voice; }

private:
    void RecreateVoice();
    // A voice and its source kept for a later Load.
    struct Spare
    {
        SmartPtr<MixerVoice> voice;
        SmartPtr<SampleAudioSource> source;
        PositionalVoice* positionalVoice = nullptr;

        // No mixer holds the voice and nothing else the source.
        bool IsReady() const;
    };

    // Keeps the current voice and source (already out of the effects group)
    // for a later Load, and lets go of them as the current ones.
    void KeepAsSpare();
    // Plays data through a spare voice and source that no mixer holds any
    // more; false when none can be used.
    bool LoadIntoSpare(const SmartPtr<ISampleData>& data, const char* name);
    void UpdatePan(ISoundEmitter* movedEmitter);
    void RemoveFromEffects();

    SoundManager& manager;
    SmartPtr<MixerVoice> voice;
    SmartPtr<SampleAudioSource> source;
    PositionalVoice* positionalVoice = nullptr;
    // Two, so that a sound stopped and replaced at once (its voice still in
    // the mixer's hands until the next pass) plays through the voice before
    // it rather than a new one.
    Spare spares[2];
    SmartPtr<ISoundEmitter> emitter;
    float offset[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace Pelvane
