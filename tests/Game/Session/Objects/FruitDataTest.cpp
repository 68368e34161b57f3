// The fruit list the game ships loads whole: every ordinary type finds its
// models, textures, titles and facts in the build's data folder, and the
// list holds what the rest of the game looks up (the plain fruit names, an
// ultra-rare type worth 50, the toy game's dragon fruit, the super fruit
// last).
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Objects/Fruit.h"

#include "support/GameDataTest.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/SessionServices.h"
#include "IO/Documents/StringTable.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Drawing/ParameterTable.h"
#include "Render/Models/Model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

using namespace Pelvane;

namespace
{

SmartPtr<Texture> TextureOf(const ParameterTableEntry* entry)
{
    SmartPtr<Texture> texture;
    if (entry != nullptr && entry->block != nullptr)
        entry->block->GetTextureParameter(entry->def.type, entry->index, texture);
    return texture;
}

class FruitDataTest : public PelvaneTest::GameDataTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(PELVANE_BINARY_DIR "/data/models/fruit/apple_single.mmd"))
            << "the build did not write the models";
        GameDataTest::SetUp();
    }

    void TearDown() override
    {
        Fruit::UnloadInfo();
        GameDataTest::TearDown();
    }
};

TEST_F(FruitDataTest, ShippedListLoadsWithEveryModelAndTexture)
{
    ASSERT_TRUE(Fruit::LoadInfo());
    const int32_t count = Fruit::GetInfoCount();
    ASSERT_GE(count, 8);

    for (const char* name : {"apple", "banana", "strawberry", "watermelon", "peach", "coconut"})
    {
        SCOPED_TRACE(name);
        const FruitInfo* info = Fruit::GetInfoByIndex(Fruit::FindInfoIndex(name, 0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->score, 1);
        EXPECT_GT(info->chance, 0);
    }

    // The toy game's belt fruit: never thrown by chance, scored like any
    // other fruit, so the loop below checks its models and texts.
    const int32_t dragon = Fruit::FindInfoIndex("dragon", 0);
    ASSERT_GE(dragon, 0) << "the belt mode spawns \"dragon\" by name";
    EXPECT_EQ(Fruit::GetInfoByIndex(dragon)->chance, 0);
    EXPECT_EQ(Fruit::GetInfoByIndex(dragon)->scoreless, 0);

    int32_t total = 0;
    int32_t ultraRare = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        const FruitInfo& info = *Fruit::GetInfoByIndex(i);
        total += info.chance;
        if (info.score == 50)
            ultraRare = i;
        if (info.scoreless)
            continue;
        SCOPED_TRACE(info.name.CStr());

        // Models: both halves, the whole fruit and its outline, each with
        // its texture parameter; the model files are where the type
        // functions look for them.
        const FruitModelSet* set = Fruit::GetModelSet(i);
        ASSERT_NE(set, nullptr);
        for (int slot = 0; slot < FruitModelSet::Count; ++slot)
        {
            SCOPED_TRACE(slot);
            ASSERT_TRUE(set->models[slot]);
            EXPECT_GE(set->models[slot]->GetPartCount(), 1u);
            ASSERT_NE(set->diffuseMap[slot], nullptr);
            EXPECT_TRUE(TextureOf(set->diffuseMap[slot])) << "the model's texture did not load";
        }
        const std::string whole = "models/Fruit/" + std::string(info.modelName.CStr()) + "_single.mmd";
        EXPECT_TRUE(Fruit::ModelFileExists(whole.c_str())) << whole;

        EXPECT_TRUE(info.zenTexture) << "zen_" << info.name.CStr() << ".tex";
        for (const AsciiString* text : {&info.titleSingular, &info.titlePlural})
        {
            EXPECT_FALSE(text->IsEmpty());
            EXPECT_STRNE(text->CStr(), PelvaneTest::kTextNotFound);
        }
        ASSERT_GE(info.GetFactCount(), 1);
        for (const AsciiString& fact : info.facts)
            EXPECT_STRNE(fact.CStr(), PelvaneTest::kTextNotFound);
        EXPECT_EQ(info.colour.a, 255) << "juice must be visible";
        EXPECT_EQ(info.mayCrit, info.score < Fruit::GetCriticalSettings().score ? 1 : 0);
        EXPECT_GT(info.impactSounds[0].sound.Length(), std::strlen("Impact-"));
    }

    // One ultra-rare type worth exactly 50, thrown rarely.
    ASSERT_GE(ultraRare, 0);
    EXPECT_GT(Fruit::GetInfoByIndex(ultraRare)->chance, 0);
    EXPECT_LT(Fruit::GetInfoByIndex(ultraRare)->chance * 50, total);

    // The super fruit comes last: scoreless, never thrown by chance, with
    // a whole model to draw.
    const FruitInfo& last = *Fruit::GetInfoByIndex(count - 1);
    EXPECT_STREQ(last.name.CStr(), "super_pomegranate");
    EXPECT_EQ(last.scoreless, 1);
    EXPECT_EQ(last.chance, 0);
    EXPECT_TRUE(Fruit::GetModelSet(count - 1)->models[FruitModelSet::Whole]);

    // The textures every fruit shares.
    const FruitSharedResources& shared = Fruit::GetSharedResources();
    for (int i = 0; i < FruitSharedResources::OutlineCount; ++i)
        EXPECT_TRUE(shared.outlines[i]) << "outline " << i;
    EXPECT_TRUE(shared.minus3Red);
    EXPECT_TRUE(shared.plus3Blue);
    EXPECT_TRUE(shared.plus3Red);
    EXPECT_TRUE(shared.shadow);
    ASSERT_TRUE(shared.fruitAtlas);
    ASSERT_TRUE(shared.redFruitAtlas);
    EXPECT_NE(shared.fruitAtlas.Get(), shared.redFruitAtlas.Get());

    // The slice flashes carry the textures of their kind.
    for (int kind = 0; kind < FruitSharedResources::SliceFlashKinds; ++kind)
    {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(shared.sliceFlashModels[kind]);
        ASSERT_TRUE(shared.sliceFlashTextures[kind]);
        const SmartPtr<Mesh> part = shared.sliceFlashModels[kind]->GetPart(0);
        ASSERT_TRUE(part);
        ASSERT_FALSE(part->GetMaterials().empty());
        const SmartPtr<ParameterTable>& table = part->GetMaterials().begin()->second.table;
        EXPECT_EQ(TextureOf(table->Find("DiffuseMap")).Get(), shared.sliceFlashTextures[kind].Get());
    }
    EXPECT_NE(shared.sliceFlashTextures[1].Get(), shared.sliceFlashTextures[0].Get()) << "the critical flash";

    EXPECT_EQ(log->Count(), 0) << "loading the shipped data logs no error";
}

TEST_F(FruitDataTest, EachFruitWithFactsShowsItsOwnPictureBesideThem)
{
    ASSERT_TRUE(Fruit::LoadInfo());
    std::set<const Texture*> pictures;
    int32_t withFacts = 0;
    for (int32_t i = 0; i < Fruit::GetInfoCount(); ++i)
    {
        const FruitInfo& info = *Fruit::GetInfoByIndex(i);
        if (info.GetFactCount() == 0)
            continue;
        SCOPED_TRACE(info.name.CStr());
        ++withFacts;
        SmartPtr<Texture> picture;
        LoadFruitFactPicture(picture, i);
        ASSERT_TRUE(picture) << "no picture for the fact";
        EXPECT_TRUE(pictures.insert(picture.Get()).second) << "another fruit's picture";
    }
    EXPECT_GE(withFacts, 8);
    SmartPtr<Texture> none;
    LoadFruitFactPicture(none, Fruit::GetInfoCount());
    EXPECT_FALSE(none);
}

} // namespace
