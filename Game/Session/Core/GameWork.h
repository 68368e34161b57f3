// The running session's state, `game_work`, and the frame step that drives
// the game task.
//
// `game_work` is one global record, made at program start and kept until
// exit, that almost every part of the game reads and many write. The
// application's update calls RunTaskFrame once a frame, its render
// RenderTaskFrame and its shutdown ShutdownTask. The frame step smooths the
// frame time, advances the session clocks and starts, updates and exits the
// current task; every task id selects the game task.
//
// Fields that only later layers write (the versus flow, the start-up
// sequence, the text tables) are kept as plain values of their size so the
// record's shape stays whole; their owners give them meaning.
// Main thread only.
#pragma once

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/LaunchParams.h"

#include <cstdint>

class Task;
class CoinCalculator;
class ComboChecker;
class CoinValue;
class ConsumableManager;
class GameCamera;
class GameSoundPool;
class HudControlList;
class MultiplayerTutorialControl;
class SaveData;
class ScoreTask;

namespace Pelvane
{
class BitmapFont;
class FontFace;
}

// game_work.versusFlags: the online versus flow's state.
enum VersusFlag : int32_t
{
    // An online game or a rematch request is under way: restarting asks
    // for a rematch.
    kVersusSession = 0,
    // The start handshake is done; the waves may run.
    kVersusPlayStarted = 2,
    // This player asked for a rematch; the opponent did.
    kVersusRematchAsked = 3,
    kVersusRematchOffered = 4,
    // The opponent's final wave message arrived (or the wait for it ended);
    // this player's was sent.
    kVersusOpponentFinished = 5,
    kVersusFinishedSent = 6,
};

// A deep-link action waiting to run: the game task runs it (Run) at its next
// update and deletes it. Nothing is drawn of the game while one waits, so
// an action that must not interrupt a game is held elsewhere until the game
// is over (Game/App/DeepLinks/DeepLinkHandler.h).
class PendingAction
{
public:
    virtual ~PendingAction() = default;
    virtual void Run() = 0;
};

// Whatever tells the unread news count (the news feed).
class NewsSource
{
public:
    virtual ~NewsSource() = default;
    virtual int32_t GetUnreadCount() = 0;
};

struct GameWork
{
    GameWork();
    ~GameWork();
    GameWork(const GameWork&) = delete;
    GameWork& operator=(const GameWork&) = delete;

    // Every field and registered variable back to its start value; the
    // pointers are forgotten, not deleted (their owners delete them).
    void Reset();

    // Withdraws the 22 registered variables from the registry, in reverse
    // order of creation: the last step of the game's shutdown. The
    // destructor at exit then finds them released. Reset publishes them
    // again.
    void ReleaseVariables();
    // Whether any of the 22 variables is still published.
    bool HasPublishedVariables() const;

    uint8_t currentTask = 0;
    uint8_t paused = 0;
    uint8_t language = 0;
    int32_t gameMode = 0;
    uint8_t gameOver = 0;
    uint8_t resultsFlag = 0;
    uint8_t startTransition = 0;
    int32_t bombLoser = 0;
    float startTransitionTimer = 0.0f;
    float introTimer = 0.0f;
    float explosionTimer = 0.0f;
    uint8_t misses[3] = {};
    uint8_t missedThisGame = 0;
    int32_t toyVersusState = 0;
    int32_t gamesPlayed = 0;
    // The lifetime "all" statistic as the score board last left it.
    int32_t pointsTotal = 0;
    // While set, points also count toward "upside_down_points".
    uint8_t upsideDown = 0;
    float flashTimer = 0.0f;
    int32_t criticalOdds = 0;
    float bombSize = 0.0f;
    float bombCollision = 0.0f;
    uint8_t hudBusy = 0;
    uint8_t fastForward = 0;
    uint8_t versusAbandoned = 0;
    float tiltTimer = 0.0f;
    uint8_t waveStarted = 0;
    float gameTime = 0.0f;
    // Set at each game start (the waves' reset); cleared once the game time
    // passes 5 s while time runs and the pause timer does not.
    uint8_t startProtection = 0;
    // Seconds of the pause's clock still to run; running while above 0.
    float pauseTimer = 0.0f;
    uint8_t backPressed = 0;
    uint8_t startupByte = 0;
    uint32_t startupWord = 0;
    uint8_t noSaveFile = 0;
    uint8_t saveLoaded = 0;
    uint8_t suspended = 0;
    int32_t playTimeMs = 0;
    // The fraction of a millisecond not yet counted into playTimeMs.
    float playTimeFraction = 0.0f;
    // The online versus flow's flags, indexed by VersusFlag.
    uint8_t versusFlags[7] = {};
    // The rematch wait: seconds left for the opponent's answer to this
    // player's rematch request (shown while positive).
    float versusTimer = 0.0f;
    // The versus flow's word after the timer.
    int32_t versusWord = 0;
    uint8_t keepSession = 1;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    float pointerZ = 0.0f;
    uint8_t frameFlags[3] = {};
    float frameTime = 0.0f;
    float updateTime = 0.0f;
    float rawFrameTime = 0.0f;
    uint32_t foregroundWords[2] = {};
    uint8_t foregroundBytes[2] = {};

    // The registered variables, published under these names.
    Pelvane::RegisteredVarHandle<bool> soundEnabled;             // "soundEnabled" 1
    Pelvane::RegisteredVarHandle<bool> musicEnabled;             // "musicEnabled" 1
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> tollamerVidId; // "TollamerVidId"
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> tollamerId;    // "TollamerId"
    Pelvane::RegisteredVarHandle<int> iCloudStatusCode;          // "iCloudStatusCode" 0
    Pelvane::RegisteredVarHandle<bool> hasIdFromICloud;          // "HasIdFromiCloud" 0
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> versionString; // "VersionString"
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> currentFruitFact; // "CurrentFruitFact"
    Pelvane::RegisteredVarHandle<int> numFruitTypesInSliceCombo; // "NumFruitTypesInSliceCombo" 0
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> tollamerServer; // "TollamerServer"
    Pelvane::RegisteredVarHandle<int> kobbletonUnlockState;      // "KobbletonUnlockState" 0
    Pelvane::RegisteredVarHandle<int> gameOverWinner;            // "gameOverWinner" -1
    Pelvane::RegisteredVarHandle<int> classicSpeed;              // "ClassicSpeed" 1
    Pelvane::RegisteredVarHandle<int> zenTime;                   // "ZenTime" 2
    Pelvane::RegisteredVarHandle<bool> isGamePlaying;            // "isGamePlaying" 0
    // "signUpForEmail" 0: the newsletter only for a player who said yes (1).
    Pelvane::RegisteredVarHandle<int> signUpForEmail;
    Pelvane::RegisteredVarHandle<bool> hasInternetConnection;    // "hasInternetConnection" 0
    Pelvane::RegisteredVarHandle<bool> youtubeEnabled;           // "youtubeEnabled" 1
    // Time to the next refresh of the online values, five seconds apart.
    float refreshTimer = 0.0f;
    Pelvane::RegisteredVarHandle<bool> fruitStoreEnabled;        // "fruitStoreEnabled" 1
    Pelvane::RegisteredVarHandle<bool> isRemoveAdsPurchased;     // "isRemoveAdsPurchased" 0
    uint32_t startupValue = 0;
    Pelvane::RegisteredVarHandle<int> unreadNewsPostCount;       // "unreadNewsPostCount" 0
    Pelvane::AsciiString startupText;
    uint8_t startupFlag = 1;
    Pelvane::RegisteredVarHandle<bool> socialButtonEnabled;      // "socialButtonEnabled" 0

    // The online-support button: flags, position and size.
    uint8_t supportButtonFlags[3] = {};
    Pelvane::Vector2 supportButtonPosition{0.0f, 0.0f};
    Pelvane::Vector2 supportButtonSize{100.0f, 100.0f};

    // Tasks and objects of the session. Their owners make and delete them.
    ScoreTask* scoreBoard = nullptr;
    Task* resultsTask = nullptr;
    Task* timerTask = nullptr;
    Task* powerUpMeters = nullptr;
    Task* starfruitBonusTask = nullptr;
    Task* multiplierBoard = nullptr;
    Task* drumRollTask = nullptr;
    Task* resultsInfoTask = nullptr;
    // The results screen's prize progress (a PrizeProgressTask).
    Task* prizeProgress = nullptr;
    Task* musicTask = nullptr;
    // The merchandise basket (a MerchBasket), kept for the whole run.
    Task* toyStoreBasket = nullptr;
    Task* versusBombLauncher = nullptr;
    // The toy versus game's mode task (a ConveyorBeltMode): made at the first
    // toy game, kept in the task list, forgotten when the list deletes it.
    Task* modeTask = nullptr;
    Task* versusSession = nullptr;
    Task* resultsController = nullptr;
    CoinValue* coinValue = nullptr;
    CoinCalculator* coinCalculator = nullptr;
    ConsumableManager* consumables = nullptr;
    // The results' consumable counters (a ConsumableCounterTask).
    Task* consumableCounter = nullptr;
    void* tutorialControl = nullptr;
    // The online versus start control while it runs.
    MultiplayerTutorialControl* versusControl = nullptr;
    // The online versus player names (player 1, player 2) and their display
    // copies, each NUL-terminated; cleared when an online game starts.
    char versusPlayerNames[4][256] = {};
    void* spare = nullptr;
    NewsSource* newsSource = nullptr;
    HudControlList* hudControls = nullptr;
    GameCamera* camera = nullptr;
    SaveData* saveData = nullptr;
    GameSoundPool* soundPool = nullptr;

    uint8_t slicingEnabled = 0;
    uint32_t hudMask = 0;
    uint32_t languageFlags = 0;
    PendingAction* pendingAction = nullptr;
    // The pairs of the last URL or push notification that opened the game.
    LaunchParams launchParams;

    // Made by the start-up: the bitmap font (owned here, released at
    // shutdown) and the TrueType fallback face (owned by the font manager).
    Pelvane::BitmapFont* bitmapFont = nullptr;
    Pelvane::FontFace* fallbackFont = nullptr;
    // The news item waiting to be shown (the news feed's), or null.
    void* pendingNewsItem = nullptr;
    // The combo checker (the waves' own; the start-up makes and frees it),
    // or null.
    ComboChecker* comboChecker = nullptr;
    // The online-support button's base address and whether the build
    // information is appended to it.
    Pelvane::AsciiString supportButtonUrl;
    uint8_t supportButtonAppendBuildInfo = 1;
    // The news and social page's address (the web view's page when its
    // screen names none; empty: the web content base) and whether the
    // launch query (platform, language, device, build, a random number) is
    // appended to it.
    Pelvane::AsciiString socialPageUrl;
    uint8_t socialPageQuery = 1;
    // Whether the end of a game allows the pause on suspend.
    uint8_t pauseAllowed = 1;
    // The advertising service's marks: a full-screen ad loaded and ready, a
    // banner loaded.
    uint8_t fullScreenAdReady = 0;
    uint8_t bannerShowing = 0;
    // The player bought the removal of adverts (with "isRemoveAdsPurchased").
    uint8_t adsRemoved = 0;
    // One mark per mode 0 to 7: a game of the mode was reported since the
    // program came to the foreground.
    uint8_t playedGame[8] = {};
    // The sound pool's volume scale, 1 from the start-up on.
    float soundScale = 1.0f;
    // A byte the start-up clears beside the sound pool.
    uint8_t soundPoolByte = 0;
    // The camera step's cleared bytes and word and its zero vector.
    uint8_t cameraBytes[3] = {};
    uint32_t cameraWord = 0;
    Pelvane::Vector3 cameraVector{0.0f, 0.0f, 0.0f};

private:
    void PublishVariables();
};

extern GameWork game_work;

// --- The frame step

// One frame: smoothed time, session clocks, task switch, start and update.
// active is false for a background frame (the application is away).
void RunTaskFrame(float dt, bool active);
// Renders the running task; returns 0.
int RenderTaskFrame();
// Exits the running task, if any.
void ShutdownTask();

// The frame time the step uses for a raw frame time: clamp(dt, 0.01, 0.04)
// x 0.95.
float SmoothFrameTime(float dt);

// The dispatcher's own state (tests and the application read it).
struct TaskDispatcher
{
    uint8_t taskRunning = 0;
    uint32_t runningTask = 0;
    uint8_t firstStartDone = 0;
    float renderAccumulator = 0.0f;
    uint8_t taskActive = 0;
};
TaskDispatcher& GetTaskDispatcher();
// Back to program start: no task running, the first start still to come.
void ResetTaskDispatcher();

// --- Game-mode predicates on game_work.gameMode

bool IsNotCasinoMode();   // mode != 1
bool IsUntimedMode();     // not 2, 3, 4 or 6: the modes that count misses
bool IsArcadeMode();      // 2
bool IsTimedMode();       // 2, 3, 4 or 6
bool IsVersusMode();      // above 3
bool IsOnlineVersusMode(); // 6
bool IsLocalVersusMode(); // above 3 and not 6

// The per-frame refresh of the registered variables: they are pushed when
// they change, so there is nothing to do; answers true.
bool RefreshUIVariables(float dt);
// Constant switches: two the game task's render asks, and the one the
// fruit code asks.
constexpr bool kRenderSwitchOn = true;
constexpr bool kRenderSwitchOff = false;
constexpr bool AlwaysFalse()
{
    return false;
}

// --- Session functions

// The player's score minus the other player's (1 against 2, any other
// against 1).
int GetScoreLead(int player);
uint8_t GetMisses(int player);
// Sets the player's misses (all three for -1) and tells the HUD each time.
void SetMisses(uint8_t value, int player);
// A running count of days of the local date: consecutive calendar days
// always differ by exactly 1, across month, year and leap-year ends.
int GetDayNumber();
// The same count for a calendar date (year, month 1-12, day 1-31).
int DayNumberOfDate(int year, int month, int day);
bool IsDeviceTilted();
bool UpdateTilt(float dt);
bool IsTiltActive();
void ShowFriendsView();
// A point of a rotated half screen (local versus) in virtual screen units.
void MapToPlayerHalf(Pelvane::Vector3& out, const Pelvane::Vector2& in, int player);
