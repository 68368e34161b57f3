// The game task's save: a copy of the record is given the running session
// (scores, misses, mode, the fruit, bombs and blasts on the playfield) and
// written as the save document, leaving the live record as it was.
#include "Game/Session/Progress/SessionSave.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "IO/Files/NativeFileSystem.h"
#include "SaveDocumentFixture.h"

#include <gtest/gtest.h>

using namespace SaveDocumentTesting;

namespace
{

// Gives each player a different score, so a mix-up between players shows in the saved record:
// player 0 has 5, player 1 has 105, player 2 has 205.
class FixedScores : public GameAppServices
{
public:
    int32_t GetScore(int32_t player) override { return 100 * player + 5; }
};

class SessionSaveTest : public SaveDocumentTest
{
protected:
    // The order matters: the fruit list has to be on disk before LoadInfo reads it, and the
    // manager needs its arena and creator before Make can ask it for objects.
    void SetUp() override
    {
        SaveDocumentTest::SetUp();
        data = new Pelvane::NativeFileSystem();
        data->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        // Two fruit types, apple as 0 and kiwi as 1. The count matters too, since a bomb is saved
        // with the type after the last fruit, here 2.
        WriteText("Config/fruitlist.xml", "<fruitInfoFile>\n<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"kiwi\" score=\"1\" chance=\"10\"/>\n</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallBomb();
        InstallBlast();
        InstallSessionSave();
        SetGameAppServices(&scores);
        // The session's record is this member, so the tests can check what a save does to it.
        game_work.saveData = &live;
    }

    // Undoes SetUp roughly backwards: the objects go before the heap, and the base fixture goes
    // last.
    void TearDown() override
    {
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
        SaveDocumentTest::TearDown();
    }

    // The cast is unchecked, so T must be the class the factory makes for that type. The manager
    // keeps the object, and ClearAll in TearDown disposes of it.
    template <typename T>
    T* Make(uint32_t type, float x, float y)
    {
        T* object = static_cast<T*>(objects.CreateObject(type));
        object->position = Pelvane::Vector3{x, y, 0.0f};
        object->velocity = Pelvane::Vector3{1.0f, 2.0f, 0.0f};
        return object;
    }

    // What a restart reads back.
    SaveData Restart()
    {
        SaveData read;
        // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions that return
        // void.
        EXPECT_EQ(LoadSaveFile(read), 0);
        return read;
    }

    Pelvane::NativeFileSystem* data = nullptr;
    ObjectManager& objects = ObjectManager::GetInstance();
    FixedScores scores;
    SaveData live;
};

TEST_F(SessionSaveTest, ARunningGameIsSavedWithItsPlayfieldAndReadBack)
{
    game_work.gameMode = 0;
    game_work.gameOver = 0;
    game_work.missedThisGame = 1;
    game_work.misses[0] = 2;
    game_work.criticalOdds = 9;
    // The only one of the three fruits that is saved. Type, delay and owner get values other than
    // zero so that a field left at its default would be noticed.
    Fruit* whole = Make<Fruit>(kObjectFruit, 10.0f, 20.0f);
    whole->typeIndex = 1;
    whole->launchDelay = 0.5f;
    whole->owner = 1;
    // Sliced and extra fruits are on the playfield but must not reach the document.
    Make<Fruit>(kObjectFruit, 30.0f, 40.0f)->sliced = 1;
    Make<Fruit>(kObjectFruit, 50.0f, 60.0f)->isExtra = 1;
    Bomb* bomb = Make<Bomb>(kObjectBomb, -15.0f, 25.0f);
    bomb->hit = 1;
    bomb->blastTimer = 0.3f;
    bomb->acceleration = Pelvane::Vector3{0.0f, -9.0f, 0.0f};
    Make<Blast>(kObjectBlast, -15.0f, 25.0f)->age = 1.0f;
    // Already marked for removal, so it is skipped even though the manager still holds it.
    Make<Blast>(kObjectBlast, 0.0f, 0.0f)->flags |= GameObject::kFlagRemove;

    GetGameHooks().saveGame(1);
    EXPECT_TRUE(live.savedEntities.empty()) << "only the copy is filled";
    EXPECT_EQ(live.savedScore, 0);

    const SaveData read = Restart();
    EXPECT_EQ(read.savedScore, 5);
    // Index 1 holds player 2, as 100 * 2 + 5 = 205, while savedScore above is player 0's 5.
    EXPECT_EQ(read.savedPlayerScores[1], 205);
    EXPECT_EQ(read.savedMisses, 2);
    EXPECT_EQ(read.hasDropped, 1);
    EXPECT_EQ(read.criticalChance, 9);
    EXPECT_EQ(read.GetValue("signUpForEmail"), 2) << "the newsletter sign-up is no until the player says yes";
    // Six objects were made and three are left out. This has to be an ASSERT because the entries
    // are indexed below.
    ASSERT_EQ(read.savedEntities.size(), 3u) << "the whole fruit, the bomb and the live blast";
    const SavedEntity& fruit = read.savedEntities[0];
    EXPECT_EQ(fruit.kind, SavedEntity::Kind::Fruit);
    EXPECT_EQ(fruit.position[0], 10.0f);
    EXPECT_EQ(fruit.type, 1);
    EXPECT_EQ(fruit.wait, 0.5f);
    EXPECT_EQ(fruit.player, 1);
    const SavedEntity& saved = read.savedEntities[1];
    EXPECT_EQ(saved.kind, SavedEntity::Kind::Bomb);
    EXPECT_EQ(saved.type, 2) << "one past the last fruit type";
    EXPECT_EQ(saved.hit, 1);
    EXPECT_FLOAT_EQ(saved.wait, 0.3f);
    EXPECT_EQ(saved.gravity[1], -9.0f);
    EXPECT_EQ(read.savedEntities[2].kind, SavedEntity::Kind::Blast);
    // The wait field depends on the kind: a fruit's launch delay, a bomb's blast timer, and for a
    // blast the lifetime it has left, here kLifetime less the age of 1.
    EXPECT_FLOAT_EQ(read.savedEntities[2].wait, Blast::kLifetime - 1.0f);
}

TEST_F(SessionSaveTest, NoSnapshotWithoutAGameOrWithoutState)
{
    // One fruit stays on the playfield for all the cases, so a snapshot holds exactly one entity
    // and a save without one holds none.
    Make<Fruit>(kObjectFruit, 10.0f, 20.0f);
    // A snapshot needs state asked for, a game not over and no start transition. The last row is
    // the exception: a running explosion timer brings one although the game is over and no state
    // was asked for.
    const struct
    {
        const char* what;
        uint8_t gameOver;
        uint8_t startTransition;
        int32_t withState;
        float explosion;
        bool snapshot;
    } cases[] = {
        {"a running game", 0, 0, 1, 0.0f, true},
        {"a save without state", 0, 0, 0, 0.0f, false},
        {"between games", 1, 0, 1, 0.0f, false},
        {"in the start transition", 0, 1, 1, 0.0f, false},
        {"a bomb still exploding after the end", 1, 0, 0, 2.0f, true},
    };
    live.criticalChance = 33;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        game_work.gameOver = c.gameOver;
        game_work.startTransition = c.startTransition;
        game_work.explosionTimer = c.explosion;
        ASSERT_EQ(SaveSession(c.withState), 0);
        // Cleared between saving and loading, so a 1 afterwards can only come from this load
        // having found a snapshot.
        game_work.saveLoaded = 0;
        const SaveData read = Restart();
        EXPECT_EQ(game_work.saveLoaded, c.snapshot ? 1 : 0);
        EXPECT_EQ(read.savedEntities.size(), c.snapshot ? 1u : 0u);
        // The explosion time is written in every case, with or without a snapshot.
        EXPECT_EQ(read.goBombHitTime, c.explosion);
        EXPECT_EQ(read.criticalChance, 33) << "no play has set the odds: the record's own chance is kept";
    }
}

} // namespace
