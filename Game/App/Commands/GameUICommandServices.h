// What the game's UI commands ask of the parts of the game around them that
// arrive later: the menu music, the list data sources, the task that selects
// a swipe-list page after an animation, the analytics, the menu fruit
// button's tutorial hand, the screen helpers of the UI set-up, and the
// commands whose work lives with the game flow, the store and online
// features, the results screen and effects and the HUD's particle
// controllers.
//
// The defaults record each call (GetGameCallRecord) and otherwise do
// nothing, except the music (game_work's music task, when there is one),
// the two screen helpers, which are the UI set-up's
// (GameScreens.h), and the tutorial hand, which a menu fruit button shows. The part that provides the real work installs its object
// with the Set function (null puts the default back); nothing here owns
// them. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Scripts/IUICommand.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace KestUI
{
class Component;
}

// The calls the default services saw, oldest first, as
// "Name(argument, argument)". Keeps the latest kMaxCalls.
class GameCallRecord
{
public:
    static constexpr size_t kMaxCalls = 256;

    void Add(const char* name, const std::vector<Pelvane::AsciiString>& arguments);
    const std::deque<std::string>& GetCalls() const { return calls; }
    void Clear() { calls.clear(); }

private:
    std::deque<std::string> calls;
};

GameCallRecord& GetGameCallRecord();

// The game's side of the simple UI commands.
class GameUICommandServices
{
public:
    virtual ~GameUICommandServices() = default;

    // The menu music task: a track by name, or the music stopped. Nothing
    // when the game has no music task.
    virtual void PlayMusicTrack(const Pelvane::AsciiString& name);
    virtual void StopMenuMusic();

    // The list data sources of the swipe lists, by source name.
    virtual void CreateDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath,
                                  const Pelvane::AsciiString& typeName, const Pelvane::AsciiString& extra);
    virtual void DestroyDataSource(const Pelvane::AsciiString& name);
    virtual void PutDataSourcePageToVars(const Pelvane::AsciiString& name, const Pelvane::AsciiString& prefix);
    virtual void RefreshDataSourceSelectedPage(const Pelvane::AsciiString& name);

    // Adds to the task list a task that selects the page of the swipe list at
    // the full path once the animation has played on it.
    virtual void SelectPageAfterAnimation(const Pelvane::AsciiString& listPath, int32_t page,
                                          const Pelvane::AsciiString& animation);

    // Sends the analytic event of that name, without parameters.
    virtual void SendAnalyticEvent(const Pelvane::AsciiString& name);

    // Shows the tutorial hand of the menu fruit button that runs the script
    // (ComponentKVMenuButton::ShowHand); nothing when the owner is no menu
    // fruit button. The default records the call either way.
    virtual void ShowMenuButtonHand(KestUI::Component* owner);

    // The screen at the path, or the screen of that name loaded; disabled
    // again after loading unless keepEnabled. Null when there is none.
    virtual KestUI::Component* FindOrLoadScreen(const Pelvane::AsciiString& path, bool keepEnabled);
    // The screen found, or loaded disabled and updated once.
    virtual void PreloadScreen(const Pelvane::AsciiString& name);
};

GameUICommandServices& GetGameUICommandServices();
void SetGameUICommandServices(GameUICommandServices* services);

// The commands whose work belongs to the game flow, the store and online
// features, the results screen and effects and the particle controllers:
// their classes hand each call here, by command name, and answer what this
// answers. The default records the call and answers 0 ("IfItemPurchased":
// 1, no product being owned).
//
// The handlers form a chain: each part installs its handler on top
// (InstallGameCommandHandler), which runs the names it owns and passes the
// others down (PassOn), to the default at the bottom.
class GameCommandHandler
{
public:
    GameCommandHandler() = default;
    GameCommandHandler(const GameCommandHandler&) = delete;
    GameCommandHandler& operator=(const GameCommandHandler&) = delete;
    virtual ~GameCommandHandler() = default;
    virtual KestUI::UICommandResult Execute(const Pelvane::AsciiString& command, KestUI::Component* owner,
                                            const std::vector<Pelvane::AsciiString>& arguments);

protected:
    // The answer of the handler below this one in the chain.
    KestUI::UICommandResult PassOn(const Pelvane::AsciiString& command, KestUI::Component* owner,
                                   const std::vector<Pelvane::AsciiString>& arguments);

private:
    friend bool InstallGameCommandHandler(GameCommandHandler& handler);
    friend bool RemoveGameCommandHandler(GameCommandHandler& handler);

    // Null at the bottom of the chain: the default is next.
    GameCommandHandler* below = nullptr;
};

// The top of the chain, the default when none is installed.
GameCommandHandler& GetGameCommandHandler();
// Makes handler the whole chain (null: the default alone); tests use it to
// start from a handler of their own.
void SetGameCommandHandler(GameCommandHandler* handler);
// Puts handler on top of the chain; false, and nothing changes, when it is
// in the chain already.
bool InstallGameCommandHandler(GameCommandHandler& handler);
// Takes handler out of the chain wherever it stands, linking the handler
// above it to the one below; false when it is not in the chain. The caller
// keeps owning it.
bool RemoveGameCommandHandler(GameCommandHandler& handler);
