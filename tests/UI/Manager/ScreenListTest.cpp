/*
 * Exercises the manager's named screens from loading and display to update and removal. The
 * fixture starts a manager with script commands, and WriteScreen compiles XML into the files that
 * LoadScreen then reads. Results are seen in three ways: the events a recorder collected, the
 * names under the root in order, and the counts of an observer that follows one screen. Much
 * depends on timing: a removal asked for outside an update pass is done at once, while one asked
 * for during the walk, or queued, is done at the end of the pass.
 */
#include "UI/Screens/ScreenTestSupport.h"
#include "UIManagerFixture.h"
#include "support/LogCapture.h"

#include "UI/Definitions/ComponentDescription.h"
#include "UI/Scripts/IUICommand.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Screens/UIScreenFile.h"
#include "UI/Manager/ScreenObserver.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <functional>
#include <tinyxml.h>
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
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check Init would still run here.
        if (HasFatalFailure())
            return;
        // Two SKUs, so values written without one (the primary's) compile.
        UIProjectConfig config = Config();
        const char* const skus[][2] = {{"~base", "~default"}, {"~iPad", "~base"}};
        for (const auto& sku : skus)
        {
            SkuRecord& record = config.skuTable[sku[0]];
            record.name = sku[0];
            record.fallbackName = sku[1];
        }
        config.primarySkuName = "~base";
        manager = &Init(config);
        // Running a command tells whether the script commands are there already: they are
        // registered just when "ProfilerStart" does not answer with Continue.
        if (manager->ExecuteCommand(nullptr, "ProfilerStart", {}) != UICommandResultContinue)
            RegisterScriptCommands(*manager);
    }

    void TearDown() override
    {
        // The console flag is set through the class and not through this test's manager, so a test
        // that leaves it on must not pass it to the next one.
        UIManager::SetConsoleActive(false);
        UIManagerFixture::TearDown();
    }

    // Compiles the screen XML into the scratch folder's
    // "UI/screens/<file>.uiscreen"; the bytes written.
    std::vector<uint8_t> WriteScreen(const char* file, const char* xml)
    {
        // The checks are EXPECT because gtest's ASSERT macros need a function returning void.
        // After a failed step the later ones therefore still run, and the first failure reported
        // is the one to look at.
        TiXmlDocument document;
        document.Parse(xml);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        ComponentDescription node;
        EXPECT_EQ(node.ReadXml(document.FirstChildElement(), 0), 1);
        UIScreenFile screenFile;
        EXPECT_TRUE(BuildScreenFile(node, screenFile));
        std::vector<uint8_t> bytes;
        screenFile.Write(bytes);
        WriteFile(ScreenPath(file), bytes);
        return bytes;
    }

    // Has to agree with the path the manager builds from a screen's name: the record of "Nowhere"
    // holds "UI/screens/Nowhere.uiscreen".
    static std::string ScreenPath(const char* file) { return std::string("UI/screens/") + file + ".uiscreen"; }

    // Names come in sibling order, so comparing the whole list checks the sorting of the screens
    // as well as their presence.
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
        // The action is taken out of the member before it runs, so it runs once, and the member is
        // already empty if the action sets a new one or causes another update.
        if (action)
            std::exchange(action, nullptr)();
    }
    void OnScreenDetached() override { ++detached; }

    int updates = 0;
    int detached = 0;
    std::function<void()> action;
};

const char kShop[] = "<screen Id=\"Shop\" version=\"1.2.3.4\">"
                    "<property name=\"transitionIn\" value=\"Zoom\"/>"
                    "<component type=\"ComponentTrigger\" Id=\"Go\"/>"
                    "</screen>";

TEST_F(ScreenListTest, AScreenLoadsOnceFromItsFileAndIsFoundInAnyLetterCase)
{
    WriteScreen("Shop", kShop);
    EventRecord record;
    ComponentScreen* screen = manager->LoadScreen("Shop");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(record.Take(), (Strings{"screenLoaded", "screenDisabled"}));
    EXPECT_FALSE(screen->IsEnabled()) << "a screen arrives disabled";
    EXPECT_EQ(screen->GetTransitionInKind(), ScreenTransitionZoom);
    EXPECT_EQ(screen->GetVersion().major, 1);
    EXPECT_EQ(screen->GetVersion().revision, 4);
    EXPECT_NE(AsTrigger(screen->FindChild(AsciiString("Go"))), nullptr);
    // The first record is Shop's, as nothing else has been loaded.
    EXPECT_EQ(manager->GetScreenRecords().begin()->second.description, nullptr) << "the tree goes once built";

    EXPECT_EQ(manager->LoadScreen("Shop"), screen);
    EXPECT_EQ(manager->LoadScreen("SHOP"), screen);
    EXPECT_EQ(manager->FindScreen("shop"), screen);
    // Take empties the recorder, so this covers just the repeated loads and the lookup: none of
    // them raised an event.
    EXPECT_TRUE(record.Take().empty()) << "loaded once";

    EXPECT_EQ(manager->DisplayScreen("shop"), screen);
    EXPECT_TRUE(screen->IsEnabled());
    EXPECT_EQ(record.Take(), (Strings{"screenDisplayed", "screenEnabled"}));
    EXPECT_EQ(RootChildren(), Strings{"Shop"});
}

TEST_F(ScreenListTest, AScreenTakesTheNameItWasLoadedBy)
{
    // The file is called "Renamed" while the Id inside is "Shop", so the two possible sources of
    // the name can be told apart.
    WriteScreen("Renamed", kShop);
    ComponentScreen* screen = manager->LoadScreen("Renamed");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetName(), AsciiString("Renamed"));
    EXPECT_FALSE(screen->IsRenamable());
    // On a screen that is not renamable, SetName leaves the name as it was.
    screen->SetName(AsciiString("Other"));
    EXPECT_EQ(screen->GetName(), AsciiString("Renamed"));
    EXPECT_EQ(manager->FindScreen("Shop"), nullptr);
}

TEST_F(ScreenListTest, AShortOrForeignFileGivesNoScreenAndALog)
{
    // "Shop" is written for its bytes and not loaded here, so the root stays empty until "Broken"
    // loads at last.
    const std::vector<uint8_t> whole = WriteScreen("Shop", kShop);
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut inside the components", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
        {"cut before the end tag", std::vector<uint8_t>(whole.begin(), whole.end() - 4)},
        {"foreign", std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    // Each round reuses the name "Broken": a failed load must leave nothing that keeps a later
    // load from reading the new bytes.
    for (const auto& c : cases)
    {
        WriteFile(ScreenPath("Broken"), c.bytes);
        PelvaneTest::LogCapture log;
        EXPECT_EQ(manager->LoadScreen("Broken"), nullptr) << c.what;
        EXPECT_TRUE(log.Contains("UI/screens/Broken.uiscreen")) << c.what;
        EXPECT_TRUE(RootChildren().empty()) << c.what;
        EXPECT_EQ(manager->FindScreen("Broken"), nullptr) << c.what;
    }
    // The record stays empty, and the next load tries the file again.
    WriteFile(ScreenPath("Broken"), whole);
    EXPECT_NE(manager->LoadScreen("Broken"), nullptr);

    // A file whose root is not a screen builds nothing.
    WriteScreen("Plain", "<component type=\"ComponentTrigger\" Id=\"Plain\"/>");
    PelvaneTest::LogCapture log;
    EXPECT_EQ(manager->LoadScreen("Plain"), nullptr);
    // "Broken" is there from the successful load above; "Plain" added nothing to the root.
    EXPECT_EQ(RootChildren(), Strings{"Broken"});
}

TEST_F(ScreenListTest, AScreenWithoutAFileGivesNothingButAnEmptyRecord)
{
    EventRecord record;
    EXPECT_FALSE(manager->ScreenFileExists("Nowhere"));
    EXPECT_EQ(manager->DisplayScreen("Nowhere"), nullptr);
    EXPECT_EQ(manager->LoadScreen("Nowhere"), nullptr);
    EXPECT_EQ(manager->FindScreen("Nowhere"), nullptr);
    const auto& records = manager->GetScreenRecords();
    // Display, load and find all asked for the name, yet there is one record. It keeps the path
    // and a null screen, unlike a removal, which erases the record.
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
    // No "screenDisabled" here, unlike a load from a file: a screen made this way is enabled right
    // away.
    EXPECT_EQ(record.Take(),
              (Strings{"screenLoaded", "screenDisplayed", "screenEnabled"}));

    EXPECT_EQ(manager->FindScreen("PAUSE"), screen);
    EXPECT_EQ(manager->DisplayOrCreateScreen("pause"), screen);
    EXPECT_TRUE(record.Take().empty());
    screen->SetEnabled(false);
    // Drops the event of the disabling. The call below must enable the existing screen again and
    // not make a second one.
    record.Take();
    EXPECT_EQ(manager->DisplayOrCreateScreen("Pause"), screen);
    EXPECT_TRUE(screen->IsEnabled());
    EXPECT_EQ(RootChildren(), Strings{"Pause"});
}

TEST_F(ScreenListTest, RemovalRaisesTheEventsAndForgetsTheRecord)
{
    EventRecord record;
    ComponentScreen* screen = manager->DisplayOrCreateScreen("Menu");
    ASSERT_NE(screen, nullptr);
    // Adds the screen's own "OnScreenRemoved" to the record. Without it a removal shows up as
    // "screenRemoved" alone, as in the next test.
    record.Watch(*screen);
    UpdateWatch watch("Menu");
    // The observer is created after its screen and still has it at once, without waiting for a
    // load event.
    ASSERT_EQ(watch.GetScreen(), screen);
    // A plain component under the root, to show that a matching name is not enough for
    // RemoveScreen.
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
    // The queue drops exact duplicates but compares letter case, so three requests leave "Menu"
    // and "menu". Removal itself ignores case, so one of them removes the screen and the other
    // finds none, which gives the single event below.
    EXPECT_EQ(manager->GetScreensToRemove().size(), 2u);
    manager->Update(0.0f);
    EXPECT_EQ(record.Take(), Strings{"screenRemoved"});
    EXPECT_TRUE(RootChildren().empty());
    EXPECT_TRUE(manager->GetScreensToRemove().empty());
}

TEST_F(ScreenListTest, RemovingAScreenDuringTheWalkWaitsForItsEnd)
{
    ComponentScreen* first = manager->DisplayOrCreateScreen("First");
    ComponentScreen* second = manager->DisplayOrCreateScreen("Second");
    UpdateWatch firstWatch("First");
    UpdateWatch secondWatch("Second");
    // Without an attached observer the action would not run, so the test stops here if either is
    // missing.
    ASSERT_EQ(firstWatch.GetScreen(), first);
    ASSERT_EQ(secondWatch.GetScreen(), second);
    // Both removed from inside the walk, the running screen included.
    firstWatch.action = [this] {
        manager->RemoveScreen("Second");
        manager->RemoveScreen("First");
        EXPECT_EQ(RootChildren(), (Strings{"First", "Second"}));
    };
    // First is updated before Second, so its action asks for both removals while Second is still
    // ahead in the walk. Unlinking at once would lose the running screen's place in the list.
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
    SetValue(*a, "screenPriority", 5);
    SetValue(*b, "screenPriority", 5);
    // Each observer is built inside its map node and stays at that address, as a std::map does not
    // move its elements.
    std::map<std::string, UpdateWatch> watches;
    for (const char* name : {"A", "B", "Early"})
        watches.try_emplace(name, name);
    // A makes one screen that sorts before it (priority 0 < 5) during its
    // update; its observer attaches as it loads.
    watches.at("A").action = [this] { ASSERT_NE(manager->DisplayOrCreateScreen("Early"), nullptr); };
    // The list goes from A, B to Early, A, B while A is being updated. A walk by index would go on
    // to index 1 and meet A again; this one has to go on to B.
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
    // The command shows the screen at once, before any pass, and running it a second time adds
    // neither a screen nor events.
    EXPECT_EQ(manager->ExecuteCommand(nullptr, "ActivateConsole", {}), UICommandResultContinue);
    EXPECT_EQ(manager->ExecuteCommand(nullptr, "ActivateConsole", {}), UICommandResultContinue);
    EXPECT_EQ(RootChildren(), Strings{"uidebugger"});
    EXPECT_EQ(record.Take(), (Strings{"screenLoaded", "screenDisplayed", "screenEnabled"}));
    EXPECT_TRUE(UIManager::IsConsoleActive());

    // The pass acts on the flag once: shown already, nothing changes.
    manager->Update(0.0f);
    EXPECT_EQ(RootChildren(), Strings{"uidebugger"});

    // Setting the flag changes nothing by itself; the next pass compares it with what is shown.
    UIManager::SetConsoleActive(false);
    manager->Update(0.0f); // queues the removal, done at the end of the pass
    EXPECT_TRUE(RootChildren().empty());
    // Drops the events of the removal, so the check below sees just the pass that finds the
    // console already hidden.
    record.Take();
    manager->Update(0.0f);
    EXPECT_TRUE(record.Take().empty());

    UIManager::SetConsoleActive(true);
    manager->Update(0.0f);
    EXPECT_EQ(RootChildren(), Strings{"uidebugger"});
}

TEST_F(ScreenListTest, HideAndTransitionToScreenCommands)
{
    ComponentScreen* menu = manager->DisplayOrCreateScreen("Menu");
    ComponentScreen* options = manager->DisplayOrCreateScreen("Options");
    options->SetEnabled(false);
    auto* button = new Component();
    button->SetName(AsciiString("Button"));
    menu->AddChild(button);
    manager->Update(0.1f);

    // From inside the menu: hide its own screen, then go on to "Options".
    EXPECT_EQ(manager->ExecuteCommand(button, "TransitionToScreen", {AsciiString("this"), AsciiString("Options")}),
              UICommandResultContinue);
    // The command starts the transition and returns. Menu is still enabled at this point, and the
    // next pass disables it and shows "Options".
    EXPECT_TRUE(menu->IsTransitioningOut());
    manager->Update(0.1f);
    EXPECT_FALSE(menu->IsEnabled());
    EXPECT_TRUE(options->IsEnabled());

    // Without an argument the command hides the screen it is run from, here "Options" itself, and
    // again the next pass completes it.
    EXPECT_EQ(manager->ExecuteCommand(options, "HideScreen", {}), UICommandResultContinue);
    manager->Update(0.1f);
    EXPECT_FALSE(options->IsEnabled());

    // RemoveScreen "this" names the running component's own screen.
    EXPECT_EQ(manager->ExecuteCommand(button, "RemoveScreen", {AsciiString("this")}), UICommandResultContinue);
    // The queue holds the resolved name "Menu" and not "this", since the pass that does the
    // removal has no running component to resolve it from.
    EXPECT_EQ(manager->GetScreensToRemove(), std::vector<AsciiString>{AsciiString("Menu")});
    manager->Update(0.1f);
    EXPECT_EQ(RootChildren(), Strings{"Options"});
}

} // namespace
