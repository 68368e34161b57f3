// The arcade finale of the default neighbours: two fruit of random types
// thrown through the wave manager, each a hundredth of a second away, and
// nothing at all when the answer says the finale is not thrown.
#include "Game/Menus/MenuNeighbours.h"

#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Waves/WaveManager.h"
#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "IO/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Runs the default menu neighbours' finale against the real fruit, object and file system
// singletons. SetUp builds them from the bottom up: a mounted temporary folder, a two-fruit list,
// the object heap, then the object manager with its creator. A test throws the finale and reads
// the result back from the object manager through LiveFruit. All of this state outlives a single
// test, so TearDown takes it apart again, objects before the heap.
class ArcadeFinaleTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        // LoadInfo finds the fruit list through the registry, so the folder has to be mounted
        // first; the pointer is kept because TearDown unmounts by it.
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        WriteText("Config/fruitlist.xml", "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                                          "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"lime\" score=\"1\" chance=\"10\"/>\n"
                                          "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());
        game_work.Reset();
        game_work.gameMode = 2;
        Fruit::ResetSharedState();
        ResetDefaultMenuNeighbours();
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
    }

    void TearDown() override
    {
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        ResetDefaultMenuNeighbours();
        Fruit::ResetSharedState();
        game_work.Reset();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        TempFolderTest::TearDown();
    }

    // Walks the manager's fruit with a cursor that carries the position from one call to the next.
    // Objects already flagged for removal are left out; the pointers stay the manager's and are
    // good only until it is cleared.
    std::vector<Fruit*> LiveFruit()
    {
        std::vector<Fruit*> fruit;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = objects.GetFirstObject(kObjectFruit, cursor); obj != nullptr;
             obj = objects.GetNextObject(kObjectFruit, cursor))
        {
            if ((obj->flags & GameObject::kFlagRemove) == 0)
                fruit.push_back(static_cast<Fruit*>(obj));
        }
        return fruit;
    }

    Pelvane::IFileSystem* mounted = nullptr;
    ObjectManager& objects = ObjectManager::GetInstance();
};

TEST_F(ArcadeFinaleTest, ThrowsTwoRandomFruitAHundredthOfASecondAway)
{
    MenuNeighbours& neighbours = GetDefaultMenuNeighbours();
    EXPECT_EQ(neighbours.ThrowArcadeFinale(), 1);
    const std::vector<Fruit*> fruit = LiveFruit();
    // Stops the test here on a wrong count, since the loop below would pass on an empty list
    // without checking anything.
    ASSERT_EQ(fruit.size(), 2u);
    for (const Fruit* one : fruit)
    {
        EXPECT_FLOAT_EQ(one->launchDelay, MenuNeighbours::kFinaleLaunchDelay);
        EXPECT_NE(one->GetInfo(), nullptr) << "a type of the fruit list";
        EXPECT_EQ(one->owner, 0);
        EXPECT_GT(one->velocity.y, 0.0f) << "thrown up from below";
    }
}

TEST_F(ArcadeFinaleTest, AFinaleThatIsNotThrownThrowsNothing)
{
    MenuNeighbours& neighbours = GetDefaultMenuNeighbours();
    // The neighbours object is shared, so this answer would reach later tests if the fixture did
    // not reset it.
    neighbours.finaleAnswer = 0;
    EXPECT_EQ(neighbours.ThrowArcadeFinale(), 0);
    EXPECT_TRUE(LiveFruit().empty());
}

} // namespace
