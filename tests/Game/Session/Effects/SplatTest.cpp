// The juice splats' life without drawing: which splats are dropped at once,
// the landing shapes, the critical glow, the landing and drip sounds, the
// sideways fall of local versus, a full pool, streaks along their flight,
// the slide and fade, and the game's hooks and fruit throws.
#include "SplatFixture.h"

#include "Core/Math/BinaryAngle.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Effects/SplatHooks.h"
#include "Render/Models/MeshVertex.h"

#include <algorithm>
#include <array>
#include <cmath>

using Pelvane::Vector3;
using SplatTesting::Traces;

namespace
{

// Steps the splat pool by hand and reads the records' fields directly, with no picture drawn. A
// splat is acquired and spawned, flies while its shape is negative, lands when an update gives it
// a shape from 0 to 5, then fades until its record is free again. The tests share the static pool,
// its sound timers, game_work, the random generator and the trace list, which the fixture prepares
// before each test. Tests that loop over cases have to clear the pool, timers or traces between
// cases themselves. DrawAll is called here just for the quad count it leaves behind.
class SplatTest : public SplatTesting::SplatFixture
{
};

constexpr float kPi = 3.14159265f;

// The share of spawns of a juice type that are dropped at once.
float DroppedShare(int32_t juiceType, int spawns)
{
    // A spawn that is dropped leaves active at 0 at once, so no update is needed to count it. The
    // result is a plain ratio, so spawns must be above zero.
    int dropped = 0;
    for (int i = 0; i < spawns; ++i)
    {
        Splat* splat = Splat::Acquire();
        splat->Spawn(Vector3{}, Vector3{}, false, true, juiceType);
        dropped += splat->active == 0 ? 1 : 0;
        // A kept splat is freed too. Otherwise thousands of spawns would fill the pool and start
        // restarting busy records.
        splat->active = 0;
    }
    return static_cast<float>(dropped) / static_cast<float>(spawns);
}

} // namespace

TEST_F(SplatTest, AQuarterIsDroppedAtOnceAndOfSprinklesAFurtherThird)
{
    struct Case
    {
        const char* type;
        bool critical;
        float dropped;
    };
    // Sprinkles keep 3/4 x 2/3 = 1/2; their critical juice is not
    // sprinkled; transparent juice is always dropped.
    const Case cases[] = {
        {"apple", false, 0.25f}, {"sprinkle", false, 0.5f}, {"sprinkle", true, 0.25f}, {"ghost", false, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Critical juices are numbered after the plain ones: the fruit's index plus the fruit
        // count. With the five listed fruits, index i becomes i + 5.
        const int32_t type = c.critical ? Critical(c.type) : TypeOf(c.type);
        // With 4000 spawns the tolerance is 100 splats, so an expected quarter passes from about
        // 900 to 1100 dropped. That is more than three standard deviations, even for the one-half
        // case.
        EXPECT_NEAR(DroppedShare(type, 4000), c.dropped, 0.025f);
    }
}

TEST_F(SplatTest, TransparentJuiceIsNeverDrawn)
{
    // More spawns than the pool has records. Dropped splats free their record at once, so the pool
    // never runs full here.
    for (int i = 0; i < 300; ++i)
        Splat::Acquire()->Spawn(Vector3{}, Vector3{}, false, true, TypeOf("ghost"));
    // Ten updates are more than a kept splat needs to land. One that wrongly survived its spawn
    // would therefore be on the ground and show up in the quad count.
    for (int frame = 0; frame < 10; ++frame)
        Step(1.0f / 60.0f, 1.0f / 60.0f);
    Splat::DrawAll();
    EXPECT_EQ(Splat::GetQuadCount(), 0);
}

TEST_F(SplatTest, ASplatLandsWhenItsDepthPassesMinusFifty)
{
    Splat* splat = ThrowKept(TypeOf("apple"), Vector3{12.0f, -7.0f, 0.0f}, Vector3{1.0f, 2.0f, 0.0f});
    ASSERT_NE(splat, nullptr);
    const float thrownSize = splat->size[0];
    // The second size is stored negative. Stretching a landed splat downwards later makes it more
    // negative, so comparisons on size[1] run the opposite way to those on size[0].
    EXPECT_FLOAT_EQ(splat->size[1], -thrownSize);
    EXPECT_GE(thrownSize, 10.0f);
    EXPECT_LE(thrownSize, 20.0f);
    int frames = 0;
    // At roughly 15 units an update the depth runs -15, -30, -45, -60. The limit of 30 only ends
    // the loop for a splat that never lands, which the frame count then reports.
    while (splat->shape < 0 && frames < 30)
    {
        EXPECT_GE(splat->position.z, Splat::kLandingDepth);
        Step(1.0f / 60.0f, 1.0f / 60.0f);
        ++frames;
    }
    // About -900 units a second: past -50 in the fourth update.
    EXPECT_EQ(frames, 4);
    ASSERT_GE(splat->shape, 0);
    ASSERT_LE(splat->shape, 5);
    // The last step overshoots to about -60, so landing has to put the splat back on the exact
    // landing depth.
    EXPECT_FLOAT_EQ(splat->position.z, Splat::kLandingDepth);
    // Landing clears the thrown velocity of (1, 2). The same update then adds a fall of 10 units
    // per second squared for 1/60 second, which leaves about -0.167 in y.
    EXPECT_FLOAT_EQ(splat->velocity.x, 0.0f);
    // Only the fall of the landing update itself.
    EXPECT_FLOAT_EQ(splat->velocity.y, -10.0f / 60.0f);
    // Shapes 4 and 5 are the streaks and grow 2.9 x 2.5 = 7.25 times; the blots grow 1.6 x 2.5 = 4
    // times. A splat thrown at 10 units lands as a blot of 40 or a streak of 72.5.
    const float grown = (splat->shape >= 4 ? 2.9f : 1.6f) * 2.5f;
    EXPECT_FLOAT_EQ(splat->size[0], thrownSize * grown);
    // The ranges are a quarter either side of 5 for the fade and of 0.5 for its rate.
    EXPECT_GE(splat->fade, 3.75f);
    EXPECT_LE(splat->fade, 6.25f);
    EXPECT_GE(splat->fadeRate, 0.375f);
    EXPECT_LE(splat->fadeRate, 0.625f);
    EXPECT_EQ(Count("splat-landed"), 1);
}

TEST_F(SplatTest, LandingShapesFollowTheirOdds)
{
    struct Case
    {
        const char* name;
        int32_t type;
        bool streaky;
        std::array<float, 6> share;
    };
    // Streaky throws halve each blot's odds and give the freed half to the two streaks: 0.625
    // becomes 0.3125, and shapes 4 and 5 get 0.25 each. Sprinkles ignore the streaky flag and use
    // just shapes 2 and 3, while their critical juice lands like an ordinary blot.
    const Case cases[] = {
        {"blots", TypeOf("apple"), false, {0.125f, 0.625f, 0.125f, 0.125f, 0.0f, 0.0f}},
        {"streaky", TypeOf("apple"), true, {0.0625f, 0.3125f, 0.0625f, 0.0625f, 0.25f, 0.25f}},
        {"sprinkle", TypeOf("sprinkle"), true, {0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f}},
        {"critical sprinkle", Critical("sprinkle"), false, {0.125f, 0.625f, 0.125f, 0.125f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::array<int, 6> counts{};
        int landed = 0;
        // Dropped splats don't count, so rounds repeat until enough have landed. A round of 256
        // keeps about 192 apples or 128 sprinkles, which takes some 16 or 24 rounds.
        while (landed < 3000)
        {
            Splat::RemoveAll();
            // One spawn per record at most, so no splat of this round is overwritten before it
            // lands.
            for (int32_t i = 0; i < Splat::kPoolSize; ++i)
                Splat::Acquire()->Spawn(Vector3{}, Vector3{}, c.streaky, true, c.type);
            LandAll();
            for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
            {
                const Splat* splat = Splat::GetRecord(i);
                // A dropped splat's record has no landing shape of its own and must not enter the
                // shares.
                if (splat->active == 0)
                    continue;
                ASSERT_GE(splat->shape, 0);
                ASSERT_LE(splat->shape, 5);
                ++counts[static_cast<size_t>(splat->shape)];
                ++landed;
            }
        }
        for (size_t shape = 0; shape < 6; ++shape)
            EXPECT_NEAR(static_cast<float>(counts[shape]) / static_cast<float>(landed), c.share[shape], 0.03f)
                << "shape " << shape;
    }
}

TEST_F(SplatTest, CriticalJuiceKeepsItsColourUntilHalfASecondOfGlowIsLeft)
{
    Splat* splat = ThrowKept(Critical("apple"));
    ASSERT_NE(splat, nullptr);
    EXPECT_FLOAT_EQ(splat->glow, Splat::kCriticalGlow);
    // Quarter-second updates: the first one lands it.
    Step(0.25f, 0.25f);
    ASSERT_GE(splat->shape, 0);
    // The initialiser runs blue, green, red, alpha, the reverse of the fruit list's "r,g,b,a" for
    // the colours: "255,210,60,255" becomes {60, 210, 255, 255}.
    const Pelvane::Colour critical{60, 210, 255, 255};
    const Pelvane::Colour apple{40, 30, 200, 180};
    struct Expected
    {
        float glow;
        Pelvane::Colour colour;
    };
    // Halfway at glow 0.25: (int)(from + 0.5 (to - from)) per channel.
    const Expected steps[] = {
        {1.25f, critical},
        {1.0f, critical},
        {0.75f, critical},
        {0.5f, critical},
        {0.25f, Pelvane::Colour{50, 120, 227, 217}},
        {0.0f, apple},
        {0.0f, apple},
    };
    // Quarter seconds are exact in binary, so the glow meets 0.5 and 0 without rounding. At 0.25
    // the blend is half done: blue 60 to 40 gives 50, green 210 to 30 gives 120, red 255 to 200
    // gives 227.5, cut to 227, and alpha 255 to 180 gives 217.
    for (const Expected& e : steps)
    {
        Step(0.25f, 0.25f);
        SCOPED_TRACE(e.glow);
        EXPECT_FLOAT_EQ(splat->glow, e.glow);
        EXPECT_EQ(splat->colour.r, e.colour.r);
        EXPECT_EQ(splat->colour.g, e.colour.g);
        EXPECT_EQ(splat->colour.b, e.colour.b);
        // Still above a fade of 1: the drawn alpha is the full one.
        EXPECT_EQ(splat->colour.a, e.colour.a);
    }
}

TEST_F(SplatTest, LandingSoundsFollowTheJuiceAndSize)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float thrownSize; // 0: as thrown
        bool silent;
        const char* sound;
    };
    const Case cases[] = {
        {"coconut", TypeOf("coconut"), 0.0f, false, "Pulp-drip-"},
        {"critical coconut", Critical("coconut"), 0.0f, false, "Splatter-Medium-"},
        {"apple", TypeOf("apple"), 0.0f, false, "Splatter-Medium-"},
        {"small apple", TypeOf("apple"), 4.0f, false, "Splatter-Small-"},
        {"silent", TypeOf("apple"), 0.0f, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Splat::RemoveAll();
        // The timers hold back landing sounds that follow closely on each other. Left running, the
        // sound of one case could mute the next.
        for (int i = 0; i < 3; ++i)
            Splat::LandingSoundTimer(i) = 0.0f;
        Splat* splat = ThrowKept(c.type, Vector3{}, Vector3{}, false, c.silent);
        ASSERT_NE(splat, nullptr);
        // The size is replaced in flight, before landing multiplies it. 4 units become 16 and
        // sound small, whereas the smallest ordinary throw of 10 becomes 40 and sounds medium.
        if (c.thrownSize > 0.0f)
        {
            // Four times as large once landed as a blot: at most 30 units.
            splat->size[0] = c.thrownSize;
            splat->size[1] = -c.thrownSize;
        }
        Traces().clear();
        LandAll();
        ASSERT_GE(splat->shape, 0);
        // The drip timer's own sound has the same "Pulp-drip-" prefix, so a drip during the short
        // flight would be counted here as well.
        const int sounds = Count("Pulp-drip-") + Count("Splatter-");
        if (c.sound == nullptr)
        {
            EXPECT_EQ(sounds, 0);
            continue;
        }
        EXPECT_EQ(sounds, 1);
        EXPECT_EQ(Count(c.sound), 1);
    }
}

TEST_F(SplatTest, TenLandingsInOneUpdatePlayTwoSounds)
{
    struct Case
    {
        float timer;
        std::vector<int> soundBefore; // landings (from 1) that sound
    };
    // Each row keeps five landings between its two sounds. A timer still at 0.25 only delays the
    // first one to the third landing, and a negative timer gains nothing over zero.
    const Case cases[] = {{0.0f, {1, 6}}, {0.1f, {1, 6}}, {-0.4f, {1, 6}}, {0.25f, {3, 8}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timer);
        Splat::RemoveAll();
        for (int i = 0; i < 10; ++i)
            ASSERT_NE(ThrowKept(TypeOf("apple"), Vector3{}, Vector3{3.0f, 0.0f, 0.0f}), nullptr);
        // Timer 2 is the one that governs the medium splatter. No update time passes below, so it
        // is the landings themselves that run it down.
        Splat::LandingSoundTimer(2) = c.timer;
        Traces().clear();
        // A long frame lands all ten at once; no time passes for the timers.
        Step(0.1f, 0.0f);
        std::vector<int> sounded;
        int landings = 0;
        bool pending = false;
        // Within one landing the sound is traced before "splat-landed". A pending sound therefore
        // belongs to the next landing trace, and clearing the flag there keeps it from being
        // credited twice.
        for (const std::string& trace : Traces())
        {
            if (trace.rfind("Splatter-Medium-", 0) == 0)
                pending = true;
            if (trace == "splat-landed")
            {
                ++landings;
                if (pending)
                    sounded.push_back(landings);
                pending = false;
            }
        }
        EXPECT_EQ(landings, 10);
        EXPECT_EQ(sounded, c.soundBefore);
        EXPECT_EQ(Count("Splatter-"), 2);
    }
}

TEST_F(SplatTest, DripSoundPlaysWhenItsTimerRunsOutAndRests)
{
    // The timer goes 0.15, 0.05, -0.05, so the third update is the first to find it run out.
    Splat::DripSoundTimer() = 0.25f;
    Step(0.1f, 0.1f);
    Step(0.1f, 0.1f);
    EXPECT_EQ(Count("Pulp-drip-"), 0);
    Step(0.1f, 0.1f);
    EXPECT_EQ(Count("Pulp-drip-"), 1);
    // It keeps running down to below -0.5, then stays there.
    for (int i = 0; i < 20; ++i)
        Step(0.1f, 0.1f);
    EXPECT_EQ(Count("Pulp-drip-"), 1);
    EXPECT_LT(Splat::DripSoundTimer(), -0.5f);
    // From -0.05 five more updates reach about -0.55, where it stops. The bound allows for one
    // whole step past -0.5.
    EXPECT_GT(Splat::DripSoundTimer(), -0.65f);
}

TEST_F(SplatTest, LocalVersusSplatsFallAndSlideToTheNearerSide)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float introTimer;
        float x;
        int sideways; // the side it goes to, 0 for down
    };
    const Case cases[] = {
        {"versus right", 4, 0.0f, 100.0f, 1},
        {"versus left", 5, 0.0f, -100.0f, -1},
        {"versus intro", 4, 0.5f, 100.0f, 0},
        {"online versus", 6, 0.0f, 100.0f, 0},
        {"classic", 0, 0.0f, -100.0f, 0},
    };
    const float scale = 0.5f * GetVirtualScreenWidth() / GetVirtualScreenHeight();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Splat::RemoveAll();
        // Mode and intro timer must be set before the throw, because the splat already carries its
        // sideways flag when it comes back from ThrowKept.
        game_work.gameMode = c.mode;
        game_work.introTimer = c.introTimer;
        Splat* splat = ThrowKept(TypeOf("apple"), Vector3{c.x, 40.0f, 0.0f});
        ASSERT_NE(splat, nullptr);
        EXPECT_EQ(splat->sideways, c.sideways != 0 ? 1 : 0);
        const float thrown = splat->size[0];
        LandAll();
        ASSERT_GE(splat->shape, 0);
        const float landed = thrown * (splat->shape >= 4 ? 2.9f : 1.6f) * 2.5f * (c.sideways != 0 ? scale : 1.0f);
        EXPECT_NEAR(splat->size[0], landed, landed * 1e-5f);

        // The slide starts once fade is down to 1.25.
        splat->fade = 1.2f;
        // A rate of zero holds the fade at 1.2, so the splat keeps sliding for the whole second
        // instead of fading away.
        splat->fadeRate = 0.0f;
        const Vector3 before = splat->position;
        const float sizeBefore[2] = {splat->size[0], splat->size[1]};
        for (int frame = 0; frame < 60; ++frame)
            Step(1.0f / 60.0f, 1.0f / 60.0f);
        const float dx = splat->position.x - before.x;
        const float dy = splat->position.y - before.y;
        if (c.sideways != 0)
        {
            // Multiplying by the side makes movement towards either edge positive, so one check
            // serves both. The stretch follows the slide: sideways it widens size[0], downwards it
            // pushes size[1] further below zero.
            EXPECT_GT(dx * static_cast<float>(c.sideways), 1.0f);
            EXPECT_FLOAT_EQ(dy, 0.0f);
            EXPECT_GT(splat->size[0], sizeBefore[0]);
            EXPECT_FLOAT_EQ(splat->size[1], sizeBefore[1]);
        }
        else
        {
            EXPECT_FLOAT_EQ(dx, 0.0f);
            EXPECT_LT(dy, -1.0f);
            EXPECT_FLOAT_EQ(splat->size[0], sizeBefore[0]);
            EXPECT_LT(splat->size[1], sizeBefore[1]);
        }
    }
}

TEST_F(SplatTest, AFullPoolRestartsTheRecordAtItsCursor)
{
    while (true)
    {
        int busy = 0;
        for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
            busy += Splat::GetRecord(i)->active;
        if (busy == Splat::kPoolSize)
            break;
        // A dropped throw is retried on the same record, so each pass adds exactly one busy splat
        // and the records fill up in order.
        ASSERT_NE(ThrowKept(TypeOf("kiwi"), Vector3{static_cast<float>(busy), 0.0f, 0.0f}), nullptr);
    }
    LandAll();
    // The cursor rests on the record handed out last; a full turn brings
    // it back there.
    Splat* again = Splat::Acquire();
    // Acquire does not reset what it hands out: the record still shows its landed shape until
    // Spawn starts it again.
    EXPECT_EQ(again, Splat::GetRecord(Splat::kPoolSize - 1));
    ASSERT_GE(again->shape, 0);
    EXPECT_EQ(ThrowKept(TypeOf("apple"), Vector3{-50.0f, 0.0f, 0.0f}), again);
    EXPECT_EQ(again->shape, -1);
    EXPECT_FLOAT_EQ(again->position.z, 0.0f);
    // The other records must still be landed, which shows that a full pool gives up one splat and
    // not more.
    for (int32_t i = 0; i < Splat::kPoolSize - 1; ++i)
        EXPECT_GE(Splat::GetRecord(i)->shape, 0) << i;

    // A record that frees itself is the next one handed out.
    Splat::GetRecord(17)->active = 0;
    // Record 17 is now the only free one, so the search has to pass the busy records before it.
    EXPECT_EQ(Splat::Acquire(), Splat::GetRecord(17));

    // Without a pool there is nothing to hand out.
    Splat::DestroyPool();
    EXPECT_EQ(Splat::Acquire(), nullptr);
}

TEST_F(SplatTest, AStreakLandsAlongItsFlight)
{
    const float tint[3] = {1.0f, 1.0f, 1.0f};
    for (int degrees = 0; degrees < 360; degrees += 30)
    {
        SCOPED_TRACE(degrees);
        const float a = static_cast<float>(degrees) * kPi / 180.0f;
        const Vector3 throwVelocity{40.0f * std::cos(a), 40.0f * std::sin(a), 0.0f};
        int streaks = 0;
        // About half of the streaky throws land as streaks, so 40 attempts are ample for four. The
        // count after the loop fails the test if too few were checked.
        for (int attempt = 0; attempt < 40 && streaks < 4; ++attempt)
        {
            Splat::RemoveAll();
            Splat* splat = ThrowKept(TypeOf("apple"), Vector3{}, throwVelocity, true, true);
            ASSERT_NE(splat, nullptr);
            Vector3 flight{};
            for (int frame = 0; frame < 60 && splat->shape < 0; ++frame)
            {
                // Landing clears the velocity, so the flight direction is saved before each
                // update; the last value kept is the one the splat landed with.
                flight = splat->velocity;
                Step(1.0f / 60.0f, 1.0f / 60.0f);
            }
            if (splat->shape < 4)
                continue;
            ++streaks;
            // The quad as drawn: its long edge (vertex 1 - vertex 2) lies
            // within 22.5 degrees of the flight, head first.
            Pelvane::MeshVertex quad[6];
            splat->BuildQuad(quad, tint);
            const float lx = quad[0].position[0] - quad[1].position[0];
            const float ly = quad[0].position[1] - quad[1].position[1];
            const float wx = quad[0].position[0] - quad[2].position[0];
            const float wy = quad[0].position[1] - quad[2].position[1];
            float off = (std::atan2(ly, lx) - std::atan2(flight.y, flight.x)) * 180.0f / kPi;
            // Both angles lie within -180 to 180, so their difference can wrap: 170 against -175
            // gives 345, which this turns into -15. A streak drawn tail first would stay 180
            // degrees off and fail.
            off = std::remainder(off, 360.0f);
            // The turn is 45 f - 22 degrees: -23 .. 22 from the flight.
            EXPECT_LE(std::fabs(off), 23.1f);
            // The second axis is half the first: the picture's 2:1 cells.
            EXPECT_NEAR(std::hypot(lx, ly), 2.0f * std::hypot(wx, wy), 1e-3f);
            // The dot product over both lengths is the cosine between the edges; 0.05 allows about
            // 3 degrees away from a right angle.
            EXPECT_NEAR(lx * wx + ly * wy, 0.0f, 0.05f * std::hypot(lx, ly) * std::hypot(wx, wy));
        }
        EXPECT_EQ(streaks, 4);
    }
}

TEST_F(SplatTest, LandedSplatSlidesStretchesFadesAndFreesItself)
{
    Splat* splat = ThrowKept(TypeOf("apple"), Vector3{0.0f, 100.0f, 0.0f});
    ASSERT_NE(splat, nullptr);
    LandAll();
    const float sizeY = splat->size[1];
    const float landedY = splat->position.y;
    float lastFade = splat->fade;
    int frames = 0;
    // 3000 updates of 0.05 seconds are 150 seconds, far beyond a normal fade; the limit only stops
    // a splat that never frees itself.
    while (splat->active != 0 && frames < 3000)
    {
        Step(0.05f, 0.05f);
        ++frames;
        EXPECT_LT(splat->fade, lastFade);
        lastFade = splat->fade;
        EXPECT_GE(splat->velocity.y, -50.0f);
        EXPECT_GE(splat->size[1], -200.0f);
        if (splat->active != 0)
        {
            // The apple's alpha of 180 stays full down to a fade of 1 and then shrinks with it: a
            // fade of 0.5 draws 90.
            const float drawn = std::min(180.0f, 180.0f * splat->fade);
            EXPECT_EQ(splat->colour.a, static_cast<uint8_t>(static_cast<int>(drawn)));
        }
    }
    EXPECT_EQ(splat->active, 0);
    EXPECT_FLOAT_EQ(splat->fade, 0.0f);
    EXPECT_LT(splat->size[1], sizeY);
    EXPECT_LT(splat->position.y, landedY - 2.0f);
    EXPECT_EQ(Count("splat-freed"), 1);
}

// A stand-in for the slice flashes' effects, installed before the splats.
class FlashRecorder : public FruitEffects
{
public:
    // Counts throws that reach the wrapped effects. It has to stay at zero, since the splat hooks
    // turn throws into splats themselves and pass on just the flashes.
    void ThrowSplat(const FruitSplatThrow&) override { ++splats; }
    void StartSliceFlash(const Vector3&, float, float, int32_t kind, float) override { kinds.push_back(kind); }
    int splats = 0;
    std::vector<int32_t> kinds;
};

TEST_F(SplatTest, InstalledHooksMakeTheSplatsAndPassFlashesOn)
{
    // The fixture's pool goes first, so that the pool counted below can only come from the
    // createJuiceSplats hook.
    Splat::DestroyPool();
    FlashRecorder flashes;
    SetFruitEffects(&flashes);
    InstallSplatHooks();
    GameHooks& hooks = GetGameHooks();
    ASSERT_TRUE(hooks.createJuiceSplats());
    EXPECT_EQ(Splat::GetPoolCount(), Splat::kPoolSize);

    GetFruitEffects().StartSliceFlash(Vector3{}, 30.0f, 1.0f, 1, 1.0f);
    EXPECT_EQ(flashes.kinds, std::vector<int32_t>{1});

    // A fruit's throw is a spawn with its own z speed and size factors.
    FruitSplatThrow thrown;
    thrown.position = Vector3{5.0f, 6.0f, 0.0f};
    thrown.velocity = Vector3{2.0f, -3.0f, 0.0f};
    thrown.juiceType = TypeOf("kiwi");
    thrown.zVelocityFactor = 0.5f;
    thrown.sizeFactor = 1.5f;
    // The same seed before both spawns makes them draw the same random numbers. The fruit's throw
    // and the plain splat then differ by nothing but the two factors.
    Pelvane::RandomGenerator::Global().Seed(77);
    GetFruitEffects().ThrowSplat(thrown);
    const Splat viaFruit = *Splat::GetRecord(0);
    Pelvane::RandomGenerator::Global().Seed(77);
    Splat plain;
    plain.Spawn(thrown.position, thrown.velocity, false, false, thrown.juiceType);
    EXPECT_EQ(flashes.splats, 0);
    EXPECT_FLOAT_EQ(viaFruit.velocity.z, plain.velocity.z * 0.5f);
    EXPECT_FLOAT_EQ(viaFruit.velocity.x, plain.velocity.x);
    EXPECT_FLOAT_EQ(viaFruit.size[0], plain.size[0] * 1.5f);
    EXPECT_FLOAT_EQ(viaFruit.size[1], plain.size[1] * 1.5f);
    EXPECT_EQ(viaFruit.seeded, 1);

    // The start transition's fade, then a scene reset.
    Splat* kept = ThrowKept(TypeOf("apple"));
    ASSERT_NE(kept, nullptr);
    LandAll();
    Splat::FadeAll(0.15f, 0.25f);
    EXPECT_FLOAT_EQ(kept->fade, 0.15f);
    EXPECT_FLOAT_EQ(kept->fadeRate, 0.25f);
    Splat::RemoveAll();
    hooks.drawJuiceSplats();
    EXPECT_EQ(Splat::GetQuadCount(), 0);
}

TEST_F(SplatTest, WithoutFruitTypesSplatsFlyInTheCriticalJuice)
{
    // The game runs on when its fruit list could not be read.
    Fruit::UnloadInfo();
    ASSERT_EQ(Fruit::GetInfoCount(), 0);
    Splat::CreatePool(Splat::kPoolSize);
    // With no fruits loaded the count is 0, so index 3 already lies in the critical range. There
    // is no fruit to supply seeds either, hence the plain look checked next.
    Splat* splat = ThrowKept(3, Vector3{}, Vector3{}, true);
    ASSERT_NE(splat, nullptr);
    EXPECT_EQ(splat->seeded, 0);
    LandAll();
    for (int frame = 0; frame < 120; ++frame)
        Step(1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_GE(splat->shape, 0);
    // Past its glow it keeps the critical colour of a list never read.
    EXPECT_FLOAT_EQ(splat->glow, 0.0f);
    EXPECT_EQ(splat->colour.GetPacked() & 0xFFFFFFu, Fruit::GetCriticalSettings().colour.GetPacked() & 0xFFFFFFu);
    Splat::DrawAll();
    EXPECT_EQ(Splat::GetQuadCount(), 1);
}

TEST_F(SplatTest, APoolLargerThanTheGamesDrawsEveryLandedSplat)
{
    // Replaces the fixture's pool with one above kPoolSize. Drawing must follow the real pool
    // count: 300 quads of six vertices are 1800 vertices.
    Splat::CreatePool(300);
    for (int32_t i = 0; i < 300; ++i)
        ASSERT_NE(ThrowKept(TypeOf("apple"), Vector3{static_cast<float>(i), 0.0f, 0.0f}), nullptr);
    LandAll();
    Splat::DrawAll();
    EXPECT_EQ(Splat::GetQuadCount(), 300);
}
