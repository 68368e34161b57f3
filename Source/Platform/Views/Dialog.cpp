/*
 * Holds the texts and buttons of a dialog and connects it to the one presenter shared by the whole
 * program. Show passes the dialog out to that presenter, and the player's choice comes back
 * through Press, which calls the button's callback. Buttons are numbered from 0 in the order they
 * were added.
 */
#include "Platform/Views/Dialog.h"

#include "Core/Log.h"

namespace Pelvane
{

namespace
{

// A static inside a function is built on first use, so a presenter can be installed even during
// static initialization.
Dialog::Presenter& InstalledPresenter()
{
    static Dialog::Presenter presenter;
    return presenter;
}

} // namespace

void Dialog::SetTexts(const char* title, const char* message)
{
    this->title = title != nullptr ? title : "";
    this->message = message != nullptr ? message : "";
}

int32_t Dialog::AddButton(const char* text, const Delegate1<void, int>& callback)
{
    if (buttonCount >= kMaxButtons)
    {
        PELVANE_LOG_WARNING("Dialog \"%s\": a dialog holds at most %d buttons; \"%s\" is left out", title.c_str(),
                            kMaxButtons, text != nullptr ? text : "");
        return buttonCount;
    }
    DialogButton& button = buttons[buttonCount];
    button.text = text != nullptr ? text : "";
    button.callback = callback;
    // The index of the added button is one less than the result: the first call returns 1 for
    // button 0.
    return ++buttonCount;
}

void Dialog::Press(int32_t index)
{
    if (index < 0 || index >= buttonCount)
    {
        PELVANE_LOG_WARNING("Dialog \"%s\": button %d pressed, but it has %d", title.c_str(), index, buttonCount);
        return;
    }
    if (buttons[index].callback.IsEmpty())
        return;
    // A copy: the callback may delete this dialog.
    const Delegate1<void, int> callback = buttons[index].callback;
    // Nothing may use the dialog's members after this call.
    callback.Call(index);
}

bool Dialog::IsAnsweredBy(const Delegate1<void, int>& callback) const
{
    // Empty callbacks are passed over, so asking with an empty one finds no match.
    for (int32_t i = 0; i < buttonCount; ++i)
        if (!buttons[i].callback.IsEmpty() && buttons[i].callback == callback)
            return true;
    return false;
}

void Dialog::Show()
{
    Presenter& presenter = InstalledPresenter();
    if (presenter.IsEmpty())
    {
        PELVANE_LOG_WARNING("Dialog \"%s\": nothing here draws dialogs", title.c_str());
        return;
    }
    presenter.Call(this);
}

const std::string& Dialog::GetButtonText(int32_t index) const
{
    // The result is a reference, so the empty text must outlive the call.
    static const std::string none;
    return index >= 0 && index < buttonCount ? buttons[index].text : none;
}

void Dialog::SetPresenter(const Presenter& presenter)
{
    InstalledPresenter() = presenter;
}

bool Dialog::HasPresenter()
{
    return !InstalledPresenter().IsEmpty();
}

} // namespace Pelvane
