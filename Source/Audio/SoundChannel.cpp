/*
 * Plays one named effect at a time through a mixer voice in the sound manager's effects group,
 * panned after an emitter when one is set. Load builds a source and voice for the name, Play puts
 * that voice into the group, and the pause, pitch and volume calls act on it only while both
 * exist. RecreateVoice keeps the kind of voice in step with the emitter: plain without one,
 * positional with one. The emitter's moved event drives UpdatePan, so each registration must be
 * matched by an unregistration.
 */
#include "Audio/SoundChannel.h"

#include "Audio/SoundManager.h"

namespace Pelvane
{

SoundChannel::SoundChannel(SoundManager& owner) : manager(owner)
{
}

SoundChannel::~SoundChannel()
{
    // The emitter may outlive the channel; left registered, its next move would call UpdatePan on
    // a destroyed object.
    if (emitter)
    {
        emitter->moved.UnRegister(Delegate1<void, ISoundEmitter*>(this, &SoundChannel::UpdatePan));
    }
}

void SoundChannel::RemoveFromEffects()
{
    VoiceGroup* effects = manager.GetEffectsGroup().Get();
    if (voice && effects != nullptr)
    {
        effects->RemoveVoice(voice);
    }
}

void SoundChannel::Load(const char* name)
{
    if (voice)
    {
        RemoveFromEffects();
        voice = nullptr;
        positionalVoice = nullptr;
    }
    // The old sound is gone before the new one is looked up, so a name that cannot be loaded
    // leaves the channel empty, and later calls such as Play do nothing.
    source = nullptr;
    SmartPtr<ISampleData> data = manager.GetSound(name, false);
    if (data)
    {
        source = SampleAudioSource::Create(data, name);
        if (source)
        {
            RecreateVoice();
        }
    }
}

void SoundChannel::Play()
{
    if (!source || !voice)
    {
        return;
    }
    voice->Restart();
    // A voice already in the group is just rewound and takes no second place. A new one still
    // joins at 31 voices, and is silently left out at 32 (kMaxEffectVoices).
    if (voice->IsAttached())
    {
        return;
    }
    VoiceGroup* effects = manager.GetEffectsGroup().Get();
    if (effects != nullptr && effects->GetVoiceCount() < SoundManager::kMaxEffectVoices)
    {
        effects->AddVoice(voice);
    }
}

void SoundChannel::Pause()
{
    if (source && voice)
    {
        voice->SetPaused(true);
    }
}

void SoundChannel::Resume()
{
    if (source && voice)
    {
        voice->SetPaused(false);
    }
}

void SoundChannel::Stop(float fade)
{
    if (!source || !voice)
    {
        return;
    }
    if (fade > 0.0f)
    {
        voice->SetStopWhenSilent(true);
        voice->FadeGain(0.0f, fade);
    }
    else
    {
        RemoveFromEffects();
        voice->Restart();
    }
}

void SoundChannel::SetPitch(float octaves)
{
    if (source && voice)
    {
        voice->SetPitchOctaves(octaves);
    }
}

void SoundChannel::SetVolume(float volume)
{
    if (source && voice)
    {
        voice->SetGain(volume);
    }
}

bool SoundChannel::IsPlaying() const
{
    return source && voice && voice->IsAttached() && !voice->IsPauseRequested();
}

// A pause request counts only while the voice is attached, so a channel whose voice is in no group
// is neither playing nor paused.
bool SoundChannel::IsPaused() const
{
    return source && voice && voice->IsPauseRequested() && voice->IsAttached();
}

void SoundChannel::Unload()
{
    ClearEmitter();
    RemoveFromEffects();
    voice = nullptr;
    positionalVoice = nullptr;
    source = nullptr;
}

void SoundChannel::Detach()
{
    voice = nullptr;
    positionalVoice = nullptr;
    source = nullptr;
}

void SoundChannel::SetEmitter(const SmartPtr<ISoundEmitter>& newEmitter, const float newOffset[3])
{
    if (newEmitter.Get() != emitter.Get())
    {
        const Delegate1<void, ISoundEmitter*> handler(this, &SoundChannel::UpdatePan);
        if (emitter)
        {
            emitter->moved.UnRegister(handler);
        }
        emitter = newEmitter;
        if (emitter)
        {
            emitter->moved.Register(handler);
        }
        RecreateVoice();
    }
    for (int i = 0; i < 3; ++i)
    {
        offset[i] = newOffset != nullptr ? newOffset[i] : 0.0f;
    }
    if (emitter)
    {
        UpdatePan(emitter.Get());
    }
}

void SoundChannel::ClearEmitter()
{
    if (!emitter)
    {
        return;
    }
    emitter->moved.UnRegister(Delegate1<void, ISoundEmitter*>(this, &SoundChannel::UpdatePan));
    emitter = nullptr;
    RecreateVoice();
}

void SoundChannel::RecreateVoice()
{
    if (!source)
    {
        return;
    }
    if (!emitter)
    {
        if (voice && positionalVoice == nullptr)
        {
            return;
        }
        Stop(0.0f);
        positionalVoice = nullptr;
        voice = SmartPtr<MixerVoice>(new MixerVoice(SmartPtr<IAudioSource>(source.Get())));
        return;
    }
    if (positionalVoice != nullptr)
    {
        return;
    }
    Stop(0.0f);
    // positionalVoice is a bare pointer to the object that voice owns, so the two have to be set
    // and cleared together; UpdatePan compares them before it uses the pointer.
    positionalVoice = new PositionalVoice(SmartPtr<IAudioSource>(source.Get()));
    voice = SmartPtr<MixerVoice>(positionalVoice);
    UpdatePan(emitter.Get());
}

void SoundChannel::UpdatePan(ISoundEmitter* movedEmitter)
{
    if (movedEmitter == nullptr || movedEmitter != emitter.Get() || positionalVoice == nullptr ||
        voice.Get() != positionalVoice)
    {
        return;
    }
    float angle = 0.0f;
    float volume = 1.0f;
    movedEmitter->GetPan(offset, angle, volume);
    positionalVoice->SetPan(angle, volume);
}

} // namespace Pelvane
