// The game's music: one looping track at a time, chosen by name from the
// UI scripts ("Music") and the game flow, and a level that follows the
// music switch ("musicEnabled"). The level rises to full over a second
// while a track is wanted and the switch is on; it falls back to silence
// over a second once the music is stopped, and five times as fast once the
// switch is turned off. The music volume is the level times kVolume. A
// track started while the switch is off starts silent; turning the switch
// on again brings it back.
//
// Rules: main thread only. The task lives from the game task's start to
// shutdown in game_work.musicTask; tracks are read as "music/NAME.ogg".
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/Task.h"

class MusicTask : public Task
{
public:
    static constexpr float kVolume = 0.4f;
    static constexpr float kCrossFadeSeconds = 1.5f;
    // How much faster the level falls while the switch is off.
    static constexpr float kSwitchOffFall = 5.0f;

    // Moves the level toward its target and sets the music volume from it
    // when it changed. Always stays.
    bool Update(float dt) override;

    // Wants music from now on; a track of another name cross-fades in.
    void PlayTrack(const char* name);
    // The music fades out; the track stays, so that playing it again
    // brings it back where it stands.
    void Stop();

    bool IsPlaying() const { return playing; }
    float GetLevel() const { return level; }
    const Pelvane::AsciiString& GetTrack() const { return track; }

private:
    bool playing = false;
    float level = 0.0f;
    Pelvane::AsciiString track;
};

// game_work's music task, or null before the game task made it.
MusicTask* GetMusicTask();
