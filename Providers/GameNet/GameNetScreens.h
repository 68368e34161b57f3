// The games network's own screens: "gameNetView" (a title, a list of rows
// and a "Close" button, for the account, the leaderboards, the friends and
// the achievements) and "matchmakerView" (a waiting text and a "Cancel"
// button, while the lobby looks for an opponent). The provider shows,
// fills and removes them through this seam; the program's default draws
// them with the UI, a test installs its own. Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <string>
#include <vector>

// One row of a view's list: a position (a leaderboard's rank), a name and a
// value (a score, an achievement's percent); a marked row is the local
// player's own score or an earned achievement.
struct GameNetViewRow
{
    std::string position;
    std::string name;
    std::string value;
    bool marked = false;
};

// What a view shows: its title (a text key of the game's table), its rows,
// and the text key shown when there are none (empty: nothing is).
struct GameNetViewContent
{
    std::string titleKey;
    std::vector<GameNetViewRow> rows;
    std::string emptyKey;
};

class GameNetScreens
{
public:
    static constexpr const char* kGameNetView = "gameNetView";
    static constexpr const char* kMatchmakerView = "matchmakerView";
    // The button of each screen that closes it.
    static constexpr const char* kCloseButton = "closeButton";
    static constexpr const char* kCancelButton = "cancelButton";

    using Closed = Pelvane::Delegate0<void>;

    virtual ~GameNetScreens() = default;
    // Shows the screen (brought to the front when it is up already); closed
    // hears a press of its close or cancel button. False when the screen
    // cannot be shown.
    virtual bool Show(const char* screen, const Closed& closed);
    // Takes the screen away (after the UI pass that may be running);
    // nothing when it is not up.
    virtual void Remove(const char* screen);
    // Puts the content in the shown screen: its "title" text, one page of
    // its "list" a row ("posText", "nameText", "valueText", and "ownRow"
    // shown for a marked row) and its "empty" text; the game trace gets
    // "netview TITLE ROWS" and a "netrow POSITION|- VALUE marked|- NAME"
    // line a row. Nothing when the screen is not up.
    virtual void Fill(const char* screen, const GameNetViewContent& content);
};

// The screens in use; null puts the UI's back.
GameNetScreens& GetGameNetScreens();
void SetGameNetScreens(GameNetScreens* screens);
