/*
 * Draws a turning glow behind a thrown super fruit and plays a looping sound with it. One value,
 * intensity, drives the glow's size, its alpha and the loop's volume: Update raises it while the
 * fruit flies and lowers it once the fruit is cut or gone. At zero the loop stops and the control
 * asks to close. Memory of deleted glows is kept in a list and used again for the next ones.
 */
#include "Game/Session/Hud/SuperFruitGlowControl.h"

#include "Audio/Sounds/SoundChannel.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Render/Device/Texture.h"

#include <algorithm>
#include <new>

namespace
{

// The blocks of glows that left, linked through their first bytes.
struct SpareBlock
{
    SpareBlock* next;
};
SpareBlock* spareBlocks = nullptr;

} // namespace

void* SuperFruitGlowControl::operator new(std::size_t size)
{
    // Only a block of exactly this size may come from the list; a larger derived class goes to the
    // heap.
    if (size == sizeof(SuperFruitGlowControl) && spareBlocks != nullptr)
    {
        SpareBlock* block = spareBlocks;
        spareBlocks = block->next;
        return block;
    }
    return ::operator new(size);
}

void SuperFruitGlowControl::operator delete(void* block, std::size_t size)
{
    if (block == nullptr)
        return;
    if (size != sizeof(SuperFruitGlowControl))
    {
        ::operator delete(block);
        return;
    }
    static_assert(sizeof(SuperFruitGlowControl) >= sizeof(SpareBlock));
    // The object is already destroyed, so its first bytes can hold the link. The block stays on
    // the list and is not returned to the heap.
    spareBlocks = ::new (block) SpareBlock{spareBlocks};
}

SuperFruitGlowControl::SuperFruitGlowControl(Fruit* thrown) : fruit(thrown)
{
    texture = SuperFruit::GetGlowTexture();
    rotation = static_cast<float>(static_cast<int>(FruitInternal::GameFraction() * 160.0f + 10.0f));
    size[0] = size[1] = size[2] = 150.0f;
    drawMask = 128;
    // The glow starts unseen and its loop at volume 0; Update brings both up.
    colour.a = 0;
    TraceSession(kLoopSound, 0);
    if (game_work.soundPool != nullptr)
        loopChannel = game_work.soundPool->Play(kLoopSound, 1.0f, 0.0f);
}

SuperFruitGlowControl::~SuperFruitGlowControl()
{
    Release();
    StopLoop();
}

Fruit* SuperFruitGlowControl::GetFruit() const
{
    auto* flying = static_cast<Fruit*>(fruit.Get());
    // A fruit flagged for removal counts as gone, even while the handle still reaches it.
    return flying != nullptr && (flying->flags & GameObject::kFlagRemove) == 0 ? flying : nullptr;
}

void SuperFruitGlowControl::StopLoop()
{
    if (loopChannel != nullptr && game_work.soundPool != nullptr)
        game_work.soundPool->Stop(loopChannel, kLoopSound);
    // Forgetting the channel makes a second call harmless, as when the destructor follows a
    // finished fade.
    loopChannel = nullptr;
}

void SuperFruitGlowControl::Update(float dt)
{
    Fruit* flying = GetFruit();
    if (flying == nullptr && !fruit.IsEmpty())
    {
        // The fruit was removed: the glow fades where it was.
        fruit.Clear();
        fading = 1;
    }
    if (game_work.paused == 0)
    {
        rotation += 60.0f * dt;
        // A splitTimer above -1 means that the fruit has been cut, so the glow goes even before
        // sliced is set.
        if (flying != nullptr && (flying->sliced != 0 || flying->splitTimer > -1.0f))
            fading = 1;
        if (fading != 0)
        {
            // At 2 a second, a full fade takes half a second.
            intensity -= 2.0f * dt;
            if (intensity <= 0.0f)
            {
                intensity = 0.0f;
                StopLoop();
                closing = 1;
            }
        }
        else
        {
            intensity = std::min(intensity + 2.0f * dt, 1.0f);
        }
    }
    // Without a fruit the offset keeps its last value, and the glow fades there.
    if (flying != nullptr)
    {
        offset[0] = flying->position.x;
        offset[1] = flying->position.y;
        offset[2] = flying->depth - 40.0f;
    }
    colour = Pelvane::Colour::White;
    colour.a = static_cast<uint8_t>(static_cast<int>(intensity * 75.0f));
    // The pool puts a voice's own volume back every frame: the loop's
    // volume is its voice's.
    GameSoundPool* pool = game_work.soundPool;
    // Holds checks the channel together with the sound's name before its volume is touched.
    if (loopChannel != nullptr && pool != nullptr && pool->Holds(loopChannel, kLoopSound))
    {
        const float volume = game_work.paused != 0 ? 0.0f : intensity;
        for (GameSoundVoice& voice : pool->voices)
        {
            if (voice.channel == loopChannel && voice.free == 0)
            {
                voice.volume = volume;
                // weight sets how far the master volume counts: with a master of 0.5, weight 1
                // halves the volume and weight 0 leaves it alone.
                loopChannel->SetVolume(volume * (1.0f - voice.weight * (1.0f - pool->masterVolume)));
            }
        }
    }
}

void SuperFruitGlowControl::DrawFront(const float tint[3], uint32_t mask)
{
    const float full[3] = {size[0], size[1], size[2]};
    for (float& axis : size)
        axis *= intensity;
    // The rays turn both ways at once.
    RenderFront(tint, mask);
    rotation = -rotation;
    RenderFront(tint, mask);
    rotation = -rotation;
    // Restored from the copy, since dividing by an intensity of 0 could not bring the size back.
    std::copy(full, full + 3, size);
}

void SuperFruitGlowControl::Release()
{
    // Only the fruit's handle is dropped here; the loop is stopped by the destructor or at the end
    // of the fade.
    fruit.Clear();
}

int SuperFruitGlowControl::Close(int reason)
{
    Release();
    return HudControl::Close(reason);
}
