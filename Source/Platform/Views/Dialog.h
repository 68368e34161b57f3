// A system dialog: a title, a message and up to three buttons, each with a
// callback that is called with the button's index when it is pressed. Its
// maker names the cancel button, if it has one (SetCancelButtonIndex; the
// dialog manager's CreateDialog1 to 3 make their first button the cancel
// button, and the "OK" given to a buttonless dialog is its cancel button).
//
// This platform has no native alert box: Show hands the dialog to the
// presenter the UI layer installs (SetPresenter), which draws it and, when
// the player presses a button, calls Press, then
// DialogManager::OnDialogClosed, then deletes the dialog. Without a
// presenter Show only logs. Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

class Dialog;

struct DialogButton
{
    std::string text;
    // Called with the button's index; empty at construction.
    Delegate1<void, int> callback;
};

class Dialog
{
public:
    static constexpr int32_t kMaxButtons = 3;

    // Takes a dialog to draw; the dialog stays the queue's.
    using Presenter = Delegate1<void, Dialog*>;

    Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog() = default;

    virtual void SetTexts(const char* title, const char* message);
    // Stores the text and a copy of the callback in the next free button;
    // the new button count. A fourth button is refused (logged) and the
    // count stays 3.
    virtual int32_t AddButton(const char* text, const Delegate1<void, int>& callback);
    // Calls the button's callback with its index. An index outside the added
    // buttons, or a button without a callback, does nothing.
    virtual void Press(int32_t index);
    // Hands the dialog to the installed presenter.
    virtual void Show();

    const std::string& GetTitle() const { return title; }
    const std::string& GetMessage() const { return message; }
    int32_t GetButtonCount() const { return buttonCount; }
    // The button that Escape, Backspace and the right mouse button press:
    // the player's way out of the question. -1 when the dialog has none (a
    // question that must be answered).
    int32_t GetCancelButtonIndex() const { return cancelButtonIndex; }
    void SetCancelButtonIndex(int32_t index) { cancelButtonIndex = index < 0 ? -1 : index; }
    // The button's text; empty outside the added buttons.
    const std::string& GetButtonText(int32_t index) const;
    // Whether a button of the dialog calls this callback.
    bool IsAnsweredBy(const Delegate1<void, int>& callback) const;

    // Installs the presenter Show hands dialogs to; an empty one removes it.
    static void SetPresenter(const Presenter& presenter);
    static bool HasPresenter();

private:
    std::string message;
    std::string title;
    DialogButton buttons[kMaxButtons];
    int32_t buttonCount = 0;
    int32_t cancelButtonIndex = -1;
};

} // namespace Pelvane
