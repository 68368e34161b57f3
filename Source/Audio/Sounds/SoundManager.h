// The game's entry to audio: the mixer layout under the output (an effects
// group in the output mixer, a music group in the output's music bus), the
// cache of decoded effects, the channels the game plays effects on, and the
// streamed music with its cross-fades.
//
// Rule: main thread only. Start (through Init) before anything plays;
// Shutdown takes the groups out of the output and destroys every channel.
#pragma once

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Mixing/VoiceGroup.h"
#include "Audio/Samples/ISampleData.h"
#include "Core/Memory/SmartPtr.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class SoundChannel;

class SoundManager
{
public:
    // The effects group plays at most this many voices.
    static constexpr uint32_t kMaxEffectVoices = 32;
    // The gain of both groups at full volume.
    static constexpr float kGroupGain = 0.8f;

    static SoundManager& GetInstance();

    virtual ~SoundManager();

    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The arguments are not used on this platform.
    void Init(const char* projectPath, uint32_t sizeHint, uint32_t fileSystemId);
    bool Start();
    void Update() {}
    void Shutdown();

    SoundChannel* CreateChannel();
    void DestroyChannel(SoundChannel* channel);
    // Plays name on channel, or on a temporary channel whose voice plays on
    // until the sound ends.
    void PlaySound(const char* name, SoundChannel* channel, float pitchOctaves);

    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    float GetSoundVolume() const { return soundVolume; }
    float GetMusicVolume() const { return musicVolume; }

    // Cross-fades to a track that starts where the current one stands.
    void PlayMusic(const char* name, float fadeSeconds);
    // name is the track's path without ".ogg"; a null or missing track stops
    // the music (fading out when fadeSeconds is not 0). With sync the new
    // track starts at the current track's position, else at startSeconds.
    void SwitchMusic(const char* name, float fadeSeconds = 0.0f, bool sync = false, float startSeconds = 0.0f);

    void PauseSounds();
    void ResumeSounds();
    void PauseOutput();
    void ResumeOutput();

    SmartPtr<ISampleData> GetSound(const char* name, bool streamed);
    void Load(const char* name, bool streamed);
    void Preload(const char* name) { Load(name, false); }
    void Unload(const char* name);

    const SmartPtr<MixerOutput>& GetOutput() const { return output; }
    const SmartPtr<VoiceGroup>& GetEffectsGroup() const { return effectsGroup; }
    const SmartPtr<VoiceGroup>& GetMusicGroup() const { return musicGroup; }
    const SmartPtr<MixerVoice>& GetEffectsVoice() const { return effectsVoice; }
    const SmartPtr<MixerVoice>& GetMusicVoice() const { return musicVoice; }
    const SmartPtr<MixerVoice>& GetCurrentTrack() const { return currentTrack; }
    size_t GetChannelCount() const { return channels.size(); }

private:
    SoundManager() = default;

    void PreloadList();
    void StartTrack(const SmartPtr<MixerVoice>& track, bool sync, float startSeconds);

    std::vector<SoundChannel*> channels;
    SmartPtr<MixerOutput> output;
    SmartPtr<VoiceGroup> effectsGroup;
    SmartPtr<VoiceGroup> musicGroup;
    SmartPtr<MixerVoice> effectsVoice;
    SmartPtr<MixerVoice> musicVoice;
    SmartPtr<MixerVoice> currentTrack;
    float soundVolume = 1.0f;
    float musicVolume = 1.0f;
};

} // namespace Pelvane
