/*
 * Steers one loop through a channel borrowed from game_work's sound pool. Script words arrive
 * through RunDrumRollCommand, and Update passes the current volume to the channel. The pointer can
 * outlast the loop, so Start and Update first have the pool confirm it.
 */
#include "Game/Session/Sound/DrumRollTask.h"

#include "Audio/Sounds/SoundChannel.h"
#include "Audio/Sounds/SoundManager.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Sound/GameSoundPool.h"

#include <algorithm>
#include <cstring>

DrumRollTask::~DrumRollTask()
{
    Stop();
}

void DrumRollTask::OnStart()
{
    Pelvane::SoundManager::GetInstance().Preload(kSoundName);
}

void DrumRollTask::ForgetLostLoop()
{
    if (channel != nullptr && (game_work.soundPool == nullptr || !game_work.soundPool->Holds(channel, kSoundName)))
        channel = nullptr;
}

bool DrumRollTask::Update(float dt)
{
    ForgetLostLoop();
    if (channel == nullptr)
        return true;
    // From 0.5 at 0.2 a second, full volume takes 2.5 seconds. A silent task has returned above,
    // so its volume does not climb.
    if (rising != 0)
        volume = std::min(volume + kRisePerSecond * dt, 1.0f);
    channel->SetVolume(volume);
    return true;
}

void DrumRollTask::Start()
{
    volume = kStartVolume;
    ForgetLostLoop();
    // Weight 0 keeps the master volume out: the pool's Update leaves such a voice alone, so the
    // volumes set by this task last.
    if (channel == nullptr && game_work.soundPool != nullptr)
        channel = game_work.soundPool->Play(kSoundName, 0.0f, 1.0f, SoundFinishedDelegate(FreeVoiceOnFinish), 0.0f);
    if (channel == nullptr)
        return;
    channel->SetVolume(volume);
}

void DrumRollTask::Stop()
{
    if (channel == nullptr)
        return;
    // The pool matches channel and name together, so a channel now carrying another sound plays
    // on.
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Stop(channel, kSoundName);
    channel = nullptr;
}

bool DrumRollTask::RunCommand(const char* arg)
{
    if (arg == nullptr)
        return false;
    if (std::strcmp(arg, "Start") == 0)
        Start();
    else if (std::strcmp(arg, "RampUp") == 0)
        RampUp();
    else if (std::strcmp(arg, "Stop") == 0)
        Stop();
    else
        return false;
    return true;
}

bool RunDrumRollCommand(const char* arg)
{
    // game_work holds the drum roll that the session's start made.
    auto* drumRoll = static_cast<DrumRollTask*>(game_work.drumRollTask);
    return drumRoll != nullptr && drumRoll->RunCommand(arg);
}
