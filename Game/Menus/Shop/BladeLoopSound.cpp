/*
 * Update moves the level towards the target and then matches the pool's voice to it: started above
 * 0, stopped at 0. The level moves even without a pool or a name.
 */
#include "Game/Menus/Shop/BladeLoopSound.h"

#include "Audio/Sounds/SoundChannel.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Sound/GameSoundPool.h"

void BladeLoopSound::Update(float dt)
{
    const float step = kFadePerSecond * dt;
    // The step is cut off at the target, so the level cannot swing around it: 0.98 with a step of
    // 0.04 towards 1 gives 1.
    if (level < target)
        level = level + step < target ? level + step : target;
    else if (level > target)
        level = level - step > target ? level - step : target;

    GameSoundPool* pool = game_work.soundPool;
    if (pool == nullptr || name.empty())
        return;
    // The pool may have freed the voice (a sound that ended on its own).
    if (channel != nullptr && !pool->Holds(channel, name.c_str()))
        channel = nullptr;
    if (level > 0.0f)
    {
        if (channel == nullptr)
        {
            channel = pool->Play(name.c_str(), 1.0f, 1.0f, SoundFinishedDelegate(), 0.0f);
            // The channel stays null, so the next Update tries again.
            if (channel == nullptr)
                return;
        }
        // Under the pool's master volume, as its other looping sounds.
        channel->SetVolume(level * pool->masterVolume);
    }
    else if (channel != nullptr)
    {
        pool->Stop(channel, name.c_str());
        channel = nullptr;
    }
}

void BladeLoopSound::Stop()
{
    target = 0.0f;
    level = 0.0f;
    if (channel != nullptr && game_work.soundPool != nullptr)
        game_work.soundPool->Stop(channel, name.c_str());
    channel = nullptr;
}
