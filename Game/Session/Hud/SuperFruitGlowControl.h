// The rays of light behind a super fruit that flies uncut, and its loop
// sound. It brightens while the fruit flies, fades once the fruit is cut or
// removed, and leaves when it has faded out. Drawn in pass 128.
//
// Glows come and go with every super fruit thrown: the memory of one that
// left is kept for the next, so the heap is asked for a glow only when more
// of them shine at once than ever before. Main thread only.
#pragma once

#include "Game/Session/Hud/HudControl.h"
#include "Game/Session/Objects/GameObject.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{
class SoundChannel;
}

class Fruit;

class SuperFruitGlowControl : public HudControl
{
public:
    static constexpr const char* kLoopSound = "pome-lp";

    explicit SuperFruitGlowControl(Fruit* thrown);
    ~SuperFruitGlowControl() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    void Release() override;
    void DrawFront(const float tint[3], uint32_t mask) override;
    void Update(float dt) override;
    int Close(int reason) override;

    // The fruit while it flies; null once it was removed (the glow then
    // fades).
    Fruit* GetFruit() const;

    uint8_t fading = 0;
    Pelvane::SoundChannel* loopChannel = nullptr;
    float intensity = 0.0f;

private:
    void StopLoop();

    // Empty once the glow let go of the fruit; a fruit back in the pool
    // (another fruit's life) answers null.
    GameObjectHandle fruit;
};
