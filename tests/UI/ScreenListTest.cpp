/*
 * Tests how the UI manager creates, finds, updates and removes screens, whether asked by direct
 * call, by script command or through the console flag. The fixture starts a manager for each test,
 * and the tests read the outcome from the names of the root's children, from the events an
 * EventRecord collects and from observers that follow screens by name. Much depends on timing: a
 * removal that is queued, or asked for inside an update, is carried out when that pass of Update
 * ends, so the tree is checked after it.
 */
#include "ScreenTestSupport.h"
#include "UIManagerFixture.h"

#include "UI/IUICommand.h"
#include "UI/ScreenObserver.h"
#include "UI/UIScriptCommands.h"

#include <functional>
#include <map>

using namespace KestUI;
using Pelvane::AsciiString;
using ScreenTest::AddScreen;
using ScreenTest::EventRecord;
using ScreenTest::SetValue;
using Strings = std::vector<std::string>;

namespace
{

class ScreenListTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function; without this check
        // Init would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        manager = &Init();
        // Uses "ProfilerStart" as a probe: any result but UICommandResultContinue is taken to mean
        // that the script commands are not registered yet, so repeated set-ups do not register
        // them twice.
        if (manager->ExecuteCommand(nullptr, "ProfilerStart", {}) != UICommandResultContinue)
            RegisterScriptCommands(*manager);
    }

    void TearDown() override
    {
        // The console flag is static and would otherwise stay set for the next test.
        UIManager::SetConsoleActive(false);
        UIManagerFixture::TearDown();
    }

    // Names come in sibling order, so comparing the result checks the order of the screens too.
    // They are copied, so the list outlives the components.
    Strings RootChildren() const
    {
        Strings names;
        for (Component* c = manager->GetRoot()->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
            names.emplace_back(c->GetName().CStr());
        return names;
    }

    UIManager* manager = nullptr;
};

// Follows a screen by name, counts its updates and detachments, and runs an
// action at its next update.
class UpdateWatch : public ScreenObserver
{
public:
    explicit UpdateWatch(const char* name) : ScreenObserver(name) {}

    void OnScreenUpdate(float) override
    {
        ++updates;
        // The exchange empties the member before the call, so an action runs at one update only
        // and may set a new one while it runs.
        if (action)
            std::exchange(action, nullptr)();
    }
    void OnScreenDetached() override { ++detached; }

    int updates = 0;
    int detached = 0;
    std::function<void()> action;
};

// All the failed calls use one name and share one record, which keeps the path made from that name
// beside a null screen.
TEST_F(ScreenListTest, AScreenWithoutAFileGivesNothingButAnEmptyRecord)
{
    EventRecord record;
    EXPECT_FALSE(manager->ScreenFileExists("Nowhere"));
    EXPECT_EQ(manager->DisplayScreen("Nowhere"), nullptr);
    EXPECT_EQ(manager->LoadScreen("Nowhere"), nullptr);
    EXPECT_EQ(manager->FindScreen("Nowhere"), nullptr);
    const auto& records = manager->GetScreenRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.begin()->second.filePath, AsciiString("UI/screens/Nowhere.uiscreen"));
    EXPECT_EQ(records.begin()->second.screen, nullptr);
    EXPECT_TRUE(RootChildren().empty());
    EXPECT_TRUE(record.Take().empty());
}

TEST_F(ScreenListTest, DisplayOrCreateMakesOneEnabledScreenFoundInAnyLetterCase)
{
    EventRecord record;
    ComponentScreen* screen = manager->DisplayOrCreateScreen("Pause");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsEnabled());
    EXPECT_EQ(screen->GetVersion().major, 1);
    EXPECT_EQ(screen->GetVersion().revision, 1);
    EXPECT_EQ(record.Take(),
              (Strings{"screenLoaded", "screenDisplayed", "screenEnabled"}));

    EXPECT_EQ(manager->FindScreen("PAUSE"), screen);
    EXPECT_EQ(manager->DisplayOrCreateScreen("pause"), screen);
    EXPECT_TRUE(record.Take().empty());
    screen->SetEnabled(false);
    record.Take();
    // A disabled screen is enabled again rather than made anew, so the root still has one child.
    EXPECT_EQ(manager->DisplayOrCreateScreen("Pause"), screen);
    EXPECT_TRUE(screen->IsEnabled());
    EXPECT_EQ(RootChildren(), Strings{"Pause"});
}

TEST_F(ScreenListTest, RemovalRaisesTheEventsAndForgetsTheRecord)
{
    EventRecord record;
    ComponentScreen* screen = manager->DisplayOrCreateScreen("Menu");
    ASSERT_NE(screen, nullptr);
    // Adds the screen's own OnScreenRemoved to the record. The queued removal test does not watch
    // its screen and so sees "screenRemoved" alone.
    record.Watch(*screen);
    UpdateWatch watch("Menu");
    ASSERT_EQ(watch.GetScreen(), screen);
    AddScreen<Component>("Plain")->FinishLoading();
    record.Take();

    manager->RemoveScreen("Plain"); // not a screen
    manager->RemoveScreen("");
    EXPECT_EQ(RootChildren(), (Strings{"Menu", "Plain"}));

    manager->RemoveScreen("menu");
    EXPECT_EQ(record.Take(), (Strings{"screenRemoved", "OnScreenRemoved"}));
    EXPECT_EQ(watch.detached, 1);
    EXPECT_EQ(RootChildren(), Strings{"Plain"});
    EXPECT_EQ(manager->FindScreen("Menu"), nullptr);
    EXPECT_TRUE(manager->GetScreenRecords().empty());
}

TEST_F(ScreenListTest, AQueuedRemovalIsDoneOnceAtTheEndOfThePass)
{
    EventRecord record;
    manager->DisplayOrCreateScreen("Menu");
    record.Take();
    manager->QueueScreenRemoval("Menu");
    manager->QueueScreenRemoval("Menu");
    manager->QueueScreenRemoval("menu"); // another name: queued, finds nothing
    // The queue compares names exactly, while screen lookup ignores case: the second "Menu" is
    // dropped as a duplicate and "menu" takes an entry of its own, which makes two.
    EXPECT_EQ(manager->GetScreensToRemove().size(), 2u);
    manager->Update(0.0f);
    EXPECT_EQ(record.Take(), Strings{"screenRemoved"});
    EXPECT_TRUE(RootChildren().empty());
    EXPECT_TRUE(manager->GetScreensToRemove().empty());
}

// During the walk RemoveScreen only defers. The root's child list stays whole until the pass ends,
// so the walk can still step from First to Second.
TEST_F(ScreenListTest, RemovingAScreenDuringTheWalkWaitsForItsEnd)
{
    ComponentScreen* first = manager->DisplayOrCreateScreen("First");
    ComponentScreen* second = manager->DisplayOrCreateScreen("Second");
    UpdateWatch firstWatch("First");
    UpdateWatch secondWatch("Second");
    ASSERT_EQ(firstWatch.GetScreen(), first);
    ASSERT_EQ(secondWatch.GetScreen(), second);
    // Both removed from inside the walk, the running screen included.
    firstWatch.action = [this] {
        manager->RemoveScreen("Second");
        manager->RemoveScreen("First");
        EXPECT_EQ(RootChildren(), (Strings{"First", "Second"}));
    };
    manager->Update(0.1f);
    EXPECT_EQ(firstWatch.updates, 1);
    EXPECT_EQ(secondWatch.updates, 1) << "still linked and updated in the pass";
    EXPECT_EQ(firstWatch.detached, 1);
    EXPECT_EQ(secondWatch.detached, 1);
    EXPECT_TRUE(RootChildren().empty());
}

TEST_F(ScreenListTest, ScreensMadeDuringTheWalkAreNeitherSkippedNorUpdatedTwice)
{
    ComponentScreen* a = manager->DisplayOrCreateScreen("A");
    ComponentScreen* b = manager->DisplayOrCreateScreen("B");
    // With equal priorities A and B keep the order in which they were made, which leaves the front
    // of the list to a screen of priority 0.
    SetValue(*a, "screenPriority", 5);
    SetValue(*b, "screenPriority", 5);
    std::map<std::string, UpdateWatch> watches;
    for (const char* name : {"A", "B", "Early"})
        watches.try_emplace(name, name);
    // A makes one screen that sorts before it (priority 0 < 5) during its
    // update; its observer attaches as it loads.
    watches.at("A").action = [this] { ASSERT_NE(manager->DisplayOrCreateScreen("Early"), nullptr); };
    // Early is linked in front of A, where the walk has already been, so it counts 0 while B is
    // still reached once. The next pass starts from the front and brings the counts to 2, 2 and 1.
    manager->Update(0.1f);
    EXPECT_EQ(RootChildren(), (Strings{"Early", "A", "B"}));
    EXPECT_EQ(watches.at("A").updates, 1);
    EXPECT_EQ(watches.at("B").updates, 1);
    EXPECT_EQ(watches.at("Early").updates, 0) << "joins at the next pass";
    manager->Update(0.1f);
    for (const char* name : {"A", "B"})
        EXPECT_EQ(watches.at(name).updates, 2) << name;
    EXPECT_EQ(watches.at("Early").updates, 1);
}

TEST_F(ScreenListTest, TheConsoleShowsOneDebuggerScreenAndHidesIt)
{
    EventRecord record;
    // The command shows the screen at once, without an Update; the second call finds it there and
    // raises no further events.
    EXPECT_EQ(manager->ExecuteCommand(nullptr, "ActivateConsole", {}), UICommandResultContinue);
    EXPECT_EQ(manager->ExecuteCommand(nullptr, "ActivateConsole", {}), UICommandResultContinue);
    EXPECT_EQ(RootChildren(), Strings{"uidebugger"});
    EXPECT_EQ(record.Take(), (Strings{"screenLoaded", "screenDisplayed", "screenEnabled"}));
    EXPECT_TRUE(UIManager::IsConsoleActive());

    // The pass acts on the flag once: shown already, nothing changes.
    manager->Update(0.0f);
    EXPECT_EQ(RootChildren(), Strings{"uidebugger"});

    UIManager::SetConsoleActive(false);
    manager->Update(0.0f); // queues the removal, done at the end of the pass
    EXPECT_TRUE(RootChildren().empty());
    record.Take();
    manager->Update(0.0f);
    EXPECT_TRUE(record.Take().empty());

    // Unlike the command, setting the flag shows nothing by itself; the next Update acts on it.
    UIManager::SetConsoleActive(true);
    manager->Update(0.0f);
    EXPECT_EQ(RootChildren(), Strings{"uidebugger"});
}

TEST_F(ScreenListTest, HideAndTransitionToScreenCommands)
{
    ComponentScreen* menu = manager->DisplayOrCreateScreen("Menu");
    ComponentScreen* options = manager->DisplayOrCreateScreen("Options");
    // Starts disabled, so that finding it enabled later proves the transition reached it.
    options->SetEnabled(false);
    auto* button = new Component();
    button->SetName(AsciiString("Button"));
    menu->AddChild(button);
    manager->Update(0.1f);

    // From inside the menu: hide its own screen, then go on to "Options".
    EXPECT_EQ(manager->ExecuteCommand(button, "TransitionToScreen", {AsciiString("this"), AsciiString("Options")}),
              UICommandResultContinue);
    // The command only starts the change: Menu is marked as leaving here, and the next Update
    // disables it and enables Options.
    EXPECT_TRUE(menu->IsTransitioningOut());
    manager->Update(0.1f);
    EXPECT_FALSE(menu->IsEnabled());
    EXPECT_TRUE(options->IsEnabled());

    // Without an argument the command hides the screen of the component it is run on, here Options
    // itself.
    EXPECT_EQ(manager->ExecuteCommand(options, "HideScreen", {}), UICommandResultContinue);
    manager->Update(0.1f);
    EXPECT_FALSE(options->IsEnabled());

    // RemoveScreen "this" names the running component's own screen.
    EXPECT_EQ(manager->ExecuteCommand(button, "RemoveScreen", {AsciiString("this")}), UICommandResultContinue);
    // The command queues the removal under the resolved name, "Menu" and not "this"; the screen
    // goes at the end of the next Update.
    EXPECT_EQ(manager->GetScreensToRemove(), std::vector<AsciiString>{AsciiString("Menu")});
    manager->Update(0.1f);
    EXPECT_EQ(RootChildren(), Strings{"Options"});
}

} // namespace
