// The bomb on the real object manager: the wait and its throw sound, the
// bomb figure's extra bombs, the flight and leaving the field, the fuse
// smoke, the cut in arcade and the other modes, cuts that change nothing,
// deflection and the burst at the edge, the menu bomb, the player's
// launched bomb and the blast rays of an exploding bomb.
#include "BombFixture.h"

#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Progress/SaveData.h"
#include "Render/Collision/CollisionSphere.h"

#include <cmath>

using namespace BombTesting;
using Pelvane::Vector3;

namespace
{

// Both lookups return the first matching popup in HudPopups order, so a test that raises several
// popups of one kind must switch off the earlier one before it looks again.
class BombTest : public BombFixture
{
protected:
    // The active popup showing the texture, or null.
    static MissControl* PopupShowing(const Pelvane::Texture* texture)
    {
        // Entries of the list can be null or inactive. Both are skipped, so a popup that has
        // finished does not count as shown even if it still holds the texture.
        for (int i = 0; i < HudPopups::GetCount(); ++i)
        {
            MissControl* entry = HudPopups::GetEntry(i);
            if (entry != nullptr && entry->active != 0 && entry->texture.Get() == texture)
                return entry;
        }
        return nullptr;
    }

    static MissControl* PopupOfStyle(int32_t style)
    {
        for (int i = 0; i < HudPopups::GetCount(); ++i)
        {
            MissControl* entry = HudPopups::GetEntry(i);
            if (entry != nullptr && entry->active != 0 && entry->style == style)
                return entry;
        }
        return nullptr;
    }
};

TEST_F(BombTest, LaunchDelayAndOneThrowSoundAFrame)
{
    Bomb* bomb = Throw();
    ASSERT_NE(bomb, nullptr);
    // A delay of 0 and a negative delay both become 0.2 s, while 0.5 s is kept as asked.
    const struct
    {
        float asked, kept;
    } delays[] = {{0.0f, 0.2f}, {-1.0f, 0.2f}, {0.5f, 0.5f}};
    for (const auto& c : delays)
    {
        // Set before every call so that the check below proves SetLaunchDelay itself clears the
        // deflection.
        bomb->deflected = 1;
        bomb->SetLaunchDelay(c.asked);
        EXPECT_FLOAT_EQ(bomb->launchDelay, c.kept);
        EXPECT_EQ(bomb->deflected, 0);
    }
    // Removes the bomb still waiting with a 0.5 s delay, so that the frames below move only the
    // five bombs thrown next.
    objects.ClearAll();

    // Three bombs pass 0.2 s in the same frame: one throw sound. The frame's
    // drawing clears the flag, so a bomb passing in the next frame plays it
    // again; a bomb that started at 0.2 s never passes it.
    for (float delay : {0.21f, 0.21f, 0.21f, 0.23f, 0.2f})
        ASSERT_NE(Throw(Vector3{}, Vector3{}, delay), nullptr);
    // The three bombs at 0.21 s drop to 0.19 s and pass 0.2 s together. The one at 0.23 s only
    // reaches 0.21 s, and the one at 0.2 s was never above the mark.
    Frame(0.02f);
    EXPECT_EQ(CountTrace("Throw-bomb"), 1);
    // The fourth bomb now goes from 0.21 s to 0.19 s, but nothing has been drawn since the first
    // sound, so the flag is still set and this pass stays silent.
    Frame(0.02f);
    EXPECT_EQ(CountTrace("Throw-bomb"), 1);
    objects.DrawAll();
    // With the flag cleared by the drawing a pass would be heard, yet all five bombs are already
    // below 0.2 s, so the count stays at 1 here and through the frames that follow.
    Frame(0.01f);
    EXPECT_EQ(CountTrace("Throw-bomb"), 1);
    for (int i = 0; i < 5; ++i)
        Frame(0.02f);
    EXPECT_EQ(CountTrace("Throw-bomb"), 1);

    // Starts again with an empty trace list, so the single sound counted at the end can only come
    // from the new bomb going from 0.21 s to 0.19 s.
    objects.ClearAll();
    g_traces.clear();
    ASSERT_NE(Throw(Vector3{}, Vector3{}, 0.21f), nullptr);
    objects.DrawAll();
    Frame(0.02f);
    EXPECT_EQ(CountTrace("Throw-bomb"), 1);
}

TEST_F(BombTest, TheBombFigureDecidesHowManyBombsAThrowCarries)
{
    // A figure of n carries n - 1 extra bombs, so 3.0 asks for 2 more. The 0.005 in 1.005 is too
    // small to cause a roll, 1.3 rolls for its fraction, and 0 removes the thrown bomb itself.
    const struct
    {
        float figure;
        int32_t fixedExtra; // -1: rolled, 30 in 100 for one more
        bool parked;
    } cases[] = {
        {1.0f, 0, false}, {1.005f, 0, false}, {2.0f, 1, false}, {3.0f, 2, false}, {1.3f, -1, false}, {0.0f, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.figure);
        waves.figure = c.figure;
        int rolledExtra = 0;
        int expectedRolls = 0;
        // Each figure is tried 200 times, because a single throw could not show whether the rolled
        // case keeps its odds.
        for (int trial = 0; trial < 200; ++trial)
        {
            waves.spawned.clear();
            // The delay of 0.01 s is shorter than one frame, so the single Frame call below ends
            // the wait and settles the extra bombs.
            Bomb* bomb = Throw(Vector3{0.0f, -100.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f}, 0.01f);
            ASSERT_NE(bomb, nullptr);
            // A copy of the generator's state, taken just before the frame. Rolling on the copy
            // repeats the draw the bomb makes, so each trial's result can be predicted exactly.
            // The copy must come after Throw, or draws made by the throw would put it out of step.
            Pelvane::RandomGenerator before = waves.GetGenerator();
            Frame();
            if (c.fixedExtra < 0)
            {
                // Values 0 to 29 out of 0 to 99 give the extra bomb, which matches the 0.3 in the
                // figure 1.3.
                const bool extra = before.Below(100) < 30;
                expectedRolls += extra ? 1 : 0;
                rolledExtra += waves.spawned.empty() ? 0 : 1;
                EXPECT_EQ(waves.spawned, extra ? std::vector<int32_t>{1} : std::vector<int32_t>{});
            }
            else
            {
                // Whole figures draw nothing from the generator.
                EXPECT_EQ(waves.GetGenerator().state, before.state);
                // The extra bombs are asked for in one request holding their number: the figure
                // 3.0 gives the list {2}, not two entries of 1.
                EXPECT_EQ(waves.spawned,
                          c.fixedExtra > 0 ? std::vector<int32_t>{c.fixedExtra} : std::vector<int32_t>{});
            }
            EXPECT_EQ(Removed(bomb), c.parked);
            objects.ClearAll();
        }
        if (c.fixedExtra < 0)
        {
            EXPECT_EQ(rolledExtra, expectedRolls);
            // About 60 of 200 throws should carry an extra bomb at 30 in 100. The wide bounds
            // catch a roll that hardly ever or nearly always succeeds, which the comparison with
            // the prediction would not reveal if both were wrong.
            EXPECT_GT(rolledExtra, 30);
            EXPECT_LT(rolledExtra, 90);
        }
    }
}

// The first part checks one frame of motion in numbers, the second places bombs on both sides of
// the removal limit.
TEST_F(BombTest, FlightAndLeavingTheField)
{
    // v += a t, then x += v f; the acceleration grows by 0.4 a frame while
    // the bomb moves along it, except in the toy versus mode.
    const struct
    {
        int32_t mode;
        float vy;
        float ay; // after one frame
    } flights[] = {{0, 8.0f, -12.0f}, {0, -1.0f, -12.4f}, {7, -1.0f, -12.0f}};
    for (const auto& c : flights)
    {
        SCOPED_TRACE(c.vy);
        game_work.gameMode = c.mode;
        Bomb* bomb = Throw(Vector3{10.0f, 0.0f, 0.0f}, Vector3{1.0f, c.vy, 0.0f});
        ASSERT_NE(bomb, nullptr);
        // Read after the throw, so the check depends only on the change in one frame and not on
        // the angle the bomb started with.
        const uint16_t angle = bomb->spinAngle[1];
        Frame();
        // Velocity is updated before position. With 8 up and 12 down, one frame of 1/60 s leaves
        // 7.8, and the bomb then rises by 7.8; moving first would have given 8.
        EXPECT_FLOAT_EQ(bomb->velocity.y, c.vy - 12.0f * kFrame);
        EXPECT_FLOAT_EQ(bomb->position.y, (c.vy - 12.0f * kFrame) * 60.0f * kFrame);
        EXPECT_FLOAT_EQ(bomb->position.x, 10.0f + 60.0f * kFrame);
        EXPECT_NEAR(bomb->acceleration.y, c.ay, 1e-4f);
        // The angle is 16 bits wide and wraps, so the expected sum is cut to the same width.
        EXPECT_EQ(bomb->spinAngle[1], static_cast<uint16_t>(angle + bomb->spinSpeed[1]));
        // The collider has to follow within the same frame, or a blade would be tested against the
        // place the bomb has just left.
        EXPECT_EQ(bomb->collider->position.y, bomb->position.y);
        objects.ClearAll();
    }
    game_work.gameMode = 0;

    const float w = GetVirtualScreenWidth();
    const float h = GetVirtualScreenHeight();
    // The origin is the middle of the screen, so 0.75 of the width or height lies a quarter of the
    // screen beyond the edge. The limit itself already removes the bomb, while 0.74 keeps it.
    const struct
    {
        float x, y;
        bool removed;
    } places[] = {
        {0.75f * w, 0.0f, true},  {-0.75f * w, 0.0f, true}, {0.0f, 0.75f * h, true},
        {0.0f, -0.75f * h, true}, {0.74f * w, 0.0f, false}, {0.0f, -0.74f * h, false},
    };
    for (const auto& c : places)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Bomb* bomb = Throw(Vector3{c.x, c.y, 0.0f});
        ASSERT_NE(bomb, nullptr);
        // Acceleration is off so that the frame does not pull the bomb away from the exact place
        // being tested.
        bomb->accelerating = 0;
        Frame();
        EXPECT_EQ(Removed(bomb), c.removed);
        objects.ClearAll();
    }
}

TEST_F(BombTest, TheFuseSmokeSitsAtTheFuseTipAndTheHighestFuseIsHeard)
{
    LoadParticles();
    // Without a bomb the height is the marker kNoFuse. The hook turns that into 0, so its caller
    // need not know the marker.
    EXPECT_EQ(Bomb::GetFuseHeight(), Bomb::kNoFuse);
    EXPECT_EQ(GetGameHooks().loudestFuse(), 0.0f);

    Bomb* low = Throw(Vector3{-100.0f, -50.0f, 0.0f});
    Bomb* high = Throw(Vector3{30.0f, 60.0f, 0.0f});
    Bomb* menu = Throw(Vector3{0.0f, 120.0f, 0.0f});
    ASSERT_TRUE(low != nullptr && high != nullptr && menu != nullptr);
    // The menu bomb is placed highest, at 120, so any measurement that failed to leave it out
    // would give a different result below.
    menu->MakeMenuBomb();
    for (Bomb* bomb : {low, high, menu})
        bomb->accelerating = 0;
    Frame();
    ASSERT_NE(high->fuseEffect, nullptr);
    ASSERT_NE(menu->fuseEffect, nullptr);

    // With the z spin at 0 the tip is straight above the centre.
    high->spinAngle[1] = 0;
    // A step of zero time places the smoke again for the new angle without moving the bomb.
    high->PostUpdate(0.0f);
    // The distance from the bomb's centre to the fuse tip grows with the scale, at 90 units for a
    // scale of 1.
    const float r = high->scale.x * 90.0f;
    EXPECT_FLOAT_EQ(high->fuseEffect->position[0], high->position.x);
    EXPECT_FLOAT_EQ(high->fuseEffect->position[1], high->position.y + r);
    EXPECT_FLOAT_EQ(high->fuseEffect->position[2], high->position.z + 5.0f);
    EXPECT_FLOAT_EQ(high->fuseEffect->cosine, 1.0f);

    // The menu bomb is not heard; versus modes measure from the side edges.
    EXPECT_FLOAT_EQ(Bomb::GetFuseHeight(), high->position.y + 0.5f * GetVirtualScreenHeight());
    EXPECT_FLOAT_EQ(GetGameHooks().loudestFuse(), Bomb::GetFuseHeight());
    game_work.gameMode = 5;
    // In this mode closeness to the middle counts: the bomb at x = 30 gives half the width less
    // 30, and the one at -100 gives less. The menu bomb at x = 0 would have won, so it is left out
    // here too.
    EXPECT_FLOAT_EQ(Bomb::GetFuseHeight(), 0.5f * GetVirtualScreenWidth() - 30.0f);

    // Removing a bomb puts its smoke out.
    high->Defuse();
    EXPECT_EQ(high->fuseEffect, nullptr);
}

TEST_F(BombTest, CutsThatChangeNothing)
{
    // In the first four cases the cut is ignored and hit stays 0. Something other than a blade
    // does mark the bomb as hit, but still starts no explosion, counts nothing and costs no
    // points.
    const struct
    {
        const char* name;
        uint8_t disarmed, deflected;
        bool consumablesDeflect;
        uint8_t gameOver;
        bool byBlade;
        uint8_t hit;
    } cases[] = {
        {"disarmed", 1, 0, false, 0, true, 0},
        {"deflected", 0, 1, false, 0, true, 0},
        {"a consumable deflects it", 0, 0, true, 0, true, 0},
        {"the game is over", 0, 0, false, 1, true, 0},
        {"not a blade", 0, 0, false, 0, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        game_work.gameOver = c.gameOver;
        waves.consumablesDeflect = c.consumablesDeflect;
        Bomb* bomb = Throw();
        ASSERT_NE(bomb, nullptr);
        bomb->disarmed = c.disarmed;
        bomb->deflected = c.deflected;
        Blast other;
        // The cast gives both branches the common type GameObject*, since Blade* and Blast* do not
        // convert to each other.
        EXPECT_EQ(bomb->OnSlice(c.byBlade ? static_cast<GameObject*>(&blade) : &other, 0, 0, nullptr), 0);
        EXPECT_EQ(bomb->hit, c.hit);
        EXPECT_EQ(game_work.explosionTimer, 0.0f);
        EXPECT_TRUE(Counters().empty());
        EXPECT_TRUE(board.added.empty());
        objects.ClearAll();
    }
}

TEST_F(BombTest, AnArcadeCutCostsTenPointsAndPlayGoesOn)
{
    Pelvane::SmartPtr<Pelvane::Texture> minus10;
    LoadGameTexture(minus10, "minus_10.tex");
    ASSERT_TRUE(minus10);
    game_work.gameMode = 2;
    SaveData save;
    game_work.saveData = &save;
    Bomb* bomb = Throw(Vector3{30.0f, 40.0f, 0.0f});
    ASSERT_NE(bomb, nullptr);

    EXPECT_EQ(bomb->OnSlice(&blade, 0, 0, nullptr), 0);
    // The save data lives on this test's stack, so the global pointer is dropped before the first
    // ASSERT that could leave the test early.
    game_work.saveData = nullptr;
    EXPECT_EQ(bomb->hit, 1);
    EXPECT_EQ(waves.consumableAsks, 1);
    // Must hold before the entry is read, because indexing an empty list is undefined.
    ASSERT_EQ(board.added.size(), 1u);
    EXPECT_EQ(board.added[0].points, -10);
    EXPECT_EQ(board.added[0].player, 0);
    EXPECT_EQ(waves.blitzResets, std::vector<int32_t>{0});
    EXPECT_EQ(waves.powerUpCancels, 1);
    // A statistic of this game, not of the player's lifetime.
    EXPECT_EQ(save.gameCounters.size(), 1u);
    EXPECT_EQ(save.GetValue("bombs_hit"), 1);
    EXPECT_TRUE(save.lifetimeCounters.empty());
    // The game task's short explosion, and the game goes on.
    EXPECT_FLOAT_EQ(game_work.explosionTimer, 2.0f);
    EXPECT_EQ(GetGameTaskState().explosionStarted, 1);
    EXPECT_EQ(game_work.gameOver, 0);
    EXPECT_FLOAT_EQ(camera.shakeDuration, 2.0f);
    MissControl* popup = PopupShowing(minus10.Get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->drawMask, 512u);
    EXPECT_EQ(popup->player, 0);
}

TEST_F(BombTest, TheArcadePenaltyOfABombCutAtTheEdgeStaysWholeOnScreen)
{
    Pelvane::SmartPtr<Pelvane::Texture> minus10;
    LoadGameTexture(minus10, "minus_10.tex");
    ASSERT_TRUE(minus10);
    game_work.gameMode = 2;
    const float halfW = GetVirtualScreenWidth() / 2.0f;
    // Half sizes, because positions are measured from the middle of the screen.
    const float halfH = GetVirtualScreenHeight() / 2.0f;
    // The top edge, the top right corner, the bottom left corner.
    const Vector3 cuts[] = {{30.0f, halfH - 2.0f, 0.0f}, {halfW - 1.0f, halfH, 0.0f}, {-halfW, -halfH + 3.0f, 0.0f}};
    for (const Vector3& at : cuts)
    {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        Bomb* bomb = Throw(at);
        ASSERT_NE(bomb, nullptr);
        bomb->OnSlice(&blade, 0, 0, nullptr);
        MissControl* popup = PopupShowing(minus10.Get());
        ASSERT_NE(popup, nullptr);
        // The offset is the popup's centre, so half its size is added or taken away to reach each
        // side. A popup centred 2 below the top edge would stick out if it were taller than 4. The
        // 0.01 allows for rounding.
        EXPECT_LE(popup->offset[1] + popup->size[1] / 2.0f, halfH + 0.01f);
        EXPECT_GE(popup->offset[1] - popup->size[1] / 2.0f, -halfH - 0.01f);
        EXPECT_LE(popup->offset[0] + popup->size[0] / 2.0f, halfW + 0.01f);
        EXPECT_GE(popup->offset[0] - popup->size[0] / 2.0f, -halfW - 0.01f);
        // Switched off so that PopupShowing finds the next cut's popup in the next round instead
        // of this one.
        popup->active = 0;
        objects.ClearAll();
    }
}

TEST_F(BombTest, AClassicCutStartsTheGamesExplosion)
{
    Bomb* bomb = Throw(Vector3{-30.0f, 40.0f, 0.0f});
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->OnSlice(&blade, 0, 0, nullptr), 0);
    EXPECT_EQ(bomb->hit, 1);
    EXPECT_FLOAT_EQ(game_work.explosionTimer, 3.2f);
    // Unlike in arcade, the cut sets the timer but leaves explosionStarted at 0.
    EXPECT_EQ(GetGameTaskState().explosionStarted, 0);
    EXPECT_EQ(Counters(), std::vector<std::string>{"bomb"});
    EXPECT_TRUE(board.added.empty());
    EXPECT_TRUE(waves.blitzResets.empty());
}

TEST_F(BombTest, AnExplodingBombThrowsBlastRaysAndCannotBeHitAgain)
{
    Bomb* bomb = Throw(Vector3{20.0f, 10.0f, 0.0f});
    ASSERT_NE(bomb, nullptr);
    bomb->OnSlice(&blade, 0, 0, nullptr);
    // The collider is held from here on, to see what the explosion does to its place and size.
    const auto* sphere = static_cast<const Pelvane::CollisionSphere*>(bomb->collider);

    // The first ray once 0.6 s have passed, then one whenever 0.05 s have
    // passed again (every second frame of 0.035 s); the bomb stays put.
    int frames = 0;
    while (LiveBlasts() == 0 && frames < 100)
    {
        Frame(0.035f);
        ++frames;
    }
    // 17 frames of 0.035 s make 0.595 s, just short of 0.6 s; the 18th makes 0.63 s and throws the
    // first ray.
    EXPECT_EQ(frames, 18);
    for (int i = 0; i < 10; ++i)
        Frame(0.035f);
    // Ten more frames add a ray every second frame, so 5 join the first.
    EXPECT_EQ(LiveBlasts(), 6);
    EXPECT_EQ(bomb->position.x, 20.0f);
    EXPECT_EQ(bomb->position.y, 10.0f);
    ObjectManager::Cursor cursor;
    GameObject* first = objects.GetFirstObject(kObjectBlast, cursor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->position.x, 20.0f);
    EXPECT_EQ(first->position.y, 10.0f);
    // The collider is moved far off the field and shrunk to almost nothing, so no blade can meet
    // it while the bomb is still drawn in place.
    EXPECT_EQ(sphere->position.x, 1000.0f);
    EXPECT_EQ(sphere->position.y, 1000.0f);
    EXPECT_FLOAT_EQ(sphere->radius, 0.01f);

    // Once the game's explosion is over the bomb is gone.
    game_work.explosionTimer = 0.0f;
    Frame(0.035f);
    EXPECT_TRUE(Removed(bomb));
}

TEST_F(BombTest, ADeflectedBombFliesOffAndBurstsAtTheEdge)
{
    LoadParticles();
    Bomb* bomb = Throw(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(bomb, nullptr);
    bomb->accelerating = 0;
    // The length is 5, so the direction is (0.6, 0.8). Deflect uses only the direction and sets
    // the speed to 24, giving the velocity (14.4, 19.2).
    const Vector3 towards{3.0f, 4.0f, 0.0f};
    bomb->Deflect(&towards);
    EXPECT_EQ(bomb->deflected, 1);
    EXPECT_FLOAT_EQ(bomb->velocity.x, 24.0f * 0.6f);
    EXPECT_FLOAT_EQ(bomb->velocity.y, 24.0f * 0.8f);
    EXPECT_EQ(CountTrace("powerup-deflect"), 1);
    EXPECT_EQ(CountTrace("bomb_deflect"), 1);

    // A blade crossing the deflected bomb must not set it off.
    bomb->OnSlice(&blade, 0, 0, nullptr);
    EXPECT_EQ(bomb->hit, 0);
    EXPECT_EQ(game_work.explosionTimer, 0.0f);

    int frames = 0;
    // The flash must stay off in every frame before the removal, which shows that the burst
    // happens at the edge and not at the deflection. The limit of 100 frames keeps a bomb that
    // never leaves from hanging the test.
    while (!Removed(bomb) && frames < 100)
    {
        EXPECT_EQ(game_work.flashTimer, 0.0f);
        Frame();
        ++frames;
    }
    ASSERT_TRUE(Removed(bomb));
    // The bomb flies up more steeply than sideways and leaves through the top, at the same 0.75 of
    // the height that removes any other bomb.
    EXPECT_GE(bomb->position.y, 0.75f * GetVirtualScreenHeight());
    EXPECT_GT(game_work.flashTimer, 0.0f);
    EXPECT_FLOAT_EQ(camera.shakeDuration, 1.5f);
    EXPECT_NE(PopupOfStyle(MissControl::StyleEdgeExplosion), nullptr);
    EXPECT_EQ(CountTrace("powerup-deflect-explode"), 1);
}

TEST_F(BombTest, AMenuBombIsAButton)
{
    Bomb* bomb = Throw(Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f});
    ASSERT_NE(bomb, nullptr);
    // A bomb in play, which the menu bomb's cut lets go with the rest.
    Bomb* other = Throw(Vector3{100.0f, 0.0f, 0.0f});
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->released, 0);
    bomb->MakeMenuBomb();
    EXPECT_EQ(bomb->depth, 150.0f);
    EXPECT_EQ(bomb->spinSpeed[0], 2);
    EXPECT_EQ(bomb->spinAngle[1], 45);
    std::vector<Bomb*> cut;
    // Stands in for a menu that waits for the cut. It stores the bomb it is handed, so both the
    // number of calls and the sender can be checked.
    struct Listener
    {
        std::vector<Bomb*>* cut;
        void OnCut(Bomb* b) { cut->push_back(b); }
    } listener{&cut};
    bomb->onCut.Register(Bomb::BombEvent::DelegateType(&listener, &Listener::OnCut));

    // A menu bomb accepts a cut without any slicing object.
    bomb->OnSlice(nullptr, 0, 0, nullptr);
    EXPECT_EQ(cut, std::vector<Bomb*>{bomb});
    EXPECT_EQ(CountTrace("menu-bomb"), 1);
    EXPECT_EQ(other->released, 1) << "every object is released";
    EXPECT_TRUE(Counters().empty());
    EXPECT_EQ(game_work.explosionTimer, 0.0f);

    // Cut, it keeps moving without acceleration, its spin by f x speed.
    const Vector3 velocity = bomb->velocity;
    // Two frames in one step: x moves by twice the velocity, and the first angle goes from 0 to 4
    // at a speed of 2.
    Frame(2.0f * kFrame);
    EXPECT_FLOAT_EQ(bomb->position.x, 2.0f * velocity.x);
    EXPECT_EQ(bomb->spinAngle[0], 4);
    EXPECT_EQ(LiveBlasts(), 0);
}

TEST_F(BombTest, APlayersLaunchedBombGrowsSlowsAndWarns)
{
    LoadParticles();
    // A loud launch turns kind 1 into 3 and 2 into 4, and sets a wait of 0.25 s. A silent one
    // keeps the kind, the delay and the deflected mark, but still grows and slows the bomb.
    const struct
    {
        bool silent;
        int32_t kind, expectedKind;
        float expectedDelay;
    } cases[] = {{false, 1, 3, 0.25f}, {false, 2, 4, 0.25f}, {true, 1, 1, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        g_traces.clear();
        Bomb* bomb = Throw(Vector3{50.0f, 0.0f, 0.0f}, Vector3{3.0f, 4.0f, 0.0f});
        ASSERT_NE(bomb, nullptr);
        bomb->kind = c.kind;
        bomb->deflected = 1;
        // Scale and radius are noted before the launch, which multiplies both by 1.33 so that the
        // area that can be hit keeps pace with the larger bomb.
        const float scale = bomb->scale.x;
        const float radius = static_cast<const Pelvane::CollisionSphere*>(bomb->collider)->radius;
        bomb->LaunchPlayerBomb(c.silent);
        EXPECT_EQ(bomb->kind, c.expectedKind);
        EXPECT_FLOAT_EQ(bomb->timeScale, 0.666f);
        EXPECT_FLOAT_EQ(bomb->scale.x, scale * 1.33f);
        EXPECT_FLOAT_EQ(bomb->baseScale.x, bomb->scale.x);
        EXPECT_FLOAT_EQ(static_cast<const Pelvane::CollisionSphere*>(bomb->collider)->radius, radius * 1.33f);
        EXPECT_FLOAT_EQ(bomb->launchDelay, c.expectedDelay);
        EXPECT_EQ(bomb->deflected, c.silent ? 1 : 0);
        EXPECT_EQ(CountTrace("player-bomb-launch"), c.silent ? 0 : 1);
        objects.ClearAll();
    }
}

TEST_F(BombTest, CountingCancellingDisarmingAndClearing)
{
    Bomb* waiting = Throw(Vector3{}, Vector3{}, 1.0f);
    Bomb* exploding = Throw(Vector3{}, Vector3{}, 1.0f);
    Bomb* purple = Throw();
    ASSERT_TRUE(waiting != nullptr && exploding != nullptr && purple != nullptr);
    // Made to explode by hand. The timer must be above 0, or the Frame call further down would
    // remove the bomb as one whose explosion is over.
    exploding->hit = 1;
    game_work.explosionTimer = 1.5f;
    purple->kind = Bomb::kKindPurple;

    // A kind of -1 matches bombs of every kind.
    EXPECT_EQ(Bomb::Count(-1, true), 2);
    EXPECT_EQ(Bomb::Count(Bomb::kKindPurple, true), 1);
    // Waiting: not hit, delay left.
    EXPECT_EQ(Bomb::Count(-1, false), 1);
    Bomb::DisarmAll();
    for (const Bomb* bomb : {waiting, exploding, purple})
        EXPECT_EQ(bomb->disarmed, 1);
    // Both bombs were thrown with a 1 s delay, so what saves the exploding one is that it has been
    // hit.
    Bomb::CancelPendingBombs();
    EXPECT_TRUE(Removed(waiting));
    EXPECT_FALSE(Removed(exploding));
    Frame();

    // The explosion's quiet clear keeps the exploding bomb; a loud one
    // removes it with the others.
    game_work.gameOver = 1;
    ClearBombs(1);
    EXPECT_TRUE(Removed(purple));
    EXPECT_FALSE(Removed(exploding));
    ClearBombs(0);
    EXPECT_TRUE(Removed(exploding));
}

} // namespace
