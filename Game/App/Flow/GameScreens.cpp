/*
 * Finds, loads, animates and clears the UI screens around a game, choosing the HUD by
 * game_work.gameMode. The first GetIngameHudScreen for a mode loads its HUD and goes on into the
 * text warm-up, which finds its texts by full path and so needs the screen loaded first. The miss
 * crosses and the waiting indicator act on a HUD that is already there and never load one. Banner
 * and indicator hand their values to the UI through registered variables, set before the animation
 * starts.
 */
#include "Game/App/Flow/GameScreens.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Menus/Lists/ListDataSource.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Waves/WaveManager.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/CommandScript.h"

#include <cstdio>
#include <iterator>
#include <string>

using Pelvane::AsciiString;

namespace
{

// Indexed by game mode, so the order is the mode numbering: entry 6, the online HUD, is the one
// kOnlineVersusMode relies on.
constexpr const char* kHudScreens[] = {
    "ingameHudClassicScreen",       "ingameHudCasinoScreen",
    "ingameHudArcadeScreen",        "ingameHudZenScreen",
    "ingameHudMultiLocalZenScreen", "ingameHudMultiLocalClassicScreen",
    "ingameHudOnlineScreen",        "ingameHudVSKobbletonScreen",
};

// Three panels of three crosses in one row; the index is panel * 3 + cross, so panel 1 with cross
// 2 is entry 5, "redPlayer.crosses.cross3".
constexpr const char* kMissCrossPaths[] = {
    "top.rightSide.crosses.cross1", "top.rightSide.crosses.cross2", "top.rightSide.crosses.cross3",
    "redPlayer.crosses.cross1",     "redPlayer.crosses.cross2",     "redPlayer.crosses.cross3",
    "bluePlayer.crosses.cross1",    "bluePlayer.crosses.cross2",    "bluePlayer.crosses.cross3",
};

// Modes 0, 5 and 7 show miss crosses.
constexpr uint32_t kMissCrossModes = 161;

// WarmUpHud passes the length of both tables as a literal 11, so adding or dropping an entry means
// changing the calls there too.
constexpr const char* kScoreTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
constexpr const char* kTimeTexts[] = {"1:00", "0:59", "0:58", "0:57", "0:56", "0:55",
                                      "0:54", "0:53", "0:52", "0:51", "0:50"};

// The online versus mode, whose HUD shows the waiting indicator.
constexpr int32_t kOnlineVersusMode = 6;

// The unit's registered UI variables, published from the program's start.
Pelvane::RegisteredVarHandle<int> networkTimeOut(AsciiString("networkTimeOut"), 10);
Pelvane::RegisteredVarHandle<int> achievementValue(AsciiString("achievement_value"), 0);
Pelvane::RegisteredVarHandle<AsciiString> iconName(AsciiString("icon_name"), AsciiString(""));
Pelvane::RegisteredVarHandle<AsciiString> achievementDesc(AsciiString("achievement_desc"), AsciiString(""));

// The waiting indicator: the HUD screen it was last played on (a new one
// starts hidden) and whether it shows there.
KestUI::ComponentRef waitingScreen;
bool waitingShown = false;

GameScreenNeighbours defaultNeighbours;
// Never null, since SetGameScreenNeighbours turns a null into the default; GetGameScreenNeighbours
// relies on that.
GameScreenNeighbours* neighbours = &defaultNeighbours;

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

// Tries the text paths of all the HUD layouts in turn. A path the current HUD does not have is
// skipped inside WarmUpHudText, so no choice by mode is needed.
void WarmUpHud()
{
    WarmUpHudText("top.leftSide.scoreNumber", kScoreTexts, 11);
    WarmUpHudText("top.rightSide.timeText", kTimeTexts, 11);
    for (const char* path : {"middle.blueScore", "middle.blueScore_0", "middle.redScore", "middle.redScore_0"})
        WarmUpHudText(path, kScoreTexts, 11);
    for (const char* path : {"redPlayer.timeText", "bluePlayer.timeText", "timer.timeText"})
        WarmUpHudText(path, kTimeTexts, 11);
}

} // namespace

const char* GetIngameHudScreenName(int32_t mode)
{
    if (mode < 0 || mode >= static_cast<int32_t>(std::size(kHudScreens)))
        return nullptr;
    return kHudScreens[mode];
}

KestUI::Component* ShowScreenWithAnimation(const char* path)
{
    KestUI::Component* screen = UI().FindComponent(path);
    if (screen == nullptr)
        screen = UI().DisplayScreen(path);
    if (screen == nullptr)
        return nullptr;
    screen->SetEnabled(true);
    screen->PlayAnimation(AsciiString("animateIn"), false);
    UI().UpdateComponent(screen, 0.0f);
    return screen;
}

// keepEnabled matters only for a screen loaded by this call. One that was already there comes back
// with its enabled state untouched, so a caller cannot take the result to be disabled.
KestUI::Component* FindOrLoadScreen(const char* path, bool keepEnabled, bool& wasLoaded)
{
    wasLoaded = false;
    if (KestUI::Component* found = UI().FindComponent(path))
        return found;
    KestUI::ComponentScreen* loaded = UI().DisplayScreen(path);
    if (loaded == nullptr)
        return nullptr;
    wasLoaded = true;
    if (!keepEnabled)
        loaded->SetEnabled(false);
    return loaded;
}

KestUI::Component* FindOrLoadScreen(const char* path, bool keepEnabled)
{
    bool wasLoaded = false;
    return FindOrLoadScreen(path, keepEnabled, wasLoaded);
}

void PreloadScreen(const char* name)
{
    if (UI().FindComponent(name) != nullptr)
        return;
    if (KestUI::ComponentScreen* loaded = UI().LoadScreen(name))
    {
        loaded->SetEnabled(false);
        UI().UpdateComponent(loaded, 0.0f);
    }
}

KestUI::Component* GetIngameHudScreen()
{
    const char* name = GetIngameHudScreenName(game_work.gameMode);
    if (name == nullptr)
        return nullptr;
    bool wasLoaded = false;
    KestUI::Component* screen = FindOrLoadScreen(name, false, wasLoaded);
    // Only the call that loaded the screen pays for the warm-up. It comes before the flush so that
    // the flush covers the glyphs just laid out.
    if (screen != nullptr && wasLoaded)
    {
        WarmUpHud();
        Pelvane::FontManager::GetInstance().FlushGlyphAtlas();
    }
    return screen;
}

bool IsIngameHudLoaded()
{
    const char* name = GetIngameHudScreenName(game_work.gameMode);
    // Looks the HUD up without loading it, unlike GetIngameHudScreen.
    return name != nullptr && UI().FindScreen(name) != nullptr;
}

void UnloadIngameHud()
{
    // The name comes from the mode at the time of the call, so on a mode change the old HUD has to
    // be unloaded before game_work.gameMode is written.
    if (const char* name = GetIngameHudScreenName(game_work.gameMode))
        UI().QueueScreenRemoval(name);
}

void WarmUpHudText(const char* path, const char* const* texts, int32_t count)
{
    const char* hud = GetIngameHudScreenName(game_work.gameMode);
    if (hud == nullptr)
        return;
    char full[256];
    std::snprintf(full, sizeof(full), "%s.%s", hud, path);
    KestUI::Component* found = UI().FindComponent(full);
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentText))
        return;
    auto* text = static_cast<KestUI::ComponentText*>(found);
    // A copy, because the loop below overwrites the component's text.
    const AsciiString kept = text->GetText();
    for (int32_t i = 0; i < count; ++i)
    {
        text->SetText(AsciiString(texts[i]));
        text->Update(0.1f);
        text->RebuildTextNow();
    }
    text->SetText(kept);
}

void ClearScreensForGame()
{
    KestUI::UIManager& ui = UI();
    if (KestUI::Component* root = ui.GetRoot())
    {
        // Removing a screen changes the root's children: the names first.
        std::vector<AsciiString> names;
        for (KestUI::Component* child : root->GetChildren())
        {
            if (child != nullptr && child->IsOfType(&KestUI::ComponentTypes::ComponentScreen))
                names.push_back(child->GetName());
        }
        for (const AsciiString& name : names)
        {
            if (name == "TLsupport" || name == "TLinterstitial")
                continue;
            if (name == "topBar")
            {
                if (game_work.paused != 0)
                {
                    if (KestUI::Component* bar = root->FindChild(name))
                        bar->PlayAnimation(AsciiString("animateOutPauseScreen"), false);
                }
                continue;
            }
            // The name is the vector's own copy and stays valid while its screen goes away.
            ui.RemoveScreen(name.CStr());
        }
    }
    ui.SetActiveMask(0xFFFFFFFFu);
    ReleaseAllObjects();
    GameScreenNeighbours& later = GetGameScreenNeighbours();
    // The bar may belong to a screen removed above, so the pointer is dropped here and not left
    // dangling.
    if (PrizeProgressTask* progress = GetPrizeProgressTask())
        progress->SetProgressBar(nullptr);
    if (game_work.resultsInfoTask != nullptr)
        game_work.resultsInfoTask->Clear();
    later.DestroyAllDataSources();
}

void ShowUnlockBanner(const char* text, int32_t value, const char* icon, int32_t kind)
{
    achievementValue.Set(value);
    // Null has to be replaced before the strings are joined; a null icon leaves just "textures/".
    iconName.Set(AsciiString((std::string("textures/") + (icon != nullptr ? icon : "")).c_str()));
    achievementDesc.Set(AsciiString(text != nullptr ? text : ""));
    KestUI::Component* bar = FindOrLoadScreen("topBar", true);
    KestUI::Component* banner = bar != nullptr ? bar->FindChild(AsciiString("unlockBanner")) : nullptr;
    if (banner != nullptr)
        banner->PlayAnimation(AsciiString(kind == 1 ? "dropInAchievement" : "dropInSwag"), false);
}

void UpdateOnlineWaitingIndicator()
{
    if (game_work.gameMode != kOnlineVersusMode)
        return;
    WaveManager& waves = WaveManager::GetInstance();
    // Set on every call, ahead of the return for an unchanged state below, so the number keeps
    // counting while the indicator stays up.
    networkTimeOut.Set(waves.GetVersusTimeoutSeconds());
    bool show = waves.IsWaitingForOpponent();
    const float reconnecting = GetGameScreenNeighbours().GetReconnectionTimer();
    if (reconnecting > 0.0f)
    {
        // The cast drops the fraction: 4.9 seconds left give 4, and the last second reads 0.
        networkTimeOut.Set(static_cast<int>(reconnecting));
        show = true;
    }
    KestUI::Component* hud = UI().FindScreen(GetIngameHudScreenName(kOnlineVersusMode));
    // Also taken when the HUD is gone: the null is stored and the flag cleared, so the next HUD
    // starts from hidden.
    if (hud != waitingScreen.Get())
    {
        waitingScreen = hud;
        waitingShown = false;
    }
    if (hud == nullptr || show == waitingShown)
        return;
    hud->PlayAnimation(AsciiString(show ? "waitingAnimateIn" : "waitingAnimateOut"), false);
    waitingShown = show;
}

bool IsOnlineWaitingIndicatorShown()
{
    return waitingScreen.Get() != nullptr && waitingShown;
}

int32_t GetNetworkTimeOutVariable()
{
    return networkTimeOut.Get();
}

void SetMissCross(int32_t mode, int32_t panel, int32_t uncross, int32_t count)
{
    // 161 is 128 + 32 + 1, bits 7, 5 and 0. Mode 5 gives 161 >> 5 = 5, whose low bit is set; mode
    // 6 gives 2 and is turned away. The range test comes first because shifting a 32-bit value by
    // 32 or more is undefined.
    if (mode < 0 || mode > 31 || ((kMissCrossModes >> mode) & 1u) == 0 || uncross == 2)
        return;
    if (panel < 0 || panel > 2)
        return;
    const char* name = GetIngameHudScreenName(mode);
    KestUI::ComponentScreen* hud = name != nullptr ? UI().FindScreen(name) : nullptr;
    if (hud == nullptr || !hud->IsEnabled() || !hud->IsVisible())
        return;
    // Crossing with count 3 and uncrossing with count 2 both give index 2, so the cross set by the
    // third miss is the one taken back. Crossing at 0 gives -1 and uncrossing at 3 gives 3; both
    // are ignored below.
    const int32_t cross = uncross == 0 ? count - 1 : count;
    if (cross < 0 || cross > 2)
        return;
    if (KestUI::Component* component = hud->FindComponent(AsciiString(kMissCrossPaths[panel * 3 + cross])))
        component->PlayAnimation(AsciiString(uncross == 0 ? "cross" : "uncross"), false);
}

// Walks the caller's own list, so a script run from here must not add to or remove from it. Null
// entries are skipped.
void RunCommandScripts(const std::vector<KestUI::CommandScript*>& scripts)
{
    for (KestUI::CommandScript* script : scripts)
        if (script != nullptr)
            script->Run();
}

// The global function has the same name as this method; without the leading :: the call would
// recurse without end.
void GameScreenNeighbours::DestroyAllDataSources()
{
    RecordStartupCall("Screens.DestroyAllDataSources");
    ::DestroyAllDataSources();
}

float GameScreenNeighbours::GetReconnectionTimer()
{
    return 0.0f;
}

GameScreenNeighbours& GetGameScreenNeighbours()
{
    return *neighbours;
}

// The object is not owned: it has to live until another one, or null, is set.
void SetGameScreenNeighbours(GameScreenNeighbours* service)
{
    neighbours = service != nullptr ? service : &defaultNeighbours;
}
