/*
 * Connects the toy versus game to the application through one stateless host object that forwards
 * its requests to the global screen, playfield and score functions. Installing sets the host
 * before the mode, and removal runs in reverse.
 */
#include "Game/App/Startup/ToyGlue.h"

#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Toy/KobbletonGame.h"
#include "Game/Toy/ToyHost.h"
#include "UI/Manager/UIManager.h"

namespace
{

class AppToyHost : public ToyHost
{
public:
    // The leading :: is needed: without it the name would find this member and call itself
    // forever.
    KestUI::Component* GetIngameHudScreen() override { return ::GetIngameHudScreen(); }
    KestUI::Component* FindOrLoadScreen(const char* name, bool keepEnabled) override
    {
        return ::FindOrLoadScreen(name, keepEnabled);
    }
    void ClearScreensForGame() override { ::ClearScreensForGame(); }
    void ClearPlayfield(int cause, int quiet) override { ::ClearPlayfield(cause, quiet); }
    void BeginScoreGame() override
    {
        if (game_work.scoreBoard != nullptr)
            game_work.scoreBoard->BeginGame();
    }
    void UpdateScreen(KestUI::Component* screen) override
    {
        if (screen != nullptr)
            KestUI::UIManager::GetInstance().UpdateComponent(screen, 0.0f);
    }
};

AppToyHost host;

} // namespace

void InstallToyGlue()
{
    SetToyHost(&host);
    InstallKobbletonToyMode();
}

void RemoveToyGlue()
{
    RemoveKobbletonToyMode();
    // Clears the host only while it is still this one, so a replacement stays installed.
    if (&GetToyHost() == &host)
        SetToyHost(nullptr);
}
