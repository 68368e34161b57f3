// The drawn system dialog: the screen "systemDialog" filled with the
// texts and buttons of the dialog at the front of the dialog queue
// (Platform/Views/DialogManager.h), never a blocking box.
//
// Install makes it the presenter that Dialog::Show hands dialogs to. A shown
// dialog's screen goes on the layer above the highest one drawn so far
// (UIFrameStats::GetHighestLayer + 1) and holds the input: its shade takes
// every touch, and every key press is its own while it shows; Escape,
// Backspace and the right mouse button press the dialog's cancel button
// (Dialog::GetCancelButtonIndex), and do nothing on a dialog without one.
// A press calls Dialog::Press, then DialogManager::OnDialogClosed (which
// shows the next queued dialog), then deletes the dialog; the screen hides
// once no dialog is left.
//
// The screen's layer may lie above the layers the program draws itself:
// the program draws GetLayer while IsShowing. Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

namespace Pelvane
{
class Dialog;
}

namespace KestUI
{

class Component;
class ComponentButton;
class ComponentScreen;

class UIDialog
{
public:
    static constexpr const char* kScreenName = "systemDialog";
    // Told the button count of each dialog put on screen, and the index of
    // each press that reached a dialog.
    using Listener = Pelvane::Delegate1<void, int>;

    static UIDialog& GetInstance();

    // Makes this the dialogs' presenter; Uninstall takes it out again and
    // forgets the screen (the UI's shutdown destroys it).
    void Install();
    void Uninstall();

    // Puts the dialog on screen in place of any shown before. False (logged)
    // when the screen cannot be loaded.
    bool Show(Pelvane::Dialog* dialog);
    // Presses a button of the dialog on screen, as a tap on it does; false
    // when no dialog shows or the index is not one of its buttons.
    bool Press(int32_t index);
    // Presses the shown dialog's cancel button; false when no dialog shows
    // or it has no cancel button.
    bool Cancel();
    // Takes a queued dialog back unanswered: out of the queue (the next one
    // shows when it was on screen) and deleted, no button pressed. False for
    // a dialog that is not queued.
    bool Withdraw(Pelvane::Dialog* dialog);

    bool IsShowing() const { return shown != nullptr; }
    Pelvane::Dialog* GetShownDialog() const { return shown; }
    // The layer the screen was put on; -1 before the first dialog.
    int32_t GetLayer() const { return layer; }
    ComponentScreen* GetScreen() const { return screen; }

    void SetListeners(const Listener& shownListener, const Listener& pressedListener);

private:
    void OnPresent(Pelvane::Dialog* dialog);
    void OnButtonPressed(ComponentButton* button, bool& handled);
    void Hide();
    // The screen, loaded and hooked on first use.
    ComponentScreen* EnsureScreen();

    Pelvane::Dialog* shown = nullptr;
    ComponentScreen* screen = nullptr;
    Component* keys = nullptr;
    int32_t layer = -1;
    Listener onShown;
    Listener onPressed;
};

} // namespace KestUI
