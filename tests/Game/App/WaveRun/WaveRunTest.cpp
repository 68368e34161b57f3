// A classic game with the real wave manager, under the whole shell,
// headless at the fixed step. The settings "random_seed" and "wave_trace"
// come through the environment; a scripted stand-in for the menus starts
// the game as the fruit run does, and nothing is sliced, so three fruit fall
// and end it. The trace file is read back: it runs from the game's start up
// to the frame it ends. For the screenshot's frame, every traced fruit is
// flown from its traced start, velocity and launch delay with the fruit's
// own flight step, the game's frame times and speed scales, and the picture
// must show something of it there (its trail) through the game camera.
#include "Game/App/GameApplication.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Waves/WaveManager.h"
#include "Game/Waves/WaveTrace.h"
#include "Picture/Formats/PngFile.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Render/Drawing/RenderTransforms.h"
#include "support/Runs/GameInProcess.h"
#include "support/Runs/GameSessionReset.h"
#include "support/Graphics/PlayfieldPicture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kGameStartFrame = 60;
constexpr int kBackgroundFrame = 55;
constexpr int kScreenshotFrame = 240;
// Long enough for three unsliced fruit to fall out, with room to spare
// (the seed's game ends near frame 700).
constexpr int kFrames = 1200;
constexpr const char* kSeed = "20261214";
// The fruit's gravity under a throw record of the default gravity, per
// 1/60 s squared, as the fruit flies it.
constexpr float kDefaultGravity = -12.0f;

// What each frame's update left behind.
struct FrameRecord
{
    float frameTime = 0.0f;
    float speedScale = 0.0f;
    // The trace file's size once the frame was done (-1: no trace).
    long traceBytes = -1;
};

struct RunRecord
{
    int frame = 1;
    std::vector<FrameRecord> frames{1}; // index = frame number
    int gameEndFrame = -1;
    bool gameRunning = false;
    // The screenshot's frame: camera and live fruit.
    Matrix4 view{};
    Matrix4 projection{};
    int width = 0;
    int height = 0;
    std::vector<Vector3> liveFruit;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    std::vector<uint8_t> background;
    std::vector<std::string> traces;
};

RunRecord& Record()
{
    static RunRecord record;
    return record;
}

class ScriptedMenus : public GameUI
{
public:
    void Update(float) override
    {
        if (Record().frame == kGameStartFrame)
        {
            game_work.gameMode = 0;
            GameTask::StartGameTransition();
        }
    }
};

class WaveRunApplication : public GameApplication
{
public:
    static PelvaneGame* Create() { return new WaveRunApplication(); }

    void GameInit(int32_t a, int32_t b) override
    {
        GameApplication::GameInit(a, b);
        GetGameHooks().trace = [](const char* what, int32_t value) {
            Record().traces.push_back(std::string(what) + ":" + std::to_string(value));
        };
        wavesInstalled = &GetWaveService() == &WaveManager::GetInstance();
        stateAfterStartUp = RandomGenerator::Global().state;
    }

    void Update(float dt) override
    {
        GameApplication::Update(dt);
        RunRecord& run = Record();
        FrameRecord frame;
        frame.frameTime = game_work.frameTime;
        frame.speedScale = GetWaveService().GetSpeedScale(0);
        // The lines of this frame reach the file now, so each line's offset
        // tells the frame that wrote it.
        if (WaveTrace* trace = WaveTrace::Get())
        {
            std::fflush(trace->out);
            frame.traceBytes = std::ftell(trace->out);
        }
        run.frames.push_back(frame);
        if (game_work.gameOver == 0 && game_work.startTransition == 0 && run.frame > kGameStartFrame)
            run.gameRunning = true;
        else if (run.gameRunning && run.gameEndFrame < 0 && game_work.gameOver != 0)
            run.gameEndFrame = run.frame;
    }

    void Render(float dt) override
    {
        GameApplication::Render(dt);
        RunRecord& run = Record();
        if (run.frame == kBackgroundFrame)
            ReadBackground(run);
        if (run.frame == kScreenshotFrame)
            RecordShot(run);
        ++run.frame;
    }

    static bool wavesInstalled;
    // The shared generator's state once the start-up was done.
    static uint64_t stateAfterStartUp;

private:
    static void ReadBackground(RunRecord& run)
    {
        int width = 0;
        int height = 0;
        run.background = ReadViewportTopDown(width, height);
    }

    static void RecordShot(RunRecord& run)
    {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        run.width = viewport[2];
        run.height = viewport[3];
        run.screenWidth = GetVirtualScreenWidth();
        run.screenHeight = GetVirtualScreenHeight();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        game_work.camera->Apply(GameCamera::ModePlayfield, true);
        run.view = transforms.GetMatrix(RenderTransforms::ViewSlot);
        run.projection = transforms.GetMatrix(RenderTransforms::ProjectionSlot);
        ObjectManager& objects = ObjectManager::GetInstance();
        ObjectManager::Cursor cursor;
        for (GameObject* o = objects.GetFirstObject(kObjectFruit, cursor); o != nullptr;
             o = objects.GetNextObject(kObjectFruit, cursor))
        {
            const Fruit* fruit = static_cast<const Fruit*>(o);
            if ((fruit->flags & GameObject::kFlagRemove) == 0 && fruit->launched != 0)
                run.liveFruit.push_back(fruit->position);
        }
    }
};

bool WaveRunApplication::wavesInstalled = false;
uint64_t WaveRunApplication::stateAfterStartUp = 0;

// Whether the generator seeded with seed reaches state within a few
// thousand draws (the start-up may draw a few after seeding).
bool ReachedFromSeed(uint64_t seed, uint64_t state)
{
    RandomGenerator replay;
    replay.Seed(seed);
    for (int draws = 0; draws < 4096; ++draws, replay.Next())
        if (replay.state == state)
            return true;
    return false;
}

struct TracedThrow
{
    int frame = 0; // the frame whose update wrote the line
    std::string name;
    int owner = 0;
    float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f, delay = 0.0f;
};

struct Trace
{
    std::vector<TracedThrow> throws;
    int waves = 0;
    int lastLineFrame = -1;
    long bytes = 0;
};

// The frame of a line that starts at offset: the first frame whose update
// had written past it; past the last size seen, the frame that closed the
// trace (the game's last).
int FrameOfOffset(const RunRecord& run, long offset)
{
    for (size_t f = 1; f < run.frames.size(); ++f)
        if (run.frames[f].traceBytes > offset)
            return static_cast<int>(f);
    return run.gameEndFrame;
}

Trace ReadTrace(const RunRecord& run, const std::string& path)
{
    Trace trace;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long offset = 0;
    while (std::getline(in, line))
    {
        const int frame = FrameOfOffset(run, offset);
        offset += static_cast<long>(line.size()) + 1;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        trace.lastLineFrame = frame;
        if (kind == "wave")
        {
            ++trace.waves;
            continue;
        }
        TracedThrow t;
        long long step = 0;
        int player = 0;
        fields >> step >> player >> t.name >> t.owner >> t.x >> t.y >> t.vx >> t.vy >> t.delay;
        EXPECT_EQ(kind, "throw") << line;
        EXPECT_FALSE(fields.fail()) << line;
        t.frame = frame;
        trace.throws.push_back(t);
    }
    trace.bytes = offset;
    return trace;
}

// Where a traced fruit is after the update of frame last: it waits out its
// launch delay counted down by the frame time from the frame that threw it,
// and flies from the frame the delay runs out, each frame by the fruit's
// step with d = frame time x speed scale of player 0 (a fruit of the
// one-player game has its own time scale 1 under the default record).
// Returns false when it has not been launched by then.
bool FlyTracedFruit(const RunRecord& run, const TracedThrow& t, int last, Vector3& at, float& widest)
{
    Vector3 p{t.x, t.y, 0.0f};
    Vector3 v{t.vx, t.vy, 0.0f};
    float delay = t.delay;
    bool launched = false;
    widest = std::fabs(p.x);
    for (int f = t.frame; f <= last; ++f)
    {
        const FrameRecord& frame = run.frames[static_cast<size_t>(f)];
        if (!launched)
        {
            if (delay > 0.0f)
            {
                delay -= frame.frameTime;
                if (delay > 0.0f)
                    continue;
            }
            launched = true;
        }
        const float d = frame.frameTime * frame.speedScale;
        p.x += (v.x * d) * 60.0f;
        p.y += (0.5f * kDefaultGravity * d * d + v.y * d) * 60.0f;
        v.y += kDefaultGravity * d;
        widest = std::max(widest, std::fabs(p.x));
    }
    at = p;
    return launched;
}

class WaveRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("wave-run");
        tracePath = (folder / "waves.trace").string();
        ResetGameSession();
        Record() = RunRecord();
        static ScriptedMenus menus;
        SetGameUI(&menus);

        const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless("kivastorel", kFrames)
                                                     .Add("--data", KIVASTOREL_DATA_DIR)
                                                     .Add("--save", (folder / "save").string())
                                                     .Screenshot(kScreenshotFrame, folder / "shot.png")
                                                     .Set("KIVASTOREL_RANDOM_SEED", kSeed)
                                                     .Set("KIVASTOREL_WAVE_TRACE", tracePath);
        status = PelvaneTest::RunInThisProcess(command, &Pelvane::RunApplicationShellWithRenderDevice,
                                               &WaveRunApplication::Create);
        ResetGameSession();
        trace = ReadTrace(Record(), tracePath);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    static int status;
    static std::filesystem::path folder;
    static std::string tracePath;
    static Trace trace;
};

int WaveRun::status = -1;
std::filesystem::path WaveRun::folder;
std::string WaveRun::tracePath;
Trace WaveRun::trace;

TEST_F(WaveRun, TheTraceRunsFromTheGameStartToTheFrameItEnds)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    EXPECT_TRUE(WaveRunApplication::wavesInstalled) << "the wave manager is not the game's wave service";
    EXPECT_TRUE(ReachedFromSeed(std::strtoull(kSeed, nullptr, 10), WaveRunApplication::stateAfterStartUp))
        << "the setting random_seed did not seed the shared generator";
    EXPECT_FALSE(ReachedFromSeed(0, WaveRunApplication::stateAfterStartUp)) << "the usual seed is still in use";
    ASSERT_GT(run.gameEndFrame, kScreenshotFrame) << "the game did not end within " << kFrames << " frames";
    std::printf("the game ran from frame %d to frame %d\n", kGameStartFrame, run.gameEndFrame);
    EXPECT_EQ(std::count(run.traces.begin(), run.traces.end(), "end-game:-1"), 1) << "three misses end it";

    // At least the three fruit that fell.
    ASSERT_GE(trace.waves, 3);
    ASSERT_GE(trace.throws.size(), 3u);
    EXPECT_GT(trace.throws.front().frame, kGameStartFrame);
    // Lines came until shortly before the end (a wave's fruit take a few
    // seconds to fall), and the trace was closed in the end frame: no frame
    // from there on had one open.
    EXPECT_LE(trace.lastLineFrame, run.gameEndFrame);
    EXPECT_GT(trace.lastLineFrame, run.gameEndFrame - 6 * 60);
    for (size_t f = static_cast<size_t>(run.gameEndFrame); f < run.frames.size(); ++f)
        ASSERT_EQ(run.frames[f].traceBytes, -1) << "still tracing in frame " << f << ", after the end";
    EXPECT_GE(trace.bytes, run.frames[static_cast<size_t>(run.gameEndFrame - 1)].traceBytes);
    for (const TracedThrow& t : trace.throws)
        EXPECT_EQ(t.owner, 0) << "a one-player game's fruit are player 0's";
}

TEST_F(WaveRun, TheScreenshotShowsEachTracedFruitWhereItsFlightPutsIt)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    ASSERT_GT(run.width, 0);
    ASSERT_EQ(run.background.size(), static_cast<size_t>(run.width) * run.height * 4);
    std::vector<uint8_t> picture;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(PngFile::ReadRGBA8((folder / "shot.png").string().c_str(), picture, width, height));
    ASSERT_EQ(static_cast<int>(width), run.width);
    ASSERT_EQ(static_cast<int>(height), run.height);

    int checked = 0;
    for (const TracedThrow& t : trace.throws)
    {
        if (t.frame < 0 || t.frame > kScreenshotFrame || t.name == "bomb")
            continue;
        Vector3 at{};
        float widest = 0.0f;
        if (!FlyTracedFruit(run, t, kScreenshotFrame, at, widest))
            continue;
        // In view, and never past the side walls (at 0.4 of the width),
        // which push a fruit back in with a drift the flight step leaves out.
        if (std::fabs(at.y) >= 0.5f * run.screenHeight || std::fabs(at.x) >= 0.5f * run.screenWidth ||
            widest > 0.4f * run.screenWidth)
            continue;
        ++checked;
        // The computed flight is the fruit's own, step for step: a live
        // fruit is there to within float rounding over a few hundred steps
        // (the trace's 3 and 4 decimals of start and velocity give at most
        // 0.0005 x 60 units a frame).
        float nearest = 1e9f;
        for (const Vector3& live : run.liveFruit)
            nearest = std::min(nearest, std::hypot(live.x - at.x, live.y - at.y));
        EXPECT_LT(nearest, 1.0f) << t.name << " thrown in frame " << t.frame << " computed at (" << at.x << ", "
                                 << at.y << ")";
        // The trail is drawn where the fruit is: within 6 pixels of its
        // projected point some pixel differs clearly from the bare playfield
        // (as in the fruit run, whose trails pass the same check).
        const ScreenPoint p = Project(run.view, run.projection, at, run.width, run.height);
        EXPECT_GT(MostChangedAround(picture, run.background, run.width, run.height, p, 6), 60)
            << "nothing drawn at (" << p.x << ", " << p.y << ") for " << t.name << " thrown in frame " << t.frame;
    }
    EXPECT_GE(checked, 1) << "no traced fruit in flight at frame " << kScreenshotFrame << ": the run shows too little";
}

} // namespace
