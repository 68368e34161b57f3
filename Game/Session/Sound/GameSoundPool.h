// The game's sound effects on a fixed set of voices, each owning one channel
// of the engine's sound manager for the pool's whole life.
//
// A sound is started by name with a weight (how strongly the master volume
// applies to it) and a volume of its own; the pool remembers the name's hash
// so that a sound can be stopped or asked about by name. Update, once a
// frame, re-applies the master volume and frees the voices whose sound has
// ended, first asking their finished delegate: false (as FreeVoiceOnFinish
// answers) frees the voice, true keeps it busy until the delegate lets go.
//
// Rules: main thread only. The pool must be destroyed before the sound
// manager shuts down (the manager's shutdown destroys every channel).
#pragma once

#include "Audio/Sounds/SoundChannel.h"
#include "Core/Delegate.h"

#include <cstdint>

// Called with the channel once its sound has ended; true keeps the voice.
using SoundFinishedDelegate = Pelvane::Delegate1<bool, Pelvane::SoundChannel*>;

// The finished delegate most callers pass: answers false, so the voice is
// freed as soon as its sound ends.
bool FreeVoiceOnFinish(Pelvane::SoundChannel* channel);

struct GameSoundVoice
{
    Pelvane::SoundChannel* channel = nullptr;
    // The engine string hash of the sound's name; 0 while free.
    uint32_t nameHash = 0;
    uint8_t free = 1;
    // The pool paused this voice and will resume it.
    uint8_t pausedByPool = 0;
    float weight = 1.0f;
    float volume = 1.0f;
    SoundFinishedDelegate onFinished;
};

class GameSoundPool
{
public:
    static constexpr uint32_t kVoiceCount = 32;

    GameSoundPool();
    ~GameSoundPool();

    GameSoundPool(const GameSoundPool&) = delete;
    GameSoundPool& operator=(const GameSoundPool&) = delete;

    // Plays name on the first free voice and answers its channel, or null
    // when every voice is busy (the sound is then not heard). pitch is a
    // power-of-two exponent: 0 keeps the normal pitch, 1/12 is a semitone
    // up, 1 an octave up, -1 an octave down.
    Pelvane::SoundChannel* Play(const char* name, float weight, float volume,
                                const SoundFinishedDelegate& onFinished = SoundFinishedDelegate(),
                                float pitch = 0.0f);
    // Told the name of each sound a voice takes in Play (the game's trace
    // follows the blade and equip sounds through it); null for none.
    using PlayListener = void (*)(const char* name);
    static void SetPlayListener(PlayListener listener);
    static PlayListener GetPlayListener();

    // Stops and frees the voice holding both this channel and this name;
    // nothing when no voice does.
    void Stop(Pelvane::SoundChannel* channel, const char* name);
    // Stops and frees the first voice, in voice order, playing name.
    void StopByName(const char* name);
    // Whether the first voice with this name is playing (false when none).
    bool IsPlaying(const char* name) const;
    // Whether a busy voice holds this channel for this name: false once the
    // sound was stopped or its voice freed (the channel may then carry
    // another sound).
    bool Holds(const Pelvane::SoundChannel* channel, const char* name) const;

    // Once a frame: a resume waiting for the end of an interruption, ended
    // sounds, and the master volume.
    void Update();

    // The application's pause: pauses every playing voice and marks it.
    void PauseAll();
    // The application's resume: resumes only the voices PauseAll paused.
    // While the audio session is interrupted it only notes that a resume is
    // due, which Update carries out once the interruption has ended.
    void ResumeAll();

    // 1.0 by default; set by the game's sound switch.
    float masterVolume = 1.0f;
    uint32_t resumePending = 0;
    GameSoundVoice voices[kVoiceCount];

private:
    // The volume a voice plays at under the master volume.
    float MixedVolume(const GameSoundVoice& voice) const;
    void StopVoice(GameSoundVoice& voice);
    // Lets go of the voice's sound and makes the voice free.
    void ReleaseVoice(GameSoundVoice& voice);
};
