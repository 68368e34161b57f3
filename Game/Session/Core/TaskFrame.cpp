// The frame step: the task table, the dispatcher that starts, updates,
// renders and exits the current task, and the session functions on
// game_work (misses, score lead, day numbers, tilt).
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"

#include "Core/Time/DateTime.h"
#include "Platform/Input/Accelerometer.h"

#include <cmath>

namespace
{

// One row of the task table: the four entry points of a task.
struct GameTaskEntry
{
    void (*update)(float dt, bool active);
    void (*start)(int32_t);
    void (*render)(float accumulated, bool visible, bool overlay);
    void (*exit)();
};

// Indexed by task id; every id runs the game task.
constexpr GameTaskEntry GameTaskTable[4] = {
    {GameTask::Update, GameInit, GameTask::Render, GameTask::Exit},
    {GameTask::Update, GameInit, GameTask::Render, GameTask::Exit},
    {GameTask::Update, GameInit, GameTask::Render, GameTask::Exit},
    {GameTask::Update, GameInit, GameTask::Render, GameTask::Exit},
};

constexpr uint32_t kTaskRows = sizeof(GameTaskTable) / sizeof(GameTaskTable[0]);

TaskDispatcher dispatcher;

// The row of a task id; an id past the table runs row 0 rather than
// reading beyond it.
const GameTaskEntry& TaskRow(uint32_t id)
{
    return GameTaskTable[id < kTaskRows ? id : 0];
}

constexpr float kTiltHoldTime = 0.75f;

// Adds the frame's milliseconds, carrying the fraction to the next frame
// so that short frames are counted in full.
void AddPlayTime(float dt)
{
    const double total = static_cast<double>(dt) * 1000.0 + static_cast<double>(game_work.playTimeFraction);
    const double whole = std::floor(total);
    game_work.playTimeMs += static_cast<int32_t>(whole);
    game_work.playTimeFraction = static_cast<float>(total - whole);
}

} // namespace

float SmoothFrameTime(float dt)
{
    if (dt <= 0.01f)
        return 0.0095f;
    if (dt >= 0.04f)
        return 0.038f;
    return dt * 0.95f;
}

void RunTaskFrame(float dt, bool active)
{
    if (!active)
    {
        // The application is in the background: only the services run; the
        // clocks stand still.
        OnlineServices& online = GetOnlineServices();
        online.UpdateProviders();
        online.UpdateServiceManager(-1.0f);
        return;
    }

    game_work.unreadNewsPostCount.Set(game_work.newsSource != nullptr ? game_work.newsSource->GetUnreadCount() : 0);

    game_work.rawFrameTime = dt;
    const float smoothed = SmoothFrameTime(dt);
    game_work.frameTime = smoothed;
    dispatcher.renderAccumulator += smoothed;
    AddPlayTime(smoothed);

    GameHooks& hooks = GetGameHooks();
    if (game_work.gameOver == 0 && game_work.paused == 0)
        hooks.addPlayTime(smoothed);

    if (dispatcher.taskRunning != 0)
    {
        if (game_work.currentTask != dispatcher.runningTask)
        {
            // A switch: the old task exits now, the new one starts next frame.
            TraceSession("task-exit", static_cast<int32_t>(dispatcher.runningTask));
            TaskRow(dispatcher.runningTask).exit();
            dispatcher.taskRunning = 0;
            dispatcher.runningTask = game_work.currentTask;
            dispatcher.taskActive = 0;
            return;
        }
        dispatcher.taskActive = 1;
        if (game_work.explosionTimer <= 0.0f)
            hooks.tickSaveData(smoothed);
        TaskRow(game_work.currentTask).update(smoothed, game_work.paused == 0);
        return;
    }

    dispatcher.runningTask = game_work.currentTask;
    TraceSession("task-start", static_cast<int32_t>(dispatcher.runningTask));
    TaskRow(dispatcher.runningTask).start(0);
    dispatcher.taskRunning = 1;
    if (dispatcher.firstStartDone == 0)
    {
        // The very first start is followed by an update in the same frame.
        dispatcher.firstStartDone = 1;
        RunTaskFrame(smoothed, true);
    }
}

int RenderTaskFrame()
{
    game_work.frameTime = dispatcher.renderAccumulator;
    if (game_work.currentTask == dispatcher.runningTask && dispatcher.taskActive != 0)
    {
        const bool overlay = GetOnlineServices().IsOverlayShowing();
        TaskRow(dispatcher.runningTask).render(dispatcher.renderAccumulator, !overlay, overlay);
    }
    dispatcher.renderAccumulator = 0.0f;
    return 0;
}

void ShutdownTask()
{
    if (dispatcher.taskRunning == 0)
        return;
    TraceSession("task-exit", static_cast<int32_t>(dispatcher.runningTask));
    TaskRow(dispatcher.runningTask).exit();
    dispatcher.taskRunning = 0;
    dispatcher.taskActive = 0;
}

TaskDispatcher& GetTaskDispatcher()
{
    return dispatcher;
}

void ResetTaskDispatcher()
{
    dispatcher = TaskDispatcher();
}

// --- Session functions

int GetScoreLead(int player)
{
    GameAppServices& app = GetGameAppServices();
    const int other = player == 1 ? 2 : 1;
    return app.GetScore(player) - app.GetScore(other);
}

uint8_t GetMisses(int player)
{
    if (player < 0 || player > 2)
        return 0;
    return game_work.misses[player];
}

void SetMisses(uint8_t value, int player)
{
    GameAppServices& app = GetGameAppServices();
    for (int p = 0; p < 3; ++p)
    {
        if (player == -1 || player == p)
        {
            game_work.misses[p] = value;
            app.OnMissesChanged(p, value);
        }
    }
}

int DayNumberOfDate(int year, int month, int day)
{
    // Days since 1 March of year 0 in the proleptic Gregorian calendar:
    // counting the year from March puts the leap day at its end.
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int monthFromMarch = month > 2 ? month - 3 : month + 9;
    const int dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

int GetDayNumber()
{
    Pelvane::DateTime now{};
    Pelvane::DateTime::Now(now, 1);
    return DayNumberOfDate(now.yearsSince1900 + 1900, now.month + 1, now.dayOfMonth);
}

bool IsDeviceTilted()
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    Pelvane::Accelerometer::GetInstance()->Get(&x, &y, &z);
    if (GetGameAppServices().GetInterfaceOrientation() == 3)
        return x > 0.5f;
    return x < -0.5f;
}

bool UpdateTilt(float dt)
{
    if (IsDeviceTilted())
        game_work.tiltTimer = kTiltHoldTime;
    else if (game_work.tiltTimer > 0.0f)
        game_work.tiltTimer -= dt;
    return game_work.tiltTimer > 0.0f;
}

bool IsTiltActive()
{
    return game_work.tiltTimer > 0.0f;
}

void ShowFriendsView()
{
    GetOnlineServices().ShowProviderView(2);
}

void MapToPlayerHalf(Pelvane::Vector3& out, const Pelvane::Vector2& in, int player)
{
    const float width = GetVirtualScreenWidth();
    const float height = GetVirtualScreenHeight();
    const float k = width / 2.0f / height;
    out = Pelvane::Vector3{width / 4.0f - k * in.y, k * in.x, 0.0f};
    if (player == 1)
        out = Pelvane::Vector3{-out.x, -out.y, -out.z};
}
