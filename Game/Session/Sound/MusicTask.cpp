/*
 * Only Update fades: it moves the level by the frame time and sends a volume when the level
 * changed. Stop therefore just clears a flag, while PlayTrack also starts the cross-fade to a new
 * track.
 */
#include "Game/Session/Sound/MusicTask.h"

#include "Audio/Sounds/SoundManager.h"
#include "Game/Session/Core/GameWork.h"

#include <algorithm>
#include <string>

bool MusicTask::Update(float dt)
{
    const bool switchOn = game_work.musicEnabled.Get();
    const float before = level;
    if (playing && switchOn)
        level = std::min(level + dt, 1.0f);
    else
        level = std::max(level - dt * (switchOn ? 1.0f : kSwitchOffFall), 0.0f);
    if (level != before)
        Pelvane::SoundManager::GetInstance().SetMusicVolume(level * kVolume);
    return true;
}

void MusicTask::PlayTrack(const char* name)
{
    playing = true;
    if (name == nullptr || track == name)
        return;
    const std::string path = std::string("music/") + name;
    Pelvane::SoundManager::GetInstance().PlayMusic(path.c_str(), kCrossFadeSeconds);
    track = name;
    // With the level already at 0 and the switch off, Update sees no change and sends nothing, so
    // the silence is set here.
    if (!game_work.musicEnabled.Get())
        Pelvane::SoundManager::GetInstance().SetMusicVolume(0.0f);
}

void MusicTask::Stop()
{
    playing = false;
}

MusicTask* GetMusicTask()
{
    return static_cast<MusicTask*>(game_work.musicTask);
}
