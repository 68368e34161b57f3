// One run of the game's start-up and shutdown under the whole shell,
// headless at the fixed step, for the start-up and shutdown tests: a small
// application brings the engine up as the game's system initialisation does
// (frame clock, render device, input, sound and texture managers), runs
// GameInitialise on its first frame, renders nothing for a few frames and
// ends with ShutdownTask and GameShutdown. The start-up call log, the
// profile lines and a few values seen between the start-up and the
// shutdown are kept for the tests.
//
// The render device's GL objects belong to the first shell's context, so a
// process makes one run (RunStartupShellOnce).
#pragma once

#include "Audio/Sounds/SoundManager.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Shell/PelvaneGame.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Startup/GameStartup.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/App/Text/GameText.h"
#include "Game/App/Text/GameTextEntries.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ProfileTimer.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Platform/Input/InputManager.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "support/Runs/GameInProcess.h"
#include "support/Runs/GameSessionReset.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

struct StartupShellRun
{
    int status = -1;
    // The start-up call log from GameInitialise to the end of GameShutdown.
    std::vector<std::string> startupCalls;
    std::vector<std::string> shutdownCalls;
    // The profile lines, in the order they ended.
    std::vector<std::pair<std::string, double>> profiles;
    // Seen after the start-up.
    std::string versionString;
    // What the version text and the matchmaking texts are made of: table
    // 0's entry 206, the running version and the eleven entries' texts.
    std::string versionWord;
    std::string versionText;
    std::vector<std::string> matchmakingTexts;
    bool variablesPublishedAfterStart = false;
    bool variablesPublishedAfterShutdown = true;
    int32_t sessionsAfterStart = 0;
    bool fallbackFontMade = false;
    bool bitmapFontMade = false;
};

namespace startup_run
{

inline StartupShellRun& Result()
{
    static StartupShellRun run;
    return run;
}

inline void CaptureProfile(const char* label, double seconds)
{
    Result().profiles.emplace_back(label, seconds);
}

class StartupRunGame : public Pelvane::PelvaneGame
{
public:
    static Pelvane::PelvaneGame* Create() { return new StartupRunGame(); }

    void CreateFileSystems(const char*, const char* documentsPath, const char*) override
    {
        // The save container, where the save document lives, as the game
        // mounts it.
        auto* container = new Pelvane::ContainerFileSystem();
        container->OpenImage(documentsPath, "save2.bin", 102400);
        Pelvane::FileSystemRegistry::GetInstance().Mount(
            container, Pelvane::HashString(kSaveFileSystemName, static_cast<uint32_t>(std::strlen(kSaveFileSystemName))),
            -1);
    }
    void SystemInit(int32_t, int32_t) override
    {
        Pelvane::FrameClock::Initialise();
        Pelvane::RenderDeviceGLES::GetInstance().Initialise(0, 0, 0);
        Pelvane::InputManager::GetInstance().CreateDevices(14);
        Pelvane::SoundManager::GetInstance().Init(nullptr, 0, 0);
        Pelvane::TextureManager::GetInstance().Init();
        GameText::Load(0);
        started = true;
    }
    void GameInit(int32_t, int32_t) override
    {
        ClearStartupCalls();
        GameInitialise("");
        StartupShellRun& run = Result();
        run.startupCalls = GetStartupCalls();
        run.versionString = game_work.versionString.Get().CStr();
        run.versionWord = GameText::GetByIndex(GameTextEntry::Version, 0);
        run.versionText = GetVersionText();
        for (int32_t number : GameTextEntry::MatchmakingTexts)
            run.matchmakingTexts.emplace_back(GameText::GetByIndex(number, 0));
        run.variablesPublishedAfterStart = game_work.HasPublishedVariables();
        run.sessionsAfterStart = game_work.saveData != nullptr ? game_work.saveData->GetValue("sessions") : -1;
        run.fallbackFontMade = game_work.fallbackFont != nullptr;
        run.bitmapFontMade = game_work.bitmapFont != nullptr;
    }
    void Update(float) override {}
    void Render(float) override {}
    void Shutdown() override
    {
        if (!started)
            return;
        started = false;
        ClearStartupCalls();
        ShutdownTask();
        GameShutdown();
        StartupShellRun& run = Result();
        run.shutdownCalls = GetStartupCalls();
        run.variablesPublishedAfterShutdown = game_work.HasPublishedVariables();
    }

private:
    bool started = false;
};

} // namespace startup_run

// Runs the shell once per process and answers the run's record.
inline const StartupShellRun& RunStartupShellOnce()
{
    static bool ran = false;
    StartupShellRun& run = startup_run::Result();
    if (ran)
        return run;
    ran = true;
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("startup");
    ResetGameSession();
    ResetStartupServices();
    const ScopedProfileTimer::Sink previous = ScopedProfileTimer::SetSink(&startup_run::CaptureProfile);
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless("kivastorel", 3)
                                                 .Add("--data", KIVASTOREL_DATA_DIR)
                                                 .Add("--save", (folder / "save").string());
    run.status = PelvaneTest::RunInThisProcess(command, &Pelvane::RunApplicationShellWithRenderDevice,
                                               &startup_run::StartupRunGame::Create);
    ScopedProfileTimer::SetSink(previous);
    ResetStartupServices();
    ResetGameSession();
    std::filesystem::remove_all(folder);
    return run;
}
