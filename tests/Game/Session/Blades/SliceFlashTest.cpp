// The slice flashes' lives: ageing over the two passes of a frame, holding
// while attached to a whole fruit, the one-flash-per-fruit rule, the full
// pool, their sounds, and the cut effects that start them without taking
// the juice splats away from whoever throws those.
#include "Game/Session/Blades/SliceFlashes.h"
#include "Game/Session/Objects/Fruit.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Effects/SplatHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pelvane::Vector3;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

std::vector<std::string> g_sounds;

void RecordTrace(const char* what, int32_t)
{
    g_sounds.emplace_back(what);
}

std::vector<const SliceFlash*> Active()
{
    int32_t count = 0;
    const SliceFlash* const* active = SliceFlashes::GetActive(&count);
    return std::vector<const SliceFlash*>(active, active + count);
}

class SliceFlashTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SliceFlashes::Clear();
        ResetGameHooks();
        GetGameHooks().trace = RecordTrace;
        g_sounds.clear();
        Pelvane::RandomGenerator::Global().Seed(77);
    }

    void TearDown() override
    {
        SliceFlashes::Clear();
        ResetGameHooks();
        SetFruitEffects(nullptr);
        Splat::DestroyPool();
    }

    // Both passes of one frame, as the scene draws them.
    static void Frame(float t = kFrame)
    {
        Fruit::UpdateAndDrawSliceFlashes(t, 1);
        Fruit::UpdateAndDrawSliceFlashes(t, 0);
    }

    static void Spawn(int32_t kind, Fruit* attachTo = nullptr, float size = 1.0f, float speed = 1.0f)
    {
        Fruit::SpawnSliceFlash(Vector3{1.0f, 2.0f, 3.0f}, 30.0f, size, kind, attachTo, speed);
    }
};

TEST_F(SliceFlashTest, FlashesAgeTwiceAFrameAndEndAtSix)
{
    // Kind 0 ages 40 key units a second per pass, the others 30: at 1/60 s a
    // kind-0 flash is at 4/3 after a frame and gone in its fifth.
    Spawn(0);
    Spawn(2);
    Frame();
    std::vector<const SliceFlash*> active = Active();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_NEAR(active[0]->age, 4.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(active[1]->age, 1.0f, 1e-5f);
    for (int frame = 2; frame <= 4; ++frame)
        Frame();
    active = Active();
    ASSERT_EQ(active.size(), 2u) << "a kind-0 flash lives through its fourth frame";
    EXPECT_NEAR(active[0]->age, 16.0f / 3.0f, 1e-4f);
    Frame();
    active = Active();
    ASSERT_EQ(active.size(), 1u) << "and is gone in its fifth";
    EXPECT_EQ(active[0]->kind, 2);
    Frame();
    EXPECT_TRUE(Active().empty()) << "the slower kind ends in its sixth frame";
    EXPECT_EQ(SliceFlashes::GetFreeCount(), SliceFlashes::kPoolSize) << "every record back in the pool";
}

TEST_F(SliceFlashTest, AnAttachedFlashHoldsWhileItsFruitIsWhole)
{
    Fruit fruit;
    Spawn(3, &fruit, 1.0f, 0.65f);
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    std::vector<const SliceFlash*> active = Active();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->age, SliceFlashes::kHoldAge);
    EXPECT_EQ(active[0]->attachedFruit.Get(), &fruit);

    // Cut, the fruit lets it go; it carries on from its brightest.
    fruit.sliced = 1;
    Frame();
    active = Active();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->attachedFruit.Get(), nullptr);
    EXPECT_GT(active[0]->age, SliceFlashes::kHoldAge);
    for (int frame = 0; frame < 20 && !Active().empty(); ++frame)
        Frame();
    EXPECT_TRUE(Active().empty());

    // Detached by the super fruit, the same.
    Fruit other;
    Spawn(3, &other);
    Frame();
    Frame();
    Fruit::DetachSliceFlashes();
    for (int frame = 0; frame < 20 && !Active().empty(); ++frame)
        Frame();
    EXPECT_TRUE(Active().empty());
}

TEST_F(SliceFlashTest, AFlashWhoseFruitIsGoneLetsGoWithoutTouchingIt)
{
    // The fruit is deleted while its flash holds (the game task's exit
    // deletes every object); the next fruit made takes its place.
    {
        Fruit gone;
        Spawn(3, &gone);
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        ASSERT_EQ(Active().at(0)->age, SliceFlashes::kHoldAge);
    }
    Fruit next;
    Frame();
    std::vector<const SliceFlash*> active = Active();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->attachedFruit.Get(), nullptr);
    EXPECT_GT(active[0]->age, SliceFlashes::kHoldAge) << "no longer held by the fruit made after it";
    for (int frame = 0; frame < 20 && !Active().empty(); ++frame)
        Frame();
    EXPECT_TRUE(Active().empty());

    // Pooled by the object manager: the same.
    Spawn(3, &next);
    Frame();
    next.RetireHandles();
    for (int frame = 0; frame < 20 && !Active().empty(); ++frame)
        Frame();
    EXPECT_TRUE(Active().empty());
}

TEST_F(SliceFlashTest, ANewFlashOnAFruitEndsAllButTheFirstAttachedOne)
{
    Fruit fruit;
    Fruit elsewhere;
    Spawn(3, &fruit);
    Spawn(0, &elsewhere);
    Spawn(3, &fruit);
    Spawn(3, &fruit);
    std::vector<const SliceFlash*> active = Active();
    ASSERT_EQ(active.size(), 4u);
    EXPECT_EQ(active[0]->attachedFruit.Get(), &fruit) << "the first stays";
    EXPECT_EQ(active[0]->age, 0.0f);
    EXPECT_EQ(active[1]->attachedFruit.Get(), &elsewhere) << "another fruit's flash is not touched";
    EXPECT_EQ(active[2]->attachedFruit.Get(), nullptr) << "the second ends";
    EXPECT_EQ(active[2]->age, SliceFlashes::kEndAge);
    EXPECT_EQ(active[3]->attachedFruit.Get(), &fruit) << "the new one holds";

    Frame();
    active = Active();
    ASSERT_EQ(active.size(), 3u) << "the ended one leaves at the next update";
    EXPECT_EQ(active[0]->attachedFruit.Get(), &fruit);
    EXPECT_EQ(active[2]->attachedFruit.Get(), &fruit);
}

TEST_F(SliceFlashTest, AFullPoolDropsTheNewFlash)
{
    for (int i = 0; i < SliceFlashes::kPoolSize; ++i)
        Fruit::SpawnSliceFlash(Vector3{static_cast<float>(i), 0.0f, 0.0f}, 0.0f, 1.0f, 2, nullptr, 1.0f);
    EXPECT_EQ(SliceFlashes::GetFreeCount(), 0);
    Fruit::SpawnSliceFlash(Vector3{-1.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0, nullptr, 1.0f);
    const std::vector<const SliceFlash*> active = Active();
    ASSERT_EQ(active.size(), static_cast<size_t>(SliceFlashes::kPoolSize));
    for (int i = 0; i < SliceFlashes::kPoolSize; ++i)
    {
        EXPECT_EQ(active[static_cast<size_t>(i)]->position.x, static_cast<float>(i)) << "no flash overwritten";
        EXPECT_EQ(active[static_cast<size_t>(i)]->kind, 2);
    }
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_EQ(SliceFlashes::GetFreeCount(), SliceFlashes::kPoolSize);
    Spawn(0);
    EXPECT_EQ(Active().size(), 1u) << "a pool that emptied takes flashes again";
}

TEST_F(SliceFlashTest, OnlyBigFlashesSoundAboutOneTimeInThree)
{
    for (int i = 0; i < 60; ++i)
        Spawn(0, nullptr, 2.5f);
    EXPECT_TRUE(g_sounds.empty()) << "size 2.5 is silent";

    constexpr int kSpawns = 900;
    int counts[3] = {};
    for (int i = 0; i < kSpawns; ++i)
    {
        SliceFlashes::Clear();
        Spawn(0, nullptr, 3.0f);
    }
    for (const std::string& sound : g_sounds)
    {
        ASSERT_EQ(sound.rfind("Visceral-impact-", 0), 0u) << sound;
        const int n = sound.back() - '1';
        ASSERT_TRUE(n >= 0 && n < 3) << sound;
        ++counts[n];
    }
    const int total = counts[0] + counts[1] + counts[2];
    EXPECT_NEAR(total, kSpawns / 3, 60);
    // One in three of them the first sound, the rest split between the others.
    EXPECT_NEAR(counts[0], total / 3, 40);
    EXPECT_NEAR(counts[1], total / 3, 40);
    EXPECT_NEAR(counts[2], total / 3, 40);
}

TEST_F(SliceFlashTest, TheCutStartsFlashesAndTheSplatsStillArrive)
{
    // The juice splats installed after the flashes or before them: each
    // passes on what it does not handle, so each gets its own.
    for (bool flashesFirst : {false, true})
    {
        SCOPED_TRACE(flashesFirst);
        SliceFlashes::Clear();
        SetFruitEffects(nullptr);
        Splat::CreatePool(Splat::kPoolSize);
        if (flashesFirst)
            InstallFruitDrawing();
        InstallSplatHooks();
        if (!flashesFirst)
            InstallFruitDrawing();

        FruitSplatThrow thrown;
        thrown.velocity = Vector3{10.0f, 0.0f, 0.0f};
        // The splats drop some of what they are thrown at once.
        for (int i = 0; i < 20; ++i)
            GetFruitEffects().ThrowSplat(thrown);
        int32_t splats = 0;
        for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
            splats += Splat::GetRecord(i)->active;
        EXPECT_GT(splats, 5);

        GetFruitEffects().StartSliceFlash(Vector3{5.0f, 6.0f, 0.0f}, 45.0f, 1.2f, 1, 1.0f);
        const std::vector<const SliceFlash*> active = Active();
        ASSERT_EQ(active.size(), 1u);
        EXPECT_EQ(active[0]->kind, 1);
        EXPECT_EQ(active[0]->size, 1.2f);
        EXPECT_EQ(active[0]->angle, 45.0f);
        EXPECT_EQ(active[0]->position.x, 5.0f);
        EXPECT_EQ(active[0]->attachedFruit.Get(), nullptr);
        SetFruitEffects(nullptr);
        Splat::DestroyPool();
    }

    // The scene's pass hook ages them by the render time.
    game_work.frameTime = kFrame;
    GetGameHooks().drawSliceFlashes(0);
    ASSERT_EQ(Active().size(), 1u);
    EXPECT_NEAR(Active()[0]->age, 0.5f, 1e-5f);
    game_work.Reset();
}

} // namespace
