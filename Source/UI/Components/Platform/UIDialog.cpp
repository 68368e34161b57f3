/*
 * Shows the platform layer's dialogs, one at a time, on a single UI screen that is loaded when
 * first needed and then reused. Install registers OnPresent as the presenter, and OnPresent passes
 * each dialog to Show. Button presses, and cancel keys caught by DialogKeys, end in Press, which
 * tells the listener and the dialog, reports the closing to the DialogManager and deletes the
 * dialog. The manager may present the next dialog during that report, so shown is cleared
 * beforehand and the screen is hidden only if it is still null afterwards.
 */
#include "UI/Components/Platform/UIDialog.h"

#include "Core/Log.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Views/Dialog.h"
#include "Platform/Views/DialogManager.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <string>

namespace KestUI
{

namespace
{

constexpr const char* kButtonNames[Pelvane::Dialog::kMaxButtons] = {"button0", "button1", "button2"};
// The buttons' row: its centre line and the distance between neighbours'
// centres, in UI units below the panel's centre.
constexpr float kButtonRowY = 50.0f;
constexpr float kButtonPitch = 100.0f;

// Takes every key press (and the other mouse buttons' presses) while the
// dialog shows: nothing under the dialog hears them. Escape, Backspace and
// the right button press the dialog's cancel button, when it has one.
class DialogKeys final : public Component
{
public:
    explicit DialogKeys(UIDialog& owner) : owner(owner)
    {
        SetName(Pelvane::AsciiString("keys"));
        SetInputEnabled(true);
    }

    bool WantsInputEvent(const Pelvane::InputEvent& event) override
    {
        // Every key and mouse button but the first, which is the pointer's
        // touch and reaches the dialog's buttons and shade.
        return (event.eventType & Pelvane::InputEvent::BUTTON) != 0 &&
               event.GetCode() != Pelvane::InputControl::MouseButton1;
    }

    void OnInputEvent(const Pelvane::InputEvent& event, bool& handled) override
    {
        // Set for releases as well as presses, so that the screens below hear neither; only a
        // press goes on to cancel.
        handled = true;
        const uint32_t code = event.GetCode();
        // The right button is the second mouse button.
        const bool back = code == Pelvane::InputControl::KeyEscape || code == Pelvane::InputControl::KeyBackspace ||
                          code == Pelvane::InputControl::MouseButton1 + 1;
        if (back && (event.GetState() & Pelvane::InputEvent::PRESSED) != 0)
            owner.Cancel();
    }

private:
    UIDialog& owner;
};

void SetLabel(Component* parent, const char* path, const std::string& text)
{
    Component* found = parent != nullptr ? parent->FindComponent(Pelvane::AsciiString(path)) : nullptr;
    if (found == nullptr || !found->IsOfType(&ComponentTypes::ComponentText))
        return;
    auto* label = static_cast<ComponentText*>(found);
    // The dialog's text is shown as given, so localising is switched off before the text is set.
    label->GetLocaliseTextProperty()->SetValue(false);
    label->SetText(Pelvane::AsciiString(text.c_str()));
}

} // namespace

UIDialog& UIDialog::GetInstance()
{
    static UIDialog dialog;
    return dialog;
}

void UIDialog::Install()
{
    Pelvane::Dialog::SetPresenter(Pelvane::Dialog::Presenter(this, &UIDialog::OnPresent));
}

void UIDialog::Uninstall()
{
    // The presenter holds a pointer to this object, so an empty one takes its place. The pointers
    // are only forgotten, nothing is deleted, and layer -1 makes the next Show choose a layer
    // afresh.
    Pelvane::Dialog::SetPresenter(Pelvane::Dialog::Presenter());
    shown = nullptr;
    screen = nullptr;
    keys = nullptr;
    layer = -1;
}

void UIDialog::SetListeners(const Listener& shownListener, const Listener& pressedListener)
{
    onShown = shownListener;
    onPressed = pressedListener;
}

void UIDialog::OnPresent(Pelvane::Dialog* dialog)
{
    Show(dialog);
}

ComponentScreen* UIDialog::EnsureScreen()
{
    UIManager& ui = UIManager::GetInstance();
    // The kept pointer is only compared with the manager's own, not followed, so a screen that has
    // been unloaded meanwhile is noticed here and loaded again.
    if (screen != nullptr && ui.FindScreen(kScreenName) == screen)
        return screen;
    screen = ui.LoadScreen(kScreenName);
    keys = nullptr;
    if (screen == nullptr)
        return nullptr;
    for (const char* name : kButtonNames)
    {
        Component* found = screen->FindDescendant(Pelvane::AsciiString(name));
        if (found != nullptr && found->IsOfType(&ComponentTypes::ComponentButton))
            static_cast<ComponentButton*>(found)->onButtonPressedEvent.Register(
                ButtonPressedEvent::DelegateType(this, &UIDialog::OnButtonPressed));
    }
    // Reached only after a fresh load, as is the registering above; a reused screen would
    // otherwise get a second key catcher and report each press twice.
    keys = new DialogKeys(*this);
    screen->AddChild(keys);
    return screen;
}

bool UIDialog::Show(Pelvane::Dialog* dialog)
{
    if (dialog == nullptr)
        return false;
    ComponentScreen* target = EnsureScreen();
    if (target == nullptr)
    {
        PELVANE_LOG_ERROR("The dialog \"%s\" cannot be shown: the screen \"%s\" did not load",
                          dialog->GetTitle().c_str(), kScreenName);
        return false;
    }
    shown = dialog;
    SetLabel(target, "panel.title", dialog->GetTitle());
    SetLabel(target, "panel.message", dialog->GetMessage());
    const int32_t count = dialog->GetButtonCount();
    // The used buttons side by side, centred under the message.
    const float first = -0.5f * kButtonPitch * static_cast<float>(count - 1);
    for (int32_t i = 0; i < Pelvane::Dialog::kMaxButtons; ++i)
    {
        Component* button = target->FindDescendant(Pelvane::AsciiString(kButtonNames[i]));
        if (button == nullptr)
            continue;
        const bool used = i < count;
        // The screen is reused, so buttons left over from a dialog with more of them must be
        // switched off.
        button->SetEnabled(used);
        if (!used)
            continue;
        // Three buttons stand at x = -100, 0 and 100, two at -50 and 50, and a single one at 0.
        if (button->IsOfType(&ComponentTypes::ComponentVisual))
            static_cast<ComponentVisual*>(button)->SetPosition(
                Pelvane::Vector3{first + kButtonPitch * static_cast<float>(i), kButtonRowY, 0.0f});
        SetLabel(button, "label", dialog->GetButtonText(i));
    }
    UIManager& ui = UIManager::GetInstance();
    // Over everything drawn so far, and not lowered while dialogs follow
    // one another.
    const int32_t above = ui.GetFrameStats().GetHighestLayer() + 1;
    // If the dialog is showing on layer 8 and the highest layer drawn is now 5, it stays on 8; had
    // it been hidden, it would take 6.
    if (layer < 0 || !target->GetEnabledValue() || above > layer)
        layer = above;
    target->SetLayer(layer);
    target->SetEnabled(true);
    ui.QueueBringToFront(target);
    if (!onShown.IsEmpty())
        onShown.Call(count);
    return true;
}

bool UIDialog::Press(int32_t index)
{
    // Kept in a local because shown is cleared, and perhaps set to the next dialog, before this
    // one is deleted.
    Pelvane::Dialog* dialog = shown;
    if (dialog == nullptr || index < 0 || index >= dialog->GetButtonCount())
        return false;
    if (!onPressed.IsEmpty())
        onPressed.Call(index);
    dialog->Press(index);
    // The next dialog, if any, takes the screen from here.
    shown = nullptr;
    // The dialog is deleted only after the manager has been told, since the call still takes its
    // pointer. A non-null shown afterwards means the next dialog already has the screen, which
    // must then stay enabled.
    Pelvane::DialogManager::GetInstance().OnDialogClosed(dialog);
    delete dialog;
    if (shown == nullptr)
        Hide();
    return true;
}

bool UIDialog::Withdraw(Pelvane::Dialog* dialog)
{
    Pelvane::DialogManager& dialogs = Pelvane::DialogManager::GetInstance();
    if (dialog == nullptr || !dialogs.IsQueued(dialog))
        return false;
    // Remembered before shown is cleared: withdrawing a dialog that is still waiting must leave
    // the one on screen alone.
    const bool onScreen = dialog == shown;
    if (onScreen)
        shown = nullptr;
    dialogs.OnDialogClosed(dialog);
    delete dialog;
    if (onScreen && shown == nullptr)
        Hide();
    return true;
}

bool UIDialog::Cancel()
{
    // A negative index means that the dialog has no cancel button; the key is then swallowed and
    // nothing is pressed.
    return shown != nullptr && shown->GetCancelButtonIndex() >= 0 && Press(shown->GetCancelButtonIndex());
}

void UIDialog::OnButtonPressed(ComponentButton* button, bool& handled)
{
    for (int32_t i = 0; i < Pelvane::Dialog::kMaxButtons; ++i)
    {
        // A name's place in kButtonNames is the index of the dialog's button, the same order in
        // which Show fills the labels.
        if (button->GetName() == kButtonNames[i])
        {
            handled = Press(i);
            return;
        }
    }
}

void UIDialog::Hide()
{
    // Only disabled, not unloaded, so that EnsureScreen can use it again; the lookup comes first
    // because the screen may have gone meanwhile.
    if (screen != nullptr && UIManager::GetInstance().FindScreen(kScreenName) == screen)
        screen->SetEnabled(false);
}

} // namespace KestUI
