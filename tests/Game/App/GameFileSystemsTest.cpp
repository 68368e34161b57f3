// The file systems the game application mounts for itself: the data folder
// as "content", where the fruit types look for their models.
#include "Game/App/GameApplication.h"

#include "Core/StringHash.h"
#include "Game/Session/Fruit.h"
#include "Game/Session/SaveDocument.h"
#include "IO/FileSystemRegistry.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

// Checks the state before mounting, after a call with empty folders and after a call with the data
// folder, so the model lookup is shown to depend on the "content" mount.
TEST(GameFileSystems, TheDataFolderIsTheContentOfTheFruitModels)
{
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
    // 7 is the length of "content" without its terminator; the registry finds file systems by this
    // hash.
    const uint32_t content = Pelvane::HashString("content", 7);
    ASSERT_EQ(registry.Find(content), nullptr);
    EXPECT_FALSE(Fruit::ModelFileExists("models/fruit/apple_single.mmd"));

    GameApplication app;
    app.CreateFileSystems("", "", "");
    EXPECT_EQ(registry.Find(content), nullptr) << "no data folder, nothing mounted";

    app.CreateFileSystems(KIVASTOREL_DATA_DIR, "", "");
    ASSERT_NE(registry.Find(content), nullptr);
    EXPECT_TRUE(Fruit::ModelFileExists("models/fruit/apple_single.mmd"));
    EXPECT_TRUE(Fruit::ModelFileExists("Models/Fruit/Apple_single.mmd")) << "found whatever the case";
    EXPECT_FALSE(Fruit::ModelFileExists("models/fruit/quince_single.mmd"));
    // The registry outlives the test, and a mount left behind would break the opening check if the
    // test were repeated.
    registry.Unmount(registry.Find(content));
}

// Mounting the container must not create its file, and a second call with the same folder must
// keep the first mount; comparing the pointers shows it was not replaced.
TEST(GameFileSystems, TheSaveFolderHoldsTheSaveContainer)
{
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
    const uint32_t saveBin = Pelvane::HashString(kSaveFileSystemName, std::strlen(kSaveFileSystemName));
    ASSERT_EQ(registry.Find(saveBin), nullptr);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-save-folder-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    GameApplication app;
    app.CreateFileSystems("", folder.c_str(), "");
    Pelvane::IFileSystem* container = registry.Find(saveBin);
    ASSERT_NE(container, nullptr);
    app.CreateFileSystems("", folder.c_str(), "");
    EXPECT_EQ(registry.Find(saveBin), container) << "mounted once";
    EXPECT_FALSE(std::filesystem::exists(folder / "save2.bin")) << "nothing written before a save";
    // Unmounted before its folder is deleted, so the registry keeps no container for a folder that
    // is gone.
    registry.Unmount(container);
    std::filesystem::remove_all(folder);
}

} // namespace
