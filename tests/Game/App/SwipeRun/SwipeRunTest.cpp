// The game application under the whole shell, headless at the fixed step,
// in classic mode: five fruit are thrown side by side, and as they reach the
// top of their flight a finger on the shell's touch device swipes across
// them. The touch goes through the shipped bindings to a blade, which cuts
// all five in one combo, scores it, counts it and plays one swipe sound.
#include "Game/App/GameApplication.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitThrower.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Progress/SaveData.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Platform/Touch/TouchDevice.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "support/Runs/GameInProcess.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kGameFrame = 60;
constexpr int kFrames = 200;
constexpr int kFruit = 5;
constexpr float kSpacing = 50.0f;
constexpr float kSwipeStep = 24.0f; // virtual units a frame
constexpr float kSwipeFrom = -180.0f;
constexpr float kSwipeTo = 180.0f;
constexpr uint64_t kFingerId = 3;

struct RunRecord
{
    int frame = 1;
    std::vector<std::string> traces;
    int swipeStart = -1;
    int swipeEnd = -1;
    // Per thrown fruit: the frame it was cut, and by what kind of object.
    int cutFrame[kFruit] = {-1, -1, -1, -1, -1};
    int cutterType[kFruit] = {-1, -1, -1, -1, -1};
    int32_t combosStat = -1;
};

RunRecord& Record()
{
    static RunRecord record;
    return record;
}

// The velocity per 1/60 s of a throw that climbs height under the fruit's
// gravity (2.5 v^2).
float VelocityToClimb(float height)
{
    return std::sqrt(height / 2.5f);
}

class ScriptedMenus : public GameUI
{
public:
    FruitThrower thrower;

    void Update(float) override
    {
        RunRecord& run = Record();
        const int frame = run.frame;
        const float h = GetVirtualScreenHeight();
        if (frame == kGameFrame)
        {
            const char* types[kFruit] = {"apple", "banana", "peach", "apple", "banana"};
            for (int i = 0; i < kFruit; ++i)
            {
                FruitThrower::Throw t;
                // After the start transition, which starts the thrower again.
                t.time = 0.3f;
                t.type = Fruit::FindInfoIndex(types[i], 0);
                t.position = Vector3{(static_cast<float>(i) - 2.0f) * kSpacing, -0.5f * h + 10.0f, 0.0f};
                t.velocity = Vector3{0.0f, VelocityToClimb(0.5f * h), 0.0f};
                thrower.Add(t);
            }
            SetWaveService(&thrower);
            game_work.gameMode = 0;
            GameTask::StartGameTransition();
        }
        Swipe(frame);
        WatchCuts(frame);
        if (frame == kFrames - 1 && game_work.saveData != nullptr)
            run.combosStat = game_work.saveData->GetValue("CLASSIC_combos");
    }

private:
    // Starts a tenth of a second before the fruit reach the top, at the
    // height of the top, so that they cross it about there.
    void Swipe(int frame)
    {
        RunRecord& run = Record();
        TouchDevice* touch = TouchDevice::GetInstance();
        if (touch == nullptr)
            return;
        if (run.swipeStart < 0)
        {
            if (game_work.gameOver != 0 || game_work.startTransition != 0 ||
                thrower.thrown.size() != static_cast<size_t>(kFruit))
                return;
            const Fruit* first = thrower.thrown[0];
            if (first->launched == 0 || first->velocity.y > 1.2f)
                return;
            run.swipeStart = frame;
            std::copy(thrower.thrown.begin(), thrower.thrown.end(), row);
            rowY = first->position.y + 2.5f * first->velocity.y * first->velocity.y;
            fingerX = kSwipeFrom;
            touch->TouchInput(kFingerId, TouchDevice::PhaseMoved, ViewX(fingerX), ViewY(rowY));
            return;
        }
        if (run.swipeEnd >= 0)
            return;
        fingerX += kSwipeStep;
        if (fingerX > kSwipeTo)
        {
            touch->TouchInput(kFingerId, TouchDevice::PhaseEnded, ViewX(kSwipeTo), ViewY(rowY));
            run.swipeEnd = frame;
            return;
        }
        touch->TouchInput(kFingerId, TouchDevice::PhaseMoved, ViewX(fingerX), ViewY(rowY));
    }

    void WatchCuts(int frame)
    {
        RunRecord& run = Record();
        if (run.swipeStart < 0)
            return;
        for (int i = 0; i < kFruit; ++i)
        {
            const Fruit* fruit = row[i];
            if (run.cutFrame[i] < 0 && (fruit->sliced != 0 || fruit->splitTimer > -1.0f))
            {
                run.cutFrame[i] = frame;
                run.cutterType[i] = fruit->slicer != nullptr ? fruit->slicer->type : -1;
            }
        }
    }

    static float ViewX(float x) { return x / GetVirtualScreenWidth() + 0.5f; }
    static float ViewY(float y) { return 0.5f - y / GetVirtualScreenHeight(); }

    float fingerX = 0.0f;
    float rowY = 0.0f;
    Fruit* row[kFruit] = {};
};

class SwipeRunApplication : public GameApplication
{
public:
    static PelvaneGame* Create() { return new SwipeRunApplication(); }

    void GameInit(int32_t a, int32_t b) override
    {
        GameApplication::GameInit(a, b);
        GetGameHooks().trace = [](const char* what, int32_t value) {
            Record().traces.push_back(std::string(what) + ":" + std::to_string(value));
        };
    }
    void Render(float dt) override
    {
        GameApplication::Render(dt);
        ++Record().frame;
    }
};

class SwipeRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("swipe-run");
        ResetGameSession();
        Record() = RunRecord();
        static ScriptedMenus menus;
        SetGameUI(&menus);

        const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless("kivastorel", kFrames)
                                                     .Add("--data", KIVASTOREL_DATA_DIR)
                                                     .Add("--save", (folder / "save").string());
        status = PelvaneTest::RunInThisProcess(command, &Pelvane::RunApplicationShellWithRenderDevice,
                                               &SwipeRunApplication::Create);
        ResetGameSession();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    static int status;
    static std::filesystem::path folder;
};

int SwipeRun::status = -1;
std::filesystem::path SwipeRun::folder;

int CountPrefix(const std::vector<std::string>& traces, const std::string& prefix)
{
    return static_cast<int>(std::count_if(traces.begin(), traces.end(),
                                          [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
}

TEST_F(SwipeRun, OneSwipeCutsTheRowInOneCombo)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    ASSERT_GT(run.swipeStart, kGameFrame) << "the fruit never reached the top";
    ASSERT_GT(run.swipeEnd, run.swipeStart);
    for (int i = 0; i < kFruit; ++i)
    {
        EXPECT_GT(run.cutFrame[i], run.swipeStart) << "fruit " << i;
        EXPECT_LE(run.cutFrame[i], run.swipeEnd + 1) << "fruit " << i;
        EXPECT_EQ(run.cutterType[i], kObjectSlash) << "fruit " << i << " was not cut by a blade";
    }
    // Left to right, close enough to stay in one combo.
    for (int i = 1; i < kFruit; ++i)
        EXPECT_GE(run.cutFrame[i], run.cutFrame[i - 1]);

    EXPECT_EQ(CountPrefix(run.traces, "combo-closed:"), 1);
    EXPECT_EQ(std::count(run.traces.begin(), run.traces.end(), "combo-closed:5"), 1);
    EXPECT_EQ(run.combosStat, 1);
    // One continuous stroke plays one swipe.
    EXPECT_EQ(CountPrefix(run.traces, "Sword-swipe-"), 1);
}

} // namespace
