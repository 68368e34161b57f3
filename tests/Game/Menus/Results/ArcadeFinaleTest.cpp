// The arcade finale through the wave manager: two fruit of random types a
// hundredth of a second away, then the super fruit, which the statistics
// count once, when it is launched.
#include "Game/Session/Hud/SuperFruit.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/WaveManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{


// Runs the finale on the real wave manager, object manager and fruit list, with the list read from
// a temporary folder. The spawned fruit are then found in the object manager, and the count in the
// fixture's own save data.
class ArcadeFinaleTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        // The list has to be written before LoadInfo runs. It holds two ordinary types of equal
        // chance and the super fruit with a chance of 0.
        WriteText("Config/fruitlist.xml", "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                                          "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"lime\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"super_pomegranate\" score=\"0\" chance=\"0\"/>\n"
                                          "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());
        game_work.Reset();
        game_work.gameMode = 2;
        Fruit::ResetSharedState();
        ResetGameHooks();
        // game_work keeps only the address of the fixture's save data, which is why TearDown
        // resets it while the fixture still exists.
        game_work.saveData = &save;
        SetWaveService(&WaveManager::GetInstance());
        // The super fruit hears of launches through this delegate, which is shared by all fruit;
        // the spawn statistic at the end of the test depends on the launch being reported.
        Fruit::GetShared().launched.Register(&SuperFruit::OnFruitThrown);
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
    }

    void TearDown() override
    {
        // Taken down from the users to what they use: the objects before their heap, the fruit
        // before the fruit list, the file system before the folder it reads from.
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        ResetSessionServices();
        ResetGameHooks();
        Fruit::ResetSharedState();
        game_work.Reset();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        TempFolderTest::TearDown();
    }

    std::vector<Fruit*> LiveFruit()
    {
        std::vector<Fruit*> fruit;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = objects.GetFirstObject(kObjectFruit, cursor); obj != nullptr;
             obj = objects.GetNextObject(kObjectFruit, cursor))
        {
            // An object flagged for removal can still be in the manager's list, so it is passed
            // over rather than counted as live.
            if ((obj->flags & GameObject::kFlagRemove) == 0)
                fruit.push_back(static_cast<Fruit*>(obj));
        }
        return fruit;
    }

    // The super fruit's spawns, a statistic of the save data.
    int32_t CountedSpawns() const { return save.GetValue(SuperFruit::kSpawnedCounter); }

    Pelvane::IFileSystem* mounted = nullptr;
    ObjectManager& objects = ObjectManager::GetInstance();
    SaveData save;
};

TEST_F(ArcadeFinaleTest, ThrowsTwoRandomFruitThenTheSuperFruitCountedOnceAtItsLaunch)
{
    EXPECT_TRUE(SuperFruit::SpawnWave());
    const std::vector<Fruit*> fruit = LiveFruit();
    ASSERT_EQ(fruit.size(), 3u);
    // The super fruit's index comes from the loaded list by name, so the order of the entries in
    // the XML does not matter to the test.
    const int32_t super = Fruit::FindInfoIndex(SuperFruit::kTypeName, 0);
    // The types of the first two are drawn at random, so only their delay, their owner and the
    // fact that they have an entry in the list can be checked.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(fruit[i]->launchDelay, 0.01f);
        EXPECT_NE(fruit[i]->GetInfo(), nullptr) << "a type of the fruit list";
        EXPECT_EQ(fruit[i]->owner, 0);
    }
    EXPECT_EQ(fruit[2]->typeIndex, super);
    // Ten times the delay of the first two, so the super fruit sets off after them.
    EXPECT_FLOAT_EQ(fruit[2]->launchDelay, 0.1f);
    EXPECT_EQ(CountedSpawns(), 0) << "the throw itself counts nothing";

    game_work.frameTime = 1.0f / 60.0f;
    // The delay of 0.1 s is about six frames of 1/60 s. Thirty frames, half a second, leave room
    // to spare, and the bound keeps a fruit that never launches from hanging the test.
    for (int frame = 0; frame < 30 && fruit[2]->launched == 0; ++frame)
        objects.UpdateAll(1.0f / 60.0f);
    ASSERT_EQ(fruit[2]->launched, 1);
    EXPECT_EQ(CountedSpawns(), 1) << "counted once, at the launch";
}

} // namespace
