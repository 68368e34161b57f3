// How the online services put a question to the player: a system dialog with
// a title, a message and one or two buttons, and the opening of a web address
// a button leads to.
//
// The program installs its presenter; until it does, the default shows
// nothing: it writes the trace line "dialog KIND", presses no button, and
// hands addresses to the desktop's opener. Main thread only.
#pragma once

#include "Core/Delegate.h"

namespace Pelvane
{

class DialogPresenter
{
public:
    // Called with the index of the pressed button (0 for the first).
    using ButtonHandler = Delegate1<void, int>;

    struct Dialog
    {
        // What the dialog is for ("optional", "online-required", "mandatory").
        const char* kind = "";
        const char* title = "";
        const char* message = "";
        const char* buttons[2] = {nullptr, nullptr};
        int buttonCount = 0;
        // The button that means "no" (Escape, Backspace and the right mouse
        // button press it); -1 for a question without one, which only its
        // buttons answer.
        int cancelButton = -1;
    };

    // The installed presenter, or the default.
    static DialogPresenter& Get();
    // Installs a presenter the caller keeps; null puts the default back.
    static void Set(DialogPresenter* presenter);

    virtual ~DialogPresenter() = default;

    // Shows the dialog; a button press calls pressed once, later (never from
    // inside this call).
    virtual void ShowDialog(const Dialog& dialog, const ButtonHandler& pressed);
    // Takes back every dialog shown with this handler and not yet answered:
    // it leaves the screen (or the queue) and pressed is never called for
    // it. The default shows nothing, so it has nothing to take back.
    virtual void WithdrawDialog(const ButtonHandler& /*pressed*/) {}
    // Opens the address with the system.
    virtual void OpenLink(const char* url);
};

} // namespace Pelvane
