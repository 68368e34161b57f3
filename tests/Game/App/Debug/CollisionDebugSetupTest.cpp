// The debug setting "drawCollision" reaches the object manager's collision
// debug switch and, at 2, the session's scene; anything but 0, 1 or 2, and
// the shipped settings, leave it off.
#include "Game/App/Debug/CollisionDebugSetup.h"
#include "Game/Session/Core/CollisionDebug.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Saving/KeyValueFile.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(CollisionDebugSetup, TheSettingPicksTheLevelAndTheShippedFileLeavesItOff)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    const struct
    {
        const char* text;
        int32_t level;
    } cases[] = {
        {"drawCollision = 1\n", 1}, {"drawCollision = 2\n", 2}, {"drawCollision = 0\n", 0},
        {"drawCollision = 3\n", 0}, {"drawCollision = -1\n", 0}, {"drawCollision = two\n", 0},
        {"drawCollision = 2x\n", 0}, {"// drawCollision = 2\n", 0},
    };
    for (const auto& c : cases)
    {
        // From the opposite state, so a setting that is not applied shows.
        SetCollisionDebugLevel(c.level == 0 ? 2 : 0);
        Pelvane::KeyValueFile settings;
        settings.Parse(c.text, static_cast<uint32_t>(std::strlen(c.text)));
        EXPECT_EQ(ApplyCollisionDebugSetting(settings), c.level) << c.text;
        EXPECT_EQ(GetCollisionDebugLevel(), c.level) << c.text;
        EXPECT_EQ(objects.GetCollisionDebug(), c.level >= 1) << c.text;
    }

    auto* data = new Pelvane::NativeFileSystem();
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, Pelvane::HashString("data", 4), 0);
    Pelvane::KeyValueFile shipped;
    ASSERT_TRUE(shipped.Load("Config/debugSettings.cfg"));
    SetCollisionDebugLevel(2);
    EXPECT_EQ(ApplyCollisionDebugSetting(shipped), 0);
    EXPECT_FALSE(objects.GetCollisionDebug());
    Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
}

} // namespace
