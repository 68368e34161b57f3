// The console's switches with the shipped debug settings: no key listened
// to, no editor link and no link file. (Switched on, the console run of
// tests/Game/App/ArcadeRun drives it through the program.)
#include "Game/App/Debug/DebugConsoleSetup.h"

#include "IO/Saving/KeyValueFile.h"
#include "UI/Debug/EditorConnection.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(DebugConsoleSetup, TheShippedSettingsLeaveTheConsoleKeyAndTheEditorLinkOff)
{
    std::ifstream in(PELVANE_SOURCE_DIR "/Data/Config/debugSettings.cfg");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_NE(text.find("// console = 1"), std::string::npos);
    ASSERT_NE(text.find("// editorLink = "), std::string::npos);
    Pelvane::KeyValueFile settings;
    settings.Parse(text.c_str(), static_cast<uint32_t>(text.size()));

    EXPECT_FALSE(SetupDebugConsole(settings));
    EXPECT_FALSE(IsDebugConsoleSwitchedOn());
    EXPECT_EQ(KestUI::UIManager::GetEditorLink(), nullptr);
    EXPECT_FALSE(KestUI::EditorConnection::GetInstance().IsOpen());
}
