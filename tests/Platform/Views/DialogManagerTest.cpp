// The dialog queue with a presenter of the test's that records what is put
// on screen and closes dialogs as the drawn dialog does: Press, then
// OnDialogClosed, then delete.
#include "Platform/Views/Dialog.h"
#include "Platform/Views/DialogManager.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Pelvane::Dialog;
using Pelvane::DialogManager;

namespace
{

// Plays the part of the drawn dialog. The presenter stores the shown dialog in onScreen, Close
// acts out a tap on one of its buttons, and the button callbacks write to calls. Presenter and
// callbacks are bound to the rig's address, so it has to stay in place while dialogs are queued.
struct Rig
{
    // Titles in the order they were shown, and "title:index" of each call
    // (the title of the dialog last closed, or set by the test).
    std::vector<std::string> shown;
    std::vector<std::string> calls;
    Dialog* onScreen = nullptr;

    void OnShow(Dialog* dialog)
    {
        onScreen = dialog;
        shown.push_back(dialog->GetTitle());
    }

    void Close(int32_t index)
    {
        // Taken into a local and cleared before the queue hears of the closing: OnDialogClosed may
        // present the next dialog through OnShow, which sets onScreen again, and clearing it
        // afterwards would lose that one.
        Dialog* dialog = onScreen;
        ASSERT_NE(dialog, nullptr);
        onScreen = nullptr;
        // Set before Press, because Record reads it while the press is running.
        lastTitle = dialog->GetTitle();
        dialog->Press(index);
        // The queue has to let go of the dialog before it is deleted, or it would keep a dangling
        // pointer.
        DialogManager::GetInstance().OnDialogClosed(dialog);
        delete dialog;
    }

    // A callback that records "title:index".
    DialogManager::Callback Recorder() { return DialogManager::Callback(this, &Rig::Record); }
    // The callback is given just the index, so the title comes from lastTitle. A test that calls
    // Press itself has to set lastTitle first.
    void Record(int index)
    {
        calls.push_back(lastTitle + ":" + std::to_string(index));
    }
    std::string lastTitle;
};

class DialogQueue : public testing::Test
{
protected:
    void SetUp() override { Dialog::SetPresenter(Dialog::Presenter(&rig, &Rig::OnShow)); }
    void TearDown() override
    {
        // Drained while the presenter is still set, since closing the front dialog can show the
        // next one through the rig. The manager is shared between tests, so nothing may stay
        // queued with callbacks into this rig.
        Drain();
        DialogManager::GetInstance().SetDefaultButtonText(nullptr);
        Dialog::SetPresenter(Dialog::Presenter());
    }

    // Closes without Press, so no button callback runs and calls stays as it was. The loop relies
    // on OnDialogClosed taking the front dialog out; it ends when the front is null.
    static void Drain()
    {
        DialogManager& dialogs = DialogManager::GetInstance();
        while (Dialog* left = dialogs.GetFrontDialog())
        {
            dialogs.OnDialogClosed(left);
            delete left;
        }
    }

    // A two-button dialog queued under that title.
    void Queue(const char* title)
    {
        // With 1 as the last argument the dialog goes straight into the queue and the caller gets
        // null; with 0, as in the tests below, the caller gets the dialog and owns it.
        EXPECT_EQ(DialogManager::GetInstance().CreateDialog2(title, "message", "Yes", rig.Recorder(), "No",
                                                             rig.Recorder(), 1),
                  nullptr);
    }

    Rig rig;
};

struct QueueCase
{
    const char* name;
    // Runs once A, B and C are queued, with A already on screen.
    std::function<void(Rig&)> act;
    std::vector<std::string> shown;
    std::vector<std::string> calls;
};

TEST_F(DialogQueue, ShowsOneDialogAtATimeInQueueOrder)
{
    // Each case starts from an empty queue.
    const std::vector<QueueCase> cases = {
        {"three queued: only the first shows", [](Rig&) {}, {"A"}, {}},
        {"a press calls its button with its index, then the second shows",
         [](Rig& rig) {
             // Presses A's "No": "A:1" is recorded, then B shows and stays up until Drain.
             rig.Close(1);
         },
         {"A", "B"},
         {"A:1"}},
        {"pressed in turn, each shows after the one before",
         [](Rig& rig) {
             rig.Close(0);
             rig.Close(1);
             rig.Close(0);
         },
         {"A", "B", "C"},
         {"A:0", "B:1", "C:0"}},
        {"closing a dialog not in the queue changes nothing",
         [](Rig&) {
             // Made with 0, so it stays outside the queue and this case deletes it itself.
             Dialog* stray = DialogManager::GetInstance().CreateDialog("stray", "", 0);
             DialogManager::GetInstance().OnDialogClosed(stray);
             DialogManager::GetInstance().OnDialogClosed(nullptr);
             delete stray;
         },
         {"A"},
         {}},
    };
    for (const QueueCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigned in place, so the presenter's pointer to the rig stays good. It has to come
        // before Queue("A"), which shows A at once and writes to shown.
        rig = Rig();
        Queue("A");
        Queue("B");
        Queue("C");
        c.act(rig);
        EXPECT_EQ(rig.shown, c.shown);
        EXPECT_EQ(rig.calls, c.calls);
        // Draining shows the dialogs still waiting and so adds to rig.shown. That is why it
        // follows the checks and why the next case starts with a fresh rig.
        Drain();
    }
}

TEST_F(DialogQueue, ADialogKeptByItsCallerIsNeverShown)
{
    Dialog* kept = DialogManager::GetInstance().CreateDialog1("kept", "message", "OK", rig.Recorder(), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetButtonCount(), 1);
    EXPECT_TRUE(rig.shown.empty());
    EXPECT_EQ(DialogManager::GetInstance().GetQueuedCount(), 0u);
    // Others come and go without it.
    Queue("A");
    rig.Close(0);
    EXPECT_EQ(rig.shown, std::vector<std::string>{"A"});
    EXPECT_EQ(DialogManager::GetInstance().GetQueuedCount(), 0u);
    delete kept;
}

TEST_F(DialogQueue, TheOnlyButtonOfAOneButtonDialogIsTheCancelButton)
{
    DialogManager::GetInstance().CreateDialog1("one", "message", "Fine", rig.Recorder(), 1);
    ASSERT_NE(rig.onScreen, nullptr);
    EXPECT_EQ(rig.onScreen->GetCancelButtonIndex(), 0);
    EXPECT_EQ(rig.onScreen->GetButtonText(0), "Fine");
    rig.Close(0);
    EXPECT_EQ(rig.calls, std::vector<std::string>{"one:0"});
}

TEST_F(DialogQueue, ClosingAWaitingDialogLeavesTheOneOnScreen)
{
    // Both are made with 0 to get their pointers, then handed to the queue. A shows at once and B
    // waits behind it.
    Dialog* first = DialogManager::GetInstance().CreateDialog1("A", "", "OK", rig.Recorder(), 0);
    Dialog* second = DialogManager::GetInstance().CreateDialog1("B", "", "OK", rig.Recorder(), 0);
    DialogManager::GetInstance().QueueDialog(first);
    DialogManager::GetInstance().QueueDialog(second);
    // B leaves from behind the front, so nothing new is presented. A stays queued and is deleted
    // by the Drain in TearDown.
    DialogManager::GetInstance().OnDialogClosed(second);
    delete second;
    EXPECT_EQ(rig.shown, std::vector<std::string>{"A"});
    EXPECT_EQ(DialogManager::GetInstance().GetFrontDialog(), first);
}

TEST_F(DialogQueue, AFourthButtonIsRefusedAndLogged)
{
    PelvaneTest::LogCapture log;
    Dialog* dialog = DialogManager::GetInstance().CreateDialog3("full", "", "a", rig.Recorder(), "b", rig.Recorder(),
                                                                "c", rig.Recorder(), 0);
    ASSERT_NE(dialog, nullptr);
    // The refused add returns 3, which is the button count and no valid index, as the buttons are
    // 0 to 2.
    EXPECT_EQ(dialog->AddButton("d", rig.Recorder()), 3);
    EXPECT_EQ(dialog->GetButtonCount(), 3);
    EXPECT_EQ(dialog->GetButtonText(2), "c");
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
    delete dialog;
}

TEST_F(DialogQueue, PressesOutsideTheButtonsOrWithoutCallbacksAreIgnored)
{
    Dialog* dialog = DialogManager::GetInstance().CreateDialog("texts", "", 0);
    dialog->AddButton("recorded", rig.Recorder());
    dialog->AddButton("silent", DialogManager::Callback());
    // Set by hand, since these presses don't go through Rig::Close.
    rig.lastTitle = "texts";
    PelvaneTest::LogCapture log;
    // With two buttons the valid indices are 0 and 1, so -1 and 2 are the nearest misses on either
    // side.
    for (int32_t index : {-1, 2, 3, 1000})
        dialog->Press(index);
    // Button 1 exists but has an empty callback, so the press has nothing to call.
    dialog->Press(1);
    EXPECT_TRUE(rig.calls.empty());
    dialog->Press(0);
    EXPECT_EQ(rig.calls, std::vector<std::string>{"texts:0"});
    delete dialog;
}

TEST_F(DialogQueue, AButtonlessDialogGetsTheDefaultButtonAndLetsTheQueueGoOn)
{
    DialogManager& dialogs = DialogManager::GetInstance();
    dialogs.SetDefaultButtonText("D'accord");
    // Shown at once with no button of its own. The default text was set beforehand, so the added
    // button carries it.
    dialogs.CreateDialog("bare", "message", 1);
    Queue("next");
    ASSERT_NE(rig.onScreen, nullptr);
    EXPECT_EQ(rig.onScreen->GetButtonCount(), 1);
    EXPECT_EQ(rig.onScreen->GetButtonText(0), "D'accord");
    // The added button has no callback of the rig's, so the press records nothing, but the closing
    // still brings up "next".
    rig.Close(0);
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"bare", "next"}));

    // An empty text falls back to "OK".
    dialogs.SetDefaultButtonText("");
    EXPECT_EQ(dialogs.GetDefaultButtonText(), "OK");
}

} // namespace
