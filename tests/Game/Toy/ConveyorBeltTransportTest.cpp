// What the belt does to the objects on it: carrying within its band,
// following the belt component, jiggling and stilling, removing, throwing
// by finger and toy, and spawning fruit, bombs and dragon fruit.
#include "BeltFixture.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BeltTesting;
using Pelvane::Vector3;
using Strings = std::vector<std::string>;

namespace
{

// Checks how the belt moves, drops, throws and creates fruit and bombs, in units with the screen
// centre at the origin. Tests place objects at chosen points of the ring, call UpdateBelt or
// SpawnOnBelt directly, and compare positions, velocities and the lines recorded in g_trace. An
// object belongs to the belt while its gravity is zero and it has not passed to the toy side; a
// throw ends that. Unless a test sets a speed the belt stands still, so any movement seen comes
// from the step under test.
constexpr float kPi = 3.14159265358979f;

// Measures in the plane of the screen only; z plays no part in the distance from the belt's
// centre.
float Length(const Vector3& v)
{
    return std::hypot(v.x, v.y);
}

class ConveyorBeltTransportTest : public BeltFixture
{
};

// Lengths are held between 363.75 and 386.25. The vector (300, 200) is about 360.6 long and is
// stretched to the inner limit, 370 is left alone, and the zero vector stays zero because it has
// no direction to stretch along.
TEST_F(ConveyorBeltTransportTest, ClampVectorLengthKeepsTheBand)
{
    // Radius 375 and a belt 75 wide: 0.15 x 75 = 11.25 either way.
    const struct
    {
        Vector3 in;
        float length;
    } cases[] = {
        {{400.0f, 0.0f, 0.0f}, 386.25f}, {{0.0f, -300.0f, 0.0f}, 363.75f}, {{300.0f, 200.0f, 0.0f}, 363.75f},
        {{370.0f, 0.0f, 0.0f}, 370.0f},  {{386.25f, 0.0f, 0.0f}, 386.25f}, {{0.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases)
    {
        const Vector3 out = ClampVectorLength(c.in, 375.0f, 11.25f);
        EXPECT_NEAR(Length(out), c.length, 1e-3f) << c.in.x << "," << c.in.y;
        if (c.length > 0.0f)
        {
            EXPECT_NEAR(std::atan2(out.y, out.x), std::atan2(c.in.y, c.in.x), 1e-6f) << "direction kept";
        }
    }
    // A positive angle turns the x axis towards the y axis, and z passes through unchanged.
    const Vector3 turned = RotateVectorZ(Vector3{1.0f, 0.0f, 5.0f}, kPi / 2.0f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_EQ(turned.z, 5.0f);
}

TEST_F(ConveyorBeltTransportTest, CarriedObjectsTurnWithTheBeltInsideItsBand)
{
    ConveyorBeltMode& belt = MakeMode();
    belt.SetSpeed(0.25f);
    // Placed outside the band while the bomb starts inside its inner limit, so one update shows
    // both the clamp and the turn, from either side.
    Fruit* far = CarriedFruit(420.0f, 0.0f);
    Bomb* near = CarriedBomb(0.0f, -300.0f);
    Fruit* other = CarriedFruit(420.0f, 10.0f);
    other->SetOwner(1);
    Fruit* centre = CarriedFruit(0.0f, 0.0f);
    belt.UpdateBelt(kFrame);

    // 0.25 turns a second: 2 pi / 240 a frame at 60 frames a second.
    const float step = 2.0f * kPi / 240.0f;
    EXPECT_NEAR(Length(far->position), 386.25f, 1e-3f);
    EXPECT_NEAR(std::atan2(far->position.y, far->position.x), step, 1e-5f);
    EXPECT_NEAR(Length(near->position), 363.75f, 1e-3f);
    EXPECT_NEAR(std::atan2(near->position.y, near->position.x), -kPi / 2.0f + step, 1e-5f);
    EXPECT_EQ(other->position.x, 420.0f) << "the toy side's own fruit is not on the belt";
    EXPECT_EQ(centre->position.x, 0.0f) << "no direction at the centre: left in place";
    EXPECT_EQ(centre->position.y, 0.0f);
}

TEST_F(ConveyorBeltTransportTest, MovingTheBeltComponentMovesWhatItCarries)
{
    ConveyorBeltMode& belt = MakeMode();
    AttachBelt(480.0f, 320.0f);
    // A first update takes over the component's place before the fruit exists; otherwise that
    // first shift could be mistaken for the one being measured.
    belt.UpdateBelt(kFrame);
    EXPECT_NEAR(belt.GetBeltCentre().x, 0.0f, 1e-4f) << "the screen centre";
    EXPECT_NEAR(belt.GetBeltCentre().y, 0.0f, 1e-4f);
    EXPECT_EQ(belt.GetBeltRadius(), 375.0f);
    EXPECT_FLOAT_EQ(belt.GetBeltHalfWidth(), 11.25f);

    Fruit* fruit = CarriedFruit(-375.0f, 0.0f);
    const Vector3 before = fruit->position;
    // 96 pixels of a 960-pixel viewport are 48 of the 480 units.
    PlaceBelt(576.0f, 320.0f);
    belt.UpdateBelt(kFrame);
    EXPECT_NEAR(belt.GetBeltCentre().x, 48.0f, 1e-3f);
    EXPECT_NEAR(fruit->position.x, before.x + 48.0f, 1e-3f) << "carried along in the same frame";
    EXPECT_NEAR(fruit->position.y, before.y, 1e-3f);
}

// Outside running play an object's velocity is cleared, so it rides rigidly with the belt. While
// running it is multiplied by 0.92 a frame, except when a jiggle replaces it with one of length
// 0.35.
TEST_F(ConveyorBeltTransportTest, OnlyRunningPlayJigglesOutsideItVelocityIsZeroed)
{
    ConveyorBeltMode& belt = MakeMode();
    belt.SetSpeed(0.25f);
    Fruit* fruit = CarriedFruit(375.0f, 0.0f);
    fruit->velocity = Vector3{5.0f, 5.0f, 0.0f};
    fruit->spin[0] = Vector3{1.0f, 0.0f, 0.0f};
    belt.UpdateBelt(kFrame);
    EXPECT_EQ(fruit->velocity.x, 0.0f) << "starting phase: still on the belt";
    EXPECT_EQ(fruit->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(fruit->spin[0].x, 0.92f) << "the spin is damped";

    // Running: crossing a band (a 24th of the height) may jiggle; the
    // velocity is otherwise only damped.
    belt.SetPhase(ConveyorBeltPhaseRunning);
    int jiggles = 0;
    // 240 frames are four seconds, one full turn at 0.25 turns a second, so the fruit passes every
    // part of the ring.
    const int frames = 240;
    for (int i = 0; i < frames; ++i)
    {
        // Reset on each pass so that the two outcomes stay distinct: 0.92 when damped, 0.35 when
        // jiggled.
        fruit->velocity = Vector3{1.0f, 0.0f, 0.0f};
        belt.UpdateBelt(kFrame);
        if (std::fabs(Length(fruit->velocity) - 0.35f) < 1e-4f)
            ++jiggles;
        else if (belt.IsWithinScreenHeight(fruit))
        {
            EXPECT_FLOAT_EQ(fruit->velocity.x, 0.92f);
        }
    }
    // Whether a crossing jiggles is left to chance, so the count is held between loose bounds
    // instead of to an exact number.
    EXPECT_GT(jiggles, 5);
    EXPECT_LT(jiggles, frames / 2);
}

TEST_F(ConveyorBeltTransportTest, PastTheFarEdgeObjectsLeaveTheBelt)
{
    ConveyorBeltMode& belt = MakeMode();
    // Belt side 2 runs upwards: out past 160 + 60 above the centre line.
    Fruit* fruit = CarriedFruit(0.0f, 375.0f);
    Bomb* bomb = CarriedBomb(0.0f, -375.0f);
    // About 375 from the centre, so the clamp leaves it in place, and at 197 it is still short of
    // the limit of 220.
    Fruit* staying = CarriedFruit(-319.0f, 197.0f);
    belt.UpdateBelt(kFrame);
    EXPECT_NE(fruit->flags & GameObject::kFlagRemove, 0u);
    EXPECT_EQ(bomb->flags & GameObject::kFlagRemove, 0u) << "the near edge keeps it";
    EXPECT_EQ(staying->flags & GameObject::kFlagRemove, 0u);
    EXPECT_EQ(g_trace, (Strings{"belt-remove fruit apple"}));
}

TEST_F(ConveyorBeltTransportTest, AHeldFingerWithinFiftyUnitsThrows)
{
    ConveyorBeltMode& belt = MakeMode();
    game_work.kobbletonUnlockState.Set(3);
    belt.SetPhase(ConveyorBeltPhaseRunning);
    // Setting the phase writes a line of its own, which would spoil the comparison at the end.
    g_trace.clear();
    Fruit* thrown = CarriedFruit(-375.0f, 0.0f);
    Fruit* kept = CarriedFruit(-360.0f, 105.0f);
    // The reach is strictly less than 50 units: 49 throws and exactly 50 does not. Each touch is
    // over 100 units from the other fruit, so neither can throw the wrong one.
    HoldTouch(0, -375.0f + 49.0f, 0.0f);
    HoldTouch(1, -360.0f + 50.0f, 105.0f);
    // A touch that went down this frame is not held.
    GetTouchTracker().position[2] = kept->position;
    GetTouchTracker().state[2] = TouchTracker::kDownNow;
    // No time passes, so the velocities read below are those of the throw itself.
    belt.UpdateBelt(0.0f);

    EXPECT_EQ(thrown->owner, 1) << "the toy side's fruit now";
    EXPECT_FALSE(belt.IsOnBelt(thrown));
    EXPECT_EQ(thrown->gravity.x, -400.0f) << "pulled back towards side 2";
    // At the belt's left, atan2(x, y) - pi/2 points left: no pull back
    // into the side that threw it.
    EXPECT_NEAR(thrown->velocity.x, -600.0f, 1e-2f);
    EXPECT_NEAR(thrown->velocity.y, 0.0f, 1e-2f);
    EXPECT_TRUE(belt.IsOnBelt(kept));
    EXPECT_EQ(g_trace, (Strings{"belt-throw fruit apple -3.14"}));
}

TEST_F(ConveyorBeltTransportTest, TheToyThrowsAtItsAngleAndABombArms)
{
    ConveyorBeltMode& belt = MakeMode();
    SetKobbletonUnlockValue(2);
    belt.SetPhase(ConveyorBeltPhaseRunning);
    g_trace.clear();
    Bomb* bomb = CarriedBomb(-375.0f, 0.0f);
    Fruit* fruit = CarriedFruit(375.0f, 0.0f);
    KobbletonToyState& toy = GetKobbletonToyState();
    toy.detected = true;
    // About 18 units from the bomb and over 700 from the fruit, so only the bomb is in reach.
    toy.position = Vector3{-360.0f, 10.0f, 0.0f};
    toy.angle = kPi;
    belt.UpdateBelt(0.0f);

    EXPECT_EQ(bomb->disarmed, 0) << "armed: slicing it now explodes";
    // A bomb changes no owner when thrown, so its gravity alone tells that it has left the belt.
    EXPECT_FALSE(belt.IsOnBelt(bomb)) << "its gravity is no longer zero";
    EXPECT_NEAR(bomb->velocity.x, -600.0f, 1e-2f);
    EXPECT_EQ(bomb->kind, 0) << "its owner stays";
    EXPECT_TRUE(belt.IsOnBelt(fruit)) << "out of the toy's reach";
    EXPECT_EQ(g_trace, (Strings{"belt-throw bomb bomb 3.14"}));

    // A throw towards the thrower's own side keeps no sideways speed.
    Fruit* back = CarriedFruit(-375.0f, 20.0f);
    toy.position = back->position;
    // Points along positive x, back into the thrower's half; the 600 it would give sideways is cut
    // to 0.
    toy.angle = 0.0f;
    belt.UpdateBelt(0.0f);
    EXPECT_EQ(back->velocity.x, 0.0f);
    // Outside running nothing is thrown.
    Fruit* resting = CarriedFruit(-375.0f, -20.0f);
    toy.position = resting->position;
    belt.SetPhase(ConveyorBeltPhaseSpeedingUp);
    belt.UpdateBelt(0.0f);
    EXPECT_TRUE(belt.IsOnBelt(resting));
}

TEST_F(ConveyorBeltTransportTest, SpawnPointAndTheBombChance)
{
    MakeMode();
    mode->SpawnOnBelt();
    ASSERT_EQ(g_trace.size(), 1u);
    // sqrt(375^2 - 200^2) to the side, 200 below the centre for belt side 2.
    EXPECT_NE(g_trace[0].find(" 317.2 -200"), std::string::npos) << g_trace[0];
    delete mode;
    mode = nullptr;

    // A quarter empty, a quarter bombs.
    ConveyorBeltMode& belt = MakeMode("<properties wave=\"0\" speed=\"0.25\" bombChance=\"0.25\"/>");
    const int spawns = 1000;
    for (int i = 0; i < spawns; ++i)
    {
        belt.SpawnOnBelt();
        // Emptied every 50 spawns so that the objects do not pile up over the thousand.
        if (i % 50 == 49)
            objects().ClearAll();
    }
    int bombs = 0;
    for (const std::string& line : g_trace)
        bombs += line.rfind("belt-spawn bomb", 0) == 0 ? 1 : 0;
    const int fruit = static_cast<int>(g_trace.size()) - bombs;
    // An empty place writes no line, so the spawns missing from the trace are the skipped ones. A
    // count with a chance of a quarter in 1000 spreads by about 14, which leaves 50 as a margin of
    // over three spreads.
    EXPECT_NEAR(spawns - static_cast<int>(g_trace.size()), spawns / 4, 50);
    EXPECT_NEAR(bombs, spawns / 4, 50);
    EXPECT_NEAR(fruit, spawns / 2, 50);

    // Each spawned object waits on the belt, ready to be carried.
    objects().ClearAll();
    // Spawns until both a fruit (type 0) and a bomb (type 1) exist; the limit of 50 tries keeps it
    // from looping forever.
    for (int i = 0; i < 50 && (objects().CountObjects(0) == 0 || objects().CountObjects(1) == 0); ++i)
        belt.SpawnOnBelt();
    ObjectManager::Cursor cursor;
    GameObject* object = objects().GetFirstObject(1, cursor);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(belt.IsOnBelt(object));
    EXPECT_EQ(static_cast<Bomb*>(object)->kind, 3) << "toy side 1 + 2";
    ObjectManager::Cursor fruitCursor;
    auto* spawned = static_cast<Fruit*>(objects().GetFirstObject(0, fruitCursor));
    ASSERT_NE(spawned, nullptr);
    EXPECT_TRUE(belt.IsOnBelt(spawned));
    EXPECT_FLOAT_EQ(spawned->spin[0].z, 6.0f * belt.GetSpeed());
}

TEST_F(ConveyorBeltTransportTest, DragonFruitComeOnlyAboveTheScoreAndEveryFewFruit)
{
    ConveyorBeltMode& belt = MakeMode();
    const int32_t dragon = Fruit::FindInfoIndex("dragon", 0);
    // Without this entry the comparison in spawnOne would have no real fruit type to match.
    ASSERT_GE(dragon, 0);
    // Walks to the end of the fruit list and looks at the last one, taking it as the one just
    // spawned.
    auto spawnOne = [&]() {
        belt.SpawnOnBelt();
        ObjectManager::Cursor cursor;
        Fruit* last = nullptr;
        for (GameObject* o = objects().GetFirstObject(0, cursor); o != nullptr; o = objects().GetNextObject(0, cursor))
            last = static_cast<Fruit*>(o);
        return last != nullptr && last->typeIndex == dragon;
    };

    scores.score[1] = 50;
    // The score has to pass 50, not just reach it; the countdown is not even drawn until then.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(spawnOne()) << "at exactly the threshold";
    EXPECT_EQ(belt.GetDragonCountdown(), 0);

    scores.score[1] = 51;
    EXPECT_TRUE(spawnOne());
    // The countdown to the next dragon fruit is drawn from 30 up to but not including 50, and
    // keeps the very next fruit an ordinary one.
    EXPECT_GE(belt.GetDragonCountdown(), 30);
    EXPECT_LT(belt.GetDragonCountdown(), 50);
    EXPECT_FALSE(spawnOne());

    // Bounds the wrong way round give the lower bound, not a wild draw.
    for (const auto& bounds : {std::pair{40, 40}, std::pair{40, 10}})
    {
        belt.SetDragonBounds(50, bounds.first, bounds.second);
        // At 0 the next fruit is due to be a dragon fruit, which forces a new draw from the bounds
        // just set.
        belt.SetDragonCountdown(0);
        EXPECT_TRUE(spawnOne());
        EXPECT_EQ(belt.GetDragonCountdown(), 40);
    }
}

TEST_F(ConveyorBeltTransportTest, ABeltTooSmallForTheSpawnLineSpawnsOnItWithOneWarning)
{
    PelvaneTest::LogCapture log;
    ConveyorBeltMode& belt = MakeMode();
    // With a radius of 150 the ring never reaches the line at 200: 150^2 - 200^2 is -17500, which
    // has no square root. The sideways offset then becomes 0.
    belt.SetBeltGeometry(Vector3{0.0f, 0.0f, 0.0f}, 150.0f, 10.0f);
    belt.SpawnOnBelt();
    belt.SpawnOnBelt();
    ASSERT_EQ(g_trace.size(), 2u);
    // The size is tested first because it is unsigned, and taking 7 from a shorter line would wrap
    // round.
    EXPECT_TRUE(g_trace[0].size() > 7 && g_trace[0].compare(g_trace[0].size() - 7, 7, " 0 -200") == 0) << g_trace[0];
    // Two spawns met the same problem, yet the log gets one line, so a belt left this small does
    // not flood it.
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
}

} // namespace
