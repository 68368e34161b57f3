// A scripted thrower of fruit in the place of the waves: a list of throws,
// each made when the thrower's clock reaches its time, the way the wave
// spawner makes a fruit (created through the object manager, set up with
// its type, placed at the start with its velocity per 1/60 s, given its
// launch delay and owner). Tests install it as the wave service; the game
// application may too until the waves exist. Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "Game/Session/Core/SessionServices.h"

#include <cstdint>
#include <vector>

class Fruit;

class FruitThrower : public WaveService
{
public:
    struct Throw
    {
        float time = 0.0f; // seconds on the thrower's clock
        int32_t type = -1; // -1: the fruit picks its own
        Pelvane::Vector3 position{0.0f, 0.0f, 0.0f};
        Pelvane::Vector3 velocity{0.0f, 0.0f, 0.0f};
        float launchDelay = 0.0f;
        int32_t owner = 0;
    };

    // Adds a throw to the script.
    void Add(const Throw& entry) { script.push_back(entry); }
    // Makes one fruit now; null when the object manager gives none (no
    // fruit kind registered, or the manager not set up).
    static Fruit* ThrowNow(const Throw& entry);

    // Advances the clock and makes every throw that has come due.
    void Update(float dt) override;
    // Back to the clock's start with every throw still to come.
    void Restart() override;
    float GetSpeedScale(int32_t) override { return speedScale; }

    float speedScale = 1.0f;
    float clock = 0.0f;
    // The fruit made so far, in throw order.
    std::vector<Fruit*> thrown;

private:
    std::vector<Throw> script;
    size_t next = 0;
};
