/*
 * Turns the running game into the save document by way of a copy: SaveSession duplicates
 * game_work.saveData, FillSaveCopy overwrites the duplicate with the session's state,
 * CollectSavedEntities adds the playfield's objects, and WriteSaveFile stores the result. The game
 * task gets here through its saveGame hook once InstallSessionSave has set it. The order inside
 * FillSaveCopy matters, because whether objects are gathered depends on savedGamePresent and
 * goBombHitTime, which the earlier steps settle.
 */
#include "Game/Session/Progress/SessionSave.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"

#include <cstring>

namespace
{

// These pick the object manager's lists. The loops below use static_cast, which checks nothing at
// run time, so each number must keep matching the class its objects are cast to.
constexpr uint32_t kFruitType = 0;
constexpr uint32_t kBombType = 1;
constexpr uint32_t kBlastType = 4;

void AddLifetime(SaveData& data, const char* name, int32_t delta)
{
    data.AddValue(name, Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))), delta, true, false);
}

void CopyVector(float out[3], const Pelvane::Vector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The hook returns nothing, so the negative result of a failed save is dropped here.
void SaveGameHook(int32_t withState)
{
    SaveSession(withState);
}

} // namespace

void CollectSavedEntities(SaveData& copy)
{
    // Cleared before the set-up test, so that without a playfield the copy still loses the
    // entities it took over from the live record.
    copy.savedEntities.clear();
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* object = objects.GetFirstObject(kFruitType, cursor); object != nullptr;
         object = objects.GetNextObject(kFruitType, cursor))
    {
        const Fruit& fruit = static_cast<const Fruit&>(*object);
        if (fruit.sliced != 0 || fruit.isExtra != 0 || (fruit.flags & GameObject::kFlagRemove) != 0)
            continue;
        SavedEntity entity;
        entity.kind = SavedEntity::Kind::Fruit;
        CopyVector(entity.position, fruit.position);
        CopyVector(entity.velocity, fruit.velocity);
        CopyVector(entity.gravity, fruit.gravity);
        entity.type = fruit.typeIndex;
        entity.wait = fruit.launchDelay;
        entity.sliceWait = fruit.splitTimer;
        entity.player = fruit.owner;
        entity.superFruitState = SuperFruit::CaptureState(&fruit);
        copy.savedEntities.push_back(std::move(entity));
    }
    // A bomb's type is one past the last fruit type.
    const int32_t bombType = Fruit::GetInfoCount();
    for (GameObject* object = objects.GetFirstObject(kBombType, cursor); object != nullptr;
         object = objects.GetNextObject(kBombType, cursor))
    {
        const Bomb& bomb = static_cast<const Bomb&>(*object);
        if (bomb.isMenuBomb != 0 || (bomb.flags & GameObject::kFlagRemove) != 0)
            continue;
        SavedEntity entity;
        entity.kind = SavedEntity::Kind::Bomb;
        CopyVector(entity.position, bomb.position);
        CopyVector(entity.velocity, bomb.velocity);
        CopyVector(entity.gravity, bomb.acceleration);
        // With 20 fruit types, numbered 0 to 19, a bomb is stored as 20, so the number shifts when
        // a fruit type is added.
        entity.type = bombType;
        entity.hit = bomb.hit;
        // One field carries either of two timers, and hit tells which: a struck bomb stores its
        // blastTimer, any other its launchDelay.
        entity.wait = bomb.hit != 0 ? bomb.blastTimer : bomb.launchDelay;
        entity.player = bomb.kind;
        copy.savedEntities.push_back(std::move(entity));
    }
    for (GameObject* object = objects.GetFirstObject(kBlastType, cursor); object != nullptr;
         object = objects.GetNextObject(kBlastType, cursor))
    {
        const Blast& blast = static_cast<const Blast&>(*object);
        if ((blast.flags & (GameObject::kFlagRemove | GameObject::kFlagInactive)) != 0)
            continue;
        SavedEntity entity;
        entity.kind = SavedEntity::Kind::Blast;
        CopyVector(entity.position, blast.position);
        entity.type = -1;
        // The time left, not the age: a blast a quarter of the way through kLifetime stores three
        // quarters of it.
        entity.wait = Blast::kLifetime - blast.age;
        copy.savedEntities.push_back(std::move(entity));
    }
}

void FillSaveCopy(SaveData& copy, int32_t withState)
{
    GameAppServices& app = GetGameAppServices();
    const GameTaskState& task = GetGameTaskState();
    // Only a first answer: a start transition or a withState of 0 clears the flag further down.
    copy.savedGamePresent = game_work.gameOver == 0 ? 1 : 0;
    copy.hasDropped = game_work.missedThisGame;
    copy.savedScore = app.GetScore(0);
    copy.savedPlayerScores[0] = app.GetScore(1);
    copy.savedPlayerScores[1] = app.GetScore(2);
    copy.savedMisses = game_work.misses[0];
    copy.savedPlayerMisses[0] = game_work.misses[1];
    copy.savedPlayerMisses[1] = game_work.misses[2];
    // The running odds once play has set them (they never fall below 2);
    // before that the record's own chance is kept.
    if (game_work.criticalOdds > 0)
        copy.criticalChance = game_work.criticalOdds;
    const Fruit::Shared& fruit = Fruit::GetShared();
    copy.consecutiveType = fruit.lastSlicedType;
    copy.consecutiveCount = fruit.chainLength;
    copy.savedMode = game_work.gameMode;

    // The bomb that ended the game is still exploding: the document keeps
    // the explosion's time (in arcade only before the intro is over).
    const bool exploding = game_work.explosionTimer > 0.0f && task.explosionStarted == 0 &&
                           (game_work.gameMode != 2 || game_work.introTimer < 0.01f);
    // In game mode 2 with introTimer at 0.5 this stores 0 whatever explosionTimer says; in another
    // mode a timer of 1.2 is stored as 1.2 as long as explosionStarted is 0.
    copy.goBombHitTime = exploding ? game_work.explosionTimer : 0.0f;
    if (game_work.startTransition != 0)
        copy.savedGamePresent = 0;
    copy.goState = -1;
    copy.goTime = -1.0f;
    copy.goBody = -1;
    copy.goHead = -1;
    copy.goFruit = -1;
    copy.goFact = -1;
    copy.goShowHighScore = 0;
    copy.goSetScore = 0;
    copy.goTransition = 0.0f;
    // Without a camera the copy keeps the shake times that came with the live record.
    if (game_work.camera != nullptr)
    {
        copy.shakeTime = game_work.camera->shakeTime;
        copy.shakeMaxTime = game_work.camera->shakeDuration;
    }
    if (withState != 0)
        GetWaveService().SaveStateInto(copy);
    else
        copy.savedGamePresent = 0;
    // A pending explosion needs the objects even when savedGamePresent is 0, so either condition
    // gathers them. Otherwise the list is emptied, since the copy brought the record's old
    // entities along.
    if (copy.savedGamePresent != 0 || copy.goBombHitTime > 0.0f)
        CollectSavedEntities(copy);
    else
        copy.savedEntities.clear();

    // These counts grow in the copy alone: with the sound off, a live count of 4 is written as 5
    // by each save and stays 4 in memory.
    if (!game_work.soundEnabled.Get())
        AddLifetime(copy, "soundOff", 1);
    if (!game_work.musicEnabled.Get())
        AddLifetime(copy, "musicOff", 1);
    // A setting of 1 is stored as 1 and any other, 0 included, as 2.
    copy.SetValue("signUpForEmail", game_work.signUpForEmail.Get() == 1 ? 1 : 2, true, false);
}

int32_t SaveSession(int32_t withState)
{
    if (game_work.saveData == nullptr)
        return -1;
    // Both calls below change the data they are given. The copy keeps the session's state, and the
    // day-streak reset made before printing, out of the live record.
    SaveData copy(*game_work.saveData);
    FillSaveCopy(copy, withState);
    return WriteSaveFile(copy);
}

void InstallSessionSave()
{
    GetGameHooks().saveGame = SaveGameHook;
}
