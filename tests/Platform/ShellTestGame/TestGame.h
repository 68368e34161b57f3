// A small game for driving the shell in tests: it records every call the
// shell makes and every hub raise it hears, and clears the screen to a known
// colour through raw GL.
#pragma once

#include "Core/Shell/PelvaneGame.h"
#include "Platform/Touch/TouchDevice.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ShellTest
{

// The colour every frame is cleared to (red, green, blue).
constexpr unsigned char ClearRed = 51;
constexpr unsigned char ClearGreen = 153;
constexpr unsigned char ClearBlue = 204;

// What the game and its hub handlers heard, in order.
std::vector<std::string>& Trace();

// What a test may set before a run; the game copies them when it is made.
struct Knobs
{
    // The game's own first frame is ready from this frame on (0: at once).
    int readyFromFrame = 0;
    // A framebuffer width asked for at GameInit (0: none); the height asked
    // for is 999, which the view must not use.
    int customFramebufferWidth = 0;
    // From this update on (counted from 1) each update runs the input
    // manager's pass, as the game's does once its splash is over (0: never).
    int inputFromUpdate = 0;
    // The update (counted from 1) that sends the process a SIGTERM (0: none).
    int sigtermAtUpdate = 0;
};
Knobs& TestKnobs();

// What the game was given before it mounted its files.
struct FileSystemsCall
{
    bool called = false;
    std::string bundle, documents, caches; // "(null)" for a null path
    bool retina = false;                   // Device::IsRetina at the call
    std::string language;                  // the game's language code then
};
FileSystemsCall& LastFileSystemsCall();

class TestGame : public Pelvane::PelvaneGame
{
public:
    TestGame();
    ~TestGame() override;
    static Pelvane::PelvaneGame* Create();

    void CreateFileSystems(const char* bundle, const char* documents, const char* caches) override;
    void SystemInit(int32_t a, int32_t b) override;
    void GameInit(int32_t a, int32_t b) override;
    void Update(float dt) override;
    void Render(float dt) override;
    void Shutdown() override;
    void Pause() override;
    void Resume() override;
    bool IsFirstFrameReady() override;

    void OnPreUpdate(float dt);
    void OnPostUpdate(float dt);
    void OnPreRender();
    void OnPostRender();
    void OnTerminate();
    void OnBecomeActive();
    void OnResignActive();

private:
    Knobs knobs;
    int renders = 0;
    int updates = 0;
};

// A touch device that also records every touch the view delivers, as
// "touch ID STATE X Y", and writes each line to live (flushed) when set.
class RecordingTouchDevice : public Pelvane::TouchDevice
{
public:
    void TouchInput(uint64_t identity, uint32_t state, float x, float y) override;
    std::vector<std::string> touches;
    FILE* live = nullptr;
};

} // namespace ShellTest
