/*
 * Creates the global session record and handles the start, reset and release of its values. The
 * constructor publishes the registered variables, Reset puts the fields back and publishes again,
 * and ReleaseVariables withdraws them, with the destructor as a second caller at exit. The mode
 * predicates at the end read nothing but game_work.gameMode, and their groups overlap.
 */
#include "Game/Session/Core/GameWork.h"

#include <cstring>

GameWork game_work;

GameWork::GameWork()
{
    // Runs during static initialisation, so the registry behind Init must be usable before main
    // starts.
    PublishVariables();
}

GameWork::~GameWork()
{
    // Released by the shutdown already when the game ran; a no-op then.
    ReleaseVariables();
}

// Destroy must accept a handle already released, since the destructor calls this again at exit.
// The order is that of PublishVariables from last to first; a variable added there needs a line
// here and in HasPublishedVariables too.
void GameWork::ReleaseVariables()
{
    socialButtonEnabled.Destroy();
    unreadNewsPostCount.Destroy();
    isRemoveAdsPurchased.Destroy();
    fruitStoreEnabled.Destroy();
    youtubeEnabled.Destroy();
    hasInternetConnection.Destroy();
    signUpForEmail.Destroy();
    isGamePlaying.Destroy();
    zenTime.Destroy();
    classicSpeed.Destroy();
    gameOverWinner.Destroy();
    kobbletonUnlockState.Destroy();
    tollamerServer.Destroy();
    numFruitTypesInSliceCombo.Destroy();
    currentFruitFact.Destroy();
    versionString.Destroy();
    hasIdFromICloud.Destroy();
    iCloudStatusCode.Destroy();
    tollamerId.Destroy();
    tollamerVidId.Destroy();
    musicEnabled.Destroy();
    soundEnabled.Destroy();
}

// One handle still registered is enough for true, so false means that every one listed was
// withdrawn.
bool GameWork::HasPublishedVariables() const
{
    return soundEnabled.IsRegistered() || musicEnabled.IsRegistered() || tollamerVidId.IsRegistered() ||
           tollamerId.IsRegistered() || iCloudStatusCode.IsRegistered() || hasIdFromICloud.IsRegistered() ||
           versionString.IsRegistered() || currentFruitFact.IsRegistered() ||
           numFruitTypesInSliceCombo.IsRegistered() || tollamerServer.IsRegistered() ||
           kobbletonUnlockState.IsRegistered() || gameOverWinner.IsRegistered() || classicSpeed.IsRegistered() ||
           zenTime.IsRegistered() || isGamePlaying.IsRegistered() || signUpForEmail.IsRegistered() ||
           hasInternetConnection.IsRegistered() || youtubeEnabled.IsRegistered() ||
           fruitStoreEnabled.IsRegistered() || isRemoveAdsPurchased.IsRegistered() ||
           unreadNewsPostCount.IsRegistered() || socialButtonEnabled.IsRegistered();
}

bool RefreshUIVariables(float)
{
    return true;
}

// The strings, not the member names, are what the variables are published under, and the two can
// differ: classicSpeed is "ClassicSpeed", hasIdFromICloud is "HasIdFromiCloud". Renaming a member
// must leave its string alone.
void GameWork::PublishVariables()
{
    using Pelvane::AsciiString;
    soundEnabled.Init("soundEnabled", true);
    musicEnabled.Init("musicEnabled", true);
    tollamerVidId.Init("TollamerVidId", AsciiString());
    tollamerId.Init("TollamerId", AsciiString());
    iCloudStatusCode.Init("iCloudStatusCode", 0);
    hasIdFromICloud.Init("HasIdFromiCloud", false);
    versionString.Init("VersionString", AsciiString());
    currentFruitFact.Init("CurrentFruitFact", AsciiString());
    numFruitTypesInSliceCombo.Init("NumFruitTypesInSliceCombo", 0);
    tollamerServer.Init("TollamerServer", AsciiString());
    kobbletonUnlockState.Init("KobbletonUnlockState", 0);
    gameOverWinner.Init("gameOverWinner", -1);
    classicSpeed.Init("ClassicSpeed", 1);
    zenTime.Init("ZenTime", 2);
    isGamePlaying.Init("isGamePlaying", false);
    signUpForEmail.Init("signUpForEmail", 0);
    hasInternetConnection.Init("hasInternetConnection", false);
    youtubeEnabled.Init("youtubeEnabled", true);
    fruitStoreEnabled.Init("fruitStoreEnabled", true);
    isRemoveAdsPurchased.Init("isRemoveAdsPurchased", false);
    unreadNewsPostCount.Init("unreadNewsPostCount", 0);
    socialButtonEnabled.Init("socialButtonEnabled", false);
}

// Copy assignment is deleted, so a fresh GameWork cannot be assigned over the record and each
// field is written by hand. The values repeat the initialisers in the class, including those that
// are not zero, such as keepSession 1 and supportButtonSize 100 by 100. A new field needs its
// start value in both places, or it would carry its old value through a reset.
void GameWork::Reset()
{
    currentTask = 0;
    paused = 0;
    language = 0;
    gameMode = 0;
    gameOver = 0;
    resultsFlag = 0;
    startTransition = 0;
    bombLoser = 0;
    startTransitionTimer = 0.0f;
    introTimer = 0.0f;
    explosionTimer = 0.0f;
    for (uint8_t& m : misses)
        m = 0;
    missedThisGame = 0;
    toyVersusState = 0;
    gamesPlayed = 0;
    pointsTotal = 0;
    upsideDown = 0;
    flashTimer = 0.0f;
    criticalOdds = 0;
    bombSize = 0.0f;
    bombCollision = 0.0f;
    hudBusy = 0;
    fastForward = 0;
    versusAbandoned = 0;
    tiltTimer = 0.0f;
    waveStarted = 0;
    gameTime = 0.0f;
    startProtection = 0;
    pauseTimer = 0.0f;
    backPressed = 0;
    startupByte = 0;
    startupWord = 0;
    noSaveFile = 0;
    saveLoaded = 0;
    suspended = 0;
    playTimeMs = 0;
    playTimeFraction = 0.0f;
    for (uint8_t& f : versusFlags)
        f = 0;
    versusTimer = 0.0f;
    versusWord = 0;
    keepSession = 1;
    pointerX = pointerY = pointerZ = 0.0f;
    for (uint8_t& f : frameFlags)
        f = 0;
    frameTime = 0.0f;
    updateTime = 0.0f;
    rawFrameTime = 0.0f;
    foregroundWords[0] = foregroundWords[1] = 0;
    foregroundBytes[0] = foregroundBytes[1] = 0;
    refreshTimer = 0.0f;
    startupValue = 0;
    startupText = Pelvane::AsciiString();
    startupFlag = 1;
    // The constructor has already published these handles, so unless ReleaseVariables came
    // between, Init meets registered ones and must set them back to their start values.
    PublishVariables();

    for (uint8_t& f : supportButtonFlags)
        f = 0;
    supportButtonPosition = Pelvane::Vector2{0.0f, 0.0f};
    supportButtonSize = Pelvane::Vector2{100.0f, 100.0f};

    // Storing null frees nothing. An object reachable only through one of these pointers has to be
    // released before Reset runs.
    scoreBoard = nullptr;
    resultsTask = timerTask = powerUpMeters = starfruitBonusTask = nullptr;
    multiplierBoard = drumRollTask = resultsInfoTask = prizeProgress = nullptr;
    musicTask = toyStoreBasket = versusBombLauncher = versusSession = resultsController = nullptr;
    modeTask = nullptr;
    coinValue = nullptr;
    coinCalculator = nullptr;
    consumables = nullptr;
    consumableCounter = nullptr;
    tutorialControl = spare = nullptr;
    versusControl = nullptr;
    // sizeof a member array covers all four names, 4 x 256 = 1024 bytes, so no tail of an older
    // name is left.
    std::memset(versusPlayerNames, 0, sizeof versusPlayerNames);
    newsSource = nullptr;
    hudControls = nullptr;
    camera = nullptr;
    saveData = nullptr;
    soundPool = nullptr;
    slicingEnabled = 0;
    hudMask = 0;
    languageFlags = 0;
    pendingAction = nullptr;
    launchParams.Clear();
    bitmapFont = nullptr;
    fallbackFont = nullptr;
    pendingNewsItem = nullptr;
    comboChecker = nullptr;
    supportButtonUrl = Pelvane::AsciiString();
    supportButtonAppendBuildInfo = 1;
    socialPageUrl = Pelvane::AsciiString();
    socialPageQuery = 1;
    pauseAllowed = 1;
    fullScreenAdReady = 0;
    bannerShowing = 0;
    adsRemoved = 0;
    for (uint8_t& played : playedGame)
        played = 0;
    soundScale = 1.0f;
    soundPoolByte = 0;
    for (uint8_t& b : cameraBytes)
        b = 0;
    cameraWord = 0;
    cameraVector = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
}

bool IsNotCasinoMode()
{
    return game_work.gameMode != 1;
}

// Timed and versus cut across each other: 3 is timed but not versus, 4 and 6 are both, 5 is versus
// but untimed.
bool IsTimedMode()
{
    const int32_t m = game_work.gameMode;
    return m == 2 || m == 3 || m == 4 || m == 6;
}

bool IsUntimedMode()
{
    return !IsTimedMode();
}

bool IsArcadeMode()
{
    return game_work.gameMode == 2;
}

// Open-ended: a mode added above 6 would count as versus, and as local versus, without a change
// here.
bool IsVersusMode()
{
    return game_work.gameMode > 3;
}

bool IsOnlineVersusMode()
{
    return game_work.gameMode == 6;
}

bool IsLocalVersusMode()
{
    return game_work.gameMode > 3 && game_work.gameMode != 6;
}
