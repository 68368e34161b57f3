// The rays of light behind a super fruit that flies uncut, and its loop
// sound. It brightens while the fruit flies, fades once the fruit is cut or
// removed, and leaves when it has faded out. Drawn in pass 128.
#pragma once

#include "Game/Session/Hud/HudControl.h"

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

    void Release() override;
    void DrawFront(const float tint[3], uint32_t mask) override;
    void Update(float dt) override;
    int Close(int reason) override;

    uint8_t fading = 0;
    Fruit* fruit = nullptr;
    Pelvane::SoundChannel* loopChannel = nullptr;
    float intensity = 0.0f;

private:
    void OnFruitRemoved(Fruit* removed);
    void StopLoop();
};
