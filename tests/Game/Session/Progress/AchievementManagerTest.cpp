// The achievements read from small lists written by the tests: sorting by
// type, the fields of a definition, every check, the in-order conditions,
// the banner and the report, clearing and reading again, and an earned
// achievement on its way through the save data's queue to the social layer.
#include "Game/Session/Progress/AchievementManager.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/Fakes/SocialRecording.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The social ids the tests below report.
constexpr const char* kSessionSocialSettings = "tests/fixtures/social/session.xml";

// Ids, fruit names, specific types and bonus names all reach the manager as this hash. The tests
// below count on it ignoring case: a run notified as "BANANA" earns an achievement whose list
// entry says "banana".
uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// The strings are copies, so a banner can be compared long after the pointers passed to
// ShowUnlockBanner have gone.
struct Banner
{
    std::string text;
    int32_t number;
    std::string texture;
    int32_t kind;
};

// Texts "text of KEY", the banners shown, the player's score and the game
// timer.
class RecordingApp : public GameAppServices
{
public:
    const char* GetText(const char* key, int32_t) override
    {
        // The map owns each answer, so the returned pointer outlives the call, and later keys do
        // not move it because map nodes stay in place. Asking for "ACHIEVEMENT_DESC_07" gives
        // "text of ACHIEVEMENT_DESC_07", which lets a test see exactly which key was asked for.
        return (texts[key] = std::string("text of ") + key).c_str();
    }
    void ShowUnlockBanner(const char* text, int32_t number, const char* texture, int32_t kind) override
    {
        banners.push_back({text, number, texture, kind});
    }
    bool GetTimerRemaining(float& seconds) override
    {
        // The time is written even when there is no timer, so a caller has to go by the return
        // value and not by the seconds.
        seconds = timerLeft;
        return hasTimer;
    }
    int32_t GetScore(int32_t player) override { return player == 0 ? score : 0; }

    std::map<std::string, std::string> texts;
    std::vector<Banner> banners;
    bool hasTimer = false;
    float timerLeft = 0.0f;
    int32_t score = 0;
};

// Stands in for the menus at the end of the item path: an earned achievement whose id is an item
// code arrives here as a hash, where EarnedAchievementTravelsThroughTheQueue compares it.
class RecordingMenus : public MenuServices
{
public:
    int32_t UnlockItemByCode(uint32_t codeHash) override
    {
        unlocked.push_back(codeHash);
        return 1;
    }
    std::vector<uint32_t> unlocked;
};

// Ties the manager to a temporary folder, a fresh SaveData and the two recording fakes. The
// manager and game_work are global while the save data and fakes are members, so SetUp connects
// them and TearDown has to disconnect them before the members are destroyed.
class AchievementManagerTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The reset comes before the fakes are registered further down; run after them, it would
        // act on the services this test has just put in place.
        ResetSessionServices();
        TempFolderTest::SetUp();
        log.emplace();
        auto* fs = new Pelvane::NativeFileSystem;
        // The base SetUp must have run by now, since folder is the root of the file system mounted
        // here. That mount is how the manager finds the relative path
        // "Config/achievementList.xml".
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        game_work.saveData = &save;
        // game_work outlives each test, so mode and game count are set to known values. Mode 0 is
        // the one that mode="CLASSIC" matches in the checks below.
        game_work.gameMode = 0;
        game_work.gamesPlayed = 0;
        SetGameAppServices(&app);
        SetMenuServices(&menus);
    }

    // Global state is undone while the members it points at still exist: the manager is cleared,
    // the save data pointer dropped and services and hooks reset. The file system is unmounted
    // before the base TearDown deals with the folder behind it.
    void TearDown() override
    {
        SocialRecording::RemoveRecordingNetwork();
        AchievementManager::GetInstance().Clear();
        Fruit::UnloadInfo();
        game_work.saveData = nullptr;
        game_work.gameMode = 0;
        game_work.gamesPlayed = 0;
        ResetSessionServices();
        ResetGameHooks();
        ResetSlashHooks();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        log.reset();
        TempFolderTest::TearDown();
    }

    // Writes the list (the achievement elements given) and reads it.
    void Load(const std::string& body)
    {
        // The root element is part of what the manager accepts: a list under another root reads as
        // empty, as MissingOrForeignListLeavesManagerEmpty shows. The body therefore holds only
        // the achievement elements.
        WriteText("Config/achievementList.xml",
                  "<?xml version=\"1.0\"?>\n<achievementManagerFile>\n" + body + "</achievementManagerFile>\n");
        AchievementManager::GetInstance().Load();
    }

    // Reads the list afresh on an empty queue.
    void Reload(const std::string& body)
    {
        // Both steps are needed between the cases of a loop. An achievement earned in the previous
        // case is still in the save data's queue, so Earned would keep answering true for it. The
        // unlocked list is left as it is.
        AchievementManager::GetInstance().Clear();
        save.queuedAchievements.clear();
        Load(body);
    }

    // Apple 0, banana 1, pear 2, strawberry 3.
    void LoadFruit()
    {
        std::string list = "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n";
        for (const char* name : {"apple", "banana", "pear", "strawberry"})
            list += std::string("<FruitInfo name=\"") + name + "\"/>\n";
        WriteText("Config/fruitlist.xml", list + "</fruitInfoFile>\n");
        // The position in the list becomes the fruit's number, which the combo cases use directly.
        // A failing ASSERT_TRUE leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Fruit::LoadInfo());
    }

    // True for both states after earning: 2 while the achievement is queued and 1 once it is
    // unlocked. Tests that care about the difference compare GetAchievementState itself.
    bool Earned(const char* id) const { return save.GetAchievementState(Hash(id)) != 0; }

    static AchievementManager& Manager() { return AchievementManager::GetInstance(); }

    // Optional so that capturing starts in SetUp and ends at the reset in TearDown, and not with
    // the fixture's construction and destruction.
    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::IFileSystem* mounted = nullptr;
    SaveData save;
    RecordingApp app;
    RecordingMenus menus;
};

// One achievement of every type, one of a type nobody checks, one already
// unlocked, and an item code.
const char* const kEveryType = R"(
<achievement id="100" social_id="s.total" type="TOTAL" total="3"/>
<achievement id="101" social_id="s.score" type="score" total="50"/>
<achievement id="102" type="SCORE_UNSULLIED" total="50"/>
<achievement id="103" type="END_SCORE" total="-1"/>
<achievement id="104" type="SPECIFIC" specific_type="bombs_hit" total="10"/>
<achievement id="105" type="CONSECUTIVE" specific_type="banana" total="4"/>
<achievement id="106" type="CONSECUTIVE_ANY" total="5"/>
<achievement id="107" type="COMBO" total="4"/>
<achievement id="108" type="COMBO_STAR" specific_type="rainbow" total="3"/>
<achievement id="109" type="SPECIFIC_ORDER" specific_type="banana, (apple, pear), banana"/>
<achievement id="110" type="BONUS_ACHIEVED" specific_type="dodger"/>
<achievement id="111" social_id="s.unknown" type="NO_SUCH_TYPE" total="1"/>
<achievement id="112" social_id="s.unlocked" type="TOTAL" total="1"/>
<achievement id="blade_x" idhd="blade_hd" social_id="s.item" type="TOTAL" total="2"/>
)";

} // namespace

// --- Reading the list

TEST_F(AchievementManagerTest, ListIsSortedByTypeAndUnlockedOnesAreLeftOut)
{
    // The save data has to know these two before the list is read, because Load is what leaves out
    // the unlocked ones.
    save.MarkAchievementUnlocked("112", Hash("112"));
    save.QueueAchievement("105", Hash("105"));
    Load(kEveryType);
    AchievementManager& m = Manager();

    // TOTAL has two waiting, "100" and "blade_hd", because "112" is already unlocked. The entry of
    // unknown type is counted under no type at all.
    const size_t waiting[kAchievementTypeCount] = {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int32_t type = 0; type < kAchievementTypeCount; ++type)
        EXPECT_EQ(m.CountWaiting(type), waiting[type]) << "type " << type;

    // Unlocked: not loaded, though its social id is kept. Queued: loaded.
    EXPECT_FALSE(m.HasAchievement(Hash("112")));
    EXPECT_STREQ(m.FindSocialId(Hash("112")), "s.unlocked");
    EXPECT_TRUE(m.HasAchievement(Hash("105")));
    // A type nobody checks keeps the definition for banners only.
    ASSERT_TRUE(m.HasAchievement(Hash("111")));
    EXPECT_EQ(m.FindAchievement(Hash("111"))->type, -1);
    // idhd stands in for id; item codes record no social id; digit ids
    // without one record the empty name.
    EXPECT_TRUE(m.HasAchievement(Hash("blade_hd")));
    EXPECT_FALSE(m.HasAchievement(Hash("blade_x")));
    EXPECT_EQ(m.FindSocialId(Hash("blade_hd")), nullptr);
    EXPECT_STREQ(m.FindSocialId(Hash("102")), "");

    const std::vector<uint32_t>& order = m.GetIdsInOrder();
    // Fourteen entries less the unlocked "112" make 13. That is one more than the 12 waiting by
    // type, since "111" keeps its place in the order without belonging to a checked type.
    ASSERT_EQ(order.size(), 13u);
    EXPECT_EQ(order.front(), Hash("100"));
    EXPECT_EQ(order.back(), Hash("blade_hd"));
    EXPECT_EQ(&GetAchievementService(), &m);
}

TEST_F(AchievementManagerTest, DefinitionFields)
{
    // Both texts are longer than the field that holds them. The id is one repeated digit, so the
    // cut id can be built from the field size alone; the name carries its number 42 near the
    // front, where the cut does not reach it.
    const std::string longId(70, '7');
    const std::string longName = "ACHIEVEMENT_42_" + std::string(60, 'x');
    Load(R"(<achievement id="1" name="ACHIEVEMENT_07" texture="medal" score="15" total="4" isGameOver="1"
              mode="ZEN, ARCADE" type="TOTAL"/>
            <achievement id="2" name="LITE_ACHIEVEMENT_20" isGameOver="2" mode="ZEN, NOWHERE" type="TOTAL"/>
            <achievement id="3" name="ACHIEVEMENT_X1" mode="ZEN ,ARCADE" type="TOTAL"/>
            <achievement id="4" name="XXXXXXXXXXXX9" type="TOTAL"/>
            <achievement id=")" + longId + R"(" name=")" + longName + R"(" type="TOTAL" total="9"/>)");
    AchievementManager& m = Manager();

    const AchievementDef* a = m.FindAchievement(Hash("1"));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "ACHIEVEMENT_07");
    // The description key comes from the name, with DESC_ put in front of its two-digit number:
    // ACHIEVEMENT_07 becomes ACHIEVEMENT_DESC_07. What follows the digits is dropped, so the long
    // name further down yields ACHIEVEMENT_DESC_42.
    EXPECT_STREQ(a->GetDescription(), "text of ACHIEVEMENT_DESC_07");
    EXPECT_STREQ(a->textureName.CStr(), "medal.tex");
    EXPECT_EQ(a->score, 15);
    EXPECT_EQ(a->total, 4);
    EXPECT_EQ(a->isGameOver, 1);
    // Each mode is the bit at its gameMode number: ZEN is 3 and ARCADE is 2, so the mask is 8 + 4
    // = 12. The blank after the comma in "ZEN, ARCADE" is skipped.
    EXPECT_EQ(a->modeMask, (1u << 3) | (1u << 2));
    EXPECT_EQ(a->condition, nullptr) << "none without specific_type";

    const AchievementDef* b = m.FindAchievement(Hash("2"));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetDescription(), "text of LITE_ACHIEVEMENT_DESC_20");
    // The list says 2, but only 1 sets the flag here; the value is not carried over as a number.
    EXPECT_EQ(b->isGameOver, 0);
    EXPECT_EQ(b->modeMask, 0xFFFFFFFFu) << "an unknown mode allows every mode";
    EXPECT_TRUE(b->textureName.IsEmpty());

    // A blank before the comma belongs to the name: unknown, every mode.
    EXPECT_EQ(m.FindAchievement(Hash("3"))->modeMask, 0xFFFFFFFFu);
    // The name has 14 characters, so its length is enough; "X1" at its end is not a two-digit
    // number, and no key is made.
    EXPECT_EQ(m.FindAchievement(Hash("3"))->GetDescription(), nullptr);
    EXPECT_EQ(m.FindAchievement(Hash("4"))->GetDescription(), nullptr) << "13 characters are too few";

    // Overlong ids and names are cut to the field, with a warning; the id
    // hash is that of the id kept.
    const std::string keptId(AchievementDef::kTextSize - 1, '7');
    const AchievementDef* cut = m.FindAchievement(Hash(keptId.c_str()));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::strlen(cut->id), AchievementDef::kTextSize - 1);
    EXPECT_EQ(std::string(cut->name), longName.substr(0, AchievementDef::kTextSize - 1));
    EXPECT_STREQ(cut->GetDescription(), "text of ACHIEVEMENT_DESC_42");
    EXPECT_TRUE(log->Contains("is cut"));
    // Earning it shows that the save data is given the shortened id as well, with the same hash as
    // the definition.
    m.CheckTotal(9);
    EXPECT_TRUE(Earned(keptId.c_str()));
}

TEST_F(AchievementManagerTest, ConditionSteps)
{
    struct Case
    {
        const char* text;
        std::vector<std::vector<const char*>> steps;
    };
    // Empty entries and empty groups make no step, and a group left open ends with the text. Steps
    // and the names within a group are both capped at ten: of a to l only a to j remain, and after
    // a group of eleven the parser still goes on to the next step, "z".
    const Case cases[] = {
        {"banana, (apple, pear), banana", {{"banana"}, {"apple", "pear"}, {"banana"}}},
        {"", {}},
        {",, apple,,", {{"apple"}}},
        {"(), (pear)", {{"pear"}}},
        {"(apple, pear", {{"apple", "pear"}}},
        {"a,b,c,d,e,f,g,h,i,j,k,l", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}, {"i"}, {"j"}}},
        {"(a,b,c,d,e,f,g,h,i,j,k), z", {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {"z"}}},
    };
    for (const Case& c : cases)
    {
        AchievementCondition condition;
        condition.Parse(c.text);
        // The counts are asserted before the loops index by them, so a wrong count ends the test
        // instead of comparing steps or names that were not filled in.
        ASSERT_EQ(condition.stepCount, static_cast<int32_t>(c.steps.size())) << c.text;
        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            ASSERT_EQ(condition.steps[s].count, static_cast<int32_t>(c.steps[s].size())) << c.text << " step " << s;
            for (size_t n = 0; n < c.steps[s].size(); ++n)
                EXPECT_EQ(condition.steps[s].names[n], Hash(c.steps[s][n])) << c.text << " step " << s;
        }
    }
}

TEST_F(AchievementManagerTest, MissingOrForeignListLeavesManagerEmpty)
{
    Load(kEveryType);
    // No list: what was read before is gone, nothing is earned.
    std::filesystem::remove(folder / "Config/achievementList.xml");
    Manager().Load();
    EXPECT_TRUE(Manager().GetIdsInOrder().empty());
    Manager().CheckTotal(100);
    EXPECT_TRUE(save.queuedAchievements.empty());

    // The achievement inside is well formed, so it can only be refused because of the root
    // element. The log is expected to name the root that was wanted.
    WriteText("Config/achievementList.xml", "<fruitInfoFile><achievement id=\"1\" type=\"TOTAL\"/></fruitInfoFile>");
    Manager().Load();
    EXPECT_TRUE(Manager().GetIdsInOrder().empty());
    EXPECT_TRUE(log->Contains("achievementManagerFile"));
}

// Clearing used to free the definitions while the type maps still pointed
// at them, and reading again never emptied those maps: every check after a
// clear, and after a second read, must find only the live definitions.
TEST_F(AchievementManagerTest, ClearAndLoadAgainLeaveNoStaleEntries)
{
    Load(kEveryType);
    AchievementManager& m = Manager();
    m.Clear();
    for (int32_t type = 0; type < kAchievementTypeCount; ++type)
        EXPECT_EQ(m.CountWaiting(type), 0u) << "type " << type;
    EXPECT_FALSE(m.HasAchievement(Hash("100")));
    // Load makes the manager the achievement service and Clear takes it out again, so the game's
    // notices no longer reach an emptied manager.
    EXPECT_NE(&GetAchievementService(), &m);

    const int32_t combo[] = {1, 1, 1, 1, 1};
    // One pass that satisfies every definition in kEveryType. A run of 5 bananas serves two types
    // at once: it is exactly the 5 of CONSECUTIVE_ANY and at least the 4 of the banana run. An end
    // score of 7 equals the best of 7, which is what a total of -1 asks for, and banana, pear,
    // banana fits the three steps.
    auto checkEverything = [&m, &combo] {
        m.CheckTotal(10);
        m.CheckScore(100);
        m.CheckScoreUnsullied(100);
        m.CheckEndScore(7, 7);
        m.CheckSpecific(10, Hash("bombs_hit"));
        m.CheckConsecutive(5, Hash("banana"));
        m.CheckCombo(5, combo);
        m.CheckComboStar(3, Hash("rainbow"));
        for (const char* fruit : {"banana", "pear", "banana"})
            m.CheckSpecificOrder(Hash(fruit));
        m.CheckBonusAchieved(Hash("dodger"));
    };
    checkEverything();
    EXPECT_TRUE(save.queuedAchievements.empty());

    // Read twice: each definition once in its map.
    Load(kEveryType);
    Load(kEveryType);
    // Three and not two as in the sorting test: here "112" is not unlocked beforehand, so it is
    // loaded beside "100" and "blade_hd". Six would mean that the first read had left its entries
    // behind.
    EXPECT_EQ(m.CountWaiting(kAchievementTotal), 3u);
    EXPECT_EQ(m.CountWaiting(kAchievementScore), 1u);
    checkEverything();
    for (const char* id : {"100", "101", "102", "103", "104", "105", "106", "107", "108", "109", "110", "112", "blade_hd"})
        EXPECT_TRUE(Earned(id)) << id;
    // Its type is -1, so no check ever looks at it, whatever the values passed.
    EXPECT_FALSE(Earned("111"));
    for (int32_t type = 0; type < kAchievementTypeCount; ++type)
        EXPECT_EQ(m.CountWaiting(type), 0u) << "type " << type;
}

TEST_F(AchievementManagerTest, RepeatedIdReplacesTheEarlierEverywhere)
{
    Load(R"(<achievement id="1" type="TOTAL" total="1"/>
            <achievement id="1" type="SCORE" total="5"/>)");
    AchievementManager& m = Manager();
    // The second entry moves the id from TOTAL to SCORE. Had the old definition stayed in its map,
    // CheckTotal(10) below would earn it through its total of 1.
    EXPECT_EQ(m.CountWaiting(kAchievementTotal), 0u);
    EXPECT_EQ(m.CountWaiting(kAchievementScore), 1u);
    EXPECT_EQ(m.GetIdsInOrder().size(), 1u);
    m.CheckTotal(10);
    EXPECT_FALSE(Earned("1"));
    m.CheckScore(5);
    EXPECT_TRUE(Earned("1"));
}

// --- The checks

TEST_F(AchievementManagerTest, RangeChecksEarnEveryPassingOneOnce)
{
    Load(R"(<achievement id="t1" type="TOTAL" total="1"/>
            <achievement id="t5" type="TOTAL" total="5"/>
            <achievement id="t9" type="TOTAL" total="9"/>
            <achievement id="s1" type="SCORE" total="10" mode="CLASSIC"/>
            <achievement id="s2" type="SCORE" total="10" mode="ZEN"/>
            <achievement id="u1" type="SCORE_UNSULLIED" total="10"/>)");
    AchievementManager& m = Manager();
    // Known to the save data already: stays, and is not queued again.
    save.QueueAchievement("t1", Hash("t1"));
    const size_t queued = save.queuedAchievements.size();
    m.CheckTotal(5);
    EXPECT_TRUE(Earned("t5"));
    EXPECT_FALSE(Earned("t9"));
    EXPECT_EQ(save.queuedAchievements.size(), queued + 1);
    // Left are "t9", whose total is not reached, and "t1", which passed but was already in the
    // queue. Only "t5" was queued and removed.
    EXPECT_EQ(m.CountWaiting(kAchievementTotal), 2u);

    // Two SCORE definitions with the same total keep separate keys; the
    // mode mask picks.
    m.CheckScore(9);
    EXPECT_FALSE(Earned("s1"));
    m.CheckScore(10);
    EXPECT_TRUE(Earned("s1"));
    EXPECT_FALSE(Earned("s2"));
    // ZEN is mode 3. The same score of 10 now passes the mask of "s2", while "s1" has already been
    // earned in mode 0.
    game_work.gameMode = 3;
    m.CheckScore(10);
    EXPECT_TRUE(Earned("s2"));
    EXPECT_FALSE(Earned("u1"));
    m.CheckScoreUnsullied(11);
    EXPECT_TRUE(Earned("u1"));
}

TEST_F(AchievementManagerTest, SpecificCountsOnlyNotifiedChanges)
{
    Load(R"(<achievement id="b" type="SPECIFIC" specific_type="bombs_hit" total="10"/>)");
    const uint32_t bombs = Hash("bombs_hit");
    // The last argument decides whether the change is notified. Nine is below the total of ten and
    // earns nothing.
    save.AddValue("bombs_hit", bombs, 9, true, true);
    EXPECT_FALSE(Earned("b"));
    save.AddValue("bombs_hit", bombs, 5, true, false);
    EXPECT_FALSE(Earned("b")) << "a change without notice";
    save.AddValue("crit", Hash("crit"), 50, true, true);
    EXPECT_FALSE(Earned("b"));
    // A single notified point is enough, because the check is given the running value and not the
    // 1 just added.
    save.AddValue("bombs_hit", bombs, 1, true, true);
    EXPECT_TRUE(Earned("b"));
}

TEST_F(AchievementManagerTest, EndScoreAndConsecutiveRuns)
{
    const char* const list = R"(<achievement id="best" type="END_SCORE" total="-1"/>
            <achievement id="zero" type="END_SCORE" total="0" mode="CLASSIC"/>
            <achievement id="five" type="CONSECUTIVE_ANY" total="5"/>
            <achievement id="bananas" type="CONSECUTIVE" specific_type="banana" total="3" mode="ARCADE"/>)";
    struct EndCase
    {
        int32_t mode, score, best;
        bool bestEarned, zeroEarned;
    };
    // A total of -1 asks for a score equal to the best and of at least 1. Any other total must be
    // met exactly: with a total of 0, a score of 40 does not earn "zero".
    const EndCase ends[] = {
        {0, 0, 0, false, true}, // a best of 0 is no score of at least 1
        {3, 0, 0, false, false}, // "zero" is classic only
        {0, 40, 50, false, false},
        {0, 50, 50, true, false},
        {3, 50, 50, true, false},
    };
    for (const EndCase& c : ends)
    {
        Reload(list);
        game_work.gameMode = c.mode;
        Manager().CheckEndScore(c.score, c.best);
        const std::string what = std::to_string(c.mode) + " " + std::to_string(c.score) + " " + std::to_string(c.best);
        EXPECT_EQ(Earned("best"), c.bestEarned) << what;
        EXPECT_EQ(Earned("zero"), c.zeroEarned) << what;
    }
    // The checks below go on with the list from the last Reload, in which neither "five" nor
    // "bananas" has been earned yet.
    game_work.gameMode = 0;
    AchievementManager& m = Manager();

    // Exactly five: the run passes through 5 on its way up.
    for (int32_t count : {4, 6, 7})
    {
        m.CheckConsecutive(count, Hash("apple"));
        EXPECT_FALSE(Earned("five")) << count;
    }
    m.CheckConsecutive(5, Hash("apple"));
    EXPECT_TRUE(Earned("five"));

    m.CheckConsecutive(9, Hash("banana"));
    EXPECT_FALSE(Earned("bananas")) << "arcade only";
    game_work.gameMode = 2;
    m.CheckConsecutive(2, Hash("banana"));
    EXPECT_FALSE(Earned("bananas"));
    // Unlike CONSECUTIVE_ANY, a run of a named fruit needs at least its total, so 4 passes for 3.
    // The earlier run of 9 failed only on the mode.
    m.CheckConsecutive(4, Hash("BANANA"));
    EXPECT_TRUE(Earned("bananas"));
}

TEST_F(AchievementManagerTest, SpecificOrderSequences)
{
    struct Case
    {
        const char* specific;
        std::vector<const char*> cuts;
        bool earned;
    };
    // Cuts in a row must fit the steps, and a group takes one cut of any of its names. In banana,
    // banana, pear, banana the last three fit. In banana, apple, apple, banana the second apple
    // stands where the closing banana should be, and a kiwi in between breaks the row too. An
    // empty condition is never earned.
    const Case cases[] = {
        {"banana, (apple, pear), banana", {"banana", "pear", "banana"}, true},
        {"banana, (apple, pear), banana", {"banana", "banana", "pear", "banana"}, true},
        {"banana, (apple, pear), banana", {"apple", "banana", "apple", "banana"}, true},
        {"banana, (apple, pear), banana", {"banana", "apple", "apple", "banana"}, false},
        {"banana, (apple, pear), banana", {"banana", "kiwi", "pear", "banana"}, false},
        {"banana, (apple, pear), banana", {"pear", "banana"}, false},
        {"kiwi", {"apple", "kiwi"}, true},
        {"kiwi, apple", {"kiwi", "kiwi", "apple"}, true},
        {"", {"apple", "banana"}, false},
    };
    for (const Case& c : cases)
    {
        Reload(std::string(R"(<achievement id="o" type="SPECIFIC_ORDER" specific_type=")") + c.specific + "\"/>");
        std::string cuts;
        for (const char* fruit : c.cuts)
        {
            Manager().CheckSpecificOrder(Hash(fruit));
            cuts += std::string(fruit) + " ";
        }
        EXPECT_EQ(Earned("o"), c.earned) << c.specific << ": " << cuts;
    }
}

TEST_F(AchievementManagerTest, CombosCountTheirFruitAndTheTimer)
{
    LoadFruit();
    const int32_t s = 3, a = 0;
    struct Case
    {
        int32_t count;
        std::vector<int32_t> types;
        bool hasTimer;
        float left;
        bool berries, five, buzzer;
    };
    // "berries" counts strawberries among the first count entries: s, a, s, s with a count of 4
    // holds the three it needs. "buzzer" has a total of 2, but its isGameOver flag also asks for a
    // timer that exists and has run down to 0 or below, and for a combo of at least three.
    const Case cases[] = {
        {3, {s, s, a}, false, 0.0f, false, false, false},
        {3, {s, s, s}, false, 0.0f, true, false, false},
        {4, {s, a, s, s}, false, 0.0f, true, false, false},
        {3, {s, s, a, s}, false, 0.0f, false, false, false}, // only the first three count
        {5, {a, a, a, a, a}, false, 0.0f, false, true, false},
        {3, {a, a, a}, true, 0.5f, false, false, false},
        {2, {a, a}, true, 0.0f, false, false, false}, // a timed-out combo needs three
        {3, {a, a, a}, true, 0.0f, false, false, true},
        {4, {a, a, a, a}, true, -1.0f, false, false, true},
    };
    for (const Case& c : cases)
    {
        Reload(R"(<achievement id="berries" type="COMBO" specific_type="strawberry" total="3"/>
                <achievement id="five" type="COMBO" total="5"/>
                <achievement id="buzzer" type="COMBO" total="2" isGameOver="1"/>)");
        app.hasTimer = c.hasTimer;
        app.timerLeft = c.left;
        std::vector<int32_t> types = c.types;
        // The hook gets a bare pointer with no length, so the array is filled up to all the slots
        // a blade has. The filler -1 is no fruit's number.
        types.resize(Slash::kComboSlots, -1);
        // Through the blade's combo hook, as a closing combo calls it.
        GetSlashHooks().checkCombo(c.count, types.data());
        const std::string what = "count " + std::to_string(c.count) + " timer " + std::to_string(c.left);
        EXPECT_EQ(Earned("berries"), c.berries) << what;
        EXPECT_EQ(Earned("five"), c.five) << what;
        EXPECT_EQ(Earned("buzzer"), c.buzzer) << what;
    }
}

TEST_F(AchievementManagerTest, ComboStarAndBonusByModeMask)
{
    Load(R"(<achievement id="star" type="COMBO_STAR" specific_type="rainbow" total="3" mode="ZEN"/>
            <achievement id="dodge" type="BONUS_ACHIEVED" specific_type="dodger" mode="ARCADE"/>
            <achievement id="named" name="Plain Name" type="BONUS_ACHIEVED"/>)");
    AchievementManager& m = Manager();
    game_work.gameMode = 2;
    // Five would be enough for the total of 3; the mode alone holds it back, since "star" is for
    // ZEN and the game is in mode 2.
    m.CheckComboStar(5, Hash("rainbow"));
    m.CheckBonusAchieved(Hash("other"));
    EXPECT_FALSE(Earned("star"));
    EXPECT_FALSE(Earned("dodge"));
    m.CheckBonusAchieved(Hash("dodger"));
    EXPECT_TRUE(Earned("dodge"));
    // Without a specific type the bonus goes by the name.
    m.CheckBonusAchieved(Hash("plain name"));
    EXPECT_TRUE(Earned("named"));

    game_work.gameMode = 3;
    m.CheckComboStar(2, Hash("rainbow"));
    EXPECT_FALSE(Earned("star"));
    m.CheckComboStar(3, Hash("rainbow"));
    EXPECT_TRUE(Earned("star"));
}

TEST_F(AchievementManagerTest, GameEndChecksScoreGamesAndEndScoreBeforeItsBookkeeping)
{
    const char* list = R"(<achievement id="score" type="SCORE" total="30"/>
                          <achievement id="games" type="TOTAL" total="4"/>
                          <achievement id="best" type="END_SCORE" total="-1"/>)";
    app.score = 30;
    // Exactly the total of "games". The count cannot come from the save data, whose own "games"
    // value is only 1 after the game end.
    game_work.gamesPlayed = 4;
    // A score equal to the mode's best earns "best"; a new best does not:
    // the check sees the best before the bookkeeping raises it to the score.
    struct Case
    {
        const char* name;
        int32_t best;
        bool bestEarned;
    };
    const Case cases[] = {{"equals the best", 30, true}, {"beats the best", 20, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SaveData record;
        // Each case gets its own save data, so neither best scores nor earned achievements carry
        // over. It is set before Reload because reading the list consults it.
        game_work.saveData = &record;
        Reload(list);
        record.modeHighScores[0] = c.best;
        GameTask::RecordGameEnd();
        EXPECT_EQ(record.GetAchievementState(Hash("score")), 2);
        EXPECT_EQ(record.GetAchievementState(Hash("games")), 2);
        // With a best of 30 the check sees 30 against 30 and earns it; with 20 it sees 30 against
        // 20 and does not. If the best were raised first, both cases would earn it.
        EXPECT_EQ(record.GetAchievementState(Hash("best")) == 2, c.bestEarned);
        EXPECT_EQ(record.modeHighScores[0], 30) << "the bookkeeping ran after the check";
        EXPECT_EQ(record.GetValue("games"), 1);
    }
    // The last record is destroyed with the loop, so the global pointer goes back to the fixture's
    // save data, which lives until after TearDown.
    game_work.saveData = &save;
}

// --- Banner, report, unlock by purchase

TEST_F(AchievementManagerTest, BannerReportAndMarkUnlocked)
{
    Load(R"(<achievement id="1001" social_id="kv.first" name="First" score="10" texture="medal" type="TOTAL" total="1"/>
            <achievement id="1002" name="No Social" type="TOTAL" total="1"/>
            <achievement id="blade_red" name="Red Blade" score="0" texture="red" type="TOTAL" total="1"/>)");
    AchievementManager& m = Manager();
    EXPECT_TRUE(m.ShowUnlockPopup(Hash("1001")));
    EXPECT_TRUE(m.ShowUnlockPopup(Hash("blade_red")));
    EXPECT_FALSE(m.ShowUnlockPopup(Hash("missing")));
    ASSERT_EQ(app.banners.size(), 2u);
    EXPECT_EQ(app.banners[0].text, "First");
    EXPECT_EQ(app.banners[0].number, 10);
    EXPECT_EQ(app.banners[0].texture, "medal.tex");
    // The kind follows the id: 1 for a provider achievement, whose id starts with a digit, and 2
    // for an item code.
    EXPECT_EQ(app.banners[0].kind, 1);
    EXPECT_EQ(app.banners[1].kind, 2);

    // Only an achievement with a social id reaches the network: the others
    // go to the fallback handle, which no network has.
    SocialRecording::InstallRecordingNetwork(kSessionSocialSettings);
    m.ReportAchievement("1001");
    m.ReportAchievement("1002");
    m.ReportAchievement("9999");
    EXPECT_EQ(SocialRecording::ReportedAchievements(), std::vector<std::string>{"kv.first 1"});

    // Bought in the store: unlocked without a banner, never earned again.
    m.MarkUnlocked(Hash("blade_red"));
    m.MarkUnlocked(Hash("not_listed"));
    EXPECT_EQ(save.GetAchievementState(Hash("blade_red")), 1);
    // Only "blade_red" is added; a hash that is not in the list is ignored, as there is no id to
    // record for it.
    EXPECT_EQ(save.unlockedAchievements.size(), 1u);
    // The total of 1 is met, yet the state stays at 1 (unlocked) and does not go back to 2
    // (queued).
    m.CheckTotal(1);
    EXPECT_EQ(save.GetAchievementState(Hash("blade_red")), 1);
    EXPECT_EQ(save.queuedAchievements.count(Hash("blade_red")), 0u);
}

// A provider achievement earned in play is announced on the next tick (its
// social id reported, its banner shown) and joins the unlocked list once
// its 2.9 s in the queue are over; an item code unlocks its item instead.
TEST_F(AchievementManagerTest, EarnedAchievementTravelsThroughTheQueue)
{
    Load(R"(<achievement id="1008" social_id="kv.bombs" name="Bombs" type="SPECIFIC" specific_type="bombs_hit" total="1"/>
            <achievement id="blade_red" name="Red Blade" type="SPECIFIC" specific_type="crit" total="1"/>)");
    const float dt = 1.0f / 60.0f;
    SocialRecording::InstallRecordingNetwork(kSessionSocialSettings);
    save.AddValue("bombs_hit", Hash("bombs_hit"), 1, false, true);
    // Earning only queues the achievement. Reporting and the banner are left to Tick, so nothing
    // has reached the network at this point.
    ASSERT_EQ(save.GetAchievementState(Hash("1008")), 2);
    EXPECT_TRUE(SocialRecording::ReportedAchievements().empty());

    save.Tick(dt);
    EXPECT_EQ(SocialRecording::ReportedAchievements(), std::vector<std::string>{"kv.bombs 1"});
    ASSERT_EQ(app.banners.size(), 1u);
    EXPECT_EQ(app.banners[0].text, "Bombs");

    // Starts at one step because the announcing tick above already counts towards the time in the
    // queue.
    float elapsed = dt;
    // The bounds of 2.85 and 2.95 lie three ticks either side of 2.9 s. Rounding in the repeated
    // additions can shift a loop by a tick without crossing the moment being tested.
    while (elapsed < 2.85f)
    {
        save.Tick(dt);
        elapsed += dt;
    }
    EXPECT_EQ(save.GetAchievementState(Hash("1008")), 2) << "still queued at " << elapsed << " s";
    while (elapsed < 2.95f)
    {
        save.Tick(dt);
        elapsed += dt;
    }
    EXPECT_EQ(save.GetAchievementState(Hash("1008")), 1);

    save.AddValue("crit", Hash("crit"), 1, false, true);
    save.Tick(dt);
    // The item code goes to the menus on its first tick and the number of reports stays at one, so
    // nothing of it is sent to the network.
    EXPECT_EQ(menus.unlocked, std::vector<uint32_t>{Hash("blade_red")});
    EXPECT_EQ(SocialRecording::ReportedAchievements().size(), 1u);
    EXPECT_EQ(app.banners.back().kind, 2);
}

// The end of a classic game of 120 with the game's own achievement list and
// social settings: the score reaches the classic board of the network and,
// on the next tick, the achievement it earned reaches the network complete.
TEST_F(AchievementManagerTest, AGameEndsScoreAndAchievementReachTheSocialNetwork)
{
    std::ifstream list(PELVANE_SOURCE_DIR "/Data/Config/achievementList.xml", std::ios::binary);
    // The shipped list is copied into the temporary folder because the manager reads through the
    // fixture's mount. If it could not be opened, the copy would be empty and the achievement
    // expected at the end would be absent.
    WriteText("Config/achievementList.xml", std::string(std::istreambuf_iterator<char>(list), {}));
    AchievementManager::GetInstance().Load();
    // Called without a settings path, unlike the tests above, so the ids and amounts expected
    // below are not those of kSessionSocialSettings.
    SocialRecording::InstallRecordingNetwork();

    game_work.gameMode = 0;
    app.score = 120;
    GameTask::RecordGameEnd();
    EXPECT_EQ(SocialRecording::SubmittedScores(), std::vector<std::string>{"CLASSIC_SCORES 120"});
    EXPECT_TRUE(SocialRecording::ReportedAchievements().empty()) << "announced on the next tick";

    save.Tick(1.0f / 60.0f);
    // The whole vector is compared, so a score of 120 must earn this one achievement and no other
    // from the shipped list. The amount sent is 100, where the tests with their own settings
    // expect 1.
    EXPECT_EQ(SocialRecording::ReportedAchievements(), std::vector<std::string>{"kivastorel.classic_100 100"});
}
