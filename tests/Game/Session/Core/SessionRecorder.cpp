#include "SessionRecorder.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/GameEndRecord.h"
#include "Platform/Input/InputManager.h"

#include <algorithm>
#include <cstring>

namespace SessionTest
{

namespace
{

std::vector<Event> events;
Script script;

// --- Hooks

void Trace(const char* what, int32_t value)
{
    Record(what, static_cast<float>(value));
}

// The event name is a template argument, so each name gives a separate plain function that needs
// no captured state to know what to record.
template <const char* Name>
void Step(float dt)
{
    Record(Name, dt);
}

template <const char* Name>
void Plain()
{
    Record(Name);
}

// A string literal cannot be a template argument, so the names passed to Step and Plain are arrays
// with static storage.
constexpr char kCoinValue[] = "coin-value";
constexpr char kTouches[] = "touches";
constexpr char kBladeEffects[] = "blade-effects";
constexpr char kBlades[] = "blades";
constexpr char kSplats[] = "splats";
constexpr char kVersusCheck[] = "versus-check";
constexpr char kHud[] = "hud";
constexpr char kTick[] = "tick";
constexpr char kPlayTime[] = "play-time";
constexpr char kBladeTrails[] = "clear-trails";
constexpr char kCreateHud[] = "create-hud";
constexpr char kDestroyHud[] = "destroy-hud";

void InstallHooks()
{
    GameHooks& h = GetGameHooks();
    h.trace = Trace;
    h.createHudControls = Plain<kCreateHud>;
    h.destroyHudControls = Plain<kDestroyHud>;
    // This hook and the next answer from the script without leaving an event, so tests cannot see
    // their place in the order.
    h.setupInput = []() { return script.setupInput; };
    h.createJuiceSplats = []() { return script.createSplats; };
    h.updateCoinValue = Step<kCoinValue>;
    h.updateTouches = Step<kTouches>;
    h.updateBladeEffects = Step<kBladeEffects>;
    h.updateBlades = Step<kBlades>;
    h.updateJuiceSplats = Step<kSplats>;
    h.versusFruitCheck = Plain<kVersusCheck>;
    h.updateParticles = [](float dt, bool) { Record("particles", dt); };
    h.updateHudControls = Step<kHud>;
    h.hasNewTap = []() {
        Record("tap");
        return script.newTap;
    };
    h.loudestFuse = []() {
        Record("fuse");
        return script.fuseLoudness;
    };
    h.addPlayTime = Step<kPlayTime>;
    h.tickSaveData = Step<kTick>;
    h.bestComboFruitTypes = []() {
        Record("best-combo");
        return int32_t{3};
    };
    h.setSaveFrameFlag = [](bool set) { Record("save-flag", set ? 1.0f : 0.0f); };
    // Only the mode is kept; the other two arguments leave no trace in the event.
    h.recordNormalEnd = [](int32_t mode, int32_t, int32_t) { Record("normal-end", static_cast<float>(mode)); };
    h.clearBladeTrails = Plain<kBladeTrails>;
    h.clearFruit = [](int32_t cause, int32_t, const Pelvane::Vector3&) {
        Record("clear-fruit", static_cast<float>(cause));
    };
    h.shrinkForStartTransition = [](float s) { Record("shrink", s); };
}

// --- Services

class Waves : public WaveService
{
public:
    void Init() override { Record("waves-init"); }
    void Update(float dt) override { Record("waves", dt); }
    float GetSpeedScale(int32_t) override { return script.speedScale; }
    void Stop() override { Record("waves-stop"); }
    void Restart() override { Record("waves-restart"); }
    void OnVersusTimeout() override { Record("versus-timeout"); }
    void UpdateConsumables(float dt) override { Record("consumables", dt); }
};

class UI : public GameUI
{
public:
    void Update(float dt) override { Record("ui", dt); }
};

class Online : public OnlineServices
{
public:
    void UpdateServiceManager(float dt) override { Record("services", dt); }
    void UpdateProviders() override { Record("providers"); }
    bool IsNetworkReachable() override
    {
        Record("refresh");
        return true;
    }
    bool IsOverlayShowing() override
    {
        Record("overlay");
        return false;
    }
    bool GetServerName(Pelvane::AsciiString&) override
    {
        // False comes back with the string left as the caller passed it.
        Record("server");
        return false;
    }
};

class App : public GameAppServices
{
public:
    bool CreateSessionTasks(TaskList&) override
    {
        // Recorded before the answer, so a scripted failure still shows that the call was made. No
        // task is added to the list in either case.
        Record("create-tasks");
        return script.createTasks;
    }
    void DestroySessionTasks() override { Record("destroy-tasks"); }
    void ResetScore() override { Record("reset-score"); }
    void ShowStartScreens() override { Record("start-screens"); }
    Pelvane::SmartPtr<Pelvane::Texture> AcquireLogo(bool& fromSplashView) override
    {
        Record("logo");
        fromSplashView = false;
        return script.logo;
    }
    void UpdateHudScreens(float dt) override { Record("hud-screens", dt); }
    // A player outside 0 to 2 scores 0 instead of reading past the script's array.
    int32_t GetScore(int32_t player) override { return player >= 0 && player < 3 ? script.scores[player] : 0; }
    void OnMissesChanged(int32_t player, int32_t value) override
    {
        // Packs two numbers into the one event value: player 2 with 1 miss gives 201. The player
        // can be told apart only while misses stay between 0 and 99.
        Record("misses", static_cast<float>(player * 100 + value));
    }
};

class Menus : public MenuServices
{
public:
    Task* CreateResultsTask(int32_t mode) override
    {
        Record("results-task", static_cast<float>(mode));
        // Turning makeResultsTask off lets a test see how the caller copes with getting no task.
        return script.makeResultsTask ? new Task() : nullptr;
    }
    void UpdateItems(float dt) override { Record("items", dt); }
    void UpdateRewardedVideo(float dt) override { Record("rewarded-video", dt); }
};

Waves waves;
UI ui;
Online online;
App app;
Menus menus;

// --- The input pass and the task list

class InputWatch : public Pelvane::IInputConsumer
{
public:
    // Marks where the input pass falls among the events of a frame.
    void BeginInput() override { Record("input"); }
};

InputWatch inputWatch;

class ListedTask : public Task
{
public:
    bool Update(float dt) override
    {
        Record("tasks", dt);
        return true;
    }
};

// Puts the shared state back in dependency order: the coin objects go while the object manager and
// heap still exist, and the heap goes after the manager is reset. Hooks and services are reset
// after the objects and tasks, so calls made during that clean-up still reach whatever is
// installed.
void ResetSession()
{
    // The game task's first start makes the coin objects.
    ReleaseCoinObjects();
    ObjectManager::GetInstance().Reset();
    ObjectHeap::Destroy();
    TaskList::GetInstance().DeleteAll();
    UnregisterGameObjectKind(-1);
    game_work.Reset();
    ResetTaskDispatcher();
    ResetGameTaskState();
    ResetGameHooks();
    ResetSessionServices();
    Pelvane::InputManager::GetInstance().SetInputConsumer(nullptr);
}

} // namespace

// This is the live list, not a copy: a later Record or ClearEvents changes it and can invalidate
// iterators into it.
std::vector<Event>& Events()
{
    return events;
}

void Record(const char* name, float value)
{
    events.push_back(Event{name, value});
}

void ClearEvents()
{
    events.clear();
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const Event& e : events)
        names.push_back(e.name);
    return names;
}

// The result follows the order of the events, not of the filter, and keeps repeats. Events a, b, a
// filtered by {b, a} give a, b, a; an empty filter gives nothing.
std::vector<std::string> Names(std::initializer_list<const char*> only)
{
    std::vector<std::string> names;
    for (const Event& e : events)
    {
        if (std::any_of(only.begin(), only.end(), [&](const char* n) { return e.name == n; }))
            names.push_back(e.name);
    }
    return names;
}

int Count(const char* name)
{
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.name == name; }));
}

// Values come oldest first, so back() is the latest one; the result is empty when the event never
// happened, which callers must check before using back().
std::vector<float> Values(const char* name)
{
    std::vector<float> values;
    for (const Event& e : events)
    {
        if (e.name == name)
            values.push_back(e.value);
    }
    return values;
}

// Gives direct access to the script. Change it after SetUp, which replaces it with the defaults.
Script& GetScript()
{
    return script;
}

void RecordingCamera::Update(float dt)
{
    // Recorded before the base update, so this event precedes anything the base class may cause.
    Record("camera", dt);
    GameCamera::Update(dt);
}

void TestFruit::Update(float dt)
{
    Record("object", dt);
    // One plain step at constant velocity: 10 units a second over 0.02 s moves the object by 0.2.
    position = Pelvane::Vector3{position.x + velocity.x * dt, position.y + velocity.y * dt, position.z + velocity.z * dt};
}

void RecordingAction::Run()
{
    Record("deep-link");
}

void SessionFixture::SetUp()
{
    // The reset comes before the list is cleared, so events it causes do not leak into the test.
    ResetSession();
    script = Script();
    events.clear();
    InstallHooks();
    SetWaveService(&waves);
    SetGameUI(&ui);
    SetOnlineServices(&online);
    SetGameAppServices(&app);
    SetMenuServices(&menus);
    Pelvane::InputManager::GetInstance().SetInputConsumer(&inputWatch);
    TaskList::GetInstance().Add(new ListedTask());
}

void SessionFixture::TearDown()
{
    // Must come before ResetSession, which resets game_work and so the pointer held in it.
    // Deleting null does nothing, so tests without an action need no special case.
    delete game_work.pendingAction;
    ResetSession();
    events.clear();
}

void SessionFixture::StartPastSplash()
{
    // Has to follow SetUp, whose reset of the game task's state would undo it, and precede
    // GameInit.
    GetGameTaskState().splashTimer = 0.0f;
    GameInit(0);
    ClearEvents();
}

} // namespace SessionTest
