// The network's screens as the build compiles them, shown through the
// program's own seam on a running UI manager: each comes up with the button
// the code listens to, a press of that button reaches the provider's
// delegate, and a removal takes the screen away at the end of the pass.
#include "Core/AsciiString.h"
#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "Providers/GameNet/GameNetScreens.h"
#include "UI/Component.h"
#include "UI/ComponentScreen.h"
#include "UI/ComponentType.h"
#include "UI/Components/ComponentButton.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/UIManager.h"
#include "UI/UIProjectConfig.h"
#include "UI/UIProjectReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class GameNetScreensTest : public ::testing::Test
{
public:
    void OnClosed() { ++closed; }

protected:
    void SetUp() override
    {
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, true);
            registry.Mount(fs, 0, static_cast<int32_t>(10 + mounts.size()));
            mounts.push_back(fs);
        }
        KestUI::UIProjectConfig config;
        ASSERT_EQ(KestUI::UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        manager.SetProjection(480.0f, 320.0f);
    }

    void TearDown() override
    {
        manager.Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    }

    // Presses the screen's button as a finger would, after the UI manager's
    // listeners: its event.
    bool Press(const char* screen, const char* button)
    {
        KestUI::ComponentScreen* shown = manager.FindScreen(screen);
        KestUI::Component* found = shown != nullptr ? shown->FindDescendant(Pelvane::AsciiString(button)) : nullptr;
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentButton))
            return false;
        bool handled = false;
        auto* pressed = static_cast<KestUI::ComponentButton*>(found);
        pressed->onButtonPressedEvent.Raise(pressed, handled);
        return true;
    }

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
        closed = 0;
        // Shown twice (asked again while up): one press is heard once.
        ASSERT_TRUE(screens.Show(c.screen, GameNetScreens::Closed(this, &GameNetScreensTest::OnClosed)));
        ASSERT_TRUE(screens.Show(c.screen, GameNetScreens::Closed(this, &GameNetScreensTest::OnClosed)));
        ASSERT_NE(manager.FindScreen(c.screen), nullptr);
        EXPECT_TRUE(manager.FindScreen(c.screen)->IsEnabled());
        ASSERT_TRUE(Press(c.screen, c.button)) << "no button " << c.button;
        EXPECT_EQ(closed, 1);
        screens.Remove(c.screen);
        manager.Update(0.0f);
        EXPECT_EQ(manager.FindScreen(c.screen), nullptr);
        // Removing a screen that is not up changes nothing.
        screens.Remove(c.screen);
        manager.Update(0.0f);
    }
    EXPECT_FALSE(screens.Show("noSuchScreen", GameNetScreens::Closed(this, &GameNetScreensTest::OnClosed)));
}

} // namespace
