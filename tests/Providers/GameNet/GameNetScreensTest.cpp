// The network's screens as the build compiles them, shown through the
// program's own seam on a running UI manager: each comes up with the button
// the code listens to, a press of that button reaches the provider's
// delegate, and a removal takes the screen away at the end of the pass.
#include "Core/Strings/AsciiString.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/GameNet/GameNetScreens.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Gives each test the mounted data and a UI manager initialised anew. The manager and the file
// system registry are both single instances for the whole program, so what SetUp puts into them
// TearDown must take out again, or the next test would start with this one's screens and mounts.
class GameNetScreensTest : public ::testing::Test
{
public:
    // Target of the delegates handed to Show. It has to be public: a TEST_F body is a method of a
    // derived class, and C++ does not let that take the address of a protected member through the
    // base's name.
    void OnClosed() { ++closed; }

protected:
    void SetUp() override
    {
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        // The source data and the build's own output are mounted side by side. The last argument
        // counts up with mounts, 10 for the first root and 11 for the second, so the two never
        // share a value.
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, true);
            registry.Mount(fs, 0, static_cast<int32_t>(10 + mounts.size()));
            mounts.push_back(fs);
        }
        KestUI::UIProjectConfig config;
        // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_EQ(KestUI::UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
        // Changed after Read has filled config and before Init receives it. The order matters, as
        // Init sees only what config holds at that call.
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        manager.SetProjection(480.0f, 320.0f);
    }

    void TearDown() override
    {
        // The reverse of SetUp: the manager goes down while its files are still mounted.
        manager.Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    }

    // Presses the screen's button as a finger would, after the UI manager's
    // listeners: its event.
    bool Press(const char* screen, const char* button)
    {
        KestUI::ComponentScreen* shown = manager.FindScreen(screen);
        KestUI::Component* found = shown != nullptr ? shown->FindDescendant(Pelvane::AsciiString(button)) : nullptr;
        // The type is checked before the cast below. A screen that is not up, a missing name and a
        // part that is not a button all give false, so a caller learns that nothing was pressed.
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentButton))
            return false;
        bool handled = false;
        auto* pressed = static_cast<KestUI::ComponentButton*>(found);
        pressed->onButtonPressedEvent.Raise(pressed, handled);
        return true;
    }

    // Only the size is read, to number the mounts in SetUp.
    std::vector<Pelvane::IFileSystem*> mounts;
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    int closed = 0;
};

TEST_F(GameNetScreensTest, EachScreenComesUpAndItsButtonClosesIt)
{
    GameNetScreens& screens = GetGameNetScreens();
    struct Case
    {
        const char* screen;
        const char* button;
    };
    for (const Case& c : {Case{GameNetScreens::kGameNetView, GameNetScreens::kCloseButton},
                          Case{GameNetScreens::kMatchmakerView, GameNetScreens::kCancelButton}})
    {
        SCOPED_TRACE(c.screen);
        // Both cases run on one fixture object, so the count starts over and the 1 expected below
        // belongs to this screen's press alone.
        closed = 0;
        // Shown twice (asked again while up): one press is heard once.
        ASSERT_TRUE(screens.Show(c.screen, GameNetScreens::Closed(this, &GameNetScreensTest::OnClosed)));
        ASSERT_TRUE(screens.Show(c.screen, GameNetScreens::Closed(this, &GameNetScreensTest::OnClosed)));
        ASSERT_NE(manager.FindScreen(c.screen), nullptr);
        EXPECT_TRUE(manager.FindScreen(c.screen)->IsEnabled());
        ASSERT_TRUE(Press(c.screen, c.button)) << "no button " << c.button;
        EXPECT_EQ(closed, 1);
        screens.Remove(c.screen);
        // Remove only asks; the update carries it out. A step of zero is enough, because the
        // removal waits for the pass and not for time to go by.
        manager.Update(0.0f);
        EXPECT_EQ(manager.FindScreen(c.screen), nullptr);
        // Removing a screen that is not up changes nothing.
        screens.Remove(c.screen);
        // Runs a pass in case the second Remove left something to carry out. It only has to get
        // through.
        manager.Update(0.0f);
    }
    // An unknown name is reported through the return value, so a caller can tell that its delegate
    // will not be called.
    EXPECT_FALSE(screens.Show("noSuchScreen", GameNetScreens::Closed(this, &GameNetScreensTest::OnClosed)));
}

// The text of the named part under component, "-" when it is not enabled.
std::string TextOf(KestUI::Component* component, const char* part)
{
    // A part that does not exist also reads as "-", so a "-" alone does not prove that the part is
    // there. The caller must name a text component, as the cast below does not check the type.
    KestUI::Component* found = component->FindDescendant(Pelvane::AsciiString(part));
    if (found == nullptr || !found->GetEnabledValue())
        return "-";
    return static_cast<KestUI::ComponentText*>(found)->GetText().CStr();
}

// Fills one open view three times, with three rows, one row and none, to show that each Fill
// replaces what the last one left.
TEST_F(GameNetScreensTest, TheViewShowsItsTitleRowsAndMarksAndTheEmptyTextWithoutRows)
{
    GameNetScreens& screens = GetGameNetScreens();
    ASSERT_TRUE(screens.Show(GameNetScreens::kGameNetView, GameNetScreens::Closed(this, &GameNetScreensTest::OnClosed)));
    KestUI::ComponentScreen* view = manager.FindScreen(GameNetScreens::kGameNetView);
    ASSERT_NE(view, nullptr);
    // Fetched once and used after every Fill: the list component has to stay the same while its
    // pages change.
    auto* list = static_cast<KestUI::ComponentSwipie*>(view->FindDescendant(Pelvane::AsciiString("list")));
    ASSERT_NE(list, nullptr);

    GameNetViewContent content;
    content.titleKey = "UI_CLASSIC";
    content.emptyKey = "UI_GAMENET_NO_SCORES";
    content.rows = {{"1", "Ann", "120", false}, {"2", "Player 0291", "80", true}, {"3", "Bob", "5", false}};
    screens.Fill(GameNetScreens::kGameNetView, content);
    // The key itself is expected as the shown text, not a translation of it.
    EXPECT_EQ(TextOf(view, "title"), "UI_CLASSIC");
    EXPECT_EQ(TextOf(view, "empty"), "-");
    ASSERT_EQ(list->GetNumPages(), 3);
    std::vector<std::string> rows;
    for (int32_t i = 0; i < 3; ++i)
    {
        // Each row is a page of its own, in the order of content.rows, so page i is checked
        // against row i.
        KestUI::Component* page = list->GetPage(i);
        KestUI::Component* own = page->FindDescendant(Pelvane::AsciiString("ownRow"));
        ASSERT_NE(own, nullptr);
        // Folds a row into one string, with " *" added when its own-player mark is enabled. The
        // second row gives "2|Player 0291|80 *", and the others end at their value.
        rows.push_back(TextOf(page, "posText") + "|" + TextOf(page, "nameText") + "|" + TextOf(page, "valueText") +
                       (own->GetEnabledValue() ? " *" : ""));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"1|Ann|120", "2|Player 0291|80 *", "3|Bob|5"}));

    // Filled again: the mark follows the rows, and no rows show the empty
    // text.
    content.rows = {{"1", "Cat", "9", false}};
    screens.Fill(GameNetScreens::kGameNetView, content);
    ASSERT_EQ(list->GetNumPages(), 1);
    EXPECT_FALSE(list->GetPage(0)->FindDescendant(Pelvane::AsciiString("ownRow"))->GetEnabledValue());
    content.rows.clear();
    screens.Fill(GameNetScreens::kGameNetView, content);
    EXPECT_EQ(list->GetNumPages(), 0);
    EXPECT_EQ(TextOf(view, "empty"), "UI_GAMENET_NO_SCORES");
    screens.Remove(GameNetScreens::kGameNetView);
    // Lets the removal happen while the test object, which the screen's delegate points to, is
    // still alive.
    manager.Update(0.0f);
}

} // namespace
