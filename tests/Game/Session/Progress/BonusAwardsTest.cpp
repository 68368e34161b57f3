// The bonus awards: a bonus's conditions on its type's total and single
// statistics, the shown text, the arcade end's three best lines, the
// awarded bits, the combo bonus and a list that cannot be read.
#include "Game/Session/Progress/BonusAwards.h"

#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Serves the texts and the score that the awards ask the app for. A test puts its texts in before
// it loads the list, because a bonus already holds its text once Load returns.
class Texts : public GameAppServices
{
public:
    const char* GetText(const char* key, int32_t) override
    {
        // The returned pointer looks into the map's own string, so it holds only until that entry
        // is changed or removed.
        const auto found = texts.find(key);
        return found != texts.end() ? found->second.c_str() : "STRING NOT FOUND";
    }
    // Only player 0 has a score, so the "score" case passes only if the awards ask for the first
    // player.
    int32_t GetScore(int32_t player) override { return player == 0 ? score : 0; }

    std::map<std::string, std::string> texts;
    int32_t score = 0;
};

// Keeps its own copy of the colour and text, so a check after the call does not depend on how long
// the listener's arguments live.
struct Line
{
    Pelvane::Colour colour;
    std::string text;
    int32_t points;
};

// Records the awards in the order they are reported, because that order is part of what is tested.
// Repeated calls append, so a test checks the size before it awards into the same list again.
class Lines : public BonusAwardListener
{
public:
    void OnBonusAwarded(const Pelvane::Colour& colour, const Pelvane::SmartPtr<Pelvane::Texture>&, const char* text,
                        int32_t points) override
    {
        lines.push_back(Line{colour, text, points});
    }
    std::vector<Line> lines;
};

// Loads lists from a temporary folder into the real BonusAwards singleton, with the statistics
// held in a SaveData of its own. The singleton outlives a test, so whatever is loaded has to be
// cleared in TearDown.
class BonusAwardsTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base goes first because its folder becomes the root of the file system mounted
        // below.
        TempFolderTest::SetUp();
        log.emplace();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        SetGameAppServices(&text);
        // The global work points at a member of this fixture, so TearDown sets it back to null
        // before the member is destroyed.
        game_work.saveData = &save;
    }

    void TearDown() override
    {
        // The list, the save pointer, the services and the mount are released before the base ends
        // the temporary folder they were set up on.
        BonusAwards::GetInstance().Clear();
        game_work.saveData = nullptr;
        ResetSessionServices();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        log.reset();
        TempFolderTest::TearDown();
    }

    // Wraps the body in the root element, writes it and loads it over the previous list. The
    // result is the singleton itself, so references from two calls name the same object and the
    // second call changes what the first one shows.
    BonusAwards& Load(const std::string& body)
    {
        WriteText("Config/bonusAwards.xml", "<?xml version=\"1.0\"?>\n<bonusAwardsFile>\n" + body +
                                                "</bonusAwardsFile>\n");
        BonusAwards& awards = BonusAwards::GetInstance();
        EXPECT_TRUE(awards.Load());
        return awards;
    }

    // Sets a counter of the running game. Tests that run several cases empty save.gameCounters
    // between them, and a statistic that was not set reads 0.
    void SetStat(const char* name, int32_t value) { save.SetValue(name, value, false, false); }
    int32_t Stat(const char* name) const { return save.GetValue(name); }

    // Optional so that the capture starts in SetUp and ends in TearDown, not with the fixture
    // object's own lifetime.
    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::IFileSystem* mounted = nullptr;
    Texts text;
    SaveData save;
};

// Loads a list with one type and one bonus per case, and takes a null result of FindBestBonus to
// mean that the conditions were not met.
TEST_F(BonusAwardsTest, ABonusPassesOnlyWhenItsTotalAndStatisticsMeetEveryCondition)
{
    struct Case
    {
        const char* what;
        const char* total;
        const char* attributes;
        std::vector<std::pair<const char*, int32_t>> stats;
        bool passes;
    };
    // The total is the sum of the statistics named in the type: lemon 4 and lime 6 make 10 and
    // meet min 10, while 4 and 5 make 9 and do not. 75 lies within 1 to 150 but is no multiple of
    // 50, and 200 is a multiple but above the max. An equals of 3 passes although 3 is below min
    // 10 and above max 1. With plum outside the type, valuesEqual fails even though the three
    // values are 2.
    const Case cases[] = {
        {"equals 3 with 3", "crit", "equals=\"3\"", {{"crit", 3}}, true},
        {"equals 3 with 2", "crit", "equals=\"3\"", {{"crit", 2}}, false},
        {"equals 3 with 4", "crit", "equals=\"3\"", {{"crit", 4}}, false},
        {"equals wins over min and max", "crit", "min=\"10\" equals=\"3\" max=\"1\"", {{"crit", 3}}, true},
        {"multiple of 50: 50", "total_fruit", "multiple=\"50\" min=\"1\" max=\"150\"", {{"total_fruit", 50}}, true},
        {"multiple of 50: 100", "total_fruit", "multiple=\"50\" min=\"1\" max=\"150\"", {{"total_fruit", 100}}, true},
        {"multiple of 50: 150", "total_fruit", "multiple=\"50\" min=\"1\" max=\"150\"", {{"total_fruit", 150}}, true},
        {"multiple of 50: 75", "total_fruit", "multiple=\"50\" min=\"1\" max=\"150\"", {{"total_fruit", 75}}, false},
        {"multiple of 50: 200 above max", "total_fruit", "multiple=\"50\" min=\"1\" max=\"150\"",
         {{"total_fruit", 200}}, false},
        {"min of the total", "lemon,lime", "min=\"10\"", {{"lemon", 4}, {"lime", 6}}, true},
        {"below min of the total", "lemon,lime", "min=\"10\"", {{"lemon", 4}, {"lime", 5}}, false},
        {"min- of one statistic met", "lemon,lime", "min-lemon=\"5\" min-lime=\"5\"", {{"lemon", 5}, {"lime", 9}}, true},
        {"min- of one statistic missed", "lemon,lime", "min-lemon=\"5\" min-lime=\"5\"", {{"lemon", 4}, {"lime", 9}},
         false},
        {"max- of one statistic exceeded", "lemon,lime", "max-lime=\"3\"", {{"lemon", 50}, {"lime", 4}}, false},
        {"a statistic above the default bound", "crit", "", {{"crit", 1000001}}, false},
        {"values equal", "peach,kiwi", "valuesEqual=\"peach,kiwi\"", {{"peach", 4}, {"kiwi", 4}}, true},
        {"values differ", "peach,kiwi", "valuesEqual=\"peach,kiwi\"", {{"peach", 4}, {"kiwi", 5}}, false},
        {"values equal at 0", "peach,kiwi", "valuesEqual=\"peach,kiwi\"", {}, false},
        {"values equal names a statistic outside the type", "peach,kiwi", "valuesEqual=\"peach,plum\"",
         {{"peach", 2}, {"kiwi", 2}, {"plum", 2}}, false},
        {"score is the first player's score", "score", "min=\"100\"", {}, true},
    };
    // The score comes from the app services and not from the saved statistics, so it is set here
    // once; 150 meets the min of 100.
    text.score = 150;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the previous case's counters, so that a statistic a case leaves out counts as 0.
        save.gameCounters.clear();
        for (const auto& [name, value] : c.stats)
            SetStat(name, value);
        BonusAwards& awards = Load(std::string("<bonusType total=\"") + c.total + "\"><bonus " + c.attributes +
                                   " points=\"7\">KEY</bonus></bonusType>");
        ASSERT_EQ(awards.types.size(), 1u);
        BonusAward* best = awards.types[0].FindBestBonus();
        EXPECT_EQ(best != nullptr, c.passes);
    }
}

// With crit at 9, A, B and C pass, while D needs 20. B and C tie at 25 points and the earlier one
// wins, so the index is 1.
TEST_F(BonusAwardsTest, TheBestBonusIsTheFirstPassingOneWithTheMostPoints)
{
    SetStat("crit", 9);
    BonusAwards& awards = Load("<bonusType total=\"crit\">"
                               "<bonus min=\"3\" points=\"10\">A</bonus>"
                               "<bonus min=\"8\" points=\"25\">B</bonus>"
                               "<bonus min=\"8\" points=\"25\">C</bonus>"
                               "<bonus min=\"20\" points=\"50\">D</bonus>"
                               "<bonus min=\"1\" achievement=\"x\">E</bonus>"
                               "</bonusType>");
    BonusAward* best = awards.types[0].FindBestBonus();
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->bonusIndex, 1);
    // The -1 keeps a bonus that only earns an achievement apart from one that pays points.
    EXPECT_EQ(awards.types[0].bonuses[4].points, -1) << "an achievement without points pays -1";
    EXPECT_EQ(awards.types[0].bonuses[0].points, 10);
}

// "%d" takes the type's total, here crit at 12, and is replaced once. "{0}" takes the statistic
// named by the value attribute, here best_combo at 6, and is replaced wherever it occurs.
TEST_F(BonusAwardsTest, TheShownTextReplacesOnlyItsMarkers)
{
    struct Case
    {
        const char* text;
        const char* value;
        const char* shown;
    };
    const Case cases[] = {
        {"Sharp eye: %d critical hits", "", "Sharp eye: 12 critical hits"},
        // A translation's other "%" signs are text, never a format.
        {"%d hits at 100% focus %s %n", "", "12 hits at 100% focus %s %n"},
        {"%d and %d", "", "12 and %d"},
        {"Best combo {0}, again {0}, not {1}", "best_combo", "Best combo 6, again 6, not {1}"},
        {"{0} stays without a value", "", "{0} stays without a value"},
    };
    SetStat("crit", 12);
    SetStat("best_combo", 6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Set before the list is loaded, since the bonus takes its text then.
        text.texts["KEY"] = c.text;
        std::string attributes = std::string("value=\"") + c.value + "\"";
        // An empty value in the table means that the attribute is left out altogether, not written
        // as an empty string.
        if (c.value[0] == '\0')
            attributes.clear();
        // The bonus has no conditions, so it passes and the test is about its text alone.
        BonusAwards& awards = Load("<bonusType total=\"crit\"><bonus " + attributes + ">KEY</bonus></bonusType>");
        BonusAward* best = awards.types[0].FindBestBonus();
        ASSERT_NE(best, nullptr);
        EXPECT_STREQ(best->GetShownText(), c.shown);
    }
}

TEST_F(BonusAwardsTest, ALongTranslationIsShownWhole)
{
    // Well past the 63 bytes texts were once cut to, in a script of
    // two-byte letters, with the marker near the end.
    const std::string longText = "\xD0\x9E\xD1\x81\xD1\x82\xD1\x80\xD1\x8B\xD0\xB9 \xD0\xB3\xD0\xBB\xD0\xB0\xD0\xB7: "
                                 "\xD0\xBA\xD1\x80\xD0\xB8\xD1\x82\xD0\xB8\xD1\x87\xD0\xB5\xD1\x81\xD0\xBA\xD0\xB8\xD1\x85 "
                                 "\xD1\x83\xD0\xB4\xD0\xB0\xD1\x80\xD0\xBE\xD0\xB2 \xD0\xB7\xD0\xB0 \xD0\xB8\xD0\xB3\xD1\x80\xD1\x83: %d, {0}";
    // Guards the test itself: a shortened text could fit a small buffer and the checks below would
    // prove nothing.
    ASSERT_GT(longText.size(), 80u);
    text.texts["KEY"] = longText;
    // Six digits replace a marker of two bytes and one of three, so the shown text is 7 bytes
    // longer than its source. A buffer sized by the source would be too small.
    SetStat("crit", 123456);
    // Naming crit as the value too gives both markers the same number.
    BonusAwards& awards = Load("<bonusType total=\"crit\"><bonus value=\"crit\">KEY</bonus></bonusType>");
    BonusAward* best = awards.types[0].FindBestBonus();
    ASSERT_NE(best, nullptr);
    std::string expected = longText;
    expected.replace(expected.find("%d"), 2, "123456");
    expected.replace(expected.find("{0}"), 3, "123456");
    EXPECT_EQ(best->GetShownText(), expected);
    EXPECT_FALSE(log->Contains("cut", Pelvane::LogLevel::Warning));
}

// Each type offers its best passing bonus: crit 40, total_fruit 10, dropped 20, and bombs_hit 30,
// because its 90 needs a count of 9 and the count is 3. The three highest are kept and reported as
// 20, 30, 40, and the 10 falls out.
TEST_F(BonusAwardsTest, AnArcadeEndReportsTheThreeBestLinesLowestFirstAndMarksThem)
{
    // The text is the bare total, and the four totals differ, so a line's text tells which type it
    // came from.
    text.texts["KEY"] = "%d";
    SetStat("crit", 1);
    SetStat("total_fruit", 2);
    SetStat("bombs_hit", 3);
    SetStat("dropped", 4);
    BonusAwards& awards = Load("<bonusType total=\"crit\"><bonus points=\"40\">KEY</bonus></bonusType>"
                               "<bonusType total=\"total_fruit\"><bonus points=\"10\">KEY</bonus></bonusType>"
                               "<bonusType total=\"bombs_hit\"><bonus min=\"9\" points=\"90\">KEY</bonus>"
                               "<bonus points=\"5\">KEY</bonus><bonus points=\"30\">KEY</bonus></bonusType>"
                               "<bonusType total=\"dropped\"><bonus points=\"20\">KEY</bonus></bonusType>");
    Lines lines;
    awards.AwardArcadeBonuses(&lines);

    ASSERT_EQ(lines.lines.size(), 3u);
    const int32_t points[] = {20, 30, 40};
    const char* shown[] = {"4", "3", "1"};
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(lines.lines[k].points, points[k]);
        EXPECT_EQ(lines.lines[k].text, shown[k]);
        const Pelvane::Colour& c = lines.lines[k].colour;
        // The colour belongs to the position in the report, not to the type or the points.
        const Pelvane::Colour& expected = BonusAwards::kLineColours[k];
        EXPECT_EQ(std::memcmp(&c, &expected, sizeof c), 0);
    }
    // The comparison above would still pass if the colour table itself changed, so its first and
    // last entries are pinned to exact bytes.
    const uint8_t firstBytes[] = {0, 126, 173, 255};
    EXPECT_EQ(std::memcmp(&BonusAwards::kLineColours[0], firstBytes, 4), 0);
    const uint8_t lastBytes[] = {149, 92, 1, 255};
    EXPECT_EQ(std::memcmp(&BonusAwards::kLineColours[2], lastBytes, 4), 0);

    // The sum of the reported lines, 20 + 30 + 40; the 10 that was left out is not in it.
    EXPECT_EQ(Stat("last_arcade_bonus"), 90);
    // A type keeps its awarded bonuses as bits, one for each index: index 2 gives 1 << 2 = 4, and
    // index 0 gives 1.
    EXPECT_EQ(Stat("bonusTypebombs_hit"), 4) << "bonus 2 of its type";
    EXPECT_EQ(Stat("bonusTypecrit"), 1);
    EXPECT_EQ(Stat("bonusTypedropped"), 1);
    EXPECT_EQ(Stat("bonusTypetotal_fruit"), 0) << "a bonus left out is not marked";

    // The same bonus again: its bit is set once.
    awards.AwardArcadeBonuses(&lines);
    // Adding the bit's value a second time would have made this 8.
    EXPECT_EQ(Stat("bonusTypebombs_hit"), 4);

    // Three bonuses are marked by now, one each in crit, bombs_hit and dropped. Awarding them
    // twice does not raise the count.
    awards.UpdateArcadeBonusProgress();
    EXPECT_EQ(Stat("arcade_bonus"), 3);
    EXPECT_EQ(awards.types[2].CountAwarded(), 1);
}

// The bonus names an achievement by its specific_type, not by its id: "dodger" earns dodger_item.
// The ids and types differ here so that a mix-up would show.
TEST_F(BonusAwardsTest, APassingAchievementBonusEarnsItsBonusAchievement)
{
    WriteText("Config/achievementList.xml",
              "<achievementManagerFile>"
              "<achievement id=\"dodger_item\" name=\"Dodger\" type=\"BONUS_ACHIEVED\" specific_type=\"dodger\"/>"
              "<achievement id=\"storm_item\" name=\"Storm\" type=\"BONUS_ACHIEVED\" specific_type=\"storm\"/>"
              "</achievementManagerFile>");
    AchievementManager& achievements = AchievementManager::GetInstance();
    achievements.Load();
    // Without this check, an achievement list that failed to load would also leave storm at 0 and
    // look like a pass. The second argument is the length of the name, which must match the
    // string.
    ASSERT_TRUE(achievements.HasAchievement(Pelvane::HashString("storm_item", 10)));
    const uint32_t dodger = Pelvane::HashString("dodger_item", 11);
    const uint32_t storm = Pelvane::HashString("storm_item", 10);

    // One below the min of 3, so the storm bonus fails at first. bombs_hit is not set and reads 0,
    // which meets the other bonus's equals of 0.
    SetStat("crit", 2);
    BonusAwards& awards = Load("<bonusType total=\"bombs_hit\"><bonus equals=\"0\" achievement=\"dodger\"/></bonusType>"
                               "<bonusType total=\"crit\"><bonus min=\"3\" points=\"10\" achievement=\"storm\"/>"
                               "</bonusType>");
    EXPECT_EQ(awards.types[0].FindBestBonus(), nullptr) << "a bonus that pays nothing is never a line";
    // Earns the dodger achievement although FindBestBonus gave no line for it, so achievements do
    // not depend on a bonus being shown.
    awards.UpdateArcadeBonusProgress();
    EXPECT_EQ(save.GetAchievementState(dodger), 2);
    EXPECT_EQ(save.GetAchievementState(storm), 0) << "its bonus did not pass";

    SetStat("crit", 3);
    Lines lines;
    // The storm bonus now passes, and awarding the lines earns its achievement without a further
    // progress update. The dodger bonus still makes no line, hence the single entry.
    awards.AwardArcadeBonuses(&lines);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(save.GetAchievementState(storm), 2);

    // The fixture's TearDown does not touch the achievement manager, so the test empties it and
    // unsets the service before the next one runs.
    achievements.Clear();
    SetAchievementService(nullptr);
}

// The best bonuses are still chosen into awarded, but without a listener neither the type's bits
// nor the sum of 40 is written.
TEST_F(BonusAwardsTest, WithoutAListenerNothingIsMarkedAndTheBonusIsZero)
{
    SetStat("crit", 5);
    BonusAwards& awards = Load("<bonusType total=\"crit\"><bonus points=\"40\">KEY</bonus></bonusType>");
    awards.AwardArcadeBonuses(nullptr);
    EXPECT_EQ(awards.awarded.size(), 1u);
    EXPECT_EQ(Stat("bonusTypecrit"), 0);
    EXPECT_EQ(Stat("last_arcade_bonus"), 0);
}

// The bits of a type fit one 32-bit value, so 31 is the last index that can be marked. Higher ones
// leave the value as it is and log one warning per call.
TEST_F(BonusAwardsTest, ABonusPastTheAwardedBitsIsSkippedWithAWarning)
{
    BonusAwards& awards = Load("<bonusType total=\"crit\"><bonus/></bonusType>");
    BonusType& type = awards.types[0];
    type.MarkAwarded(31);
    // The statistic is signed and bit 31 makes it negative, so it is compared as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(Stat("bonusTypecrit")), 0x80000000u);
    type.MarkAwarded(32);
    type.MarkAwarded(40);
    EXPECT_EQ(static_cast<uint32_t>(Stat("bonusTypecrit")), 0x80000000u);
    EXPECT_EQ(type.CountAwarded(), 1);
    EXPECT_EQ(log->Count(Pelvane::LogLevel::Warning), 2);
}

TEST_F(BonusAwardsTest, AComboAddsItsBonusAndRaisesTheBestCombo)
{
    struct Case
    {
        int32_t count;
        int32_t bonus;
    };
    // The first entry belongs to a combo of 3 and longer ones move along the list: 4 gives entry
    // 1, which is 5. A combo of 9 would be entry 6 and takes the last one, 8; a combo of 2 falls
    // before the list and takes the first, 3.
    const Case cases[] = {{3, 3}, {4, 5}, {5, 8}, {9, 8}, {2, 3}};
    BonusAwards& awards = Load("<combo bonus=\"3\"/><combo bonus=\"5\"/><combo bonus=\"8\"/>");
    ASSERT_EQ(awards.comboBonuses.size(), 3u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        // The bonus is added to the counter, so without this the sums of earlier cases would carry
        // over.
        save.gameCounters.clear();
        // Starting from 4 shows both sides: combos of 2 and 3 leave the best as it is, while 5 and
        // 9 raise it.
        SetStat("best_combo", 4);
        awards.AwardComboBonus(c.count);
        EXPECT_EQ(Stat("combo_bonus"), c.bonus);
        EXPECT_EQ(Stat("best_combo"), std::max(c.count, 4));
    }

    // An empty list adds nothing but still keeps the best combo.
    save.gameCounters.clear();
    BonusAwards& empty = Load("");
    empty.AwardComboBonus(7);
    // Asks whether the counter exists, because a written 0 would read the same as no value.
    EXPECT_FALSE(save.HasValue("combo_bonus"));
    EXPECT_EQ(Stat("best_combo"), 7);
}

TEST_F(BonusAwardsTest, AListThatCannotBeReadAwardsNothing)
{
    // A leftover from an earlier game, so that the 0 checked below shows that the award step
    // overwrote it.
    save.SetValue("last_arcade_bonus", 55, true, false);
    // A missing file, one that breaks off before its end tags, and one with the wrong root. The
    // missing one has to come first, since the others write the file.
    const char* broken[] = {nullptr, "<bonusAwardsFile><bonusType total=\"crit\">", "<other/>"};
    for (const char* body : broken)
    {
        SCOPED_TRACE(body != nullptr ? body : "missing");
        if (body != nullptr)
            WriteText("Config/bonusAwards.xml", body);
        BonusAwards& awards = BonusAwards::GetInstance();
        EXPECT_FALSE(awards.Load());
        EXPECT_TRUE(awards.types.empty());
        EXPECT_TRUE(awards.comboBonuses.empty());
        Lines lines;
        awards.AwardArcadeBonuses(&lines);
        EXPECT_TRUE(lines.lines.empty());
        EXPECT_EQ(Stat("last_arcade_bonus"), 0);
    }
}

} // namespace
