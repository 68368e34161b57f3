// The game task: its start (GameInit), its per-frame update and exit, and
// the session operations other parts call (end a game, the start
// transition, bomb hits and explosions, clearing the playfield, pause and
// save). Drawing lives in GameScene.cpp.
//
// Sections: sounds and the fuse loop; start; update; exit; the session
// operations; depths and small helpers.
#include "Game/Session/Core/GameTask.h"

#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Hud/HudHooks.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObject.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/GameEndRecord.h"
#include "Game/Session/Progress/Leaderboards.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Log.h"
#include "Core/Time/DateTime.h"
#include "IO/Saving/SaveCommit.h"
#include "Platform/Input/InputManager.h"
#include "Services/Store/Wallet.h"

#include <algorithm>

namespace
{

constexpr float kRefreshInterval = 5.0f;
constexpr float kMaxFastForward = 5.0f;
constexpr float kHudStep = 1.0f / 60.0f;
// Below this remaining explosion time the camera runs forwards again and
// the blasts are put out; at kClearTime the playfield is cleared.
constexpr float kExplosionRewindEnd = 1.55f;
constexpr float kClearTime = 1.5f;
constexpr uint32_t kParkedFlags = GameObject::kFlagInactive | GameObject::kFlagRemove;
const char* const kFuseSound = "Bomb-Fuse";

GameTaskState& State()
{
    return GetGameTaskState();
}

// --- Sounds and the fuse loop

// Plays a sound through the session's pool, when there is one.
void PlayGameSound(const char* name)
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, 1.0f, 1.0f, SoundFinishedDelegate(FreeVoiceOnFinish));
}

// The fuse loop's voice ended on its own: forget it and free the voice.
bool OnFuseFinished(Pelvane::SoundChannel* channel)
{
    if (channel == State().fuseChannel)
        State().fuseChannel = nullptr;
    return false;
}

void SilenceFuse()
{
    if (State().fuseChannel != nullptr)
        State().fuseChannel->SetVolume(0.0f);
}

void StopFuse()
{
    GameTaskState& st = State();
    if (st.fuseChannel == nullptr)
        return;
    st.fuseChannel->SetVolume(0.0f);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->StopByName(kFuseSound);
    st.fuseChannel = nullptr;
}

// The loudest lit fuse sets the loop's volume; it stops when the game is
// over or paused or no fuse burns.
void UpdateFuseLoop()
{
    GameTaskState& st = State();
    const float loudness = GetGameHooks().loudestFuse();
    if (game_work.gameOver != 0 || loudness == 0.0f || game_work.paused != 0)
    {
        StopFuse();
        return;
    }
    GameSoundPool* pool = game_work.soundPool;
    if (pool == nullptr)
        return;
    if (st.fuseChannel == nullptr)
    {
        st.fuseChannel = pool->Play(kFuseSound, 0.0f, 0.0f, SoundFinishedDelegate(OnFuseFinished));
        return;
    }
    st.fuseChannel->SetVolume(std::clamp(loudness / 100.0f, 0.0f, 1.0f) * pool->masterVolume);
}

// --- Start

// Undoes a first start that failed part way, so that the next start can
// try again from nothing.
struct FirstStartUndo
{
    bool tasksMade = false;
    bool heapMade = false;
    bool managerSetUp = false;

    void Run() const
    {
        if (managerSetUp)
            ObjectManager::GetInstance().Reset();
        if (heapMade)
            ObjectHeap::Destroy();
        for (GameObject*& slash : State().slashes)
            slash = nullptr;
        GetGameHooks().destroyHudControls();
        game_work.hudControls = nullptr;
        if (tasksMade)
            GetGameAppServices().DestroySessionTasks();
    }
};

bool Fail(const FirstStartUndo& undo, const char* what)
{
    PELVANE_LOG_ERROR("GameInit: %s; the game task starts without a session", what);
    undo.Run();
    return false;
}

// The objects made ahead of play: parked in the reuse pool at the next
// object update. Only kinds that are registered are made.
bool MakePremadeObjects()
{
    const uint32_t types[] = {kObjectFruit, kObjectBomb, kObjectBlast};
    ObjectManager& objects = ObjectManager::GetInstance();
    for (int32_t i = 0; i < GameTaskState::kPremadeObjects; ++i)
    {
        for (uint32_t type : types)
        {
            if (!IsGameObjectKindRegistered(type))
                continue;
            GameObject* obj = objects.CreateObject(type);
            if (obj == nullptr)
                return false;
            obj->flags |= kParkedFlags;
        }
    }
    return true;
}

// The part of the start that runs once until the task exits. False (logged,
// everything it made undone) when something could not be made.
bool FirstStart()
{
    GameTaskState& st = State();
    GameHooks& hooks = GetGameHooks();
    FirstStartUndo undo;

    hooks.createHudControls();
    if (!GetGameAppServices().CreateSessionTasks(TaskList::GetInstance()))
        return Fail(undo, "the session's tasks could not be made");
    undo.tasksMade = true;
    CreateCoinObjects();
    game_work.spare = nullptr;

    if (!st.backgroundTexture)
        LoadGameTexture(st.backgroundTexture, "gb_game.tex");
    game_work.paused = 0;
    st.unpauseRequested = 0;

    if (!ObjectHeap::Create(ObjectHeap::kDefaultSize))
        return Fail(undo, "the object heap could not be made");
    undo.heapMade = true;
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize))
        return Fail(undo, "the object manager could not be set up");
    undo.managerSetUp = true;
    objects.SetCreator(ObjectManager::Creator(GameObjectFactory));
    objects.SetNamer(ObjectManager::Namer(GetObjectTypeByName));

    CreateTutorialControl();
    game_work.gameOver = 1;
    game_work.introTimer = -1.0f;

    GetWaveService().Init();
    if (!hooks.setupInput())
        return Fail(undo, "the game input could not be set up");
    if (!MakePremadeObjects())
        return Fail(undo, "an object made ahead of play could not be made (object heap full, or its kind failed)");
    if (!hooks.createJuiceSplats())
        return Fail(undo, "the juice splats could not be made");

    Pelvane::SoundManager::GetInstance().SetSoundVolume(game_work.soundEnabled.Get() ? 0.5f : 0.0f);
    // Saved as 1 (yes) or 2 (no); anything else, a save without it among
    // them, is no.
    game_work.signUpForEmail.Set(ReadSaveCounter("signUpForEmail") == 1 ? 1 : 0);

    st.gameInitDone = 1;
    return true;
}

// --- Update

// The objects' time while nothing else decides it: the objects move only
// before the first game or while no game is played.
float IdleObjectTime(float dt)
{
    return (game_work.introTimer < 0.0f || !game_work.isGamePlaying.Get()) ? dt : 0.0f;
}

void ExplosionStep(float before)
{
    if (before > kClearTime && game_work.explosionTimer <= kClearTime)
        ClearPlayfield(0, 1);
    if (game_work.explosionTimer > 0.0f && game_work.explosionTimer < kExplosionRewindEnd)
        DisableAllBlasts();
}

// The bomb explosion's count-down; answers the objects' time and sets the
// camera's time.
float UpdateExplosion(float dt, float& cameraTime)
{
    const float before = game_work.explosionTimer;
    game_work.explosionTimer -= dt;
    if (IsArcadeMode() && game_work.introTimer < 1.0f)
        game_work.explosionTimer -= dt;
    if (game_work.explosionTimer > kExplosionRewindEnd)
    {
        cameraTime = -dt;
    }
    else
    {
        ExplosionStep(before);
        cameraTime = 2.0f * dt;
    }
    if (before > kClearTime && game_work.explosionTimer <= kClearTime && game_work.gameOver == 0 &&
        State().explosionStarted == 0)
        EndGame(-1, game_work.bombLoser);
    if (game_work.explosionTimer < 0.0f)
        game_work.explosionTimer = 0.0f;
    return IdleObjectTime(dt);
}

// Steps 1 to 4: services and the values the UI shows.
void UpdateServiceValues(float dt)
{
    OnlineServices& online = GetOnlineServices();
    online.UpdateServiceManager(-1.0f);

    game_work.refreshTimer -= dt;
    if (game_work.refreshTimer <= 0.0f)
    {
        game_work.refreshTimer = kRefreshInterval;
        game_work.hasInternetConnection.Set(online.IsNetworkReachable());
        bool storeEnabled = false;
        if (online.GetStoreEnabled(storeEnabled))
            game_work.fruitStoreEnabled.Set(storeEnabled);
    }

    if (game_work.saveData != nullptr)
        game_work.numFruitTypesInSliceCombo.Set(GetGameHooks().bestComboFruitTypes());

    Pelvane::AsciiString server;
    if (!online.GetServerName(server))
        server = Pelvane::AsciiString();
    game_work.tollamerServer.Set(server);
}

// Step 7: the logo splash holds the game still and keeps input away.
// Answers whether the splash runs.
bool UpdateSplash(float dt)
{
    GameTaskState& st = State();
    if (st.splashTimer <= 0.0f)
        return false;
    if (!st.logoTexture)
    {
        GameAppServices& app = GetGameAppServices();
        bool fromSplashView = false;
        st.logoTexture = app.AcquireLogo(fromSplashView);
        st.logoFromSplashView = fromSplashView;
        if (!st.logoTexture)
            LoadGameTexture(st.logoTexture, "QV_logo.tex");
        app.ReleaseLogo();
    }
    st.splashTimer = std::max(st.splashTimer - 2.0f * dt, 0.0f);
    if (st.splashTimer <= 0.0f)
        st.logoTexture = nullptr;
    return true;
}

// Step 13: the HUD once, or while fast-forwarding in a run of steps a
// sixtieth of a second apart, each passing the larger of the time still
// remaining and a sixtieth.
void UpdateHud(float dt)
{
    GameHooks& hooks = GetGameHooks();
    if (game_work.fastForward == 0 || dt <= 0.0f)
    {
        hooks.updateHudControls(dt);
        return;
    }
    for (float remaining = dt; remaining > 0.0f; remaining -= kHudStep)
        hooks.updateHudControls(std::max(remaining, kHudStep));
}

} // namespace

// --- Start

void GameInit(int32_t)
{
    if (State().gameInitDone == 0 && !FirstStart())
        return;

    // Every start.
    ToyModeService& toy = GetToyModeService();
    toy.MarkReady();
    if (toy.StartGameIfAsked())
        return;
    GetGameAppServices().ShowStartScreens();
    GetMenuServices().RefreshLocationOffers();
}

// --- Update

void GameTask::Update(float dt, bool active)
{
    GameTaskState& st = State();
    GameHooks& hooks = GetGameHooks();

    UpdateServiceValues(dt);

    game_work.updateTime = dt;
    GetGameUI().Update(dt);
    hooks.updateCoinValue(dt);

    game_work.frameFlags[0] = 0;
    game_work.frameFlags[1] = 0;
    hooks.updateTouches(dt);

    if (UpdateSplash(dt))
    {
        dt = 0.0f;
        game_work.frameTime = 0.0f;
    }
    else
    {
        game_work.backPressed = 0;
        Pelvane::InputManager::GetInstance().Update(dt);
    }

    Pelvane::SoundManager::GetInstance().Update();
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Update();
    GetMenuServices().UpdateItems(dt);
    UpdateTilt(dt);

    float cameraTime = dt;
    if (!active)
    {
        game_work.fastForward = 0;
        hooks.updateBladeEffects(0.0f);
        hooks.updateBlades(dt);
        GetWaveService().Update(0.0f);
    }
    else
    {
        hooks.setSaveFrameFlag(false);
        if (game_work.flashTimer > 0.0f)
            game_work.flashTimer -= dt;

        const float rate = game_work.fastForward != 0 ? 5.0f : 10.0f;
        st.fastForwardFactor = std::max(st.fastForwardFactor - rate * dt, 1.0f);
        const float plainDt = dt;
        dt *= st.fastForwardFactor;
        game_work.frameTime *= st.fastForwardFactor;

        hooks.updateBladeEffects(plainDt);
        hooks.updateJuiceSplats(plainDt);

        float objectTime = 0.0f;
        if (game_work.explosionTimer > 0.0f)
        {
            objectTime = UpdateExplosion(dt, cameraTime);
        }
        else
        {
            hooks.setSaveFrameFlag(true);
            GetWaveService().Update(dt);
            cameraTime = dt;
            objectTime = dt * GetWaveService().GetSpeedScale(0);
            if (objectTime == 0.0f)
                objectTime = IdleObjectTime(dt);
        }
        ObjectManager::GetInstance().UpdateAll(objectTime);
        if (IsVersusMode())
            hooks.versusFruitCheck();
    }

    st.particleTimeDivisor = 1.0f;
    if (game_work.paused == 0)
    {
        float scale = GetWaveService().GetSpeedScale(0);
        if (scale == 0.0f)
            scale = 1.0f;
        st.particleTimeDivisor = std::max(1.0f, 1.0f / scale);
    }
    hooks.updateParticles(dt / st.particleTimeDivisor, game_work.paused != 0);
    if (game_work.camera != nullptr)
        game_work.camera->Update(cameraTime);

    TaskList::GetInstance().Update(game_work.updateTime);
    UpdateHud(dt);

    if (game_work.fastForward != 0 && hooks.hasNewTap())
        st.fastForwardFactor = std::min(st.fastForwardFactor * 2.0f, kMaxFastForward);

    GetOnlineServices().UpdateProviders();
    UpdateFuseLoop();

    if (game_work.startTransition != 0)
    {
        if (game_work.startTransitionTimer > 0.0f)
        {
            GameTask::UpdateStartTransition();
            game_work.startTransitionTimer -= dt;
        }
        else
        {
            GameTask::EndStartTransition();
            game_work.startTransitionTimer = 0.0f;
        }
    }

    if (game_work.versusTimer > 0.0f)
    {
        game_work.versusTimer -= dt;
        if (game_work.versusTimer <= 0.0f)
        {
            game_work.versusTimer = 0.0f;
            GetWaveService().OnVersusTimeout();
        }
    }

    if (game_work.consumables != nullptr)
        GetWaveService().UpdateConsumables(dt);
    GetGameAppServices().UpdateHudScreens(dt);
    GetMenuServices().UpdateRewardedVideo(dt);

    if (game_work.pendingAction != nullptr)
    {
        PendingAction* action = game_work.pendingAction;
        game_work.pendingAction = nullptr;
        st.unpauseRequested = 1;
        action->Run();
        delete action;
    }
}

// --- Exit

void GameTask::Exit()
{
    GameTaskState& st = State();
    GameHooks& hooks = GetGameHooks();
    MenuServices& menus = GetMenuServices();

    menus.FinishAllCoins();
    menus.StopStarfruitBonus();
    if (st.saving == 0)
    {
        hooks.saveHudControls();
        SaveGame(1);
    }
    StopFuse();
    st.unpauseRequested = 0;
    st.flashPosition = Pelvane::Vector3{};
    st.explosionCentre = Pelvane::Vector3{};
    GetWaveService().FreeWaveLists();
    st.flashTexture = nullptr;
    // The instances go back to the pool and the particles still flying are
    // dropped with them.
    ParticleManager::GetInstance().Reset();
    Pelvane::InputManager::GetInstance().ResetDevices();
    hooks.destroyHudControls();
    game_work.hudControls = nullptr;

    ObjectManager::GetInstance().Reset();
    ObjectHeap::Destroy();
    for (GameObject*& slash : st.slashes)
        slash = nullptr;

    game_work.paused = 0;
    st.gameInitDone = 0;
    st.backgroundTexture = nullptr;
    st.logoTexture = nullptr;
    game_work.newsSource = nullptr;
}

// --- The session operations

void GameTask::StartGameTransition()
{
    SuperFruit::EndAll();
    game_work.startTransition = 1;
    game_work.startTransitionTimer = GameTaskState::kStartTransitionTime;
    GetWaveService().SetSpeedFactor(1.0f);
    game_work.gameOver = 1;
    Splat::FadeAll(0.15f, 0.25f);
    SilenceFuse();
    PlayGameSound("Game-start");
}

void GameTask::EndStartTransition()
{
    GetGameAppServices().ResetScore();
    ResetResultWords();
    ClearPlayfield(0, 1);
    DisableAllBlasts();
    GetWaveService().Restart();
    game_work.introTimer = 0.0f;
    game_work.gameOver = 0;
    game_work.startTransition = 0;
    if (game_work.versusAbandoned != 0)
        GetWaveService().OnVersusAbandoned();
}

void GameTask::UpdateStartTransition()
{
    const float t = (GameTaskState::kStartTransitionTime - game_work.startTransitionTimer) /
                    GameTaskState::kStartTransitionTime;
    GetGameHooks().shrinkForStartTransition(t * t);
    ShrinkBombs(t * t);
}

void GameTask::ResetScene()
{
    SilenceFuse();
    game_work.startTransition = 0;
    GetWaveService().SetSpeedFactor(1.0f);
    game_work.gameOver = 1;
    Splat::RemoveAll();
    ClearPlayfield(1, 1);
    DisableAllBlasts();
    game_work.introTimer = 0.0f;
    game_work.gameOver = 1;
    game_work.startTransition = 0;
}

void GameTask::Pause()
{
    // Online versus runs on: the other player's game does not wait.
    if (!IsOnlineVersusMode())
        game_work.paused = 1;
    State().unpauseRequested = 0;
}

void GameTask::RequestUnpause()
{
    State().unpauseRequested = 1;
}

void GameTask::SaveGame(int32_t withState)
{
    if (game_work.gameMode == 6 || game_work.gameMode == 7)
        withState = 0;
    GameTaskState& st = State();
    st.saving = 1;
    // The wallet first: the coins a game end paid are on disk before the
    // record that counts them (it writes only what changed).
    Pelvane::Wallet::GetInstance().Save();
    GetMenuServices().SaveItems();
    GetGameHooks().saveGame(withState);
    st.saving = 0;
}

void GameTask::SaveOnSuspend()
{
    game_work.suspended = 1;
    if (State().saving != 0)
        return;
    GetGameHooks().saveHudControls();
    SaveGame(1);
}

void GameTask::RecordGameEnd()
{
    const int32_t score = GetGameAppServices().GetScore(0);
    // What the game's end pays and counts (the coins wherever the wallet
    // keeps them, achievements, statistics, the save) is one commit. It
    // reaches the disk in the background: the frame that ends the game
    // waits for no disk, and the game goes on with the amounts in memory.
    Pelvane::SaveCommit commit(Pelvane::SaveCommit::kInBackground);
    static const int gameEnd = 0;
    Pelvane::SaveCommit::Join(&gameEnd, [](bool committed) {
        if (!committed)
            PELVANE_LOG_ERROR("Game end: what this game earned could not be saved");
    });
    AchievementManager::GetInstance().CheckGameEnd(score);
    RecordEndCounters();
    PayGameEndCoins();
    ResetGameEndCounters();
    AwardGameEndBonuses();
    CloseGameEndValues();
    game_work.fastForward = 0;
    if (const char* board = GetLeaderboardName(game_work.gameMode))
        GetOnlineServices().SubmitScore(board, score);
    SaveGame(0);
    commit.Commit();
    // The coins the game paid travel once they are on disk (the sync waits
    // for the commit).
    GetOnlineServices().SyncAccount();
    GetGameHooks().tickSaveData(1.0f / 60.0f);
    GetGameAppServices().RestoreLoginBackup();
}

void EndGame(int32_t reason, int32_t player)
{
    WaveService& waves = GetWaveService();
    if (game_work.gameMode == 7)
    {
        GetToyModeService().OnGameEnd(player);
        if (game_work.toyVersusState == 1)
            return;
    }
    if (game_work.gameOver != 0)
        return;
    TraceSession("end-game", reason);
    game_work.gameOver = 1;
    waves.Stop();

    if (!IsVersusMode() || game_work.versusAbandoned != 0)
    {
        SetSaveWinner(-1);
        game_work.gameOverWinner.Set(-1);
    }
    else if (game_work.gameMode != 5)
    {
        const int32_t lead = GetScoreLead(1);
        const int32_t winner = lead > 0 ? 1 : (lead < 0 ? 2 : 0);
        SetSaveWinner(winner);
        game_work.gameOverWinner.Set(winner);
    }

    ResetResultWords();
    if (reason == -1)
    {
        Pelvane::DateTime now{};
        Pelvane::DateTime::Now(now, 1);
        GetGameHooks().recordNormalEnd(game_work.gameMode, now.hours, GetDayNumber());
    }

    // The record keeps the end-of-game controller until it leaves (it
    // forgets itself), so that nothing from outside the game, such as a
    // deep link, cuts the end of the game short.
    if (Task* results = GetMenuServices().CreateResultsTask(game_work.gameMode))
    {
        game_work.resultsController = results;
        TaskList::GetInstance().Add(results);
    }
    waves.OnGameEnded();
}

void ResetGameValues()
{
    SetMisses(0, -1);
    game_work.missedThisGame = 0;
    game_work.bombLoser = 0;
    game_work.fastForward = 0;
    game_work.gameOverWinner.Set(-1);
    Fruit::ResetGameState();
}

void EndMatch()
{
    SuperFruit::EndAll();
    WaveService& waves = GetWaveService();
    waves.SetSpeedFactor(1.0f);
    waves.ClearSpeedState();
    game_work.gameOver = 1;
    waves.CloseVersusControl();
    if (game_work.versusSession != nullptr)
    {
        Task* session = game_work.versusSession;
        game_work.versusSession = nullptr;
        TaskList::GetInstance().Remove(session);
        delete session;
    }
    GetGameAppServices().ResetScore();
    waves.OnMatchEnded();
    game_work.versusAbandoned = 0;
    game_work.versusTimer = 0.0f;
    game_work.versusWord = 0;
}

void OnBombHit(const Pelvane::Vector3& position)
{
    if (game_work.gameOver != 0)
        return;
    game_work.bombLoser = 0;
    if (IsVersusMode())
    {
        game_work.bombLoser = position.x < 0.0f ? 1 : 2;
        const int32_t winner = 3 - game_work.bombLoser;
        SetSaveWinner(winner);
        game_work.gameOverWinner.Set(winner);
    }
    AddSaveCounter("bomb", 1);
    game_work.explosionTimer = GameTaskState::kBombHitExplosionTime;
    if (game_work.camera != nullptr)
    {
        const Pelvane::Vector2 towards{position.x, position.y};
        game_work.camera->Shake(&towards, 1.6f, 2.0f);
    }
    GameTaskState& st = State();
    st.explosionCentre = position;
    st.explosionStarted = 0;
    PlayGameSound("Bomb-explode");
    if (game_work.gameMode == 0)
        game_work.fastForward = 1;
}

void StartBombExplosion(const Pelvane::Vector3& position, bool withSound)
{
    if (withSound)
        PlayGameSound("menu-bomb");
    game_work.explosionTimer = GameTaskState::kStartedExplosionTime;
    GameTaskState& st = State();
    st.explosionCentre = position;
    st.explosionStarted = 1;
}

void StartFlash(const Pelvane::Vector3& position, const Pelvane::Colour& colour)
{
    GameTaskState& st = State();
    st.flashPosition = position;
    st.flashColour = colour;
    game_work.flashTimer = GameTaskState::kFlashDuration;
}

void ClearPlayfield(int32_t cause, int32_t quiet)
{
    GameHooks& hooks = GetGameHooks();
    hooks.clearBladeTrails();
    ClearBombs(quiet);
    hooks.clearFruit(cause, quiet, State().explosionCentre);
    if (IsLocalVersusMode())
        Splat::RemoveAll();
}

void DisableAllBlasts()
{
    ObjectManager& objects = ObjectManager::GetInstance();
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectBlast, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectBlast, cursor))
        obj->flags |= kParkedFlags;
}

void ReleaseAllObjects()
{
    TaskList::GetInstance().Broadcast(game_work.gameMode);
    ReleaseFruit();
    ReleaseBombs();
}

int32_t ReleaseAllObjectsCallback()
{
    ReleaseAllObjects();
    return 0;
}

void SetBackground(const char* name)
{
    Pelvane::AsciiString file(name != nullptr ? name : "gb_game");
    file.Append(".tex");
    LoadGameTexture(State().backgroundTexture, file.CStr());
}

void GetBackground(Pelvane::SmartPtr<Pelvane::Texture>& out)
{
    out = State().backgroundTexture;
}

// --- Depths and small helpers

float NextBombDepth()
{
    GameTaskState& st = State();
    st.nextBombDepth -= 50.0f;
    if (st.nextBombDepth < -400.0f)
        st.nextBombDepth = -10.0f;
    return st.nextBombDepth;
}

float NextFruitDepth()
{
    GameTaskState& st = State();
    st.nextFruitDepth -= 100.0f;
    if (st.nextFruitDepth < -2499.0f)
        st.nextFruitDepth = -500.0f;
    return st.nextFruitDepth;
}

void HalfDepth(float& z)
{
    z = (z + 500.0f) * 0.5f - 2600.0f;
}

void RestartSplash()
{
    State().splashTimer = GameTaskState::kSplashTime;
}

void OnMatchmakingEvent(const char* data, int32_t kind)
{
    if (kind == 2 && data != nullptr)
        GetGameAppServices().ShowUnlockBanner(data);
    else if (kind == 0)
        game_work.suspended = 1;
}
