// What the save document's tests share: a save container in a scratch
// folder mounted as "saveBin", an application object whose version is the
// running one, a fresh game_work, and a full record to write.
#pragma once

#include "Core/Shell/PelvaneGame.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/TempFolder.h"
#include "support/Runs/GameSessionReset.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace SaveDocumentTesting
{

// The tests that read a document of another version write "1.4" or "1.4.0", so this must stay
// different from both. It packs to 15020, theirs to 14000.
constexpr const char* kRunningVersion = "1.5.2";
// AFailedSaveKeepsThePreviousDocument fills all but 8000 bytes of this to make a save fail, so the
// full record has to print to more than what is then left.
constexpr uint32_t kContainerSize = 102400;

// Both start-up steps are empty, so the tests get an application object for its version without
// starting a game.
class VersionedGame : public Pelvane::PelvaneGame
{
public:
    void SystemInit(int32_t, int32_t) override {}
    void GameInit(int32_t, int32_t) override {}
};

inline Pelvane::PelvaneGame* MakeGame()
{
    return new VersionedGame();
}

// The record's maps are keyed by this hash, so a test finds a counter or an achievement by hashing
// its name here.
inline uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

inline uint32_t SaveBinId()
{
    return Hash(kSaveFileSystemName);
}

class SaveDocumentTest : public TempFolderTest
{
protected:
    // The folder has to exist before the container image is opened in it, and the factory is set
    // before GetInstance so that the instance is one that MakeGame built.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ResetGameSession();
        ResetSaveDocumentSeams();
        Pelvane::PelvaneGame::SetFactory(&MakeGame);
        Pelvane::PelvaneGame::GetInstance()->SetVersion(kRunningVersion);
        MountContainer();
    }

    // Undoes SetUp backwards: the container is unmounted while its folder still exists, and the
    // instance is destroyed before its factory is cleared.
    void TearDown() override
    {
        UnmountContainer();
        Pelvane::PelvaneGame::DestroyInstance();
        Pelvane::PelvaneGame::SetFactory(nullptr);
        ResetSaveDocumentSeams();
        ResetGameSession();
        TempFolderTest::TearDown();
    }

    // A fresh container on save2.bin, as the game mounts it at start-up.
    void MountContainer()
    {
        container = new Pelvane::ContainerFileSystem();
        container->OpenImage(folder.c_str(), "save2.bin", kContainerSize);
        Pelvane::FileSystemRegistry::GetInstance().Mount(container, SaveBinId(), 0);
    }

    // Calling this and then MountContainer stands for a restart, because the new container object
    // has only save2.bin to read from. A test that unmounts has to mount again before it ends,
    // since TearDown unmounts once more.
    void UnmountContainer()
    {
        Pelvane::FileSystemRegistry::GetInstance().Unmount(container);
        container = nullptr;
    }

    // Writes an entry of the container ("<failed>" checks go through Read).
    static bool PutEntry(const char* name, const std::string& bytes)
    {
        Pelvane::File file(name, Pelvane::FileModeWriteNew, SaveBinId());
        if (!file.Open())
            return false;
        const bool written = file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Close stands first in the condition so that it runs after a failed write too.
        return file.Close() && written;
    }

    // A failed load gives the text "<missing>", which no test writes as an entry, so a comparison
    // fails with a readable value.
    static std::string Entry(const char* name)
    {
        Pelvane::File file(name, Pelvane::FileModeRead, SaveBinId());
        if (!file.Load())
            return "<missing>";
        return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    }

    Pelvane::ContainerFileSystem* container = nullptr;
};

inline void AddCounter(SaveData& data, const char* name, int32_t value, bool lifetime)
{
    data.AddValue(name, Hash(name), value, lifetime, false);
}

// Sets what the entities have in common. The wait times, hit and player keep their defaults until
// the caller sets them.
inline void SetEntity(SavedEntity& e, SavedEntity::Kind kind, float x, float y, int32_t type)
{
    e.kind = kind;
    e.position[0] = x;
    e.position[1] = y;
    e.position[2] = -0.5f;
    e.velocity[0] = -1.25f;
    e.velocity[1] = 9.0f;
    e.gravity[1] = -12.0f;
    e.type = type;
}

// A record with every part of the document filled: 200 counters, queued
// and unlocked achievements, a snapshot with fruit, a hit bomb and a blast,
// waves with spawners, lists and wave counts in several modes.
inline SaveData FullRecord()
{
    SaveData data;
    char name[32];
    for (int32_t i = 0; i < 200; ++i)
    {
        std::snprintf(name, sizeof(name), "stat_%03d", i);
        // Values run from 1 to 7364 (1 + 199 * 37). They stay above 0 because the reader drops
        // counters of 0 or below. Even numbers are lifetime counters, odd ones per game, 100 of
        // each.
        AddCounter(data, name, 1 + i * 37, i % 2 == 0);
    }
    data.rated = 1;
    data.highScore = 912;
    // Each mode gets its own values, such as 212 and 40002 for mode 2, so a mix-up of modes shows
    // in the text.
    for (int32_t m = 0; m < kGameModeCount; ++m)
    {
        data.modeHighScores[m] = 100 * m + 12;
        data.lastGameDay[m] = 40000 + m;
    }
    data.unpostedScores[2] = 345;
    data.criticalChance = 42;
    data.timeSinceStarfruitSpawn = 12.75f;
    data.gamesSinceStarfruitSpawn = 3;
    data.QueueAchievement("12345", Hash("12345"));
    data.QueueAchievement("BLADE_GOLD", Hash("BLADE_GOLD"));
    data.queuedAchievements[Hash("BLADE_GOLD")].time = 0.125f;
    for (const char* id : {"100200", "100201", "BACKGROUND_DOJO", "9"})
        data.MarkAchievementUnlocked(id, Hash(id));

    data.savedGamePresent = 1;
    data.hasDropped = 1;
    data.savedScore = 87;
    data.savedMisses = 1;
    data.savedPlayerScores[0] = 11;
    data.savedPlayerScores[1] = 13;
    data.savedPlayerMisses[1] = 2;
    // Mode 2 is ARCADE. A versus mode would not do here, because the reader takes only the mode
    // from such a snapshot and the rest would be lost on the way back.
    data.savedMode = 2;
    data.consecutiveType = 3;
    data.consecutiveCount = 4;
    data.timer = 41.5f;
    data.globalWaveDt = 1.25f;
    data.typesToPickFromCount = 5;
    for (int32_t i = 0; i < 5; ++i)
        data.typesToPickFrom[i] = i * 2;
    data.bestComboCount = 3;
    data.bestComboTypes[0] = 1;
    data.bestComboTypes[1] = 1;
    data.bestComboTypes[2] = 6;
    data.goWinner = 1;
    data.goBombHitTime = 0.0f;
    data.speedLossTime = 0.5f;
    data.desiredSpeed = 2.0f;
    data.nextComboBonus = 7.0f;
    data.shakeTime = 0.25f;
    data.shakeMaxTime = 1.6f;
    data.waveCount = 9;
    data.numberOfWavesSpawned = 11;
    data.waveDelay = 0.75f;
    data.waveWait = 1.5f;
    data.blitzSpawnedThisGame = 2;
    data.blitzForceSpawnedCounter = 1;
    data.blitzSpawnTime = 3.25f;
    SavedWave first;
    first.inc = 0.25f;
    first.index = 4;
    first.spawners = {{3, 0.5f}, {0, 1.75f}};
    SavedWave second;
    second.inc = 1.0f;
    second.index = 7;
    // One wave has spawners and one has none, so both forms are written and read.
    data.savedWaves = {first, second};

    data.savedEntities.resize(4);
    SetEntity(data.savedEntities[0], SavedEntity::Kind::Fruit, 120.5f, -80.25f, 2);
    data.savedEntities[0].wait = 0.125f;
    SetEntity(data.savedEntities[1], SavedEntity::Kind::Fruit, -30.0f, 10.0f, 5);
    data.savedEntities[1].sliceWait = 0.03f;
    data.savedEntities[1].player = 1;
    SetEntity(data.savedEntities[2], SavedEntity::Kind::Bomb, 0.0f, 150.0f, 8);
    data.savedEntities[2].hit = 1;
    data.savedEntities[2].wait = 1.5f;
    data.savedEntities[2].player = 2;
    SetEntity(data.savedEntities[3], SavedEntity::Kind::Blast, 0.0f, 150.0f, -1);
    data.savedEntities[3].wait = 0.4f;

    // Counts of -1 and 0 are included on purpose. The modes left empty still get their element in
    // the document, as the golden test expects.
    data.waveCounts[0] = {{0, 3}, {5, -1}, {12, 0}};
    data.waveCounts[2] = {{1, 2}};
    data.waveCounts[7] = {{3, 9}};
    return data;
}

} // namespace SaveDocumentTesting
