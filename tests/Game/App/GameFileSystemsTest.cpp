// The file systems the game application mounts for itself: the data folder
// as "content", where the fruit types look for their models.
#include "Game/App/GameApplication.h"

#include "Core/StringHash.h"
#include "Game/Session/Fruit.h"
#include "IO/FileSystemRegistry.h"

#include <gtest/gtest.h>

namespace
{

TEST(GameFileSystems, TheDataFolderIsTheContentOfTheFruitModels)
{
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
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
    registry.Unmount(registry.Find(content));
}

} // namespace
