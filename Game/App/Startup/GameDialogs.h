// The game's dialogs: the online services' questions (DialogPresenter) are
// queued as drawn dialogs (DialogManager, UIDialog on the screen
// "systemDialog") in place of the default presenter, which draws nothing.
//
// The trace keeps "dialog KIND" for each question asked, and gets
// "dialog-shown BUTTONS" when a dialog comes on screen and "dialog-choice
// INDEX" when one of its buttons is pressed. A dialog that comes over a game
// in play pauses it as losing the focus does (GameApplication::Pause): the
// pause screen comes up under the dialog and stays once the dialog is gone,
// when the sounds come back (GameApplication::Resume). Main thread only.
#pragma once

#include "Services/Framework/DialogPresenter.h"

class GameDialogPresenter final : public Pelvane::DialogPresenter
{
public:
    void ShowDialog(const Dialog& dialog, const ButtonHandler& pressed) override;
    void WithdrawDialog(const ButtonHandler& pressed) override;
};

// Installs the presenter, the drawn dialog and the "OK" of buttonless
// dialogs in the player's language; RemoveGameDialogs takes them out and
// drops the dialogs still queued.
void InstallGameDialogs();
void RemoveGameDialogs();
// Each frame: pauses a game in play under a dialog, and gives the sounds
// back once the dialogs that paused it are gone.
void UpdateGameDialogs();
// After the game's frame is drawn: the dialog's layer when it lies above
// the layers the game draws itself.
void DrawGameDialogs();

// A save of the player's record failed (the save folder cannot be written):
// the first time in a run, once the dialogs are up, the player is told
// that nothing of this game is kept (the dialog "save-failed", with the
// default button). Later failures are only logged.
void NoteSaveFailed();
