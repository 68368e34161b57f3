// The game's application: the one PelvaneGame of the `kivastorel` program.
//
// Its system initialisation starts what the session needs (frame clock,
// render device, input devices with the bindings of "Config/Input.txt", the
// sound manager and the texture cache), makes the session's camera and sound
// pool into game_work and fills the record's language and support-button
// values, then the game's parts: the particle file "particles/particles.xml"
// and the particle, HUD and save-data hooks, the save data (game_work's
// saveData) read from the save document, the game task's save into that
// document, the fruit types with the fruit object kind, and the score and
// miss-cross stand-in (GameAppStandIn) unless other GameAppServices were
// installed first, and the wave manager as the session's wave service unless
// a wave service was installed first. Each frame it runs the frame step (RunTaskFrame) and
// renders the running task (RenderTaskFrame); in the background it keeps
// running background frames. Losing the focus pauses the pool's sounds; getting it
// back resumes them and asks the game task to unpause at its next render.
// Entering the background saves the game (GameTask::SaveOnSuspend); a memory
// warning makes the texture cache drop the GPU objects of its textures (the
// cache listens for it from the start-up on).
//
// Two settings serve repeatable runs: "random_seed" seeds the game's shared
// generator at start-up in place of its usual seed, and "wave_trace" names a
// file that receives the wave trace (WaveTrace.h) of the first game, from
// its start until the frame it ends.
//
// Shutdown exits the task, releases the particles and the fruit types while
// the GL context lives, deletes the save data, takes the stand-in out, then
// destroys the pool before the sound manager shuts down, deletes the camera
// and clears game_work's pointers to them.
// Main thread only.
#pragma once

#include "Core/PelvaneGame.h"
#include "Game/App/GameAppStandIn.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class WaveTrace;

class GameApplication : public Pelvane::PelvaneGame
{
public:
    GameApplication();
    ~GameApplication() override;

    // The factory the shell is given.
    static Pelvane::PelvaneGame* Create();

    // Mounts the save container "save2.bin" of the save folder
    // (documentsPath) as "saveBin", where the save document lives, and the
    // game's data folder (bundlePath) once more as the "content" file
    // system, where the fruit types look for their models.
    void CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachesPath) override;
    void SystemInit(int32_t a, int32_t b) override;
    void GameInit(int32_t a, int32_t b) override;
    void Update(float dt) override;
    void UpdateInBackground(float dt) override;
    void Render(float dt) override;
    void Shutdown() override;
    void Pause() override;
    void Resume() override;
    bool WantsBackgroundFrames() override { return true; }
    bool IsFirstFrameReady() override { return firstRenderDone; }

    // The language index of a language code ("en", "fr-CA", ...): the
    // game's language table; an unknown or null code is English, 0.
    static uint8_t LanguageIndex(const char* code);
    // The script flags of a language index (LanguageRightToLeft, ...).
    static uint32_t LanguageFlagsOf(uint8_t language);

    static constexpr uint32_t LanguageRightToLeft = 0x1;
    static constexpr uint32_t LanguageIdeographic = 0x2;

    // The score and miss-cross stand-in; null while other services are
    // installed or before start-up.
    GameAppStandIn* GetStandIn() const { return standInInstalled ? standIn.get() : nullptr; }

private:
    void OnBackground();
    // Mounts "save2.bin" of folder as "saveBin" unless one is mounted.
    static void MountSaveContainer(const char* folder);
    // The particles, HUD, save data, fruit and stand-in of the start-up,
    // and their shutdown.
    void StartGameParts();
    static void PreloadSounds();
    void StopGameParts();
    // Gives the camera the virtual screen of the current viewport (the
    // window may have been resized since the last frame).
    void RefreshVirtualScreen();
    // The settings "random_seed" and "wave_trace".
    void ApplyRandomSeed();
    void StartWaveTrace();
    // Stops the trace once a game that ran has ended.
    void WatchWaveTrace();
    void StopWaveTrace();

    bool systemStarted = false;
    bool firstRenderDone = false;
    std::unique_ptr<GameAppStandIn> standIn = std::make_unique<GameAppStandIn>();
    bool standInInstalled = false;
    bool wavesInstalled = false;
    std::FILE* traceFile = nullptr;
    std::unique_ptr<WaveTrace> trace;
    // A game was seen running while the trace is on.
    bool tracedGameRunning = false;
};
