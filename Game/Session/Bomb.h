// A bomb (object type 1), in the least form the waves need until the bombs
// issue: it waits out its launch delay unseen, then flies under its gravity
// with its two rotation steps and leaves the playfield below. Slicing,
// the fuse, the explosion and the drawing come with the bombs issue, which
// fills this class in place. Main thread only.
#pragma once

#include "Core/Vector3.h"
#include "Game/Session/GameObject.h"

#include <cstdint>

class Bomb : public GameObject
{
public:
    // Scale of a bomb of a two-player side thrown without a record.
    static constexpr float kSideScale = 0.666f;

    // a unused, b unused, v: the scale (its x scales the radius).
    void Init(uint32_t a, int32_t b, const Pelvane::Vector3* v) override;
    void Update(float dt) override;
    void Draw() override {}
    void PostUpdate(float) override {}

    // Seconds before the bomb is thrown; 0 or less becomes 0.2.
    void SetLaunchDelay(float seconds);
    // Makes the bomb of a two-player side smaller.
    void MakeSideBomb();
    // Removes the bomb (thrown or not) after this update pass.
    void Defuse();
    bool IsOffscreen() const;

    // Bombs of an owner (-1: owners 0 to 2); with waiting, the bombs of any
    // owner still waiting to be thrown.
    static int32_t CountBombs(int32_t owner, bool waiting);
    // Defuses every bomb still waiting to be thrown.
    static void CancelPendingBombs();

    float radius = 0.0f;
    float launchDelay = 0.0f;
    int32_t owner = 0;
    uint8_t inert = 0;
    uint8_t deflected = 0;
    // Zero: the default gravity.
    Pelvane::Vector3 gravity{0.0f, 0.0f, 0.0f};
    // Degrees added to the two rotation angles at each update (1 to 7).
    int16_t rotationSteps[2] = {1, 1};
    float angles[2] = {};
    uint8_t launched = 0;
};

// Registers the bomb kind with the object factory (object type 1) and
// installs the game task's clearBombs entry (every bomb defused).
void InstallBomb();
