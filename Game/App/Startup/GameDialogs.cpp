/*
 * Turns requests for dialogs into queued dialogs that the UI draws, and ties them to the running
 * game. InstallGameDialogs has to come first, since the per-frame update and draw do nothing
 * without it. The update tells of a failed save, pauses a game in play while a dialog shows, and
 * resumes the application once none does. RemoveGameDialogs undoes the installation and empties
 * the queue.
 */
#include "Game/App/Startup/GameDialogs.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/App/GameApplication.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/App/Text/GameText.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Platform/Views/Dialog.h"
#include "Platform/Views/DialogManager.h"
#include "Services/Framework/ServicesTrace.h"
#include "UI/Components/Platform/UIDialog.h"

#include <cstring>
#include <list>

namespace
{

// The last UI layer the game's frame draws (GameScene): a dialog above it
// is drawn here.
constexpr int32_t kLastGameLayer = 5;
// The UI's depths of a layer's first and last draws, as the game's.
constexpr float kFirstDepth = 0.4f;
constexpr float kLastDepth = 0.3f;

GameDialogPresenter presenter;
bool installed = false;
// The game was paused for a dialog, and waits for the sounds to come back.
bool pausedForDialog = false;

void OnDialogShown(int buttons)
{
    GameTrace::OnDialogShown(buttons);
}

void OnDialogChoice(int index)
{
    GameTrace::OnDialogChoice(index);
}

// A failed save waits to be told; told once a run.
bool saveFailedPending = false;
// Never set back in this code, so the message is not repeated even after the dialogs are removed
// and installed again.
bool saveFailedTold = false;

void TellSaveFailed()
{
    // Reached from UpdateGameDialogs after its installed test, so a failure noted earlier waits
    // here until a dialog can be drawn.
    if (!saveFailedPending || saveFailedTold)
        return;
    saveFailedPending = false;
    saveFailedTold = true;
    Pelvane::DialogPresenter::Dialog dialog;
    dialog.kind = "save-failed";
    dialog.title = GameText::Get("UI_SAVE_FAILED_TITLE", 0);
    dialog.message = GameText::Get("UI_SAVE_FAILED", 0);
    presenter.ShowDialog(dialog, Pelvane::DialogPresenter::ButtonHandler());
}

// A game whose pause button would pause it now.
bool IsGameInPlay()
{
    // A game that is already paused does not count, so a dialog over the pause screen neither
    // pauses again nor causes a Resume later.
    if (game_work.paused != 0 || !game_work.isGamePlaying.Get() || game_work.pauseAllowed == 0)
        return false;
    return GetStartupGameUI().IsIngameHudLoaded();
}

} // namespace

void GameDialogPresenter::ShowDialog(const Dialog& dialog, const ButtonHandler& pressed)
{
    Pelvane::AsciiString line("dialog ");
    line.Append(dialog.kind);
    Pelvane::WriteServicesTrace(line.CStr());
    Pelvane::DialogManager& dialogs = Pelvane::DialogManager::GetInstance();
    Pelvane::Dialog* made = dialogs.CreateDialog(dialog.title, dialog.message, 0);
    if (made == nullptr)
        return;
    // Kept within 0 to 2: a count of 3 adds two buttons, and -1 adds none.
    const int count = dialog.buttonCount < 0 ? 0 : (dialog.buttonCount > 2 ? 2 : dialog.buttonCount);
    for (int i = 0; i < count; ++i)
        made->AddButton(dialog.buttons[i], pressed);
    // The cancel index must name a button that was added: with one button, index 1 becomes -1,
    // which stands for none.
    made->SetCancelButtonIndex(dialog.cancelButton < count ? dialog.cancelButton : -1);
    dialogs.QueueDialog(made);
}

void GameDialogPresenter::WithdrawDialog(const ButtonHandler& pressed)
{
    if (pressed.IsEmpty())
        return;
    // The loop walks a copy, because withdrawing a dialog can change the queue. Each dialog
    // answered by this handler is withdrawn, not just the first.
    const std::list<Pelvane::Dialog*> queued = Pelvane::DialogManager::GetInstance().GetQueue();
    for (Pelvane::Dialog* dialog : queued)
        if (dialog->IsAnsweredBy(pressed))
            KestUI::UIDialog::GetInstance().Withdraw(dialog);
}

void InstallGameDialogs()
{
    if (installed)
        return;
    installed = true;
    KestUI::UIDialog& drawn = KestUI::UIDialog::GetInstance();
    drawn.Install();
    drawn.SetListeners(KestUI::UIDialog::Listener(&OnDialogShown), KestUI::UIDialog::Listener(&OnDialogChoice));
    const char* ok = GameText::Get("DIALOG_OK", 0);
    // A missing text is passed as null, so the lookup's placeholder never appears on a button.
    Pelvane::DialogManager::GetInstance().SetDefaultButtonText(
        ok != nullptr && std::strcmp(ok, GameText::NotFound) != 0 ? ok : nullptr);
    // Set last, so that no question reaches this presenter before the drawn dialog is installed.
    Pelvane::DialogPresenter::Set(&presenter);
}

void RemoveGameDialogs()
{
    if (!installed)
        return;
    installed = false;
    // A presenter that someone else has set in the meantime stays in place.
    if (&Pelvane::DialogPresenter::Get() == &presenter)
        Pelvane::DialogPresenter::Set(nullptr);
    KestUI::UIDialog& drawn = KestUI::UIDialog::GetInstance();
    drawn.SetListeners(KestUI::UIDialog::Listener(), KestUI::UIDialog::Listener());
    drawn.Uninstall();
    Pelvane::DialogManager& dialogs = Pelvane::DialogManager::GetInstance();
    // OnDialogClosed comes before the delete so that the queue does not keep a pointer to a
    // deleted dialog. The loop relies on that call to bring the next dialog to the front.
    while (Pelvane::Dialog* left = dialogs.GetFrontDialog())
    {
        dialogs.OnDialogClosed(left);
        delete left;
    }
    pausedForDialog = false;
}

void NoteSaveFailed()
{
    // Repeated failures return here, so the warning is written once however often saving fails.
    if (saveFailedTold || saveFailedPending)
        return;
    PELVANE_LOG_WARNING("Saving: the save folder cannot be written; nothing of this run is kept");
    saveFailedPending = true;
}

void UpdateGameDialogs()
{
    if (!installed)
        return;
    TellSaveFailed();
    GameApplication* application = GameApplication::GetInstance();
    if (application == nullptr)
        return;
    if (KestUI::UIDialog::GetInstance().IsShowing())
    {
        // Tested on each frame a dialog shows, so a game that comes into play under an open dialog
        // is paused then. The flag lets the pause happen once, and it holds across dialogs that
        // follow one another without a gap.
        if (!pausedForDialog && IsGameInPlay())
        {
            application->Pause();
            pausedForDialog = true;
        }
        return;
    }
    if (pausedForDialog)
    {
        pausedForDialog = false;
        application->Resume();
    }
}

void DrawGameDialogs()
{
    const KestUI::UIDialog& drawn = KestUI::UIDialog::GetInstance();
    // Layers up to 5 belong to the game's own frame and would be drawn twice here; a dialog on
    // layer 6 is drawn by this call.
    if (installed && drawn.IsShowing() && drawn.GetLayer() > kLastGameLayer)
        GetGameUI().DrawLayer(drawn.GetLayer(), kFirstDepth, kLastDepth);
}
