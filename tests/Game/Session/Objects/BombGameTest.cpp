// The bomb in the game task's frame: the blasts made ahead at the first
// start, and a classic cut that runs the 3.2 s explosion, throws its rays
// that the game puts out from 1.55 s on, and ends the game.
#include "../Core/SessionRecorder.h"
#include "BombFixture.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SessionTest;
using BombTesting::Blade;
using Pelvane::Vector3;

namespace
{

class BombGameTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        InstallBomb();
        InstallBlast();
        game_work.camera = &camera;
    }

    void TearDown() override
    {
        SessionFixture::TearDown();
        Bomb::ResetSharedState();
    }

    static int32_t Live(uint32_t type)
    {
        ObjectManager& objects = ObjectManager::GetInstance();
        int32_t count = 0;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = objects.GetFirstObject(type, cursor); obj != nullptr;
             obj = objects.GetNextObject(type, cursor))
            count += (obj->flags & (GameObject::kFlagInactive | GameObject::kFlagRemove)) == 0 ? 1 : 0;
        return count;
    }

    void Step(float dt)
    {
        game_work.frameTime = dt;
        GameTask::Update(dt, true);
    }
};

TEST_F(BombGameTest, AClassicCutEndsTheGameAfterTheExplosion)
{
    StartPastSplash();
    ObjectManager& objects = ObjectManager::GetInstance();
    // 30 bombs and 30 blasts made ahead, parked for reuse.
    EXPECT_EQ(objects.CountObjects(kObjectBomb), 30u);
    EXPECT_EQ(objects.CountObjects(kObjectBlast), 30u);
    EXPECT_EQ(Live(kObjectBlast), 0);

    game_work.gameMode = 0;
    game_work.gameOver = 0;
    game_work.introTimer = 0.0f;
    game_work.isGamePlaying.Set(true);
    auto* bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
    ASSERT_NE(bomb, nullptr);
    bomb->position = Vector3{40.0f, 0.0f, 0.0f};
    bomb->Init(0, 0, nullptr);
    Step(1.0f / 60.0f);
    ClearEvents();

    Blade blade;
    bomb->OnSlice(&blade, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(game_work.explosionTimer, 3.2f);

    const float dt = 1.0f / 60.0f;
    int32_t mostRays = 0;
    int frames = 0;
    while (game_work.explosionTimer > 0.0f && frames < 600)
    {
        const float before = game_work.explosionTimer;
        Step(dt);
        ++frames;
        if (before > 1.55f)
        {
            mostRays = std::max(mostRays, Live(kObjectBlast));
        }
        else if (game_work.explosionTimer > 0.0f)
        {
            // Put out every frame: only a ray the bomb made in this one.
            ASSERT_LE(Live(kObjectBlast), 1) << "frame " << frames;
        }
    }
    EXPECT_EQ(game_work.explosionTimer, 0.0f);
    // Rays every 0.05 s from 0.6 s after the cut until the timer is at 1.55 s.
    EXPECT_GE(mostRays, 15);
    EXPECT_EQ(Count("end-game"), 1);
    EXPECT_EQ(game_work.gameOver, 1);

    // The explosion is over: the bomb is gone, no ray comes after it, and
    // the last one made runs out.
    Step(dt);
    EXPECT_EQ(Live(kObjectBomb), 0);
    EXPECT_LE(Live(kObjectBlast), 1);
    for (int i = 0; i < 190; ++i)
        Step(dt);
    EXPECT_EQ(Live(kObjectBlast), 0);
}

} // namespace
