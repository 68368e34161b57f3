// The game application with its fruit, particles, HUD and save data, under
// the whole shell, headless at the fixed step, in classic mode. A scripted
// stand-in for the menus plays two games with the fruit thrower as the
// waves: in the first, three fruit fall unsliced (three misses end the
// game); in the second, eight fruit are cut by direct OnSlice calls of a
// stand-in slicer. The shell's screenshot of a frame of the first game is
// read back: trail particles where the flying fruit are, the miss cross at
// the bottom edge.
#include "Core/Strings/StringHash.h"
#include "Game/App/GameApplication.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitThrower.h"
#include "Picture/Formats/PngFile.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Render/Drawing/RenderTransforms.h"
#include "support/Graphics/PlayfieldPicture.h"
#include "support/Runs/GameInProcess.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kFirstGameFrame = 60;
constexpr int kSecondGameFrame = 330;
// The second game's fruit fly for this many frames before the cuts.
constexpr int kCutDelayFrames = 30;
constexpr int kFrames = 420;
// The frame the shell writes out, and the frame read back as the bare
// background (the splash is over, no game yet).
constexpr int kScreenshotFrame = 150;
constexpr int kBackgroundFrame = 55;
constexpr uint64_t kSeed = 20261214;

struct Frame
{
    int number = 0;
    std::vector<ScreenPoint> flying; // the first game's flying fruit
    std::vector<ScreenPoint> crosses;
    int width = 0;
    int height = 0;
};

struct Cut
{
    int32_t type = 0;
    int32_t scoreBefore = 0;
    bool expectedCritical = false;
    bool critical = false;
    Fruit* fruit = nullptr;
    // Effects the cut started: "crit_hit", "crit_hit_stars" and the type's
    // "<name>_sliced".
    int critHitStarted = 0;
    int critStarsStarted = 0;
    int slicedStarted = 0;
    bool splitAtCut = false;
    int splitFrame = -1;
};

struct RunRecord
{
    int frame = 1;
    std::vector<std::string> traces;
    // The first game.
    std::vector<float> newCrossY; // the offset y of each cross as it appears
    bool crossActive[HudPopups::kGameCount] = {};
    int missesAtEnd = -1;
    float bottomEdge = 0.0f; // of the virtual screen
    int winnerAtEnd = 0;
    Frame shot;
    // The second game.
    std::vector<Cut> cuts;
    int cutFrame = -1;
    int32_t scoreAfterCuts = -1;
    // The critical "score" of the list, read while it is loaded.
    int32_t criticalBonus = -1;
    std::vector<uint8_t> background;
    int backgroundWidth = 0;
    int backgroundHeight = 0;
};

RunRecord& Record()
{
    static RunRecord record;
    return record;
}

uint32_t Hash(const std::string& name)
{
    return HashString(name.c_str(), static_cast<unsigned>(name.size()));
}

int CountLiveEffects(uint32_t nameHash)
{
    int count = 0;
    for (const ParticleEffectInstance* i = ParticleManager::GetInstance().GetLiveInstances(); i != nullptr; i = i->next)
        count += i->def != nullptr && i->def->nameHash == nameHash ? 1 : 0;
    return count;
}

class StandInSlicer : public GameObject
{
public:
    void Update(float) override {}
    void Draw() override {}
    void PostUpdate(float) override {}
};

// The velocity per 1/60 s of a throw that climbs height under the fruit's
// gravity: 60 (v T - 6 T^2) at its top, T = v / 12, is 2.5 v^2.
float VelocityToClimb(float height)
{
    return std::sqrt(height / 2.5f);
}

class ScriptedMenus : public GameUI
{
public:
    FruitThrower first;
    FruitThrower second;
    StandInSlicer slicer;

    void Update(float) override
    {
        RunRecord& run = Record();
        const int frame = run.frame;
        const float h = GetVirtualScreenHeight();
        if (frame == kFirstGameFrame)
        {
            // One short throw that falls out first, then two high ones that
            // are still flying when it has.
            FruitThrower::Throw low;
            low.time = 0.1f;
            low.type = Fruit::FindInfoIndex("apple", 0);
            low.position = Vector3{-0.25f * GetVirtualScreenWidth(), -0.5f * h + 10.0f, 0.0f};
            low.velocity = Vector3{0.0f, VelocityToClimb(0.3f * h), 0.0f};
            first.Add(low);
            FruitThrower::Throw high = low;
            high.time = 0.5f;
            high.velocity = Vector3{0.0f, VelocityToClimb(0.8f * h), 0.0f};
            high.type = Fruit::FindInfoIndex("banana", 0);
            high.position.x = 0.0f;
            first.Add(high);
            high.type = Fruit::FindInfoIndex("peach", 0);
            high.position.x = 0.25f * GetVirtualScreenWidth();
            first.Add(high);
            SetWaveService(&first);
            game_work.gameMode = 0;
            GameTask::StartGameTransition();
        }
        if (frame > kFirstGameFrame && frame < kSecondGameFrame)
            WatchCrosses();
        if (frame == kSecondGameFrame)
        {
            EXPECT_NE(game_work.gameOver, 0) << "the first game is still running";
            run.missesAtEnd = GetMisses(0);
            run.winnerAtEnd = game_work.gameOverWinner.Get();
            // The next game starts with its misses back at 0 (the score
            // task's part, which does not exist yet).
            SetMisses(0, -1);
            const char* types[] = {"apple", "banana", "strawberry", "watermelon",
                                   "peach", "coconut", "apple",  "banana"};
            for (int i = 0; i < 8; ++i)
            {
                FruitThrower::Throw t;
                t.time = 0.05f;
                t.type = Fruit::FindInfoIndex(types[i], 0);
                t.position = Vector3{(static_cast<float>(i) - 3.5f) * 40.0f, -0.5f * h + 10.0f, 0.0f};
                t.velocity = Vector3{0.0f, VelocityToClimb(0.7f * h), 0.0f};
                second.Add(t);
            }
            SetWaveService(&second);
            RandomGenerator::Global().Seed(kSeed);
            GameTask::StartGameTransition();
        }
        if (run.cutFrame < 0 && frame > kSecondGameFrame && second.thrown.size() == 8 && game_work.gameOver == 0)
            run.cutFrame = frame + kCutDelayFrames;
        if (frame == run.cutFrame)
            CutAll();
        if (run.cutFrame > 0 && frame > run.cutFrame)
            WatchSplits(frame);
    }

private:
    void WatchCrosses()
    {
        RunRecord& run = Record();
        for (int i = 0; i < HudPopups::GetCount(); ++i)
        {
            const MissControl* entry = HudPopups::GetEntry(i);
            const bool cross = entry->active != 0 && entry->moving == 0 && entry->style == 0 &&
                               entry->texture == MissControl::GetCrossTexture();
            if (cross && !run.crossActive[i])
                run.newCrossY.push_back(entry->offset[1]);
            run.crossActive[i] = cross;
        }
        run.bottomEdge = -0.5f * GetVirtualScreenHeight();
    }

    void CutAll()
    {
        RunRecord& run = Record();
        GameAppServices& app = GetGameAppServices();
        const CriticalSettings& settings = Fruit::GetCriticalSettings();
        run.criticalBonus = settings.score;
        for (Fruit* fruit : second.thrown)
        {
            Cut cut;
            cut.fruit = fruit;
            cut.type = fruit->typeIndex;
            cut.scoreBefore = app.GetScore(0);
            // The roll is the cut's first draw of the game generator: 1 in
            // n, n the odds (one less than before, never below 2) capped by
            // the critical chance, once the player scored 2.
            RandomGenerator replay = RandomGenerator::Global();
            const int32_t odds = std::max(game_work.criticalOdds - 1, 2);
            const uint32_t n = static_cast<uint32_t>(std::min(odds, settings.chance));
            cut.expectedCritical = cut.scoreBefore >= 2 && replay.Below(n) == 0;
            const uint32_t effects[3] = {Hash("crit_hit"), Hash("crit_hit_stars"), fruit->GetInfo()->slicedEffectHash};
            int before[3] = {};
            for (int e = 0; e < 3; ++e)
                before[e] = CountLiveEffects(effects[e]);
            const Vector3 blade{0.0f, 40.0f, 0.0f};
            EXPECT_EQ(fruit->OnSlice(&slicer, 0, 0, &blade), 0);
            cut.critical = fruit->critical != 0;
            cut.critHitStarted = CountLiveEffects(effects[0]) - before[0];
            cut.critStarsStarted = CountLiveEffects(effects[1]) - before[1];
            cut.slicedStarted = CountLiveEffects(effects[2]) - before[2];
            cut.splitAtCut = fruit->sliced != 0;
            run.cuts.push_back(cut);
        }
        run.scoreAfterCuts = app.GetScore(0);
    }

    void WatchSplits(int frame)
    {
        for (Cut& cut : Record().cuts)
            if (cut.splitFrame < 0 && cut.fruit->sliced != 0)
                cut.splitFrame = frame;
    }
};

class FruitRunApplication : public GameApplication
{
public:
    static PelvaneGame* Create() { return new FruitRunApplication(); }

    void GameInit(int32_t a, int32_t b) override
    {
        GameApplication::GameInit(a, b);
        GetGameHooks().trace = [](const char* what, int32_t value) {
            Record().traces.push_back(std::string(what) + ":" + std::to_string(value));
        };
        sessionServicesSeen = GetSessionServices() != nullptr;
    }
    void Render(float dt) override
    {
        GameApplication::Render(dt);
        RunRecord& run = Record();
        if (run.frame == kBackgroundFrame)
            ReadBack(run);
        if (run.frame == kScreenshotFrame)
            RecordShot(run);
        if (run.frame == kSecondGameFrame - 1 && GetSessionServices() != nullptr)
            crossesShown = GetSessionServices()->CountCrossed(0);
        ++run.frame;
    }
    static bool sessionServicesSeen;
    static int crossesShown;

private:
    static void ReadBack(RunRecord& run)
    {
        run.background = ReadViewportTopDown(run.backgroundWidth, run.backgroundHeight);
    }

    static void RecordShot(RunRecord& run)
    {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        Frame& shot = run.shot;
        shot.number = run.frame;
        shot.width = viewport[2];
        shot.height = viewport[3];
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        game_work.camera->Apply(GameCamera::ModePlayfield, true);
        const Matrix4 view = transforms.GetMatrix(RenderTransforms::ViewSlot);
        const Matrix4 projection = transforms.GetMatrix(RenderTransforms::ProjectionSlot);
        for (Fruit* fruit : static_cast<ScriptedMenus&>(GetGameUI()).first.thrown)
            if (fruit->inFlight != 0 && (fruit->flags & GameObject::kFlagRemove) == 0)
                shot.flying.push_back(Project(view, projection, fruit->position, shot.width, shot.height));
        game_work.camera->Apply(GameCamera::ModeScreen, true);
        const Matrix4 screenView = transforms.GetMatrix(RenderTransforms::ViewSlot);
        const Matrix4 screenProjection = transforms.GetMatrix(RenderTransforms::ProjectionSlot);
        for (int i = 0; i < HudPopups::GetCount(); ++i)
        {
            const MissControl* entry = HudPopups::GetEntry(i);
            if (entry->active != 0 && entry->texture == MissControl::GetCrossTexture())
            {
                const Vector3 at{entry->offset[0] + entry->anchor[0] * GetVirtualScreenWidth(),
                                 entry->offset[1] + entry->anchor[1] * GetVirtualScreenHeight(), 0.0f};
                shot.crosses.push_back(Project(screenView, screenProjection, at, shot.width, shot.height));
            }
        }
    }
};

bool FruitRunApplication::sessionServicesSeen = false;
int FruitRunApplication::crossesShown = -1;

class FruitRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("fruit-run");
        ResetGameSession();
        Record() = RunRecord();
        static ScriptedMenus menus;
        SetGameUI(&menus);

        const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless("kivastorel", kFrames)
                                                     .Add("--data", KIVASTOREL_DATA_DIR)
                                                     .Add("--save", (folder / "save").string())
                                                     .Screenshot(kScreenshotFrame, folder / "shot.png");
        status = PelvaneTest::RunInThisProcess(command, &Pelvane::RunApplicationShellWithRenderDevice,
                                               &FruitRunApplication::Create);
        ResetGameSession();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    static int status;
    static std::filesystem::path folder;
};

int FruitRun::status = -1;
std::filesystem::path FruitRun::folder;

TEST_F(FruitRun, ThreeFruitFallingUnslicedShowThreeCrossesAndEndTheGameOnce)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    EXPECT_TRUE(FruitRunApplication::sessionServicesSeen) << "the application's session services were not installed";

    EXPECT_EQ(run.missesAtEnd, 3);
    EXPECT_EQ(FruitRunApplication::crossesShown, 3) << "the HUD's miss crosses";
    ASSERT_EQ(run.newCrossY.size(), 3u) << "one cross popup per fallen fruit";
    // Each cross is held inside the screen at its bottom edge: half its size
    // (62) above it.
    ASSERT_LT(run.bottomEdge, 0.0f);
    for (float y : run.newCrossY)
        EXPECT_FLOAT_EQ(y, run.bottomEdge + 31.0f);

    EXPECT_EQ(std::count(run.traces.begin(), run.traces.end(), "end-game:-1"), 1);
    EXPECT_EQ(std::count_if(run.traces.begin(), run.traces.end(),
                            [](const std::string& t) { return t.rfind("end-game:", 0) == 0; }),
              1);
    EXPECT_EQ(run.winnerAtEnd, -1);
    // Every miss played the miss sound; none came after the end.
    EXPECT_EQ(std::count(run.traces.begin(), run.traces.end(), "gank:0"), 3);
}

TEST_F(FruitRun, EightCutsScoreWithTheSeededCriticalsAndSplitIntoTheirEffects)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    ASSERT_EQ(run.cuts.size(), 8u);
    const int32_t bonus = run.criticalBonus;
    EXPECT_EQ(bonus, 5) << "Config/fruitlist.xml's critical score";

    int criticals = 0;
    int latestPlainSplit = 0;
    int earliestCriticalSplit = 1 << 30;
    for (size_t i = 0; i < run.cuts.size(); ++i)
    {
        const Cut& cut = run.cuts[i];
        EXPECT_EQ(cut.critical, cut.expectedCritical) << "cut " << i;
        if (i < 2)
        {
            EXPECT_FALSE(cut.critical) << "cut " << i << ": no critical before the player scored 2";
        }
        criticals += cut.critical ? 1 : 0;
        // The cut starts the hit and the halves' effects; the halves come
        // apart when the split timer has run out, a critical's later.
        EXPECT_EQ(cut.critHitStarted, cut.critical ? 1 : 0) << "cut " << i;
        EXPECT_EQ(cut.critStarsStarted, cut.critical ? 2 : 0) << "cut " << i;
        EXPECT_EQ(cut.slicedStarted, cut.critical ? 0 : 2) << "cut " << i << ": the type's _sliced effect";
        EXPECT_FALSE(cut.splitAtCut) << "cut " << i;
        EXPECT_GT(cut.splitFrame, run.cutFrame) << "cut " << i;
        if (cut.critical)
            earliestCriticalSplit = std::min(earliestCriticalSplit, cut.splitFrame);
        else
            latestPlainSplit = std::max(latestPlainSplit, cut.splitFrame);
    }
    EXPECT_GE(criticals, 1) << "the seed gives no critical: the run shows too little";
    EXPECT_LT(criticals, 6);
    EXPECT_GT(earliestCriticalSplit, latestPlainSplit);
    EXPECT_EQ(run.scoreAfterCuts, 8 + bonus * criticals);
}

TEST_F(FruitRun, TheScreenshotShowsTrailsAtTheFlyingFruitAndTheCrossAtTheBottom)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    const Frame& shot = run.shot;
    ASSERT_EQ(shot.number, kScreenshotFrame);
    ASSERT_EQ(shot.flying.size(), 2u) << "two fruit fly in the screenshot's frame";
    ASSERT_EQ(shot.crosses.size(), 1u) << "the first fruit's cross shows in the screenshot's frame";

    std::vector<uint8_t> picture;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(PngFile::ReadRGBA8((folder / "shot.png").string().c_str(), picture, width, height));
    ASSERT_EQ(static_cast<int>(width), shot.width);
    ASSERT_EQ(static_cast<int>(height), shot.height);
    ASSERT_EQ(run.backgroundWidth, shot.width);
    ASSERT_EQ(run.backgroundHeight, shot.height);
    const int w = shot.width;
    const int h = shot.height;

    for (const ScreenPoint& p : shot.flying)
        EXPECT_GT(MostChangedAround(picture, run.background, w, h, p, 6), 60)
            << "no trail at (" << p.x << ", " << p.y << ")";
    for (const ScreenPoint& p : shot.crosses)
    {
        EXPECT_GT(p.y, 0.8f * static_cast<float>(h)) << "the cross is not at the bottom edge";
        EXPECT_GT(MostChangedAround(picture, run.background, w, h, p, 6), 60)
            << "no cross at (" << p.x << ", " << p.y << ")";
    }
    // Away from the fruit and the cross the picture is the background.
    const ScreenPoint corner{0.1f * static_cast<float>(w), 0.1f * static_cast<float>(h)};
    EXPECT_LT(MostChangedAround(picture, run.background, w, h, corner, 6), 12);
}

} // namespace
