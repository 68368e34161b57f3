// A small world for the wave manager's tests: a fruit list of three types in
// a temporary folder mounted as a file system, the object heap and manager
// making fruit and bombs, a save data record, and the wave manager installed
// as the session's wave service with every field the tests touch back at its
// start value (so the order of the tests does not matter).
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/VersusPackets.h"
#include "Game/Waves/WaveHooks.h"
#include "Game/Waves/WaveManager.h"
#include "Game/Waves/WaveTrace.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <optional>
#include <vector>

// The match as the versus waves see it: whether one is on, the local
// player number, the wave messages sent and the give-ups.
struct RecordingVersusLink : VersusWaveLink
{
    // Reads the field on each call, so a test can end the match between two steps by clearing
    // matchOn.
    bool IsMatchOn() override { return matchOn; }
    int32_t GetLocalPlayerNumber() override { return localPlayer; }
    bool Send(VersusWavePacket& message) override
    {
        // Stores a copy, so what the sender later does to its packet leaves the record unchanged.
        // Send then reports success without delivering anything.
        sent.push_back(message);
        return true;
    }
    void GiveUp() override { ++giveUps; }

    bool matchOn = true;
    int32_t localPlayer = 1;
    std::vector<VersusWavePacket> sent;
    int32_t giveUps = 0;
};

// SetUp builds the world from the bottom up: folder, file system, fruit list, global state, heap,
// then objects. TearDown must run even after a failed SetUp, and puts the shared singletons back
// so that nothing of this test reaches the next one.
class WaveWorldTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because folder is used as the mounted root below.
        TempFolderTest::SetUp();
        log.emplace();
        fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        WriteText("Config/fruitlist.xml", "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                                          "<critical chance=\"5\" chance_inc=\"30\" score=\"5\"/>\n"
                                          "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\" scale=\"25\"/>\n"
                                          "<FruitInfo name=\"banana\" score=\"1\" chance=\"10\" scale=\"28\"/>\n"
                                          "<FruitInfo name=\"kiwi\" score=\"1\" chance=\"10\" scale=\"20\"/>\n"
                                          "</fruitInfoFile>\n");
        // A fatal failure here leaves SetUp early. GoogleTest then skips the test body but still
        // calls TearDown, with the heap and objects not yet set up.
        ASSERT_TRUE(Fruit::LoadInfo());

        game_work.Reset();
        ResetGameHooks();
        ResetWaveHooks();
        Fruit::ResetSharedState();
        // The save record is a member of the fixture, so this address is good only while the test
        // object lives.
        game_work.saveData = &save;
        // A fixed seed makes the global draws repeat from run to run. The manager's own generator
        // is seeded separately in ResetManager.
        Pelvane::RandomGenerator::Global().Seed(1234);
        ResetManager(waves);
        SetWaveService(&waves);

        // The heap comes before the object manager is set up, and TearDown takes them down in the
        // opposite order.
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallBomb();
    }

    void TearDown() override
    {
        WaveTrace::Set(nullptr);
        // Objects are cleared while the heap still exists. Destroying the heap first would leave
        // the manager holding objects whose memory is gone.
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        // The wave manager outlives the test, so pointers to a test's locals, such as a
        // RecordingVersusLink, must be dropped from it here.
        ResetManager(waves);
        ResetSessionServices();
        ResetGameHooks();
        ResetWaveHooks();
        Fruit::ResetSharedState();
        game_work.Reset();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        // The capture ends late, so messages logged by the steps above still go to it.
        log.reset();
        TempFolderTest::TearDown();
    }

    // The manager's lists emptied and its per-game fields at their start.
    static void ResetManager(WaveManager& m)
    {
        for (WaveModeList& list : m.modes)
            list.Clear();
        m.halt = 0;
        m.generator.Seed(1);
        // A test may have pointed this at a generator of its own, which would dangle once that
        // test ended.
        m.generatorInUse = &m.generator;
        m.balanceCounter = 0;
        m.objectScale = m.bombAllowance = m.fruitAllowance = m.criticalFactor = m.timeMultiplier = 1.0f;
        m.globalSpeed = m.timeScale = 1.0f;
        m.fruitThrown = 0;
        m.stepAccumulator = 0.0f;
        m.stepCount = 0;
        m.rampStart = 1.0f;
        m.rampDuration = m.rampTimeLeft = 0.0f;
        m.rampExponent = 1.0f;
        m.survivalSpeedKept = false;
        m.powerFruitThrown = m.powerFruitStage = 0;
        m.globalProbabilities.clear();
        m.versusSequence.reset();
        m.versusSequenceEntry.reset();
        m.versusSynchronised = 1;
        m.versusWaiting = m.versusReportReceived = 0;
        // The value -1 can be told apart from wave 0, and -1.0f from a time that has run down to
        // 0.
        m.opponentWave = -1;
        m.opponentTimeLeft = -1.0f;
        m.versusWaitTimer = m.versusResendTimer = m.versusAnswerTimer = 0.0f;
        m.versusMessagesSent = 0;
        m.versusSent = m.versusSentBefore = WaveManager::SentWave{};
        m.versusLink = nullptr;
        m.ownScore = m.opponentScore = 0;
        m.stepHeld = false;
        for (int32_t p = 0; p < kWavePlayerCount; ++p)
        {
            m.speedControls[p] = nullptr;
            m.ownerCounts[p] = 0;
            m.meter[p] = m.displayedHeat[p] = m.heat[p] = m.blitzQuota[p] = 0.0f;
            m.blitzLevel[p] = 0;
            // The mode lists were cleared above, so a wave pointer kept here could refer to an
            // entry that is gone.
            m.currentWave[p] = nullptr;
            m.waveCount[p] = -1;
            m.beforeDelay[p] = m.waitTimer[p] = 0.0f;
            m.waitingForObjects[p] = 0;
            m.waveCounter[p] = 0;
            m.chosenTypeWave[p] = 0;
            m.chosenTypeCount[p] = 0;
            // Fills the whole row whatever its length. Zero would not do as the empty mark, since
            // it can be read as a type index.
            std::fill(std::begin(m.chosenTypes[p]), std::end(m.chosenTypes[p]), -1);
        }
        // This state lies outside the manager but is reset with it, so both SetUp and TearDown
        // cover it.
        GetWaveSessionState() = WaveSessionState{};
        PowerUpManager::GetInstance().Reset(0);
    }

    static int32_t TypeOf(const char* name) { return Fruit::FindInfoIndex(name, 0); }

    // Collects the objects of one type that are not marked for removal: of three fruit with one
    // flagged, two come back. The cast is unchecked, so Kind must be the class that belongs to the
    // type number.
    template <typename Kind>
    std::vector<Kind*> Live(uint32_t type)
    {
        std::vector<Kind*> out;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = objects.GetFirstObject(type, cursor); obj != nullptr;
             obj = objects.GetNextObject(type, cursor))
        {
            if ((obj->flags & GameObject::kFlagRemove) == 0)
                out.push_back(static_cast<Kind*>(obj));
        }
        return out;
    }

    std::vector<Fruit*> LiveFruit() { return Live<Fruit>(kObjectFruit); }
    std::vector<Bomb*> LiveBombs() { return Live<Bomb>(kObjectBomb); }

    // Optional, so that the capture starts in SetUp and ends in TearDown rather than with the
    // fixture's constructor and destructor.
    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::NativeFileSystem* fs = nullptr;
    // References to process-wide singletons, not copies: what a test changes through them stays
    // until it is reset.
    ObjectManager& objects = ObjectManager::GetInstance();
    WaveManager& waves = WaveManager::GetInstance();
    SaveData save;
};
