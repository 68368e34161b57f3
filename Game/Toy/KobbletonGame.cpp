// The start of the toy versus game (mode 7) and the game task's side of it:
// a start asked for before the game task is ready waits for it, and the end
// of a turn goes to the mode task.
#include "Game/Toy/KobbletonGame.h"

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Session/Sound/MusicTask.h"
#include "Game/Toy/ConveyorBeltMode.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Toy/ToyHost.h"
#include "Game/Waves/WaveManager.h"
#include "UI/ComponentBase/Component.h"

#include <cstring>

namespace
{

constexpr int32_t kToyMode = 7;
// Must stay equal to the constant of the same name in KobbletonToy.cpp, since both are compared
// with the same unlock state.
constexpr int32_t kFingerUnlock = 3;

class KobbletonToyMode : public ToyModeService
{
public:
    void MarkReady() override { SetKobbletonGameReady(); }
    // MarkReady must have run before this, or the start just sets the request again and true is
    // answered although no game began. The screens are left alone here, because the clearScreens
    // choice of the waiting call was not kept.
    bool StartGameIfAsked() override
    {
        if (!IsKobbletonLaunchRequested())
            return false;
        StartKobbletonVersusGame(false);
        return true;
    }
    void OnGameEnd(int32_t player) override
    {
        if (ConveyorBeltMode* mode = GetConveyorBeltMode())
            mode->OnGameOver(player);
    }
};

KobbletonToyMode toyMode;

} // namespace

ConveyorBeltMode* EnsureConveyorBeltMode()
{
    // A filled modeTask is never replaced; the answer then rests on what GetConveyorBeltMode
    // finds.
    if (game_work.modeTask != nullptr)
        return GetConveyorBeltMode();
    auto* mode = new ConveyorBeltMode();
    game_work.modeTask = mode;
    mode->SelectSide(1);
    TaskList::GetInstance().Add(mode);
    return mode;
}

void StartKobbletonVersusGame(bool clearScreens)
{
    if (!IsKobbletonGameReady())
    {
        SetKobbletonLaunchRequested(true);
        return;
    }
    // The saved counter answers the first test and the registered state the second. A 0 or a held
    // finger's 3 becomes 1, while a counter and state of 2 stay 2.
    if (GetKobbletonUnlockValue() == 0 || game_work.kobbletonUnlockState.Get() == kFingerUnlock)
        SetKobbletonUnlockValue(1);

    ToyHost& host = GetToyHost();
    host.ClearPlayfield(1, 0);
    game_work.gameMode = kToyMode;
    if (clearScreens)
        host.ClearScreensForGame();
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play("Game-start", 1.0f, 1.0f);

    game_work.gameTime = 0.0f;
    game_work.gameOver = 0;
    game_work.paused = 0;
    game_work.isGamePlaying.Set(true);
    if (game_work.saveData != nullptr)
    {
        game_work.saveData->ClearGameValues();
        game_work.saveData->ResetBestCombo();
    }

    ConveyorBeltMode* mode = EnsureConveyorBeltMode();
    WaveManager& waves = WaveManager::GetInstance();
    waves.ResetForNewGame(0);
    waves.CountGamePlayed();
    if (IsLocalVersusMode())
        Slash::RefreshAllBladeEffects();
    host.BeginScoreGame();

    KestUI::Component* hud = host.GetIngameHudScreen();
    if (hud != nullptr)
        hud->SetEnabled(true);
    mode->PlayEntryAnimations();
    // The 1 may have been written further up in this same call. A counter of 2 skips the
    // animation, and so does a game without save data, which reads as 0.
    if (hud != nullptr && GetKobbletonUnlockValue() == 1)
        hud->PlayAnimation(Pelvane::AsciiString("kobbletonUnlocked"), true);
    if (hud != nullptr)
        host.UpdateScreen(hud);
    if (game_work.musicTask != nullptr)
        static_cast<MusicTask*>(game_work.musicTask)->PlayTrack("background");
}

bool OpenKobbletonUrl(const char* url)
{
    if (url == nullptr || std::strstr(url, "Kobbleton") == nullptr)
        return false;
    // Both tests are needed: a running game of another mode does not hold the toy game back.
    if (game_work.isGamePlaying.Get() && game_work.gameMode == kToyMode)
        return false;
    SetKobbletonLaunchRequested(true);
    // Before the game task is ready this returns with just the request set, and the answer is
    // still true.
    StartKobbletonVersusGame(true);
    return true;
}

void InstallKobbletonToyMode()
{
    SetToyModeService(&toyMode);
}

void RemoveKobbletonToyMode()
{
    // A different service installed in the meantime is left in place.
    if (&GetToyModeService() == &toyMode)
        SetToyModeService(nullptr);
}
