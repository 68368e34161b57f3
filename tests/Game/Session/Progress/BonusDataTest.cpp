// The bonus awards and coin weights the game ships load whole: every bonus
// finds its text in the built string table and its icon among the built
// textures, and every statistic they name is one the game counts.
#include "Game/Session/Progress/BonusAwards.h"

#include "support/GameDataTest.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/CoinCalculator.h"
#include "IO/Documents/StringTable.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

using namespace Pelvane;

namespace
{

// HashString wants the length as an unsigned, so it is measured here and not counted by hand for
// each name.
uint32_t Hash(const char* name)
{
    return HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// Runs against the game's own built data, so a failure here can point at a shipped list or at the
// build as well as at the code.
class BonusDataTest : public PelvaneTest::GameDataTest
{
protected:
    void SetUp() override
    {
        // Stops the test at once when the icons were not built, with a message that names the
        // cause, instead of a missing texture for each bonus later.
        ASSERT_TRUE(std::filesystem::exists(PELVANE_BINARY_DIR "/data/textures/bonus_fruit.tex"))
            << "the build did not write the bonus icons";
        GameDataTest::SetUp();
    }

    void TearDown() override
    {
        // The loaded bonuses hold textures, so they are let go before the base fixture takes down
        // what it set up.
        BonusAwards::GetInstance().Clear();
        GameDataTest::TearDown();
    }

    // The statistics the game counts that the lists may name: the fruit
    // types' own counters and the named ones.
    static std::set<uint32_t> CountedStatistics()
    {
        // Kept as hashes because a type's statistics are keyed by the hash of their name.
        std::set<uint32_t> counted;
        for (const char* name : {"crit", "total_fruit", "bombs_hit", "first_fruit", "last_fruit", "combo_bonus",
                                 "best_combo", "score", "dropped"})
            counted.insert(Hash(name));
        // The fruit names are read from the shipped fruit list, so a fruit added there counts as
        // known without a change here.
        TiXmlDocument fruit;
        EXPECT_TRUE(XmlFile::Load(fruit, "Config/fruitlist.xml"));
        // If the fruit list fails to load, the expectation above has already reported it, and the
        // set then holds just the fixed names.
        if (const TiXmlElement* root = fruit.RootElement())
        {
            for (const TiXmlElement* info = root->FirstChildElement("FruitInfo"); info != nullptr;
                 info = info->NextSiblingElement("FruitInfo"))
                counted.insert(Hash(info->Attribute("name")));
        }
        return counted;
    }
};

TEST_F(BonusDataTest, ShippedBonusListLoadsWithTextsIconsAndCountedStatistics)
{
    BonusAwards& awards = BonusAwards::GetInstance();
    ASSERT_TRUE(awards.Load());
    // Lower limits and not exact sizes, so that the lists can grow without breaking the test.
    ASSERT_GE(awards.types.size(), 6u);
    ASSERT_GE(awards.comboBonuses.size(), 3u);
    for (size_t i = 1; i < awards.comboBonuses.size(); ++i)
        EXPECT_GT(awards.comboBonuses[i], awards.comboBonuses[i - 1]) << "longer combos pay more";

    const std::set<uint32_t> counted = CountedStatistics();
    // The checks on values and achievements run only for bonuses that have them. These two flags
    // make sure that the shipped list contains at least one of each.
    bool anyAchievement = false;
    bool anyValue = false;
    for (const BonusType& type : awards.types)
    {
        SCOPED_TRACE(type.name.CStr());
        EXPECT_FALSE(type.bonuses.empty());
        for (const auto& [hash, value] : type.statistics)
            EXPECT_TRUE(counted.count(hash)) << "a statistic the game does not count";
        for (const BonusAward& bonus : type.bonuses)
        {
            SCOPED_TRACE(bonus.bonusIndex);
            EXPECT_FALSE(bonus.text.empty());
            EXPECT_NE(bonus.text, PelvaneTest::kTextNotFound);
            // The shown text replaces just the first "%d", so a second one would reach the player
            // as it stands. The search goes on 2 bytes later to step over the marker already
            // found.
            const char* first = std::strstr(bonus.text.c_str(), "%d");
            EXPECT_TRUE(first == nullptr || std::strstr(first + 2, "%d") == nullptr);
            EXPECT_TRUE(bonus.texture);
            // Goes over pointers to the two maps, so the same check serves both bounds without
            // copying either map.
            for (const auto* bounds : {&bonus.minPer, &bonus.maxPer})
                for (const auto& [hash, bound] : *bounds)
                    EXPECT_TRUE(type.statistics.count(hash)) << "a bound on a statistic outside the type";
            // A bonus that compares a statistic outside its type cannot pass, so such a slip in
            // the list would otherwise go unnoticed.
            for (uint32_t hash : bonus.valuesEqual)
                EXPECT_TRUE(type.statistics.count(hash));
            // A value is of use only if its statistic is counted and the text has a "{0}" to put
            // it in, so both are required together.
            if (!bonus.value.IsEmpty())
            {
                anyValue = true;
                EXPECT_TRUE(counted.count(Hash(bonus.value.CStr())));
                EXPECT_NE(bonus.text.find("{0}"), std::string::npos);
            }
            anyAchievement = anyAchievement || bonus.achievementHash != 0;
        }
    }
    EXPECT_TRUE(anyAchievement);
    EXPECT_TRUE(anyValue);
    // A shipped list has to load without a single warning, which also covers problems that the
    // checks above do not look for.
    EXPECT_EQ(log->Count(LogLevel::Warning), 0);
}

TEST_F(BonusDataTest, ShippedCoinWeightsLoadForTheThreeModes)
{
    CoinCalculator calculator;
    ASSERT_TRUE(calculator.Load("Config/CoinCalculations.xml"));
    const std::set<uint32_t> counted = CountedStatistics();
    for (const CoinCalculator::Weights* weights :
         {&calculator.classicValues, &calculator.arcadeValues, &calculator.zenValues})
    {
        // A mode without weights would pay 0 coins and report no error.
        EXPECT_FALSE(weights->empty());
        for (const auto& [name, weight] : *weights)
        {
            SCOPED_TRACE(name.CStr());
            // A weight on a name that is not counted just adds 0 to the sum, so a misspelt name
            // would go unseen in play.
            EXPECT_TRUE(counted.count(Hash(name.CStr())));
            EXPECT_GT(weight, 0.0f);
            // With weights between 0 and 1, one point of a statistic is worth less than one coin.
            EXPECT_LT(weight, 1.0f);
        }
    }
}

} // namespace
