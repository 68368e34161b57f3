// Throwing fruit and bombs: start and lean of a throw, the built-in records,
// launch delays, the shared screen of two players, the owner balance, the
// trace; and the bomb as the waves use it (size, wait, flight, counting,
// cancelling).
#include "WaveWorldFixture.h"

#include <cmath>
#include <cstdio>
#include <string>

using Pelvane::Vector3;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// The throw angle in degrees of a bottom throw with unit velocity scales.
float AngleOf(const GameObject& object)
{
    // atan2(x, y) measures from straight up, positive to the right. Dividing y by 1.075 takes out
    // the extra factor on a throw's vertical speed; without that the angles would come out too
    // small.
    return static_cast<float>(std::atan2(object.velocity.x, object.velocity.y / 1.075f) * 180.0 / 3.14159265358979);
}

// Sets just the start range; the other fields keep their defaults, which give a launch delay of
// 0.21 s.
Spawn Record(float horizmin, float horizmax)
{
    Spawn spawn;
    spawn.horizmin = horizmin;
    spawn.horizmax = horizmax;
    return spawn;
}

class WaveThrowTest : public WaveWorldTest
{
protected:
    Fruit* ThrowOne(const Spawn* spawn, int32_t player = 0)
    {
        // The type is fixed to apple so that the radius is known: scale 0.25, or 25 units.
        Fruit* fruit = waves.SpawnFruit(1, TypeOf("apple"), spawn, player);
        // This check reports a failure but cannot leave the calling test, which is why the callers
        // test the pointer again before using it.
        EXPECT_NE(fruit, nullptr);
        return fruit;
    }
};

TEST_F(WaveThrowTest, StartsOnTheEdgeAndLeansTowardTheCentre)
{
    struct Case
    {
        float horizmin, horizmax;
        float x;
        // lo and hi are the lean minus and plus 10: x = 30 leans by -30 / 150 x 10 = -2, which
        // gives -12 to 8.
        float lo, hi, centre;
    };
    // horizmin = horizmax starts exactly at 150 x horizmin; the throw leans
    // by -x / 150 x 10 degrees and spreads by at most 10 around that.
    const Case cases[] = {
        {1.0f, 1.0f, 150.0f, -20.0f, 0.0f, -10.0f},
        {0.0f, 0.0f, 0.0f, -10.0f, 10.0f, 0.0f},
        {-1.0f, -1.0f, -150.0f, 0.0f, 20.0f, 10.0f},
        {0.2f, 0.2f, 30.0f, -12.0f, 8.0f, -2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        const Spawn spawn = Record(c.horizmin, c.horizmax);
        float sum = 0.0f;
        // Start values outside the angles expected here, so the first throw replaces both.
        float lowest = 90.0f;
        float highest = -90.0f;
        constexpr int kThrows = 300;
        for (int i = 0; i < kThrows; ++i)
        {
            Fruit* fruit = ThrowOne(&spawn);
            ASSERT_NE(fruit, nullptr);
            ASSERT_EQ(fruit->position.x, c.x);
            // One radius below the bottom edge at -160, which puts an apple at -185.
            ASSERT_EQ(fruit->position.y, -160.0f - 100.0f * fruit->scale.x);
            const float angle = AngleOf(*fruit);
            // Whole degrees, to the sine table's resolution.
            ASSERT_NEAR(angle, std::round(angle), 0.1f);
            ASSERT_GE(angle, c.lo - 0.1f);
            ASSERT_LE(angle, c.hi + 0.1f);
            // The same 1.075 is taken out before measuring; the speed then lies between 9.5 and
            // 11, with a little room for rounding.
            const float speed = std::hypot(fruit->velocity.x, fruit->velocity.y / 1.075f);
            ASSERT_GE(speed, 9.49f);
            ASSERT_LE(speed, 11.01f);
            sum += angle;
            lowest = std::min(lowest, angle);
            highest = std::max(highest, angle);
            // Removed at once, or 1200 fruit would pile up over the four rows.
            objects.DestroyObject(fruit);
        }
        // The limits alone would accept throws that all went one way; the mean and the two
        // extremes show that the angles spread around the lean. With an even spread over 20
        // degrees the mean of 300 throws strays by about a third of a degree, so 1.5 leaves ample
        // room.
        EXPECT_NEAR(sum / kThrows, c.centre, 1.5f);
        EXPECT_LT(lowest, c.centre - 5.0f);
        EXPECT_GT(highest, c.centre + 5.0f);
    }
}

TEST_F(WaveThrowTest, StartRangeIsWholeUnitsBelowTheUpperBound)
{
    // 150 x -0.1 to 150 x 0.1 is -15 to 15; -15 may come up, 15 may not.
    const Spawn spawn = Record(-0.1f, 0.1f);
    for (int i = 0; i < 200; ++i)
    {
        Fruit* fruit = ThrowOne(&spawn);
        ASSERT_NE(fruit, nullptr);
        // Truncating leaves a whole number unchanged, so equality means that the start has no
        // fraction.
        EXPECT_EQ(fruit->position.x, std::trunc(fruit->position.x));
        EXPECT_GE(fruit->position.x, -15.0f);
        EXPECT_LT(fruit->position.x, 15.0f);
        objects.DestroyObject(fruit);
    }
}

TEST_F(WaveThrowTest, BuiltInRecordsPlaceTheThrowOnTheirEdge)
{
    const float r = 0.25f; // apple's 25 units, a hundredth
    struct Case
    {
        int32_t preset;
        float x; // 0: anywhere in -75..75
        float y; // 0: anywhere
        float gravityX, gravityY;
        float timeScale;
    };
    // An apple starts one radius outside its edge: y = 160 + 25 = 185 at the top, x = 265 or -265
    // at the sides. The small sideways gravity points back toward the centre on both sides.
    const Case cases[] = {
        // The drop from the top: no vertical speed, heavier, slower.
        {0, 0.0f, 160.0f + 100.0f * r, 0.0f, -13.2f, 0.75f},
        {1, 240.0f + 100.0f * r, 0.0f, -0.01f, -12.0f, 1.0f},
        {2, -240.0f - 100.0f * r, 0.0f, 0.01f, -12.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        const Spawn& preset = WaveManager::GetSpawnPreset(c.preset);
        for (int i = 0; i < 50; ++i)
        {
            Fruit* fruit = ThrowOne(&preset);
            ASSERT_NE(fruit, nullptr);
            if (c.preset == 0)
            {
                EXPECT_EQ(fruit->velocity.y, 0.0f);
                EXPECT_GE(fruit->position.x, -75.0f);
                EXPECT_LE(fruit->position.x, 75.0f);
                EXPECT_EQ(fruit->launchDelay, 0.21f);
            }
            else
            {
                // Thrown inward and upward from the side, after 0.21 s.
                EXPECT_EQ(fruit->position.x, c.x);
                // A negative product means that velocity and position have opposite signs, so one
                // check covers inward flight from either side.
                EXPECT_LT(fruit->velocity.x * c.x, 0.0f);
                EXPECT_GT(fruit->velocity.y, 0.0f);
                EXPECT_FLOAT_EQ(fruit->launchDelay, 0.21f);
            }
            if (c.y != 0.0f)
            {
                EXPECT_FLOAT_EQ(fruit->position.y, c.y);
            }
            EXPECT_FLOAT_EQ(fruit->gravity.x, c.gravityX);
            EXPECT_FLOAT_EQ(fruit->gravity.y, c.gravityY);
            EXPECT_FLOAT_EQ(fruit->timeScale, c.timeScale);
            objects.DestroyObject(fruit);
        }
    }
}

TEST_F(WaveThrowTest, LaunchCursorGivesTheLaunchDelay)
{
    struct Case
    {
        float cursor;
        float delay; // 0: thrown at once
    };
    // A cursor above 0 is added to the basic 0.21, so 0.5 gives 0.71, while -3 and -9.5 give the
    // bare 0.21. From -10 down there is no delay at all.
    const Case cases[] = {{0.0f, 0.21f}, {-3.0f, 0.21f}, {0.5f, 0.71f}, {-9.5f, 0.21f}, {-10.0f, 0.0f}, {-25.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cursor);
        Spawn spawn;
        spawn.launchCursor = c.cursor;
        Fruit* fruit = ThrowOne(&spawn);
        ASSERT_NE(fruit, nullptr);
        EXPECT_FLOAT_EQ(fruit->launchDelay, c.delay);
        // Bombs must follow the same rule as fruit, or one record would launch the two at
        // different times.
        waves.SpawnBombs(1, &spawn, 0);
        const std::vector<Bomb*> bombs = LiveBombs();
        ASSERT_EQ(bombs.size(), 1u);
        EXPECT_FLOAT_EQ(bombs[0]->launchDelay, c.delay);
        // This row's bomb must be gone before the next row expects to find exactly one.
        objects.ClearAll();
    }
}

TEST_F(WaveThrowTest, SharedScreenTurnsTheThrowIntoEachPlayersHalf)
{
    const Spawn spawn = Record(1.0f, 1.0f);
    struct Case
    {
        int32_t mode;
        int32_t toySide;
        int32_t player;
        // The owners expected, in the order in which the fruit are listed; empty where nothing may
        // be thrown.
        std::vector<int32_t> owners;
    };
    // Player 0 means both halves, so one fruit asked for gives one to each. In mode 7 the toy's
    // side decides: with the toy on side 2, player 0 gives a single fruit and player 1 none.
    const Case cases[] = {
        {4, 1, 1, {1}}, {4, 1, 2, {2}}, {4, 1, 0, {1, 2}}, {5, 1, 0, {1, 2}},
        // The toy mode throws only on the toy's side.
        {7, 2, 0, {2}}, {7, 2, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " player " << c.player);
        game_work.gameMode = c.mode;
        GetWaveSessionState().toySide = c.toySide;
        waves.SpawnFruit(1, -1, &spawn, c.player);
        const std::vector<Fruit*> fruit = LiveFruit();
        ASSERT_EQ(fruit.size(), c.owners.size());
        for (size_t i = 0; i < fruit.size(); ++i)
        {
            // Player 2's throw is player 1's turned by half a circle, so position, velocity and
            // gravity change sign together.
            const float sign = c.owners[i] == 1 ? 1.0f : -1.0f;
            EXPECT_EQ(fruit[i]->owner, c.owners[i]);
            // x = 150, y = -160 turned: (trunc(k x -160 - 120), trunc(-k x
            // 150)) with k = 0.975 x 240 / 320, then out by 100 x radius.
            EXPECT_EQ(fruit[i]->position.x, sign * (-237.0f - 100.0f * fruit[i]->scale.x));
            EXPECT_EQ(fruit[i]->position.y, sign * -109.0f);
            // Owner 1 starts at negative x and flies toward positive x, owner 2 the other way;
            // gravity pulls each back to its own edge with 0.73125 x 12 = 8.775.
            EXPECT_GT(sign * fruit[i]->velocity.x, 0.0f);
            EXPECT_FLOAT_EQ(fruit[i]->gravity.x, sign * 0.73125f * -12.0f);
            EXPECT_EQ(fruit[i]->gravity.y, 0.0f);
        }
        if (fruit.size() == 2)
        {
            // A mirrored pair of one fruit type.
            EXPECT_EQ(fruit[0]->typeIndex, fruit[1]->typeIndex);
            // Exact equality shows that one throw was mirrored; two throws with draws of their own
            // would hardly match to the last bit.
            EXPECT_EQ(fruit[0]->velocity.x, -fruit[1]->velocity.x);
            EXPECT_EQ(fruit[0]->velocity.y, -fruit[1]->velocity.y);
        }
        objects.ClearAll();
    }
}

TEST_F(WaveThrowTest, SharedScreenBombsComeInPairsAndSideBombsAreSmaller)
{
    game_work.gameMode = 4;
    // One bomb asked for player 0 becomes two, and kinds 1 and 2 tell the sides apart.
    waves.SpawnBombs(1, nullptr, 0);
    std::vector<Bomb*> bombs = LiveBombs();
    ASSERT_EQ(bombs.size(), 2u);
    EXPECT_EQ(bombs[0]->kind, 1);
    EXPECT_EQ(bombs[1]->kind, 2);
    EXPECT_EQ(bombs[0]->position.x, -bombs[1]->position.x);
    EXPECT_EQ(bombs[0]->position.y, -bombs[1]->position.y);
    EXPECT_EQ(bombs[0]->position.z, 32.0f);
    EXPECT_LT(bombs[0]->acceleration.x, 0.0f);
    EXPECT_GT(bombs[1]->acceleration.x, 0.0f);
    // Kept as a number, because the bombs it is read from are cleared next.
    const float full = bombs[0]->scale.x;
    objects.ClearAll();

    // For a single player the count is taken as asked: both bombs belong to that side, and each is
    // smaller by the side scale.
    waves.SpawnBombs(2, nullptr, 1);
    bombs = LiveBombs();
    ASSERT_EQ(bombs.size(), 2u);
    for (size_t i = 0; i < bombs.size(); ++i)
    {
        EXPECT_EQ(bombs[i]->kind, 1);
        EXPECT_FLOAT_EQ(bombs[i]->scale.x, full * Bomb::kSideScale);
        // Bombs of one call are set 32 apart in z, here at 32 and 64, so they do not share a
        // depth.
        EXPECT_EQ(bombs[i]->position.z, 32.0f * static_cast<float>(i + 1));
    }
}

TEST_F(WaveThrowTest, OneScreenBombsFallFromBelowAndCarryTheArcadeOwner)
{
    const Spawn spawn = Record(1.0f, 1.0f);
    game_work.gameMode = 2;
    // Half scale makes the bomb 0.25 x 0.5 = 0.125, a radius of 12.5 units, and the start height
    // has to use that scaled radius: -160 - 12.5 = -172.5.
    waves.objectScale = 0.5f;
    waves.SpawnBombs(3, &spawn, 0);
    const std::vector<Bomb*> bombs = LiveBombs();
    ASSERT_EQ(bombs.size(), 3u);
    for (size_t i = 0; i < bombs.size(); ++i)
    {
        const Bomb& bomb = *bombs[i];
        EXPECT_EQ(bomb.kind, 5);
        EXPECT_FLOAT_EQ(bomb.scale.x, 0.125f);
        EXPECT_EQ(bomb.position.x, 150.0f);
        EXPECT_FLOAT_EQ(bomb.position.y, -160.0f - 12.5f);
        EXPECT_EQ(bomb.position.z, 32.0f * static_cast<float>(i + 1));
        // tilt = trunc(10 x 150 / -300) = -5: angles -15 to 4.
        const float angle = AngleOf(bomb);
        // Twenty whole degrees, from 10 below the tilt to 9 above it. A fruit from the same spot
        // leans twice as far, by -10.
        EXPECT_GE(angle, -15.1f);
        EXPECT_LE(angle, 4.1f);
    }
}

TEST_F(WaveThrowTest, OwnersStayWithinFourOfEachOther)
{
    // Player 1 is three ahead; a draw that gives player 1 (the local
    // player) again makes the difference 4, and the next four fruit go to
    // player 2 without a draw.
    RecordingVersusLink link;
    waves.SetVersusLink(&link);
    waves.ownerCounts[1] = 3;
    uint64_t seed = 1;
    // Looks for a seed whose first draw has its top bit clear, the outcome that picks the local
    // player, so the test does not hang on one particular seed.
    for (;; ++seed)
    {
        Pelvane::RandomGenerator probe;
        probe.Seed(seed);
        if ((probe.Next() & 0x80000000u) == 0)
            break;
    }
    waves.generator.Seed(seed);
    EXPECT_EQ(waves.NextFruitOwner(), 1);
    // The counts are now 4 and 0, and the balance counter holds the difference as the number of
    // fruit owed to player 2.
    EXPECT_EQ(waves.balanceCounter, 4);
    const uint64_t state = waves.generator.state;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(waves.NextFruitOwner(), 2);
    // An unchanged state proves that the four owed fruit cost no draw; an extra one would shift
    // all the draws after it.
    EXPECT_EQ(waves.generator.state, state);
    EXPECT_EQ(waves.balanceCounter, 0);
    EXPECT_EQ(waves.ownerCounts[1], 4);
    EXPECT_EQ(waves.ownerCounts[2], 4);

    // Over a long run the shares never part by more than 4, and both come.
    int32_t widest = 0;
    for (int i = 0; i < 5000; ++i)
    {
        waves.NextFruitOwner();
        widest = std::max(widest, std::abs(waves.ownerCounts[1] - waves.ownerCounts[2]));
    }
    EXPECT_LE(widest, 4);
    // The two counts add up to 5008 by now. With a gap of at most 4 each player has at least 2502,
    // so the floor of 2000 is passed with room.
    EXPECT_GT(waves.ownerCounts[1], 2000);
    EXPECT_GT(waves.ownerCounts[2], 2000);
}

TEST_F(WaveThrowTest, EachObjectIsCountedAndTraced)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    WaveTrace trace(out);
    // The trace is set globally while the object is local, so it is taken out again below;
    // otherwise later throws would write through a dead object.
    WaveTrace::Set(&trace);
    waves.stepCount = 7;
    game_work.gameMode = 2;
    const Spawn spawn = Record(1.0f, 1.0f);

    // A count of 0 returns null and leaves no trace line; the three lines counted below come from
    // two fruit and one bomb.
    EXPECT_EQ(waves.SpawnFruit(0, -1, &spawn, 0), nullptr);
    Fruit* last = waves.SpawnFruit(2, TypeOf("kiwi"), &spawn, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(LiveFruit().back(), last);
    EXPECT_EQ(waves.fruitThrown, 2);
    waves.SpawnBombs(1, nullptr, 0);
    // Bombs leave the count of thrown fruit alone.
    EXPECT_EQ(waves.fruitThrown, 2);

    // A C stream needs a reposition between writing and reading; rewind provides it and goes back
    // to the start.
    std::rewind(out);
    std::string text(4096, '\0');
    // fread returns the number of bytes read, and the string is cut to that length so that no
    // padding zeros are searched or counted.
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    WaveTrace::Set(nullptr);

    char line[128];
    // The line holds step 7, the kiwi's start at x = 150 and y = -160 - 20 = -180, its velocity
    // and its launch delay of 0.21 s.
    std::snprintf(line, sizeof(line), "throw 7 0 kiwi 0 150.000 -180.000 %.4f %.4f 0.2100\n",
                  static_cast<double>(last->velocity.x), static_cast<double>(last->velocity.y));
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_NE(text.find("throw 7 0 bomb 5 "), std::string::npos) << text;
}

// Extra fruit are marked as such, so that launching them throws no extras
// of their own: otherwise each generation would throw the next for as long
// as a power keeps the fruit count factor above 1.
TEST_F(WaveThrowTest, ExtraFruitUseTheBuiltInPatternsAndAreMarkedExtra)
{
    struct Case
    {
        int32_t pattern;
        float y;     // 0: on a side
        float xSign; // the side, 0 for the top
    };
    // The patterns count from 1 where the built-in records count from 0: pattern 1 drops from the
    // top, 2 comes from the right side and 3 from the left.
    const Case cases[] = {{1, 185.0f, 0.0f}, {2, 0.0f, 1.0f}, {3, 0.0f, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        waves.SpawnExtraFruit(2, c.pattern);
        const std::vector<Fruit*> fruit = LiveFruit();
        ASSERT_EQ(fruit.size(), 2u);
        for (const Fruit* f : fruit)
        {
            EXPECT_EQ(f->isExtra, 1);
            if (c.xSign == 0.0f)
            {
                EXPECT_GT(f->position.y, 160.0f);
            }
            else
            {
                // Multiplying by the side's sign turns the left side into the same check as the
                // right: beyond 240 is outside the edge.
                EXPECT_GT(c.xSign * f->position.x, 240.0f);
            }
        }
        objects.ClearAll();
    }
}

// Makes bombs straight from the object manager without the wave manager's throw, so that each test
// sets position, velocity, kind and delay itself.
class BombTest : public WaveWorldTest
{
protected:
    Bomb* Make(float scale = 1.0f)
    {
        auto* bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
        EXPECT_NE(bomb, nullptr);
        if (bomb != nullptr)
        {
            const Vector3 s{scale, scale, scale};
            bomb->Init(0, 0, &s);
        }
        return bomb;
    }
};

TEST_F(BombTest, SizeAndTurnsAtCreation)
{
    Bomb* plain = Make();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->scale.x, 0.25f);
    game_work.bombSize = 40.0f;
    // Making a bomb must draw from the wave generator, so that its random parts repeat with the
    // same seed; the state is compared after the next bomb.
    const uint64_t before = waves.generator.state;
    Bomb* half = Make(0.5f);
    ASSERT_NE(half, nullptr);
    // 0.5 x 40 / 100 = 0.2: the bomb size is in units, the scale in hundreds of units.
    EXPECT_FLOAT_EQ(half->scale.x, 0.2f);
    EXPECT_FLOAT_EQ(half->scale.x, 0.2f);
    EXPECT_NE(waves.generator.state, before);
    for (const Bomb* bomb : {plain, half})
    {
        for (uint16_t step : bomb->spinSpeed)
        {
            EXPECT_GE(step, 1);
            EXPECT_LE(step, 7);
        }
    }
    half->MakeSideBomb();
    EXPECT_FLOAT_EQ(half->scale.x, 0.2f * 0.666f);

    struct Case
    {
        float asked, kept;
    };
    // A delay of zero or less is replaced by 0.2, while a positive one is kept as asked.
    for (const Case c : {Case{0.0f, 0.2f}, Case{-1.0f, 0.2f}, Case{0.5f, 0.5f}})
    {
        plain->SetLaunchDelay(c.asked);
        EXPECT_FLOAT_EQ(plain->launchDelay, c.kept);
    }
}

TEST_F(BombTest, WaitsUnseenThenFliesAndLeavesBelow)
{
    Bomb* bomb = Make();
    ASSERT_NE(bomb, nullptr);
    bomb->position = Vector3{10.0f, -100.0f, 0.0f};
    bomb->velocity = Vector3{1.0f, 8.0f, 0.0f};
    bomb->SetLaunchDelay(0.04f);
    game_work.frameTime = kFrame;

    game_work.paused = 1;
    // Ten frames are 0.167 s, about four times the wait, so the delay would be used up if pausing
    // did not hold it.
    for (int i = 0; i < 10; ++i)
        objects.UpdateAll(kFrame);
    EXPECT_FLOAT_EQ(bomb->launchDelay, 0.04f);
    game_work.paused = 0;

    // The third frame uses up 0.04 s; nothing moves before.
    objects.UpdateAll(kFrame);
    // Two frames make 0.033 s, still short of the wait; the next one brings it to 0.05 s.
    objects.UpdateAll(kFrame);
    EXPECT_EQ(bomb->position.y, -100.0f);
    EXPECT_TRUE(bomb->IsWaiting());
    // Read while the bomb still waits, to compare with the angle after the one frame that moves
    // it.
    const uint16_t angle = bomb->spinAngle[0];
    objects.UpdateAll(kFrame);
    EXPECT_FALSE(bomb->IsWaiting());
    // The bomb's step: v += a d, then x += v x 60 d.
    const float d = kFrame;
    // The frame that ends the wait counts as a whole frame of flight, not just as what is left of
    // it. Velocity comes first: 8 - 12 / 60 = 7.8, and this new velocity takes y to -92.2.
    EXPECT_FLOAT_EQ(bomb->velocity.y, 8.0f - 12.0f * d);
    EXPECT_FLOAT_EQ(bomb->position.x, 10.0f + 1.0f * 60.0f * d);
    EXPECT_FLOAT_EQ(bomb->position.y, -100.0f + (8.0f - 12.0f * d) * 60.0f * d);
    // The angle has 16 bits and wraps from 65535 to 0, so the sum is cut to 16 bits before the
    // comparison.
    EXPECT_EQ(bomb->spinAngle[0], static_cast<uint16_t>(angle + bomb->spinSpeed[0]));

    int frames = 0;
    // 600 frames are ten seconds; the limit lets a bomb that stays for ever fail the check below
    // and not hang the test.
    while (Bomb::Count(0, true) == 1 && frames < 600)
    {
        objects.UpdateAll(kFrame);
        ++frames;
    }
    EXPECT_EQ(Bomb::Count(0, true), 0);
    EXPECT_LE(bomb->position.y, -240.0f);
}

TEST_F(BombTest, CountingCancellingAndClearing)
{
    Bomb* waiting = Make();
    Bomb* flying = Make();
    Bomb* arcade = Make();
    ASSERT_TRUE(waiting != nullptr && flying != nullptr && arcade != nullptr);
    waiting->SetLaunchDelay(1.0f);
    flying->kind = 2;
    arcade->kind = 5;
    arcade->SetLaunchDelay(1.0f);

    // Kind -1 asks for no particular kind, and true includes bombs already in flight. The answer
    // is still two of the three, though kinds 5 and 2 each count when asked for by number.
    EXPECT_EQ(Bomb::Count(-1, true), 2);
    EXPECT_EQ(Bomb::Count(5, true), 1);
    EXPECT_EQ(Bomb::Count(2, true), 1);
    // With false just the two bombs that have a launch delay count, the one of kind 5 among them.
    EXPECT_EQ(Bomb::Count(-1, false), 2);

    // Cancelling takes both waiting bombs, whatever their kind, and leaves the flying one on its
    // path.
    Bomb::CancelPendingBombs();
    EXPECT_EQ(Bomb::Count(-1, false), 0);
    EXPECT_EQ(LiveBombs(), std::vector<Bomb*>{flying});

    // The game clears its playfield once it is over: the bombs drop far
    // below the screen and are gone at once.
    game_work.gameOver = 1;
    ClearBombs(1);
    EXPECT_TRUE(LiveBombs().empty());
}

} // namespace
