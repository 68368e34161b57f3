// The queue of system dialogs: only the dialog at its front is on screen;
// the next one is shown when that one closes.
//
// The manager never deletes a dialog: whoever draws it deletes it once it
// has closed (Dialog.h). A dialog made with show 0 belongs to the caller
// until it is queued. Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>
#include <list>
#include <string>

namespace Pelvane
{

class Dialog;

class DialogManager
{
public:
    using Callback = Delegate1<void, int>;

    // The text of the button a dialog queued without any gets.
    static constexpr const char* kDefaultButtonText = "OK";

    static DialogManager& GetInstance();

    DialogManager() = default;
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;
    virtual ~DialogManager() = default;

    // A new, empty dialog.
    virtual Dialog* NewDialog();
    // With show 1 the dialog is queued and the answer is null (it is the
    // queue's now); with show 0 it is the caller's. Null when NewDialog gave
    // none.
    virtual Dialog* CreateDialog(const char* title, const char* message, int32_t show);
    virtual Dialog* CreateDialog1(const char* title, const char* message, const char* button1,
                                  const Callback& callback1, int32_t show);
    virtual Dialog* CreateDialog2(const char* title, const char* message, const char* button1,
                                  const Callback& callback1, const char* button2, const Callback& callback2,
                                  int32_t show);
    virtual Dialog* CreateDialog3(const char* title, const char* message, const char* button1,
                                  const Callback& callback1, const char* button2, const Callback& callback2,
                                  const char* button3, const Callback& callback3, int32_t show);
    // Appends the dialog (nothing for null) and shows it when the queue was
    // empty. A dialog without buttons gets one (the default button text,
    // no callback), so that it can be closed and the queue goes on.
    virtual void QueueDialog(Dialog* dialog);
    // Removes every entry of the dialog; when that brings another dialog to
    // the front, shows it. A dialog not queued changes nothing.
    virtual void OnDialogClosed(Dialog* dialog);

    // The text of the button added to a buttonless dialog (the player's
    // language; "OK" until set).
    void SetDefaultButtonText(const char* text);
    const std::string& GetDefaultButtonText() const { return defaultButtonText; }

    // The dialog on screen (the front of the queue), or null.
    Dialog* GetFrontDialog() const { return queue.empty() ? nullptr : queue.front(); }
    size_t GetQueuedCount() const { return queue.size(); }
    // The queued dialogs, the one on screen first.
    const std::list<Dialog*>& GetQueue() const { return queue; }
    bool IsQueued(const Dialog* dialog) const;

private:
    std::list<Dialog*> queue;
    std::string defaultButtonText = kDefaultButtonText;
};

} // namespace Pelvane
