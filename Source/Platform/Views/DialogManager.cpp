/*
 * Builds dialogs and shows them one at a time, in order of arrival, from a list of pointers. The
 * CreateDialog functions stack: the versions with buttons call the one with a button less, add
 * their own button and queue the finished dialog if asked. QueueDialog shows a dialog only if the
 * list was empty, and OnDialogClosed shows the next one, so the closing of the front dialog must
 * be reported or the queue stops.
 */
#include "Platform/Views/DialogManager.h"

#include "Core/Log.h"
#include "Platform/Views/Dialog.h"

#include <algorithm>

namespace Pelvane
{

DialogManager& DialogManager::GetInstance()
{
    static DialogManager manager;
    return manager;
}

Dialog* DialogManager::NewDialog()
{
    return new Dialog();
}

Dialog* DialogManager::CreateDialog(const char* title, const char* message, int32_t show)
{
    Dialog* dialog = NewDialog();
    if (dialog == nullptr)
        return nullptr;
    dialog->SetTexts(title, message);
    if (show == 0)
        return dialog;
    QueueDialog(dialog);
    return nullptr;
}

Dialog* DialogManager::CreateDialog1(const char* title, const char* message, const char* button1,
                                     const Callback& callback1, int32_t show)
{
    // Show is 0 here whatever the caller asked: queued at this point, the dialog would get the
    // default button first and could be shown before its own button exists.
    Dialog* dialog = CreateDialog(title, message, 0);
    if (dialog == nullptr)
        return nullptr;
    dialog->AddButton(button1, callback1);
    dialog->SetCancelButtonIndex(0);
    if (show == 0)
        return dialog;
    QueueDialog(dialog);
    return nullptr;
}

Dialog* DialogManager::CreateDialog2(const char* title, const char* message, const char* button1,
                                     const Callback& callback1, const char* button2, const Callback& callback2,
                                     int32_t show)
{
    Dialog* dialog = CreateDialog1(title, message, button1, callback1, 0);
    if (dialog == nullptr)
        return nullptr;
    dialog->AddButton(button2, callback2);
    if (show == 0)
        return dialog;
    QueueDialog(dialog);
    return nullptr;
}

Dialog* DialogManager::CreateDialog3(const char* title, const char* message, const char* button1,
                                     const Callback& callback1, const char* button2, const Callback& callback2,
                                     const char* button3, const Callback& callback3, int32_t show)
{
    Dialog* dialog = CreateDialog2(title, message, button1, callback1, button2, callback2, 0);
    if (dialog == nullptr)
        return nullptr;
    dialog->AddButton(button3, callback3);
    if (show == 0)
        return dialog;
    QueueDialog(dialog);
    return nullptr;
}

void DialogManager::QueueDialog(Dialog* dialog)
{
    if (dialog == nullptr)
        return;
    if (dialog->GetButtonCount() == 0)
    {
        PELVANE_LOG_INFO("Dialog \"%s\" has no button: it gets \"%s\"", dialog->GetTitle().c_str(),
                         defaultButtonText.c_str());
        dialog->AddButton(defaultButtonText.c_str(), Callback());
        dialog->SetCancelButtonIndex(0);
    }
    // Must be read before push_back, after which the list is never empty.
    const bool wasEmpty = queue.empty();
    queue.push_back(dialog);
    // The dialog is already in the list here, so GetFrontDialog finds it while the presenter runs.
    if (wasEmpty)
        dialog->Show();
}

void DialogManager::OnDialogClosed(Dialog* dialog)
{
    // The size tells whether anything was removed, and the old front whether the screen must
    // change. With A, B and C queued, closing A shows B, while taking out B leaves A in front and
    // shows nothing. The pointer is only compared here, not followed.
    const size_t before = queue.size();
    Dialog* front = GetFrontDialog();
    queue.remove(dialog);
    // A waiting dialog taken out leaves the one on screen as it is.
    if (queue.size() != before && !queue.empty() && queue.front() != front)
        queue.front()->Show();
}

void DialogManager::SetDefaultButtonText(const char* text)
{
    // Null and an empty text both bring back the default, so the added button is not left without
    // a label.
    defaultButtonText = text != nullptr && text[0] != '\0' ? text : kDefaultButtonText;
}

bool DialogManager::IsQueued(const Dialog* dialog) const
{
    return std::find(queue.begin(), queue.end(), dialog) != queue.end();
}

} // namespace Pelvane
