// The toy's input: touch sets as the window hands them to the hub reach the
// recogniser, the pose comes out in the game's virtual space, the trace
// tells when the toy comes and goes, and the unlock values.
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/TouchSet.h"
#include "Core/Time/Clock.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Toy/MiD.h"
#include "Game/Toy/MiDInterface.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using Pelvane::ApplicationEvents;
using Pelvane::TouchPoint;
using Pelvane::TouchSet;

namespace
{

constexpr uint64_t kFrameTicks = 1000000000ull / 60;
uint64_t fakeTicks = 0;
uint64_t FakeTicks()
{
    return fakeTicks;
}

std::vector<std::string> traced;
void RecordTrace(const char* line)
{
    traced.emplace_back(line);
}

// The fingers down, as the window keeps them: each change is handed over
// with every finger down, the unchanged ones stationary.
class Fingers
{
public:
    Fingers(float width, float height) : viewWidth(width), viewHeight(height) {}

    void Down(uint64_t id, float x, float y) { Change(id, x, y, ApplicationEvents::TouchPhaseBegan); }
    void Move(uint64_t id, float x, float y) { Change(id, x, y, ApplicationEvents::TouchPhaseMoved); }
    void Up(uint64_t id) { Change(id, 0.0f, 0.0f, ApplicationEvents::TouchPhaseEnded); }

    // The toy's three feet for a reported centre at (x, y), unturned.
    void PlaceToy(float x, float y)
    {
        const float u = GetKobbletonToyUnit();
        Down(1, x + 0.5f * u, y + 2 * u);
        Down(2, x - 1.5f * u, y + 2 * u);
        Down(3, x + 1.5f * u, y - u);
    }
    void MoveToy(float x, float y)
    {
        const float u = GetKobbletonToyUnit();
        Move(1, x + 0.5f * u, y + 2 * u);
        Move(2, x - 1.5f * u, y + 2 * u);
        Move(3, x + 1.5f * u, y - u);
    }

private:
    void Change(uint64_t id, float x, float y, int32_t phase)
    {
        size_t i = 0;
        while (i < down.size() && down[i].identity != id)
            ++i;
        if (i == down.size())
            down.push_back(TouchPoint{id, x, y, 0.0, phase});
        const double now = Pelvane::TicksToNanoseconds(Pelvane::GetTicks()) * 1e-9;
        if (phase != ApplicationEvents::TouchPhaseEnded)
        {
            down[i].x = x;
            down[i].y = y;
        }
        down[i].time = now;
        down[i].phase = phase;
        TouchSet set;
        set.changed = down[i];
        set.count = static_cast<int32_t>(down.size());
        for (size_t j = 0; j < down.size(); ++j)
        {
            set.touches[j] = down[j];
            if (j != i)
                set.touches[j].phase = ApplicationEvents::TouchPhaseStationary;
        }
        set.viewWidth = viewWidth;
        set.viewHeight = viewHeight;
        set.time = now;
        if (phase == ApplicationEvents::TouchPhaseEnded)
            down.erase(down.begin() + static_cast<long>(i));
        ApplicationEvents::GetInstance().RaiseTouches(&set, nullptr, phase);
    }

    float viewWidth;
    float viewHeight;
    std::vector<TouchPoint> down;
};

class KobbletonTrackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MiDShutdown();
        ResetKobbletonToy();
        fakeTicks = 100 * kFrameTicks;
        previousTicks = Pelvane::SetTickSource(&FakeTicks);
        traced.clear();
        previousTrace = GetGameHooks().traceLine;
        GetGameHooks().traceLine = &RecordTrace;
        InitKobbletonTracking();
    }
    void TearDown() override
    {
        ShutdownKobbletonTracking();
        GetGameHooks().traceLine = previousTrace;
        Pelvane::SetTickSource(previousTicks);
        MiDShutdown();
        ResetKobbletonToy();
    }

    // One frame of the game: the clock moves on, the hub's pre-update runs.
    void Frame()
    {
        fakeTicks += kFrameTicks;
        ApplicationEvents::GetInstance().RaisePreUpdate(1.0f / 60);
    }

    Pelvane::TickSource previousTicks = nullptr;
    void (*previousTrace)(const char*) = nullptr;
};

} // namespace

TEST_F(KobbletonTrackingTest, AToyAtTheViewsCentreIsAtTheOriginAndTracedOnceOnAndOnceOff)
{
    Fingers fingers(1024, 768);
    Frame();
    EXPECT_FALSE(GetKobbletonToyPose(nullptr, nullptr));

    // Three fingers down in one frame reach the recogniser together.
    fingers.PlaceToy(512, 384);
    Frame();
    Pelvane::Vector3 position{9, 9, 9};
    float angle = 9.0f;
    ASSERT_TRUE(GetKobbletonToyPose(&position, &angle));
    // First found from the three feet alone: within half a unit and 0.02 rad
    // of where it lies; an unturned toy is at 2.1994 in the game.
    EXPECT_NEAR(position.x, 0.0f, 0.5f);
    EXPECT_NEAR(position.y, 0.0f, 0.5f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_NEAR(angle, 2.1994f, 0.02f);
    // Asked for neither, it only answers.
    EXPECT_TRUE(GetKobbletonToyPose(nullptr, nullptr));

    // Moved right and up by a quarter of the view: the game's y is up.
    for (int step = 1; step <= 8; ++step)
    {
        fingers.MoveToy(512 + 32.0f * step, 384 - 24.0f * step);
        Frame();
    }
    ASSERT_TRUE(GetKobbletonToyPose(&position, &angle));
    EXPECT_NEAR(angle, 2.1994f, 0.01f);
    const float w = GetVirtualScreenWidth();
    const float h = GetVirtualScreenHeight();
    EXPECT_NEAR(position.x, 0.25f * w, 1.0f);
    EXPECT_NEAR(position.y, 0.25f * h, 1.0f);

    fingers.Up(1);
    fingers.Up(2);
    fingers.Up(3);
    Frame();
    Frame();
    EXPECT_FALSE(GetKobbletonToyPose(&position, &angle));
    // Where it was first found, to two decimals; nothing while it moved.
    ASSERT_EQ(traced.size(), 2u);
    float x = 99, y = 99, a = 99;
    ASSERT_EQ(std::sscanf(traced[0].c_str(), "toy on %f %f %f", &x, &y, &a), 3) << traced[0];
    EXPECT_NEAR(x, 0.0f, 0.5f);
    EXPECT_NEAR(y, 0.0f, 0.5f);
    EXPECT_NEAR(a, 2.20f, 0.02f);
    EXPECT_EQ(traced[1], "toy off");
}

TEST_F(KobbletonTrackingTest, LiftingTheLastFingerResetsTheRecogniser)
{
    Fingers fingers(1024, 768);
    fingers.PlaceToy(400, 300);
    for (int i = 0; i < 4; ++i)
    {
        fingers.MoveToy(400.0f + static_cast<float>(i), 300);
        Frame();
    }
    ASSERT_EQ(MiD::singleton()->State(), MiD::kTracking);
    // Two feet lifted: the last one still holds the toy.
    fingers.Up(1);
    fingers.Up(2);
    EXPECT_EQ(MiD::singleton()->State(), MiD::kTracking);
    Frame();
    EXPECT_TRUE(GetKobbletonToyPose(nullptr, nullptr));
    // The last one: searching at once.
    fingers.Up(3);
    EXPECT_EQ(MiD::singleton()->State(), MiD::kSearching);
    Frame();
    EXPECT_FALSE(GetKobbletonToyPose(nullptr, nullptr));
}

TEST_F(KobbletonTrackingTest, AViewWithoutASizeIsLeftOutAndLoggedOnce)
{
    PelvaneTest::LogCapture capture;
    for (const auto& [w, h] : {std::pair{0.0f, 768.0f}, std::pair{1024.0f, 0.0f}})
    {
        Fingers fingers(w, h);
        fingers.PlaceToy(512, 384);
        Frame();
        EXPECT_FALSE(GetKobbletonToyPose(nullptr, nullptr));
        EXPECT_EQ(GetKobbletonToyState().inverseWidth, 1.0f / 1024.0f);
        EXPECT_EQ(GetKobbletonToyState().inverseHeight, 1.0f / 768.0f);
    }
    EXPECT_EQ(capture.Count(Pelvane::LogLevel::Warning), 1);
    EXPECT_TRUE(traced.empty());
}

TEST_F(KobbletonTrackingTest, TheSmallTabletsToyIsLarger)
{
    struct Platform final : Pelvane::IDevicePlatform
    {
        const char* name = "";
        const char* GetPlatform() override { return "test"; }
        const char* GetPlatformString() override { return name; }
        const char* GetSystemVersion() override { return "1.0"; }
        const char* GetLanguage() override { return "en"; }
        const char* GetCountryCode() override { return "GB"; }
        const char* GetLocaleIdentifier() override { return "en_GB"; }
        bool IsTablet() override { return true; }
        bool IsRetina() override { return false; }
        bool IsFastHardware() override { return true; }
        bool CanUseDisplayLink() override { return false; }
        bool GetSharedDeviceId(std::string&) override { return false; }
    } platform;
    for (const auto& [name, u] : {std::pair{"iPad Mini", 44.66665f}, std::pair{"iPad Air", 36.378f}})
    {
        platform.name = name;
        Pelvane::Device::SetPlatform(&platform);
        ShutdownKobbletonTracking();
        MiDShutdown();
        ResetKobbletonToy();
        InitKobbletonTracking();
        EXPECT_FLOAT_EQ(GetKobbletonToyUnit(), u) << name;
        // The toy of that size is found; the other size is not.
        Fingers fingers(1024, 768);
        fingers.PlaceToy(512, 384);
        Frame();
        EXPECT_TRUE(GetKobbletonToyPose(nullptr, nullptr)) << name;
        fingers.Up(1);
        fingers.Up(2);
        fingers.Up(3);
        Frame();
        Pelvane::Device::SetPlatform(nullptr);
        const float other = u > 40.0f ? 36.378f : 44.66665f;
        const float s = other / u;
        fingers.Down(1, 512 + 0.5f * u * s, 384 + 2 * u * s);
        fingers.Down(2, 512 - 1.5f * u * s, 384 + 2 * u * s);
        fingers.Down(3, 512 + 1.5f * u * s, 384 - u * s);
        Frame();
        EXPECT_FALSE(GetKobbletonToyPose(nullptr, nullptr)) << name << " with the other toy";
    }
}

TEST(KobbletonUnlock, ValuesReachTheSaveAndTheRegisteredVariable)
{
    SaveData save;
    SaveData* previous = game_work.saveData;
    game_work.saveData = &save;
    game_work.kobbletonUnlockState.Init("KobbletonUnlockState", 0);

    SetKobbletonUnlockValue(3);
    EXPECT_TRUE(IsKobbletonFingerUnlock());
    EXPECT_TRUE(IsKobbletonUnlocked());
    EXPECT_EQ(save.GetValue("kobbletonVsUnlock"), 3);
    // A toy after a finger unlock.
    SetKobbletonUnlockValue(1);
    EXPECT_FALSE(IsKobbletonFingerUnlock());
    EXPECT_EQ(GetKobbletonUnlockValue(), 1);
    EXPECT_EQ(game_work.kobbletonUnlockState.Get(), 1);

    ClearKobbletonUnlock();
    EXPECT_FALSE(save.HasValue("kobbletonVsUnlock"));
    EXPECT_FALSE(IsKobbletonUnlocked());
    EXPECT_EQ(game_work.kobbletonUnlockState.Get(), 0);

    game_work.kobbletonUnlockState.Destroy();
    game_work.saveData = previous;
}
