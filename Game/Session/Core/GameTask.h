// The game task: the one task of the frame step. It builds the session's
// tasks and objects at its first start, runs the whole game's frame in a
// fixed order (services, UI, input, sounds, waves, objects, particles, HUD),
// draws the scene in a fixed order of passes, owns the session's timers
// (splash, flash, bomb explosion, start transition) and the bomb fuse loop,
// and offers the session operations: end a game, start the "Game-start"
// transition, react to a bomb hit, clear the playfield, pause, save.
//
// Its state is game_work plus GameTaskState below. Main thread only.
#pragma once

#include "Audio/Sounds/SoundChannel.h"
#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <cstdint>

class GameObject;

struct GameTaskState
{
    static constexpr float kSplashTime = 1.5f;
    static constexpr float kStartTransitionTime = 0.1f;
    static constexpr float kBombHitExplosionTime = 3.2f;
    static constexpr float kStartedExplosionTime = 2.0f;
    static constexpr float kFlashDuration = 0.5f;
    static constexpr int32_t kBladeCount = 16;
    static constexpr int32_t kPremadeObjects = 30;

    uint8_t gameInitDone = 0;
    uint8_t unpauseRequested = 0;
    uint8_t explosionStarted = 0;
    // A save runs: a suspend does not start another.
    uint8_t saving = 0;
    GameObject* slashes[kBladeCount] = {};
    Pelvane::SmartPtr<Pelvane::Texture> backgroundTexture;
    Pelvane::SmartPtr<Pelvane::Texture> logoTexture;
    // The logo came from the application's splash view.
    bool logoFromSplashView = false;
    Pelvane::SoundChannel* fuseChannel = nullptr;
    Pelvane::Vector3 explosionCentre{};
    Pelvane::Vector3 flashPosition{};
    Pelvane::Colour flashColour{255, 255, 255, 255};
    Pelvane::SmartPtr<Pelvane::Texture> flashTexture;

    float splashTimer = kSplashTime;
    float fastForwardFactor = 1.0f;
    float particleTimeDivisor = 1.0f;
    float nextBombDepth = -10.0f;
    float nextFruitDepth = -500.0f;
};

GameTaskState& GetGameTaskState();
// Back to program start (textures and channel let go).
void ResetGameTaskState();

// The task table's entries.
void GameInit(int32_t);

namespace GameTask
{
void Update(float dt, bool active);
void Render(float accumulated, bool visible, bool overlay);
void Exit();

void StartGameTransition();
void EndStartTransition();
void UpdateStartTransition();
void ResetScene();
void Pause();
void RequestUnpause();
void SaveGame(int32_t withState);
void SaveOnSuspend();
void RecordGameEnd();
} // namespace GameTask

void EndGame(int32_t reason, int32_t player);
// Every value one game keeps, back to a new game's: each player's misses
// (the HUD's crosses follow), the winner and the bomb's loser, the
// fast-forward of a lost game and the fruit's chain and penalties. The
// waves call it at each game start, whatever started the game.
void ResetGameValues();
void EndMatch();
void OnBombHit(const Pelvane::Vector3& position);
void StartBombExplosion(const Pelvane::Vector3& position, bool withSound);
void StartFlash(const Pelvane::Vector3& position, const Pelvane::Colour& colour);
void ClearPlayfield(int32_t cause, int32_t quiet);
void DisableAllBlasts();
void ReleaseAllObjects();
// The callback form of ReleaseAllObjects; answers 0.
int32_t ReleaseAllObjectsCallback();
void SetBackground(const char* name);
void GetBackground(Pelvane::SmartPtr<Pelvane::Texture>& out);
float NextBombDepth();
float NextFruitDepth();
void HalfDepth(float& z);
void RestartSplash();
void OnMatchmakingEvent(const char* data, int32_t kind);

// The scene's layers (drawn by GameTask::Render).
void DrawBackground();
void DrawFlash();
void DrawExplosion();
void DrawLogoSplash();
