/*
 * Builds the mixer layout under the output and routes effects, music and volume through it. Each
 * group is a source played by a voice of its own, effectsVoice or musicVoice, and the overall
 * volume is set on these voices. Start makes the groups and preloads the listed effects; Shutdown
 * undoes this and also runs from the destructor. Effects go through a SoundChannel and the
 * SoundBank cache, while SwitchMusic streams its track past the cache and either replaces the
 * music group's content or swaps in a new group for a cross-fade.
 */
#include "Audio/Sounds/SoundManager.h"

#include "Audio/Decoding/LoadSoundData.h"
#include "Audio/Samples/SampleAudioSource.h"
#include "Audio/Sounds/SoundBank.h"
#include "Audio/Sounds/SoundChannel.h"
#include "Core/Log.h"
#include "IO/Files/File.h"

#include <algorithm>
#include <string>

namespace Pelvane
{

SoundManager& SoundManager::GetInstance()
{
    static SoundManager manager;
    return manager;
}

SoundManager::~SoundManager()
{
    Shutdown();
}

void SoundManager::Init(const char*, uint32_t, uint32_t)
{
    Start();
}

bool SoundManager::Start()
{
    // Started already: a second set of groups would stay in the output.
    if (effectsVoice)
    {
        return true;
    }
    output = MixerOutput::GetInstance();
    effectsGroup = SmartPtr<VoiceGroup>(new VoiceGroup);
    musicGroup = SmartPtr<VoiceGroup>(new VoiceGroup);
    effectsVoice = output->AddSource(SmartPtr<IAudioSource>(effectsGroup.Get()));
    musicVoice = output->GetMusicBus()->AddSource(SmartPtr<IAudioSource>(musicGroup.Get()));
    // Volumes set before Start are held in the members and take effect here: a soundVolume of 0.5
    // gives a gain of 0.5 * 0.8 = 0.4.
    effectsVoice->SetGain(soundVolume * kGroupGain);
    musicVoice->SetGain(musicVolume * kGroupGain);
    PreloadList();
    return true;
}

void SoundManager::PreloadList()
{
    File list("sfx/info.txt");
    if (!list.Load())
    {
        return;
    }
    // Every name followed by a comma, taken as it stands (blanks and line
    // breaks included); what follows the last comma is not a name.
    const char* text = reinterpret_cast<const char*>(list.GetData());
    const char* end = text + list.GetSize();
    const char* name = text;
    for (const char* p = text; p != end; ++p)
    {
        // "a,b,c" loads a and b. Two commas in a row give an empty name, for which GetSound
        // returns null. The results are dropped here, as the bank keeps them.
        if (*p == ',')
        {
            const std::string entry(name, p);
            SoundBank::GetInstance().GetSound(entry.c_str(), false);
            name = p + 1;
        }
    }
}

void SoundManager::Shutdown()
{
    // The groups leave the output too, so that nothing of this manager plays
    // on (or is left in the output) after it is shut down.
    if (output && effectsVoice)
    {
        output->RemoveVoice(effectsVoice);
    }
    if (output && musicVoice)
    {
        output->GetMusicBus()->RemoveVoice(musicVoice);
    }
    // With effectsGroup null, the channels unloaded below have no group to ask for removal. A null
    // effectsVoice also lets a later Start build everything afresh.
    output = nullptr;
    effectsGroup = nullptr;
    musicGroup = nullptr;
    effectsVoice = nullptr;
    musicVoice = nullptr;
    currentTrack = nullptr;
    while (!channels.empty())
    {
        // DestroyChannel erases the entry it is given, which is what ends this loop. Pointers the
        // game still holds to these channels are dead afterwards.
        DestroyChannel(channels.back());
    }
}

SoundChannel* SoundManager::CreateChannel()
{
    SoundChannel* channel = new SoundChannel(*this);
    channels.push_back(channel);
    return channel;
}

void SoundManager::DestroyChannel(SoundChannel* channel)
{
    if (channel == nullptr)
    {
        return;
    }
    // A channel that is not in the list is deleted all the same, so the pointer must come from
    // CreateChannel and be passed here only once.
    auto found = std::find(channels.begin(), channels.end(), channel);
    if (found != channels.end())
    {
        channels.erase(found);
    }
    channel->Unload();
    delete channel;
}

void SoundManager::PlaySound(const char* name, SoundChannel* channel, float pitchOctaves)
{
    if (channel != nullptr)
    {
        // Load goes first, since SetPitch has no effect without a voice, and the pitch is set
        // before Play so that the sound starts with it.
        channel->Load(name);
        channel->SetPitch(pitchOctaves);
        channel->Play();
        return;
    }
    SoundChannel temporary(*this);
    temporary.Load(name);
    temporary.SetPitch(pitchOctaves);
    temporary.Play();
    // From here on the effects group holds the voice. If the group was full, nothing does, and the
    // sound is dropped unheard.
    temporary.Detach();
}

void SoundManager::SetSoundVolume(float volume)
{
    soundVolume = volume;
    if (effectsVoice)
    {
        effectsVoice->SetGain(volume * kGroupGain);
    }
}

void SoundManager::SetMusicVolume(float volume)
{
    musicVolume = volume;
    if (musicVoice)
    {
        musicVoice->SetGain(volume * kGroupGain);
    }
}

void SoundManager::PlayMusic(const char* name, float fadeSeconds)
{
    SwitchMusic(name, fadeSeconds, true, 0.0f);
}

void SoundManager::SwitchMusic(const char* name, float fadeSeconds, bool sync, float startSeconds)
{
    if (!output || !musicVoice)
    {
        PELVANE_LOG_ERROR("SoundManager: music switched before Start");
        return;
    }
    SmartPtr<SampleAudioSource> track;
    if (name != nullptr && name[0] != '\0')
    {
        const std::string path = std::string(name) + ".ogg";
        // The track is opened before the music lock is taken, so that slow file access does not
        // hold the lock.
        SmartPtr<ISampleData> data = LoadSoundData(path.c_str(), true, false);
        if (data)
        {
            track = SampleAudioSource::Create(data, name);
        }
        if (!track)
        {
            PELVANE_LOG_ERROR("SoundManager: cannot play music \"%s\"", path.c_str());
        }
    }
    // For a track of length 48000, a loop start of 48000 or more lies outside it and becomes 0,
    // while 12000 is kept.
    if (track && track->GetLoopStart() >= track->GetData()->GetLength())
    {
        // Music always loops: from its loop point, else from the beginning.
        track->SetLoopStart(0);
    }

    ScopedLock lock(output->GetMusicLock());
    const SmartPtr<VoiceGroup>& bus = output->GetMusicBus();
    SmartPtr<MixerVoice> trackVoice;
    if (fadeSeconds != 0.0f)
    {
        // The old group fades out inside the new one, under its fader, and
        // ends itself once silent.
        SmartPtr<MixerVoice> old = musicVoice;
        // The ramp starts at 1 because the new group's voice applies the music gain from now on:
        // at musicVolume 0.5 the old voice had a gain of 0.4 and begins the fade at 1.0 * 0.4,
        // without a jump. Switching again during the fade nests the groups one level deeper.
        old->RampGain(1.0f, 0.0f, fadeSeconds);
        old->SetStopWhenSilent(true);
        SmartPtr<VoiceGroup> group(new VoiceGroup);
        SmartPtr<MixerVoice> groupVoice = bus->AddSource(SmartPtr<IAudioSource>(group.Get()));
        bus->RemoveVoice(old);
        group->AddVoice(old);
        musicGroup = group;
        musicVoice = groupVoice;
        musicVoice->SetGain(musicVolume * kGroupGain);
        if (track)
        {
            trackVoice = musicGroup->AddSource(SmartPtr<IAudioSource>(track.Get()));
            trackVoice->RampGain(0.0f, 1.0f, fadeSeconds);
        }
    }
    else
    {
        musicGroup->RemoveAll();
        // A pause left on the group's voice would hold back the new track as well.
        musicVoice->SetPaused(false);
        if (track)
        {
            trackVoice = musicGroup->AddSource(SmartPtr<IAudioSource>(track.Get()));
            musicVoice->SetGain(musicVolume * kGroupGain);
        }
    }
    if (trackVoice)
    {
        // currentTrack still refers to the old voice here, which keeps it available for sync;
        // assigned first, the new track would be told to follow itself.
        StartTrack(trackVoice, sync, startSeconds);
        currentTrack = trackVoice;
    }
    else
    {
        // Nothing plays now: a later sync switch must not follow a voice that
        // has been stopped or is fading away.
        currentTrack = nullptr;
    }
}

void SoundManager::StartTrack(const SmartPtr<MixerVoice>& track, bool sync, float startSeconds)
{
    // Without a current track, sync has nothing to follow and startSeconds decides; at 0 or below
    // the new voice is left as it is.
    if (sync && currentTrack)
    {
        track->StartAt(0, currentTrack);
    }
    else if (startSeconds > 0.0f)
    {
        track->StartAtSeconds(startSeconds, nullptr);
    }
}

void SoundManager::PauseSounds()
{
    if (effectsVoice)
    {
        // This pauses the voice that carries the whole group. The channels' own pause requests
        // stay as they are, so IsPlaying can still be true meanwhile.
        effectsVoice->SetPaused(true);
    }
}

void SoundManager::ResumeSounds()
{
    if (effectsVoice)
    {
        effectsVoice->SetPaused(false);
    }
}

void SoundManager::PauseOutput()
{
    if (output)
    {
        output->Pause();
    }
}

void SoundManager::ResumeOutput()
{
    if (output)
    {
        output->Resume();
    }
}

SmartPtr<ISampleData> SoundManager::GetSound(const char* name, bool streamed)
{
    return SoundBank::GetInstance().GetSound(name, streamed);
}

void SoundManager::Load(const char* name, bool streamed)
{
    // The returned pointer is dropped; the bank's own reference keeps the sound loaded until
    // Unload.
    GetSound(name, streamed);
}

void SoundManager::Unload(const char* name)
{
    SoundBank::GetInstance().Unload(name);
}

} // namespace Pelvane
