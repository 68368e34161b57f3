// The consumables' spawn rules: multiplier, growing chance, forced spawns,
// the last seconds of a timed game, blocks across game overs and runs, and
// the "GameCounter" limits.
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/ConsumableDistribution.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <bit>
#include <memory>
#include <optional>
#include <string>

namespace
{

// Each test builds one or more rules from XML text with Make, starts them and then asks Check,
// with the countdown and the thrown count passed in by hand. The state the rules share sits
// outside them: the mode and flags in game_work, the stored values in save, and files under the
// temp folder, mounted as the file system's root.
class ConsumableDistributionTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        log.emplace();
        fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        // The reset comes before the save is attached, so that the pointer set next stands when
        // the test body begins.
        game_work.Reset();
        game_work.saveData = &save;
        // A fixed seed makes the random draws the same in each run, so a failure can be repeated.
        Pelvane::RandomGenerator::Global().Seed(77);
    }

    void TearDown() override
    {
        // game_work outlives the fixture but was pointed at its save member, so it is reset before
        // the fixture goes.
        game_work.Reset();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        log.reset();
        TempFolderTest::TearDown();
    }

    // The parsed document dies when this returns, so the tests also rely on the constructor taking
    // over what it needs from the element.
    static std::unique_ptr<ConsumableDistribution> Make(const std::string& xml)
    {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        EXPECT_NE(document.RootElement(), nullptr) << xml;
        return std::make_unique<ConsumableDistribution>(*document.RootElement());
    }

    // Held as an optional so that capturing starts and ends in SetUp and TearDown, not with the
    // fixture object.
    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::NativeFileSystem* fs = nullptr;
    SaveData save;
};

TEST_F(ConsumableDistributionTest, MultiplierFallsByTheAdjustmentPerOtherActiveConsumable)
{
    const struct
    {
        float adjustment;
        int32_t active;
        // The expected value is the adjustment raised to the number of other active consumables.
        // The count passed to Start includes the rule's own, so 3 active gives 0.5 x 0.5 = 0.25,
        // while 1 and 0 both give 1.
        float expected;
    } cases[] = {{0.5f, 3, 0.25f}, {0.5f, 2, 0.5f}, {0.5f, 1, 1.0f}, {0.5f, 0, 1.0f}, {0.0f, 2, 0.0f}};
    for (const auto& c : cases)
    {
        auto rule = Make("<distribution adjustmentPerOtherPowerup=\"" + std::to_string(c.adjustment) + "\"/>");
        rule->Start(c.active);
        EXPECT_FLOAT_EQ(rule->multiplier, c.expected) << c.adjustment << " with " << c.active;
    }
}

TEST_F(ConsumableDistributionTest, ChanceGrowsAfterEachMissAndFallsBackAfterASpawn)
{
    game_work.gameMode = 0;
    auto rule = Make("<distribution baseChance=\"0.05\" chanceIncrease=\"0.01\"/>");
    rule->Start(1);
    int32_t misses = 0;
    int32_t spawns = 0;
    for (int i = 0; i < 400; ++i)
    {
        // The 60 seconds left and the mode without a countdown keep the end-of-game limit out of
        // this test, so the chance alone decides.
        if (rule->Check(60.0f, 0.0f))
        {
            ++spawns;
            misses = 0;
            EXPECT_FLOAT_EQ(rule->GetChance(), 0.05f);
        }
        else
        {
            ++misses;
            // After n misses the chance is 0.05 + 0.01 x n, for example 0.08 after three. The
            // tolerance leaves room for float rounding.
            EXPECT_NEAR(rule->GetChance(), 0.05f + 0.01f * static_cast<float>(misses), 1e-5f);
        }
    }
    // Guards against a loop that only ever misses. Without a spawn the chance would be above 1
    // after 96 misses, well within the 400 tries.
    EXPECT_GT(spawns, 0);

    // Ten misses in a row from the start.
    rule->SetChance(0.05f);
    // A multiplier of 0 makes each check miss, yet the stored chance still grows by the full step:
    // 0.05 + 10 x 0.01 = 0.15. The multiplier weighs on the outcome of a check, not on the growth.
    rule->multiplier = 0.0f;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(rule->Check(60.0f, 0.0f));
    EXPECT_NEAR(rule->GetChance(), 0.15f, 1e-5f);
}

// The due moment is the mode's length less the offset when counted from the start: 90 - 30 = 60 in
// zen, 60 - 10 = 50 in arcade. With fromEnd the offset is itself the countdown value. Classic
// compares the offset with the thrown count instead. A timeRange of 0 removes the random part, so
// the limits can be tested exactly.
TEST_F(ConsumableDistributionTest, ForcedSpawnsFireAtTheirTimeOrThrownCount)
{
    const struct
    {
        const char* name;
        int32_t mode;
        const char* xml;
        // In the timed modes this is the due moment itself: the countdown has to drop below it, so
        // 60.0 does not fire and 59.9 does. The classic count is inclusive: 11 does not fire and
        // 12 does.
        float beforeCountdown, beforeThrown; // no spawn yet
        float atCountdown, atThrown;         // fires
    } cases[] = {
        {"zen from the start", 3,
         "<distribution specificMode=\"ZEN\"><forceSpawn timeOffset=\"30\" timeRange=\"0\"/></distribution>", 60.0f,
         0.0f, 59.9f, 0.0f},
        {"zen from the end", 3,
         "<distribution specificMode=\"ZEN\"><forceSpawn timeOffset=\"30\" timeRange=\"0\" fromEnd=\"1\"/>"
         "</distribution>",
         30.0f, 0.0f, 29.9f, 0.0f},
        {"arcade from the start", 2,
         "<distribution specificMode=\"arcade\"><forceSpawn timeOffset=\"10\" timeRange=\"0\"/></distribution>", 50.0f,
         0.0f, 49.5f, 0.0f},
        {"classic counts thrown fruit", 0,
         "<distribution specificMode=\"CLASSIC\"><forceSpawn timeOffset=\"12\" timeRange=\"0\"/></distribution>",
         1.0f, 11.0f, 1.0f, 12.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        game_work.gameMode = c.mode;
        auto rule = Make(c.xml);
        rule->Start(1);
        EXPECT_FALSE(rule->Check(c.beforeCountdown, c.beforeThrown));
        EXPECT_TRUE(rule->Check(c.atCountdown, c.atThrown));
        // The moment is still past due here, one second later and with one more fruit thrown, so
        // only the memory of having fired can hold the spawn back.
        EXPECT_FALSE(rule->Check(c.atCountdown - 1.0f, c.atThrown + 1.0f)) << "a forced spawn fires once";
    }
}

// A base chance of 2 is above 1, so a check that is not held back spawns. The limit itself is
// allowed: 3.9 is refused and 4.0 spawns. The refused check runs first on the same rule, which
// also shows that a refusal does not use up the spawn.
TEST_F(ConsumableDistributionTest, NothingSpawnsInTheLastFourSecondsOfATimedGame)
{
    for (int32_t mode : {2, 3, 4, 6})
    {
        game_work.gameMode = mode;
        auto rule = Make("<distribution baseChance=\"2\"><forceSpawn timeOffset=\"1\" fromEnd=\"1\"/></distribution>");
        rule->Start(1);
        EXPECT_FALSE(rule->Check(3.9f, 100.0f)) << "mode " << mode;
        EXPECT_TRUE(rule->Check(4.0f, 100.0f)) << "mode " << mode;
    }
    game_work.gameMode = 0;
    auto classic = Make("<distribution baseChance=\"2\"/>");
    classic->Start(1);
    EXPECT_TRUE(classic->Check(0.0f, 0.0f)) << "classic has no countdown";
}

TEST_F(ConsumableDistributionTest, ForceSpawnValuesComeFromTheOneBeforeAndTheFirstStartsAtZero)
{
    game_work.gameMode = 3;
    auto rule = Make("<distribution specificMode=\"ZEN\">"
                     "<forceSpawn timeRange=\"5\"/>"
                     "<forceSpawn timeOffset=\"20\"/>"
                     "<forceSpawn/>"
                     "</distribution>");
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(rule->forcedSpawns.size(), 3u);
    EXPECT_EQ(rule->forcedSpawns[0].timeOffset, 0.0f);
    EXPECT_EQ(rule->forcedSpawns[0].timeRange, 5.0f);
    EXPECT_EQ(rule->forcedSpawns[1].timeOffset, 20.0f);
    EXPECT_EQ(rule->forcedSpawns[1].timeRange, 5.0f);
    // The third element has no attributes, so it takes both values from the second, including the
    // range the second had itself taken from the first.
    EXPECT_EQ(rule->forcedSpawns[2].timeOffset, 20.0f);
    EXPECT_EQ(rule->forcedSpawns[2].timeRange, 5.0f);

    auto classic = Make("<distribution specificMode=\"CLASSIC\"><forceSpawn timeOffset=\"3\" fromEnd=\"1\"/>"
                        "<forceSpawn timeOffset=\"4\"/></distribution>");
    // The element counted from the end is dropped at loading. The one after it stays, so fromEnd
    // does not carry over the way the offset and range do.
    ASSERT_EQ(classic->forcedSpawns.size(), 1u) << "classic has no end to count from";
    EXPECT_EQ(classic->forcedSpawns[0].timeOffset, 4.0f);
}

// A block is accepted from 1 to 32 games, with hits between 0 and the block size, if the hits can
// also keep the gap given by Rule. One hit in 32 can leave runs of 15 and 16, which fits a gap of
// 17. One hit in 10 leaves at least 5 on one side, too long for a gap of 3.
TEST_F(ConsumableDistributionTest, GameCountersNoBlockCanMeetAreReadAsChanceRules)
{
    const struct
    {
        const char* counter;
        bool block;
    } cases[] = {
        {"block=\"10\" hits=\"2\"><Rule value=\"6\"/>", true},
        {"block=\"5\" hits=\"0\"><Rule value=\"6\"/>", true},
        {"block=\"32\" hits=\"1\"><Rule value=\"17\"/>", true},
        {"block=\"4\" hits=\"4\">", true},
        {"block=\"3\" hits=\"4\">", false},
        {"block=\"33\" hits=\"2\">", false},
        {"block=\"0\" hits=\"0\">", false},
        {"block=\"-1\" hits=\"1\">", false},
        {"block=\"10\" hits=\"1\"><Rule value=\"3\"/>", false},
        {"block=\"10\" hits=\"0\"><Rule value=\"6\"/>", false},
        {"block=\"10\" hits=\"-1\">", false},
        {"block=\"10\" hits=\"2\"><Rule value=\"0\"/>", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.counter);
        // Cleared for each case, or a message from an earlier one would satisfy the check below.
        log->Clear();
        // The case text ends the opening GameCounter tag itself, so each entry must contain its
        // own closing bracket.
        auto rule = Make(std::string("<distribution type=\"block\" name=\"b\"><GameCounter ") + c.counter +
                         "</GameCounter></distribution>");
        EXPECT_EQ(rule->ruleType, c.block ? ConsumableDistribution::kBlockRule : ConsumableDistribution::kChanceRule);
        EXPECT_EQ(log->Contains("read as a chance rule"), !c.block);
        if (c.block && rule->hits > 0)
        {
            rule->NewBlock();
            // As many set bits as hits means that no two hits fell on the same game.
            EXPECT_EQ(std::popcount(rule->blockBits), rule->hits);
        }
    }
}

TEST_F(ConsumableDistributionTest, BlocksKeepTheirHitsAndGapAcrossGameOversAndRuns)
{
    const std::string xml = "<distribution type=\"block\" name=\"berry\" baseChance=\"2\">"
                            "<GameCounter block=\"10\" hits=\"2\"><Rule value=\"9\"/><Rule value=\"6\"/></GameCounter>"
                            "</distribution>";
    auto rule = Make(xml);
    ASSERT_EQ(rule->maxGap, 6) << "the last Rule counts";
    EXPECT_EQ(rule->blockBits, 0u) << "a new player has no block yet";
    // The base chance of 2 would spawn at once, so the missing right in bit 0 is what stops it.
    EXPECT_FALSE(rule->Check(60.0f, 0.0f)) << "so the first game has no right";

    int32_t granted = 0;
    int32_t gap = 0;
    for (int game = 0; game < 300; ++game)
    {
        // Each run reads its rule again from the stored values.
        if (game % 7 == 0)
            rule = Make(xml);
        rule->Start(1);
        // Bit 0 stands for the current game. It is read before the Check and before the clearing
        // below, which changes it.
        const bool right = (rule->blockBits & 1u) != 0;
        EXPECT_EQ(rule->Check(60.0f, 0.0f), right) << "game " << game;
        if (right)
        {
            ++granted;
            gap = 0;
            rule->ClearCurrentGameBit(); // the spawn was used
        }
        else if (game > 0)
        {
            // A run without a right can span the end of one block and the start of the next, so
            // the bound is twice the gap of 6. The first game is left out because it has no block.
            // The macro evaluates its arguments once, so the increment inside it is sound.
            EXPECT_LT(++gap, 2 * 6) << "game " << game;
        }
        rule->OnGameOver();
        EXPECT_EQ(std::popcount(rule->blockBits) <= 2, true);
        // Both values are stored at each game over under the rule's name, which lets the rule
        // rebuilt every seventh game carry on in the middle of a block.
        EXPECT_EQ(save.GetValue("berry_block_value"), static_cast<int32_t>(rule->blockBits));
        EXPECT_EQ(save.GetValue("berry_block_remaining"), rule->remaining);
    }
    // Two of every ten games, after the first (empty) one.
    EXPECT_GE(granted, 2 * 29);
    // The 299 games after the first hold 29 full blocks, so at least 58 rights, and 9 games of a
    // thirtieth block, which can add at most 2.
    EXPECT_LE(granted, 2 * 30);
}

TEST_F(ConsumableDistributionTest, AnUnusedRightIsKeptAndTheHighestGameShiftsInNoBit)
{
    auto rule = Make("<distribution type=\"block\" name=\"s\"><GameCounter block=\"32\" hits=\"2\"/></distribution>");
    ASSERT_EQ(rule->ruleType, ConsumableDistribution::kBlockRule);
    // Bits 31 and 0 are set: a right for the current game and one for the last game of a full
    // block of 32.
    rule->blockBits = 0x80000001u;
    rule->remaining = 32;
    rule->OnGameOver();
    EXPECT_EQ(rule->blockBits, 0x80000001u) << "bit 0 not used: nothing moves";
    EXPECT_EQ(rule->remaining, 32);
    rule->ClearCurrentGameBit();
    rule->OnGameOver();
    // Clearing bit 0 leaves 0x80000000, and one shift gives 0x40000000. A shift that copied the
    // top bit would give 0xC0000000 and invent a right.
    EXPECT_EQ(rule->blockBits, 0x40000000u);
    EXPECT_EQ(rule->remaining, 31);
}

TEST_F(ConsumableDistributionTest, TheBlockFileGivesTheFirstBlockAndStoredValuesWinAfterwards)
{
    // The file is found by the rule's name. Its value 5 has two bits set although the rule asks
    // for one hit, so the file's block is taken as it stands.
    WriteText("Config/peach_block.xml", "<Block value=\"5\" remaining=\"3\"/>");
    const std::string xml =
        "<distribution type=\"block\" name=\"peach\"><GameCounter block=\"4\" hits=\"1\"/></distribution>";
    auto rule = Make(xml);
    EXPECT_EQ(rule->blockBits, 5u);
    EXPECT_EQ(rule->remaining, 3);

    // The file is still in place when the rule is built again, so the 2 read below can only come
    // from the save.
    save.SetValue("peach_block_value", 2, true, false);
    save.SetValue("peach_block_remaining", 2, true, false);
    rule = Make(xml);
    EXPECT_EQ(rule->blockBits, 2u);
    EXPECT_EQ(rule->remaining, 2);
}

TEST_F(ConsumableDistributionTest, PersistedChanceAndTickFollowTheGame)
{
    game_work.gameMode = 0;
    auto rule = Make("<distribution name=\"star\" baseChance=\"0.1\" chanceIncreasePerSecond=\"0.5\" "
                     "persistChance=\"1\"/>");
    // The chance is stored in thousandths, so 250 means 0.25. It is set after the rule is built
    // and before Start, which takes it in place of the base chance of 0.1.
    save.SetValue("star_chance", 250, true, false);
    rule->Start(1);
    EXPECT_FLOAT_EQ(rule->GetChance(), 0.25f);
    rule->Tick(1.0f);
    EXPECT_FLOAT_EQ(rule->GetChance(), 0.75f);
    game_work.paused = 1;
    rule->Tick(1.0f);
    // The pause is lifted before the game over is set, so each state is shown to stop the growth
    // by itself.
    game_work.paused = 0;
    game_work.gameOver = 1;
    rule->Tick(1.0f);
    EXPECT_FLOAT_EQ(rule->GetChance(), 0.75f) << "no growth while paused or over";
    rule->OnGameOver();
    EXPECT_EQ(save.GetValue("star_chance"), 750);
}

} // namespace
