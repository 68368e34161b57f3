// The games network's own screens: "gameNetView" (a title and a "Close"
// button, for the account, the leaderboards, the friends and the
// achievements) and "matchmakerView" (a waiting text and a "Cancel"
// button, while the lobby looks for an opponent). The provider shows and
// removes them through this seam; the program's default draws them with
// the UI, a test installs its own. Main thread only.
#pragma once

#include "Core/Delegate.h"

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
};

// The screens in use; null puts the UI's back.
GameNetScreens& GetGameNetScreens();
void SetGameNetScreens(GameNetScreens* screens);
