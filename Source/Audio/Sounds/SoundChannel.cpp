/*
 * Plays one effect at a time and recycles its objects: Load retires the current voice and source
 * to a spare place, then tries to run the new sound through a spare before it creates anything. A
 * spare becomes usable once the mixer has let go of its voice, which may be some time after
 * RemoveFromEffects asks for it. voice, source and positionalVoice describe the current sound and
 * change together. The emitter decides whether the voice is positional, and its moved event keeps
 * the pan up to date.
 */
#include "Audio/Sounds/SoundChannel.h"

#include "Audio/Sounds/SoundManager.h"

#include <utility>

namespace Pelvane
{

SoundChannel::SoundChannel(SoundManager& owner) : manager(owner)
{
}

SoundChannel::~SoundChannel()
{
    if (emitter)
    {
        emitter->moved.UnRegister(Delegate1<void, ISoundEmitter*>(this, &SoundChannel::UpdatePan));
    }
}

void SoundChannel::RemoveFromEffects()
{
    VoiceGroup* effects = manager.GetEffectsGroup().Get();
    // A voice that is not attached is in no mixer's lists (or is being
    // dropped by its mixer already): asking again would only hold it longer.
    if (voice && voice->IsAttached() && effects != nullptr)
    {
        effects->RemoveVoice(voice);
    }
}

bool SoundChannel::Spare::IsReady() const
{
    // Once the voice is idle and unshared the only other reference to the
    // source is the voice's own, and no cursor of it is read any more.
    return voice && source && voice->IsIdleAndUnshared() && source->GetReferenceCount() == 2;
}

void SoundChannel::KeepAsSpare()
{
    // The pair is kept only when the voice really reads this source, since LoadIntoSpare changes
    // what the voice plays by giving the source new data.
    if (voice && source && voice->GetSource().Get() == source.Get())
    {
        // An empty place first; else the place of a spare that is not ready,
        // so that a ready one stays.
        Spare* place = &spares[0];
        // With both places taken, a ready spares[0] stays and spares[1] is overwritten; otherwise
        // spares[0] is.
        if (spares[0].voice && (!spares[1].voice || spares[0].IsReady()))
        {
            place = &spares[1];
        }
        place->voice = std::move(voice);
        place->source = std::move(source);
        place->positionalVoice = positionalVoice;
    }
    // Runs in either case, so the channel ends up empty even when the pair was not kept.
    voice = nullptr;
    source = nullptr;
    positionalVoice = nullptr;
}

bool SoundChannel::LoadIntoSpare(const SmartPtr<ISampleData>& data, const char* name)
{
    for (Spare& spare : spares)
    {
        // The kind must match: a positional spare serves only with an emitter, a plain one only
        // without. SetData comes last because it alters the source, which is allowed only once
        // IsReady holds.
        if ((spare.positionalVoice != nullptr) != static_cast<bool>(emitter) || !spare.IsReady() ||
            !spare.source->SetData(data, name))
        {
            continue;
        }
        spare.voice->Reset();
        voice = std::move(spare.voice);
        source = std::move(spare.source);
        positionalVoice = spare.positionalVoice;
        // Copying a bare pointer leaves it set, and the emptied place must not go on pointing at a
        // voice it no longer owns.
        spare.positionalVoice = nullptr;
        if (positionalVoice != nullptr)
        {
            UpdatePan(emitter.Get());
        }
        return true;
    }
    return false;
}

void SoundChannel::Load(const char* name)
{
    // KeepAsSpare clears voice, which RemoveFromEffects needs to take the old sound out of the
    // group, so this order is fixed.
    RemoveFromEffects();
    KeepAsSpare();
    SmartPtr<ISampleData> data = manager.GetSound(name, false);
    if (!data || LoadIntoSpare(data, name))
    {
        return;
    }
    source = SampleAudioSource::Create(data, name);
    if (source)
    {
        RecreateVoice();
    }
}

void SoundChannel::Play()
{
    if (!source || !voice)
    {
        return;
    }
    voice->Restart();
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

bool SoundChannel::IsPaused() const
{
    return source && voice && voice->IsPauseRequested() && voice->IsAttached();
}

void SoundChannel::Unload()
{
    RemoveFromEffects();
    // Done before ClearEmitter, so that RecreateVoice finds no source and returns; the other way
    // round it would replace a positional voice with a plain one just to retire it.
    KeepAsSpare();
    ClearEmitter();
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
        // This may pan with the previous offset; the UpdatePan below, after the new offset is
        // copied, puts that right.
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
        // The replacement voice is not in the effects group and gets none of the old one's gain or
        // pitch, so a playing sound falls silent until the next Play.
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
