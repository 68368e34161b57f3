/*
 * Shares a fixed set of channels among the game's sounds. Play takes the first free voice and
 * hands out its channel; the voice comes back through ReleaseVoice, either from a stop or from
 * Update once the sound has ended. Channels are reused, so a caller's pointer alone does not
 * identify a sound, and Stop and Holds compare the name's hash as well. PauseAll and ResumeAll
 * work through a mark on each voice, and a resume requested during an interruption waits in
 * resumePending for Update.
 */
#include "Game/Session/Sound/GameSoundPool.h"

#include "Audio/Sounds/AudioSession.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"

#include <cstring>

using Pelvane::SoundChannel;
using Pelvane::SoundManager;

namespace
{

GameSoundPool::PlayListener playListener = nullptr;

// A null name gives 0, the value a free voice carries, so the lookups test free as well as the
// hash.
uint32_t NameHash(const char* name)
{
    return name != nullptr ? Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))) : 0u;
}

} // namespace

bool FreeVoiceOnFinish(SoundChannel*)
{
    return false;
}

GameSoundPool::GameSoundPool()
{
    SoundManager& manager = SoundManager::GetInstance();
    for (GameSoundVoice& voice : voices)
    {
        voice.channel = manager.CreateChannel();
    }
}

GameSoundPool::~GameSoundPool()
{
    SoundManager& manager = SoundManager::GetInstance();
    for (GameSoundVoice& voice : voices)
    {
        manager.DestroyChannel(voice.channel);
        voice.channel = nullptr;
    }
}

float GameSoundPool::MixedVolume(const GameSoundVoice& voice) const
{
    // At volume 0.8 and master volume 0, weight 1 gives 0, weight 0.5 gives 0.4 and weight 0 keeps
    // 0.8.
    return voice.volume * (1.0f - voice.weight * (1.0f - masterVolume));
}

void GameSoundPool::SetPlayListener(PlayListener listener)
{
    playListener = listener;
}

GameSoundPool::PlayListener GameSoundPool::GetPlayListener()
{
    return playListener;
}

SoundChannel* GameSoundPool::Play(const char* name, float weight, float volume,
                                  const SoundFinishedDelegate& onFinished, float pitch)
{
    for (GameSoundVoice& voice : voices)
    {
        if (voice.free == 0)
        {
            continue;
        }
        // The pitch is a power-of-two exponent, as the channel takes it.
        SoundManager::GetInstance().PlaySound(name, voice.channel, pitch);
        // The voice is taken whether or not the sound could start; Update later treats one that is
        // neither playing nor paused as ended.
        voice.free = 0;
        voice.nameHash = NameHash(name);
        voice.pausedByPool = 0;
        voice.onFinished = onFinished;
        voice.weight = weight;
        voice.volume = volume;
        voice.channel->SetVolume(MixedVolume(voice));
        if (playListener != nullptr)
            playListener(name);
        return voice.channel;
    }
    return nullptr;
}

// Weight and volume are left as they are, since Play sets both for the next sound.
void GameSoundPool::ReleaseVoice(GameSoundVoice& voice)
{
    voice.channel->Unload();
    voice.free = 1;
    voice.nameHash = 0;
    voice.pausedByPool = 0;
    voice.onFinished.Delete();
}

// A sound ended this way does not have its finished delegate called. A paused one skips Stop and
// is unloaded directly.
void GameSoundPool::StopVoice(GameSoundVoice& voice)
{
    if (voice.channel->IsPlaying())
    {
        voice.channel->Stop(0.0f);
    }
    ReleaseVoice(voice);
}

void GameSoundPool::Stop(SoundChannel* channel, const char* name)
{
    if (channel == nullptr)
    {
        return;
    }
    const uint32_t hash = NameHash(name);
    for (GameSoundVoice& voice : voices)
    {
        if (voice.free == 0 && voice.channel == channel && voice.nameHash == hash)
        {
            StopVoice(voice);
            return;
        }
    }
}

void GameSoundPool::StopByName(const char* name)
{
    const uint32_t hash = NameHash(name);
    for (GameSoundVoice& voice : voices)
    {
        if (voice.free == 0 && voice.nameHash == hash)
        {
            StopVoice(voice);
            return;
        }
    }
}

bool GameSoundPool::IsPlaying(const char* name) const
{
    const uint32_t hash = NameHash(name);
    for (const GameSoundVoice& voice : voices)
    {
        if (voice.free == 0 && voice.nameHash == hash)
        {
            return voice.channel->IsPlaying();
        }
    }
    return false;
}

// Playback is not asked about: a paused or ended sound is still held until its voice is freed.
bool GameSoundPool::Holds(const Pelvane::SoundChannel* channel, const char* name) const
{
    const uint32_t hash = NameHash(name);
    for (const GameSoundVoice& voice : voices)
    {
        if (voice.free == 0 && voice.channel == channel && voice.nameHash == hash)
        {
            return true;
        }
    }
    return false;
}

void GameSoundPool::Update()
{
    // While a resume waits for the interruption to end, the whole pass is skipped: no voice is
    // freed and no delegate is called.
    if (resumePending != 0)
    {
        if (Pelvane::AudioSession::GetInstance().IsInterrupted())
        {
            return;
        }
        // Cleared before the call, because ResumeAll sets it again if it finds the session
        // interrupted.
        resumePending = 0;
        ResumeAll();
    }
    for (GameSoundVoice& voice : voices)
    {
        if (voice.free != 0)
        {
            continue;
        }
        SoundChannel* channel = voice.channel;
        if (!channel->IsPlaying() && !channel->IsPaused())
        {
            // The sound has ended. A delegate that keeps its voice holds only
            // that voice: the voices after it are still looked at.
            bool keep = false;
            if (!voice.onFinished.IsEmpty())
            {
                // A copy: the delegate may play or stop sounds of this pool.
                const SoundFinishedDelegate finished = voice.onFinished;
                // After an answer of true the voice stays busy, so later updates ask the delegate
                // again until it answers false.
                keep = finished.Call(channel);
            }
            // The delegate may have stopped this very sound; its voice is then free already and
            // must not be released twice.
            if (!keep && voice.free == 0)
            {
                ReleaseVoice(voice);
            }
        }
        else if (voice.weight > 0.0f)
        {
            // This overwrites any volume a caller set on the channel directly; only a voice of
            // weight 0 keeps such a volume.
            channel->SetVolume(MixedVolume(voice));
        }
    }
}

void GameSoundPool::PauseAll()
{
    for (GameSoundVoice& voice : voices)
    {
        // A voice somebody else paused is not playing, so it gets no mark and stays paused through
        // ResumeAll.
        if (voice.free == 0 && voice.channel->IsPlaying())
        {
            voice.channel->Pause();
            voice.pausedByPool = 1;
        }
    }
}

void GameSoundPool::ResumeAll()
{
    if (Pelvane::AudioSession::GetInstance().IsInterrupted())
    {
        resumePending = 1;
        return;
    }
    for (GameSoundVoice& voice : voices)
    {
        // The mark alone is enough, since ReleaseVoice clears it when a paused voice is freed.
        if (voice.pausedByPool != 0)
        {
            voice.channel->Resume();
            voice.pausedByPool = 0;
        }
    }
}
