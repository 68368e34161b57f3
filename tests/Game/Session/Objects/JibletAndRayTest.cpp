// Jiblets and fruit rays made by the real object manager and factory: the
// jiblet's still start, flight, drips and trail effect (a small particle
// file of the test's own), and its removal outside the playfield; the ray's
// growth, following and fade.
#include "Game/Session/Objects/FruitRay.h"
#include "Game/Session/Objects/Jiblet.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Pelvane::Vector3;

namespace
{

constexpr float kStep = 1.0f / 60.0f;

// The length handed to the hash is the character count without the terminating zero.
uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::string(name).size()));
}

// Takes the place of the game's splat effects while a test runs and keeps a copy of each drip in
// the order thrown, so a test can count and inspect them.
class DripRecorder : public FruitEffects
{
public:
    void ThrowSplat(const FruitSplatThrow& splat) override { drips.push_back(splat); }
    std::vector<FruitSplatThrow> drips;
};

class JibletAndRayTest : public TempFolderTest
{
protected:
    // Builds the world from the bottom up: the particle file has to be mounted and written before
    // the particle manager loads it, and the heap has to exist before the object manager's Setup,
    // which returns false without one.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        // "trail" runs out by itself after two emission steps; "glow" runs
        // until it is killed.
        WriteText("particles/particles.xml", R"(<particle_file><body>
            <particleTemplate name="dot"><life>600</life></particleTemplate>
            <emitter name="trail"><life>2</life><particleSet name="dot"><particleNumber init="1"/></particleSet></emitter>
            <emitter name="glow"><life>0</life><particleSet name="dot"><time start="0" stop="0"/>
                <particleNumber perSec="2"/></particleSet></emitter>
            </body></particle_file>)");
        ASSERT_TRUE(ParticleManager::GetInstance().Load("particles", "particles/particles.xml"));

        game_work.Reset();
        game_work.frameTime = kStep;
        SetFruitEffects(&drips);
        // Starts the global random sequence at a fixed point, so what is drawn from it repeats
        // from run to run.
        Pelvane::RandomGenerator::Global().Seed(99);
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallJibletsAndRays();
    }

    // Objects are cleared while the heap that holds them and the particle system that runs their
    // trails still exist. The managers and the file registry outlive the fixture, so whatever
    // stayed behind would reach the next test.
    void TearDown() override
    {
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        ParticleManager::GetInstance().Release();
        // The recorder is a member of this fixture, so the global pointer must not outlive it.
        SetFruitEffects(nullptr);
        game_work.Reset();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        TempFolderTest::TearDown();
    }

    // Starts a jiblet at the origin with juice type 3, which the drips are later checked for. It
    // uses EXPECT because gtest's ASSERT works only in functions that return void; the result can
    // therefore be null, and callers check it.
    Jiblet* Throw(const Vector3& velocity, const Vector3& gravity, float dripRate = 0.0f, uint32_t effect = 0)
    {
        auto* jiblet = static_cast<Jiblet*>(objects.CreateObject(kObjectJiblet));
        EXPECT_NE(jiblet, nullptr);
        if (jiblet != nullptr)
            jiblet->Init(3, Vector3{0.0f, 0.0f, 0.0f}, 0.5f, velocity, {}, effect, dripRate, gravity);
        return jiblet;
    }

    // Effects are updated before the objects, so a trail that ends in this frame has already
    // cleared the jiblet's handle when the jiblet is updated. The step is stored as the global
    // frame time and also passed on, so both agree.
    void Frame(float dt = kStep)
    {
        game_work.frameTime = dt;
        ParticleManager::GetInstance().UpdateEffects(dt, false);
        objects.UpdateAll(dt);
    }

    Pelvane::IFileSystem* mounted = nullptr;
    ObjectManager& objects = ObjectManager::GetInstance();
    DripRecorder drips;
};

// --- Jiblets

TEST_F(JibletAndRayTest, AJibletDripsAtItsRate)
{
    // Rate 50 for two seconds, of which the first 0.04 s are still: 98
    // drips, give or take the random first one.
    Jiblet* jiblet = Throw(Vector3{}, Vector3{}, 50.0f);
    ASSERT_NE(jiblet, nullptr);
    // The first wait is drawn from within one interval, 1 / 50 = 0.02 s.
    EXPECT_LE(jiblet->dripTimer, 1.0f / 50.0f);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_NEAR(static_cast<double>(drips.drips.size()), 98.0, 1.0);
    for (const FruitSplatThrow& drip : drips.drips)
    {
        EXPECT_TRUE(drip.silent);
        EXPECT_EQ(drip.juiceType, 3);
        const float speed = std::hypot(drip.velocity.x, drip.velocity.y);
        // Drips fly off at a speed of 1 to 40 in the screen plane; the extra 0.01 at both ends
        // allows for rounding.
        EXPECT_GE(speed, 0.99f);
        EXPECT_LE(speed, 40.01f);
        EXPECT_EQ(drip.velocity.z, 0.0f);
    }

    // An update longer than the interval drips more than once.
    drips.drips.clear();
    // 0.05 s holds two whole intervals of 0.02 s with 0.01 s over, so at least two drips fall
    // however much of the current interval was left.
    Frame(0.05f);
    EXPECT_GE(drips.drips.size(), 2u);

    Jiblet* dry = Throw(Vector3{}, Vector3{}, 0.0f);
    ASSERT_NE(dry, nullptr);
    EXPECT_EQ(dry->dripTimer, Jiblet::kNoDrip);
    drips.drips.clear();
    // Taken out only now: removed before the second Throw, it would have come back from the pool
    // as the dry jiblet. From here on only the dry one is left to drip.
    objects.RemoveObject(jiblet);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_TRUE(drips.drips.empty()) << "rate 0 never drips";
}

TEST_F(JibletAndRayTest, AJibletWaitsThenFliesUntilItLeavesThePlayfield)
{
    const float w = GetVirtualScreenWidth();
    const float h = GetVirtualScreenHeight();
    struct Case
    {
        const char* name;
        Vector3 velocity;
        Vector3 gravity;
    };
    const Case cases[] = {
        {"sideways", {300.0f, 0.0f, 0.0f}, {}},
        {"straight up, falling back", {0.0f, 300.0f, 0.0f}, {0.0f, -400.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second case gets back the jiblet that the first one left in the pool, so Init also
        // has to restart the wait.
        Jiblet* jiblet = Throw(c.velocity, c.gravity);
        ASSERT_NE(jiblet, nullptr);
        Frame(0.02f);
        // 0.02 + 0.0199 = 0.0399 s, just short of the 0.04 s wait.
        Frame(0.0199f);
        EXPECT_EQ(jiblet->position.x, 0.0f) << "still for 0.04 s";
        EXPECT_EQ(jiblet->position.y, 0.0f);
        float highest = 0.0f;
        int frames = 0;
        // The limit of 600 frames, ten seconds, ends the loop even if the jiblet stays inside.
        while (objects.CountObjects(kObjectJiblet) == 1 && frames < 600)
        {
            const Vector3 before = jiblet->position;
            Frame();
            ++frames;
            // A removed jiblet is pooled and not deleted, so its last position can still be read
            // after the frame that removed it.
            highest = std::max(highest, jiblet->position.y);
            const bool outside = std::fabs(jiblet->position.x) > 0.6f * w || std::fabs(jiblet->position.y) > 0.6f * h;
            // Checked in every frame, so removal must come in the very frame that crosses the
            // limit, neither earlier nor later.
            EXPECT_EQ(objects.CountObjects(kObjectJiblet) == 0, outside) << "frame " << frames;
            if (outside)
            {
                EXPECT_LE(std::fabs(before.x), 0.6f * w);
                EXPECT_LE(std::fabs(before.y), 0.6f * h);
            }
        }
        EXPECT_EQ(objects.CountObjects(kObjectJiblet), 0u);
        if (c.gravity.y < 0.0f)
        {
            // Up to v^2 / 2g = 112.5, inside the playfield, then down out of it.
            EXPECT_NEAR(highest, 112.5f, 3.0f);
            EXPECT_LT(jiblet->position.y, -0.6f * h);
        }
    }
}

TEST_F(JibletAndRayTest, TheTrailStartsOnceAndIsLetGoWhenItEnds)
{
    ParticleManager& particles = ParticleManager::GetInstance();
    Jiblet* jiblet = Throw(Vector3{10.0f, 0.0f, 0.0f}, Vector3{}, 0.0f, Hash("trail"));
    ASSERT_NE(jiblet, nullptr);
    // Its age starts at -0.04 s: 0.04 s after four updates of 0.02 s.
    for (int i = 0; i < 4; ++i)
        Frame(0.02f);
    EXPECT_EQ(jiblet->effect, nullptr) << "not before an age of 0.05 s";
    // The fifth update brings the age to 0.06 s, past the 0.05 s at which the trail starts.
    Frame(0.02f);
    ASSERT_NE(jiblet->effect, nullptr);
    EXPECT_EQ(jiblet->effect->noPush, 1);
    EXPECT_EQ(jiblet->effect->sine, -1.0f) << "turned against the flight";
    EXPECT_EQ(jiblet->effect->cosine, 0.0f);
    EXPECT_EQ(jiblet->effect->position[0], jiblet->position.x);

    // It runs out by itself: the particle system clears the jiblet's handle.
    for (int i = 0; i < 10 && jiblet->effect != nullptr; ++i)
        Frame();
    ASSERT_EQ(jiblet->effect, nullptr);
    // With no instance alive, the next spawn can take the one the trail had.
    ASSERT_EQ(particles.GetLiveInstanceCount(), 0);

    // The instance it had goes to somebody else, who must keep it.
    ParticleEffectInstance* other = nullptr;
    // The address of the handle goes along with the request, so the particle system can clear it
    // when the effect ends. That other stays non-null below therefore shows that its effect still
    // runs.
    other = particles.SpawnEffect(Hash("glow"), &other, false);
    ASSERT_NE(other, nullptr);
    // The jiblet flies on the positive side, so a position copied from it would show.
    other->position[0] = -100.0f;
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->position[0], -100.0f) << "not moved by the jiblet";
    EXPECT_EQ(particles.GetLiveInstanceCount(), 1) << "the trail is not started again";
    jiblet->Remove();
    EXPECT_NE(other, nullptr) << "not killed by the jiblet";
    EXPECT_EQ(particles.GetLiveInstanceCount(), 1);
    // Killed by hand, since "glow" does not end by itself and its handle is a local of this test.
    particles.KillEffect(other);
}

TEST_F(JibletAndRayTest, ARemovedJibletEndsItsRunningTrail)
{
    ParticleManager& particles = ParticleManager::GetInstance();
    Jiblet* unknown = Throw(Vector3{}, Vector3{}, 0.0f, Hash("no_such_effect"));
    Jiblet* jiblet = Throw(Vector3{600.0f, 0.0f, 0.0f}, Vector3{}, 0.0f, Hash("glow"));
    ASSERT_NE(jiblet, nullptr);
    ASSERT_NE(unknown, nullptr);
    // Six frames are 0.1 s; less the 0.04 s wait this gives an age of 0.06 s, enough for the trail
    // to start.
    for (int i = 0; i < 6; ++i)
        Frame();
    ASSERT_NE(jiblet->effect, nullptr);
    EXPECT_EQ(unknown->effect, nullptr) << "an unknown effect: the jiblet flies without one";
    EXPECT_EQ(particles.GetLiveInstanceCount(), 1);
    for (int i = 0; i < 60 && objects.CountObjects(kObjectJiblet) == 2; ++i)
        Frame();
    // The one left is the jiblet with the unknown effect, which has no velocity and stays at the
    // origin.
    EXPECT_EQ(objects.CountObjects(kObjectJiblet), 1u);
    EXPECT_EQ(jiblet->effect, nullptr);
    EXPECT_EQ(particles.GetLiveInstanceCount(), 0) << "leaving the playfield ends the trail";
}

// --- Fruit rays

TEST_F(JibletAndRayTest, ARayGrowsFollowsItsFruitAndFades)
{
    // A plain local that the manager does not list: the manager updates only the ray, and the test
    // moves the fruit.
    Fruit fruit;
    fruit.position = Vector3{10.0f, 20.0f, 0.0f};
    fruit.depth = 5.0f;
    auto* ray = static_cast<FruitRay*>(objects.CreateObject(kObjectFruitRay));
    ASSERT_NE(ray, nullptr);
    ray->Attach(&fruit, Pelvane::Quaternion::Identity());
    EXPECT_EQ(ray->scale.x, 40.0f);
    const float length = ray->targetScale.x;
    EXPECT_GE(length, 70.0f);
    EXPECT_LE(length, 120.0f);

    // Linear growth over 0.15 s of frame time, then it stays.
    for (int frame = 1; frame <= 12; ++frame)
    {
        // Moved before the frame, so the ray has to pick up the new position in the same update.
        fruit.position.x += 1.0f;
        Frame();
        // 0.15 s are nine frames, so the last three check that the growth has stopped. After three
        // frames t is 0.05 / 0.15 = 1/3: a ray with a target of 100 would then be at 60.
        const float t = std::min(1.0f, frame * kStep / 0.15f);
        EXPECT_NEAR(ray->scale.x, 40.0f + (length - 40.0f) * t, 1e-3f) << frame;
        EXPECT_EQ(ray->scale.z, ray->scale.x);
        EXPECT_EQ(ray->position.x, fruit.position.x);
        EXPECT_EQ(ray->position.z, 5.0f) << "at the fruit's depth";
    }

    // Ending: 1.6 of fade a second, so gone after 0.625 s (38 frames).
    ray->ending = 1;
    int frames = 0;
    while (objects.CountObjects(kObjectFruitRay) == 1 && frames < 100)
    {
        Frame();
        ++frames;
        // The ray lets go of the fruit in its first ending frame, so the fade does not depend on
        // the fruit any more.
        EXPECT_EQ(ray->fruit, nullptr);
    }
    // Each frame takes 1.6 / 60 = 0.0267 off: 37 frames come to 0.987, and the 38th passes 1.
    EXPECT_EQ(frames, 38);
    EXPECT_EQ(ray->scale.x, length) << "the scale stays; the draw stretches it";
}

} // namespace
