// The debug setting "uiOutlines" reaches the UI manager's outlines switch;
// the shipped settings leave it off.
#include "Game/App/Debug/UIOutlineSetup.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Saving/KeyValueFile.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(UIOutlineSetup, TheSettingSwitchesTheOutlinesAndTheShippedFileLeavesThemOff)
{
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    // The last two rows hold no live uiOutlines line, yet they start with the switch on and expect
    // it off: applying must clear the switch when the key is absent, not leave it as it was.
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"uiOutlines = 1\n", true},
        {"uiOutlines = 0\n", false},
        {"// uiOutlines = 1\n", false},
        {"showFps = 1\n", false},
    };
    for (const auto& c : cases)
    {
        // From the opposite state, so a setting that is not applied shows.
        manager.SetOutlinesEnabled(!c.expected);
        // A new object for each row, so no key parsed from an earlier row can decide this one.
        Pelvane::KeyValueFile settings;
        settings.Parse(c.text, static_cast<uint32_t>(std::strlen(c.text)));
        ApplyUIOutlineSetting(settings);
        EXPECT_EQ(manager.AreOutlinesEnabled(), c.expected) << c.text;
    }

    auto* data = new Pelvane::NativeFileSystem();
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    // Load below takes a path relative to the Data folder, so the folder is mounted first.
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, Pelvane::HashString("data", 4), 0);
    Pelvane::KeyValueFile shipped;
    ASSERT_TRUE(shipped.Load("Config/debugSettings.cfg"));
    // The last row left the switch off, so without this the check would pass even if nothing were
    // applied.
    manager.SetOutlinesEnabled(true);
    ApplyUIOutlineSetting(shipped);
    EXPECT_FALSE(manager.AreOutlinesEnabled());
    // The registry is shared by the whole process; a mount left here would still be there for
    // later tests.
    Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
}

} // namespace
