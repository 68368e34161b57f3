// The achievement list the game ships loads whole from the build's data:
// every type is there and none displaces another of its type, each icon
// loads as a texture, each banner text and description is in the string
// table, provider achievements carry social ids, and the list holds item
// codes, mode lists and an in-order achievement with a group.
#include "Game/Session/Progress/AchievementManager.h"

#include "support/GameDataTest.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/StringTable.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Pelvane;

namespace
{

class AchievementListDataTest : public PelvaneTest::GameDataTest
{
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        game_work.saveData = &save;
    }

    void TearDown() override
    {
        AchievementManager::GetInstance().Clear();
        game_work.saveData = nullptr;
        GameDataTest::TearDown();
    }

    SaveData save;
};

TEST_F(AchievementListDataTest, ShippedListLoadsWhole)
{
    AchievementManager& m = AchievementManager::GetInstance();
    m.Load();
    const std::vector<uint32_t>& ids = m.GetIdsInOrder();
    ASSERT_GE(ids.size(), static_cast<size_t>(kAchievementTypeCount));

    size_t listed[kAchievementTypeCount] = {};
    bool itemCode = false, modeList = false, group = false;
    for (uint32_t idHash : ids)
    {
        const AchievementDef* def = m.FindAchievement(idHash);
        ASSERT_NE(def, nullptr);
        SCOPED_TRACE(def->id);
        ASSERT_GE(def->type, 0) << "a type the game checks";
        ++listed[def->type];

        EXPECT_STRNE(texts.GetText(def->name, 0), PelvaneTest::kTextNotFound) << "banner text " << def->name;
        ASSERT_NE(def->GetDescription(), nullptr) << def->name << " names no description key";
        EXPECT_STRNE(def->GetDescription(), PelvaneTest::kTextNotFound) << def->name;
        ASSERT_FALSE(def->textureName.IsEmpty());
        EXPECT_TRUE(def->texture) << def->textureName.CStr();

        if (def->id[0] >= '0' && def->id[0] <= '9')
        {
            const char* social = m.FindSocialId(idHash);
            ASSERT_NE(social, nullptr);
            EXPECT_STRNE(social, "");
        }
        else
        {
            itemCode = true;
        }
        modeList = modeList || def->modeMask != 0xFFFFFFFFu;
        if (def->type == kAchievementSpecificOrder)
        {
            ASSERT_NE(def->condition, nullptr);
            for (int32_t step = 0; step < def->condition->stepCount; ++step)
                group = group || def->condition->steps[step].count > 1;
        }
    }
    for (int32_t type = 0; type < kAchievementTypeCount; ++type)
    {
        EXPECT_GE(listed[type], 1u) << "type " << type;
        EXPECT_EQ(m.CountWaiting(type), listed[type]) << "type " << type << ": two share a key";
    }
    EXPECT_TRUE(itemCode);
    EXPECT_TRUE(modeList);
    EXPECT_TRUE(group);
}

} // namespace
