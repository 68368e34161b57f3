// The toy versus game's mode task (game mode 7). Two players on one device
// take turns: toy side 1 first, then toy side 2. While a turn runs the wave
// manager throws the mode's waves and a belt drawn on the HUD carries fruit
// and bombs around its centre; the player throws them off the belt with the
// toy, or with a held finger after a finger unlock.
//
// The task reads its belt records from the mode's wave list file, steps
// through its phases (starting, running, speeding up, turn over), ramps the
// registered "conveyorSpeed" (turns a second) towards the record in force,
// raises the registered "nextWaveScore" at which the belt speeds up, ends a
// turn and starts the next, and plays the HUD animations of each step.
// Every frame it also carries, jiggles, removes and throws what sits on the
// belt, and spawns new objects onto it (ConveyorBeltTransport.cpp).
//
// It lives in game_work's mode task while the task list holds it. Main
// thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/Task.h"
#include "UI/ComponentBase/ComponentRef.h"

#include <cstdint>
#include <vector>

class Bomb;
class ComponentConveyorBelt;
class Fruit;
class GameObject;
class TiXmlElement;

namespace KestUI
{
class Component;
}

// One speed step of the belt, in force from its wave (in effect a score
// threshold) on.
struct ConveyorBeltProperties
{
    int32_t wave = 0;
    // Turns a second.
    float speed = 0.0f;
    // Belt travel between two spawn points, drawn between these.
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    // Both read from "bombChance": a spawn point stays empty as often as it
    // gets a bomb.
    float skipChance = 0.0f;
    float bombChance = 0.0f;
    float throwGravity = 0.0f;
    float throwVelocity = 0.0f;
};

enum ConveyorBeltPhase : int32_t
{
    ConveyorBeltPhaseStarting = 0,
    ConveyorBeltPhaseRunning = 1,
    ConveyorBeltPhaseSpeedingUp = 2,
    ConveyorBeltPhaseTurnOver = 3,
};

// The vector scaled to length a + b when it is longer, to a - b when it is
// shorter, otherwise unchanged. The zero vector has no direction and stays.
Pelvane::Vector3 ClampVectorLength(const Pelvane::Vector3& v, float a, float b);
// v turned about z by angle radians (computed in double precision).
Pelvane::Vector3 RotateVectorZ(const Pelvane::Vector3& v, float angle);

class ConveyorBeltMode : public Task
{
public:
    static constexpr const char* kPropertiesPath = "WaveManager/kobbletonWaveList.xml";
    static constexpr int32_t kToyMode = 7;
    static constexpr int32_t kScoreStep = 50;
    // The belt's speed while it speeds up and after a game over.
    static constexpr float kFastSpeed = 6.0f;
    // Turns a second gained or lost each second while ramping.
    static constexpr float kRamp = 0.1f;
    // The squared reach of the toy or a finger (50 units).
    static constexpr float kReachSquared = 2500.0f;

    // Registers "nextWaveScore" (then 50) and "conveyorSpeed" (0).
    ConveyorBeltMode();
    // Lets go of the fruit's launched event and both registered values;
    // game_work forgets the task when it held this one.
    ~ConveyorBeltMode() override;

    void OnStart() override { LoadProperties(); }
    // One frame of the toy game (nothing while paused or in another mode);
    // the task always stays.
    bool Update(float dt) override;

    // Reads the belt records from the mode's wave list file (or the file at
    // path), listens to launched fruit and sets the target speed. A file
    // without records leaves one record of zeros, logged.
    void LoadProperties() { LoadProperties(kPropertiesPath); }
    void LoadProperties(const char* path);
    // The record in force for the wave count of player 0.
    const ConveyorBeltProperties& GetCurrentProperties() const;
    // Stores the toy side in game_work and plays its HUD colours; the belt
    // carries the other side's fruit.
    void SelectSide(int32_t toySide);
    // The HUD animations at the start of a game.
    void PlayEntryAnimations();
    // The turn of player ends (only while running or speeding up).
    void OnGameOver(int32_t player);
    // A fruit launched in the toy game grows by a fifth; the other modes'
    // fruit keep their size.
    void OnFruitLaunched(Fruit* fruit);

    // The UI data's side: the belt component (anything else is ignored) and
    // the phase.
    void AttachBelt(KestUI::Component* component);
    void SetPhase(int32_t value);

    // --- The belt's objects (ConveyorBeltTransport.cpp)

    // Follows the belt component, carries every fruit and bomb on the belt,
    // jiggles them while running, removes those past the far edge and throws
    // those the toy or a held finger reaches.
    void UpdateBelt(float dt);
    // One fruit or bomb (or nothing) at the spawn point.
    void SpawnOnBelt();
    bool IsOnBelt(const GameObject* object) const;
    bool IsWithinScreenHeight(const GameObject* object) const;
    void ThrowFruit(Fruit* fruit, float angle);
    void ThrowBomb(Bomb* bomb, float angle);

    // --- State
    int32_t GetPhase() const { return phase; }
    int32_t GetBeltSide() const { return beltSide; }
    float GetTargetSpeed() const { return targetSpeed; }
    float GetSpawnCountdown() const { return spawnCountdown; }
    void SetSpawnCountdown(float value) { spawnCountdown = value; }
    int32_t GetDragonCountdown() const { return dragonCountdown; }
    void SetDragonCountdown(int32_t value) { dragonCountdown = value; }
    const std::vector<ConveyorBeltProperties>& GetProperties() const { return properties; }
    int32_t GetScoreBeforeDragonFruit() const { return scoreBeforeDragonFruit; }
    int32_t GetMinFruitBeforeNextDragonFruit() const { return minFruitBeforeNextDragonFruit; }
    int32_t GetMaxFruitBeforeNextDragonFruit() const { return maxFruitBeforeNextDragonFruit; }
    void SetDragonBounds(int32_t scoreBefore, int32_t minFruit, int32_t maxFruit);
    int32_t GetNextWaveScore() const { return nextWaveScore.Get(); }
    float GetSpeed() const { return conveyorSpeed.Get(); }
    void SetSpeed(float value) { conveyorSpeed.Set(value); }
    // The attached belt component; null once the UI destroyed it.
    ComponentConveyorBelt* GetBelt() const;
    const Pelvane::Vector3& GetBeltCentre() const { return beltCentre; }
    float GetBeltRadius() const { return beltRadius; }
    float GetBeltHalfWidth() const { return beltHalfWidth; }
    // The geometry without a belt component (tests and tools).
    void SetBeltGeometry(const Pelvane::Vector3& centre, float radius, float halfWidth);
    // Back to no belt component.
    void DetachBelt() { belt.Set(nullptr); }

private:
    void ReadProperties(const TiXmlElement& root);
    void UpdateRunning(float dt);
    void UpdateSpeedingUp();
    void UpdateTurnOver();
    void SetHalt(uint8_t value);
    // Whether the belt's screen still plays "speedUp" (false without a belt).
    bool IsSpeedUpPlaying() const;
    int32_t ToySideScore() const;
    // Carries one object; true when it was removed.
    void CarryObject(GameObject* object, bool isFruit, const Pelvane::Vector3& move, float turn);
    bool FindThrow(const GameObject* object, const Pelvane::Vector3& offset, float& angle) const;
    void SpawnBomb(const Pelvane::Vector3& point);
    void SpawnFruit(const Pelvane::Vector3& point);
    Pelvane::Vector3 SpawnPoint();

    std::vector<ConveyorBeltProperties> properties;
    int32_t scoreBeforeDragonFruit = 50;
    int32_t minFruitBeforeNextDragonFruit = 30;
    int32_t maxFruitBeforeNextDragonFruit = 50;
    int32_t dragonCountdown = 0;
    float spawnCountdown = 0.0f;
    int32_t phase = ConveyorBeltPhaseStarting;
    int32_t beltSide = 2;
    Pelvane::RegisteredVarHandle<int> nextWaveScore;
    Pelvane::RegisteredVarHandle<float> conveyorSpeed;
    float targetSpeed = 0.0f;
    Pelvane::Vector3 beltCentre{0.0f, 0.0f, 0.0f};
    float beltRadius = 0.0f;
    float beltHalfWidth = 0.0f;
    KestUI::ComponentRef belt;
    bool listening = false;
    bool spawnScaleKept = false;
    Pelvane::Vector3 spawnScale{0.0f, 0.0f, 0.0f};
    bool radiusWarned = false;
};

// game_work's mode task, or null.
ConveyorBeltMode* GetConveyorBeltMode();
