// The special-fruit rules: reading their file, the three kinds' counters
// across fruit, game time, points and restarts, their comeback when their
// fruit was not thrown, the fruit they choose, and the wave manager asking
// them in order.
#include "Game/Waves/GlobalProbability.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Waves/WaveManager.h"
#include "WaveWorldFixture.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <functional>
#include <optional>
#include <set>
#include <typeinfo>
#include <string>

namespace
{

// The modes' numbers are also bit positions in a rule's modeMask: classic is 1u << 0 = 1, arcade
// 1u << 2 = 4 and zen 1u << 3 = 8, so a rule for arcade and zen has the mask 12.
constexpr int32_t kClassic = 0;
constexpr int32_t kArcade = 2;
constexpr int32_t kZen = 3;
// A path relative to the mounted root, so the same constant finds the rules a test writes in its
// temporary folder and, in the last tests of the game's data, the real file under Data.
constexpr const char* kPath = "WaveManager/globalprobabilities.xml";

// Stands in for the game as the source of points. Only player 0 has any; the wave manager's
// context is expected to carry both numbers, so a test changes the fields to move the game on.
class ScoreBoard : public GameAppServices
{
public:
    int32_t GetScore(int32_t player) override { return player == 0 ? score : 0; }
    int32_t GetBaseScore(int32_t player) override { return player == 0 ? base : 0; }

    int32_t score = 0;
    int32_t base = 0;
};

// Gives each test a temporary folder as the file system's root, a small fruit list, an empty save
// and an emptied wave manager. The manager, the fruit list, game_work, the file systems and the
// generator are global, so whatever SetUp changes there has to be undone in TearDown or the next
// test would start with it.
class GlobalProbabilityTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        log.emplace();
        mounted = new Pelvane::NativeFileSystem;
        mounted->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(mounted, 0, 0);
        // The list has to exist before LoadInfo reads it. super_pomegranate has chance 0 here, yet
        // rules still choose it, because a rule weighs its fruit by its own chances. durian is
        // absent on purpose of the PickFruit test, which needs a name that is not known.
        WriteText("Config/fruitlist.xml", "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                                          "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"banana\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"super_pomegranate\" score=\"0\" chance=\"0\"/>\n"
                                          "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());
        game_work.Reset();
        // game_work keeps only a pointer to the fixture's save, and the rules keep their counters
        // in that save under their own names.
        game_work.saveData = &save;
        SetGameAppServices(&board);
        // A fixed seed gives the same draws on each run, so the checks on spreads and shares below
        // can't pass one time and fail the next.
        Pelvane::RandomGenerator::Global().Seed(77);
        ResetManager();
    }

    void TearDown() override
    {
        // The rules go first, then the services and game_work, which point at the fixture's board
        // and save. Both members are destroyed soon after this method, so no global may still
        // refer to them.
        ResetManager();
        ResetSessionServices();
        game_work.Reset();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        log.reset();
        TempFolderTest::TearDown();
    }

    // The manager lives as long as the program. Clearing the list destroys the rules through their
    // unique_ptr, so a reference from Load or LoadOne is dead afterwards; a new load replaces the
    // rules in the same way.
    static void ResetManager()
    {
        WaveManager& waves = WaveManager::GetInstance();
        waves.globalProbabilities.clear();
        waves.currentWave[0] = nullptr;
        waves.waveCounter[0] = 0;
    }

    // Writes a file whose variant 0 holds the rules, and loads it.
    std::vector<std::unique_ptr<GlobalProbability>>& Load(const std::string& rules)
    {
        // Variant 0 is the one read as long as the save holds no super_fruit_probability_system
        // value, which is so in each test that doesn't set one.
        WriteText(kPath, "<?xml version=\"1.0\"?>\n<probabilityFile>\n<probabilityFile0>\n" + rules +
                             "</probabilityFile0>\n</probabilityFile>\n");
        WaveManager::GetInstance().LoadGlobalProbabilities(kPath);
        return WaveManager::GetInstance().globalProbabilities;
    }

    // The one rule of a file.
    GlobalProbability& LoadOne(const std::string& rule)
    {
        auto& rules = Load(rule);
        // An ASSERT can't be used in a function that returns a value, so a wrong count is only
        // noted here. at(0) then throws on an empty list, which ends the test instead of reading
        // past the end.
        EXPECT_EQ(rules.size(), 1u);
        return *rules.at(0);
    }

    // A game in progress in the mode, past the rules' first waves, no power
    // running.
    static GlobalProbabilityContext Playing(int32_t mode)
    {
        GlobalProbabilityContext context;
        context.gameMode = mode;
        context.waveCounter = 10;
        return context;
    }

    // A new game: the per-game counters go and every rule starts afresh.
    void NewGame()
    {
        // The order matters: Reset may write a newly drawn value into the save, as the timed rule
        // does with its wait, and clearing afterwards would wipe it.
        save.ClearGameValues();
        for (auto& rule : WaveManager::GetInstance().globalProbabilities)
            rule->Reset();
    }

    // Asks the rule once per fruit until it fires; the fruit that passed
    // before, or -1 when it never fired within limit.
    static int32_t FruitUntilFire(GlobalProbability& rule, const GlobalProbabilityContext& context, int32_t limit = 200)
    {
        // The context stays the same through the loop, so only rules that count fruit can become
        // due during it. 0 means the first question fired. The default limit of 200 is far above
        // the longest plain wait used here, 29, so -1 means the rule was not counting at all.
        for (int32_t passed = 0; passed < limit; ++passed)
        {
            int32_t type = -1;
            if (rule.TrySpawn(context, type))
                return passed;
        }
        return -1;
    }

    static int32_t Type(const char* name) { return Fruit::FindInfoIndex(name, 0); }

    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::NativeFileSystem* mounted = nullptr;
    SaveData save;
    ScoreBoard board;
};

// Checks what the loader makes of each attribute, given or left out, and that the variant is taken
// from the save.
TEST_F(GlobalProbabilityTest, ReadsTheVariantsRulesInKindOrderWithTheirAttributes)
{
    // The value picks the element probabilityFile1, so it has to be in the save before the load.
    // The rule in probabilityFile0 must not show up in the result.
    save.SetValue("super_fruit_probability_system", 1, true, false);
    // The rules stand in the file as timed, point-based, plain, plain. The order checked below is
    // therefore the loader's own grouping by kind and not the file's order.
    WriteText(kPath, R"(<?xml version="1.0"?>
<probabilityFile>
  <probabilityFile0><globalProbability name="wrong_variant"/></probabilityFile0>
  <probabilityFile1>
    <globalProbabilityTimed name="timed" mode="ARCADE, ZEN" minWait="15" maxWait="25" canSpawnWithPowers="false"/>
    <globalProbabilityPointBased name="points" every="200" from="100" everyMax="300" fromMin="50"/>
    <globalProbability name="plain" mode="" minWait="20" maxWait="30" dontSpawnBeforeWave="3" canSpawnWithPowers="yes">
      <fruit type="apple" chance="30"/><fruit type="super_pomegranate"/><fruit type="banana" chance="5"/>
    </globalProbability>
    <globalProbability name="second_plain" mode="CLASSIC"/>
  </probabilityFile1>
</probabilityFile>
)");
    WaveManager::GetInstance().LoadGlobalProbabilities(kPath);
    auto& rules = WaveManager::GetInstance().globalProbabilities;
    ASSERT_EQ(rules.size(), 4u);

    // Plain rules first, then point-based, then timed, each in file order.
    EXPECT_EQ(std::string(rules[0]->name.CStr()), "plain");
    EXPECT_EQ(std::string(rules[1]->name.CStr()), "second_plain");
    EXPECT_EQ(std::string(rules[2]->name.CStr()), "points");
    EXPECT_EQ(std::string(rules[3]->name.CStr()), "timed");
    EXPECT_NE(dynamic_cast<GlobalProbabilityPointBased*>(rules[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<GlobalProbabilityTimed*>(rules[3].get()), nullptr);

    const GlobalProbability& plain = *rules[0];
    EXPECT_EQ(plain.modeMask, 0xFFFFFFFFu); // an empty list means every mode
    EXPECT_EQ(plain.minWait, 20);
    EXPECT_EQ(plain.maxWait, 30);
    EXPECT_EQ(plain.dontSpawnBeforeWave, 3);
    EXPECT_FALSE(plain.canSpawnWithPowers); // only "true" is true
    ASSERT_EQ(plain.fruit.size(), 3u);
    // An entry without a chance gets 100. Each cumulativeChance is the sum up to and including its
    // entry: 30, then 30 + 100 = 130, then 130 + 5 = 135, which is also totalChance. A draw below
    // 135 can then be matched to the first entry whose sum lies above it.
    EXPECT_EQ(plain.fruit[1].chance, 100);
    EXPECT_EQ(plain.fruit[0].cumulativeChance, 30);
    EXPECT_EQ(plain.fruit[1].cumulativeChance, 130);
    EXPECT_EQ(plain.fruit[2].cumulativeChance, 135);
    EXPECT_EQ(plain.totalChance, 135);

    EXPECT_EQ(rules[1]->modeMask, 1u << kClassic);
    // Without the attribute a rule may fire while powers run; above, "yes" turned that off since
    // it isn't the word "true".
    EXPECT_TRUE(rules[1]->canSpawnWithPowers);
    EXPECT_EQ(rules[3]->modeMask, (1u << kArcade) | (1u << kZen));
    EXPECT_FALSE(rules[3]->canSpawnWithPowers);

    // "every" and "from" set both ends; the single ends read after them win.
    const auto& points = static_cast<const GlobalProbabilityPointBased&>(*rules[2]);
    // every="200" gives 200 to 200 and everyMax then lifts the upper end to 300; from="100" gives
    // 100 to 100 and fromMin then lowers the lower end to 50.
    EXPECT_EQ(points.everyMin, 200);
    EXPECT_EQ(points.everyMax, 300);
    EXPECT_EQ(points.fromMin, 50);
    EXPECT_EQ(points.fromMax, 100);
}

TEST_F(GlobalProbabilityTest, AMissingOrBrokenFileLeavesNoRulesAndSaysWhere)
{
    // One way for the load to fail, with a piece of text the log must contain so that the message
    // points at the cause.
    struct Case
    {
        const char* what;
        const char* text; // null: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {"no file", nullptr, "globalprobabilities.xml"},
        {"malformed", "<?xml version=\"1.0\"?>\n<probabilityFile>\n<probabilityFile0>\n<globalProbability name=\"a\">\n",
         "line "},
        {"wrong root", "<?xml version=\"1.0\"?>\n<waveManagerFile><probabilityFile0/></waveManagerFile>\n",
         "\"probabilityFile\""},
        {"no variant 0", "<?xml version=\"1.0\"?>\n<probabilityFile><probabilityFile1/></probabilityFile>\n",
         "probabilityFile0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rules loaded before are dropped, not kept.
        ASSERT_EQ(Load("<globalProbability name=\"old\"/>").size(), 1u);
        // Replaces the capture, so Count and Contains below see only the lines of this case's load
        // and not those of the cases before it.
        log.emplace();
        // Load has just written valid rules to this path. Without the removal the case with no
        // file would read them again.
        std::filesystem::remove(folder / kPath);
        if (c.text != nullptr)
            WriteText(kPath, c.text);
        WaveManager::GetInstance().LoadGlobalProbabilities(kPath);
        EXPECT_TRUE(WaveManager::GetInstance().globalProbabilities.empty());
        EXPECT_GE(log->Count(), 1);
        EXPECT_TRUE(log->Contains(c.logged));
        EXPECT_TRUE(log->Contains("globalprobabilities.xml"));
        int32_t type = -1;
        // With no rules left the manager answers null, so a game without the file simply gets no
        // special fruit.
        EXPECT_EQ(WaveManager::GetInstance().PickGlobalProbability(type), nullptr);
    }
}

// The wait is drawn from minWait up to but not including maxWait, so 20 and 30 give 20 to 29 fruit
// between fires. The count lives in the save under the rule's name and is one of the values that
// clearing a game leaves alone.
TEST_F(GlobalProbabilityTest, PlainRuleFiresAfter20To29FruitAndKeepsItsCountOverARestart)
{
    GlobalProbability& rule = LoadOne(R"(<globalProbability name="every_few" mode="CLASSIC" minWait="20" maxWait="30">
                                           <fruit type="super_pomegranate"/></globalProbability>)");
    const GlobalProbabilityContext classic = Playing(kClassic);

    std::set<int32_t> gaps;
    for (int32_t i = 0; i < 40; ++i)
    {
        const int32_t gap = FruitUntilFire(rule, classic);
        EXPECT_GE(gap, 20);
        EXPECT_LE(gap, 29);
        gaps.insert(gap);
    }
    EXPECT_GE(gaps.size(), 5u); // the wait is drawn, not fixed

    // Part of the way to the next fire, a new game keeps the count.
    int32_t type = -1;
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_FALSE(rule.TrySpawn(classic, type));
    // Ten questions have passed since the last fire, so of a gap of 20 to 29 between 11 and 20
    // questions are left. With a gap of 24, for example, the stored count is now 15.
    const int32_t left = save.GetValue("every_few");
    ASSERT_GT(left, 1);
    NewGame();
    EXPECT_EQ(save.GetValue("every_few"), left);

    // Other modes neither fire nor count.
    EXPECT_EQ(FruitUntilFire(rule, Playing(kArcade)), -1);
    EXPECT_EQ(save.GetValue("every_few"), left);

    // The rule fires on the question that uses up the count, so a count of 15 lets 14 fruit pass
    // and the 15th question fires.
    EXPECT_EQ(FruitUntilFire(rule, classic), left - 1);
}

// Plays each case for eight games of 90 seconds, asking every tenth of a second, and checks how
// often and when the rule fires. Each game starts with a newly drawn wait.
TEST_F(GlobalProbabilityTest, TimedRuleFiresOnceAGameAfter15To24SecondsAndNeverWhileAPowerRuns)
{
    GlobalProbability& rule = LoadOne(R"(<globalProbabilityTimed name="timed" mode="ARCADE" minWait="15" maxWait="25"
                                           canSpawnWithPowers="false"><fruit type="super_pomegranate"/>
                                         </globalProbabilityTimed>)");
    WaveInfo freeWave;
    // A wave whose gamesMin is 0 lifts the ban on powers, which is why the case that uses it fires
    // although a power is running.
    freeWave.gamesMin = 0;
    struct Case
    {
        const char* what;
        std::function<void(GlobalProbabilityContext&)> change;
        bool fires;
    };
    // Each change is applied to a new context at every question. A powerFraction of 2 means no
    // power is running; values below it, such as 1.5 or 0.5, count as one that is.
    const Case cases[] = {
        {"no power", [](GlobalProbabilityContext&) {}, true},
        {"a power runs", [](GlobalProbabilityContext& c) { c.powerFraction = 1.5f; }, false},
        {"a power fruit is alive", [](GlobalProbabilityContext& c) { c.powerFruitAlive = 1; }, false},
        {"a power runs in a wave without games rule",
         [&freeWave](GlobalProbabilityContext& c) {
             c.powerFraction = 0.5f;
             c.currentWave = &freeWave;
         },
         true},
        {"another mode", [](GlobalProbabilityContext& c) { c.gameMode = kClassic; }, false},
    };
    std::set<int32_t> firstSeconds;
    for (const Case& c : cases)
    {
        for (int32_t game = 0; game < 8; ++game)
        {
            SCOPED_TRACE(std::string(c.what) + ", game " + std::to_string(game));
            NewGame();
            int32_t fires = 0;
            float firstAt = -1.0f;
            // Counts whole tenths and divides, so rounding errors of repeated float additions
            // can't shift the moment of the fire.
            for (int32_t tenth = 0; tenth <= 900; ++tenth)
            {
                GlobalProbabilityContext context = Playing(kArcade);
                c.change(context);
                context.gameTime = static_cast<float>(tenth) / 10.0f;
                int32_t type = -1;
                if (rule.TrySpawn(context, type))
                {
                    EXPECT_EQ(type, Type("super_pomegranate"));
                    // Each fire is counted but only the first one's time is kept, so a rule that
                    // fired twice in a game fails the check on the count below.
                    if (fires++ == 0)
                        firstAt = context.gameTime;
                }
            }
            EXPECT_EQ(fires, c.fires ? 1 : 0);
            if (c.fires)
            {
                // The game time must be past the wait, not just equal to it. The waits are 15 to
                // 24, so the first tenth that fires lies between 15.1 and 24.1; the limit of 24.15
                // leaves room for float rounding.
                EXPECT_GT(firstAt, 15.0f);
                EXPECT_LE(firstAt, 24.15f);
                // Cutting off the fraction gives back the wait that was drawn: a fire at 17.1
                // stands for 17. Sixteen games fire in all, and at least three different waits
                // must be among them.
                firstSeconds.insert(static_cast<int32_t>(firstAt));
            }
        }
    }
    EXPECT_GE(firstSeconds.size(), 3u);
}

// Waits are held between -kMaxWait and kMaxWait, that is 1073741823. Two such waits add up to at
// most 2147483646, which still fits in int32_t.
TEST_F(GlobalProbabilityTest, TimedWaitsNearTheIntegerLimitAreHeldAndStillFireOnce)
{
    log.emplace();
    // The maxWait is too large for int32_t and is read as 2147483647, the number the log line
    // names. Then both ends are held to the limit, so the only wait left to draw is 1073741823.
    GlobalProbability& rule = LoadOne(R"(<globalProbabilityTimed name="far" minWait="2147483600"
                                           maxWait="99999999999"/>)");
    EXPECT_EQ(rule.minWait, GlobalProbabilityTimed::kMaxWait);
    EXPECT_EQ(rule.maxWait, GlobalProbabilityTimed::kMaxWait);
    EXPECT_TRUE(log->Contains("\"far\" waits 2147483647 s, held to 1073741823 s"));
    NewGame();
    GlobalProbabilityContext context = Playing(kArcade);
    // Later than the held wait, so the rule is due at the first question.
    context.gameTime = 2.0e9f;
    ASSERT_EQ(FruitUntilFire(rule, context), 0);
    EXPECT_EQ(FruitUntilFire(rule, context, 5), -1) << "once a game";
    rule.OnSpawned();
    EXPECT_EQ(FruitUntilFire(rule, context), 0) << "its fruit not thrown, it comes back";

    // Far below 0: held, and never fires.
    GlobalProbability& low = LoadOne(R"(<globalProbabilityTimed name="low" minWait="-2147483648"
                                          maxWait="-2147483648"/>)");
    EXPECT_EQ(low.maxWait, -GlobalProbabilityTimed::kMaxWait);
    NewGame();
    // Any game time is past a negative wait, yet the rule must stay silent: a wait below 0 turns a
    // timed rule off instead of making it fire at once.
    EXPECT_EQ(FruitUntilFire(low, context, 5), -1);
}

// The next threshold is the last one plus the step. With from 100 and every 200 that gives 100,
// 300, 500 and 700.
TEST_F(GlobalProbabilityTest, PointBasedRuleFiresAtItsStartThenEveryStepOfPoints)
{
    GlobalProbability& rule = LoadOne(R"(<globalProbabilityPointBased name="points" mode="CLASSIC" from="100" every="200">
                                           <fruit type="super_pomegranate"/></globalProbabilityPointBased>)");
    NewGame();
    GlobalProbabilityContext context = Playing(kClassic);
    std::vector<int32_t> firedAt;
    // The context's own score is the loop variable, so the rule is asked once at each point and a
    // fire shows the exact threshold.
    for (context.score = 0; context.score <= 700; ++context.score)
    {
        int32_t type = -1;
        if (rule.TrySpawn(context, type))
            firedAt.push_back(context.score);
    }
    EXPECT_EQ(firedAt, (std::vector<int32_t>{100, 300, 500, 700}));

    // Points count from the score board's base score.
    NewGame();
    context.score = 150;
    context.baseScore = 100;
    int32_t type = -1;
    // 150 points less the base of 100 are 50, short of the start at 100. At 200 the difference is
    // exactly 100, and reaching the threshold is enough.
    EXPECT_FALSE(rule.TrySpawn(context, type));
    context.score = 200;
    EXPECT_TRUE(rule.TrySpawn(context, type));
}

// Each step is drawn anew from everyMin up to but not including everyMax, here 150 to 249 points.
TEST_F(GlobalProbabilityTest, PointBasedStepsBetweenTheirEndsComeAboutEveryStep)
{
    GlobalProbability& rule = LoadOne(R"(<globalProbabilityPointBased name="points" fromMin="100" fromMax="100"
                                           everyMin="150" everyMax="250"><fruit type="apple"/>
                                         </globalProbabilityPointBased>)");
    NewGame();
    GlobalProbabilityContext context = Playing(kClassic);
    int32_t last = 0;
    int32_t fires = 0;
    for (context.score = 0; context.score <= 20000; ++context.score)
    {
        int32_t type = -1;
        if (!rule.TrySpawn(context, type))
            continue;
        if (fires++ == 0)
            EXPECT_EQ(context.score, 100);
        else
        {
            EXPECT_GE(context.score - last, 150);
            EXPECT_LT(context.score - last, 250);
        }
        last = context.score;
    }
    // After the first fire at 100 there are 19900 points left. Steps of 249 would fit 79 times and
    // steps of 150 would fit 132 times, so between 80 and 133 fires are possible and the limits
    // leave a margin on both sides.
    EXPECT_GT(fires, 70);
    EXPECT_LT(fires, 140);
}

// For each kind, makes the rule due, lets it fire, reports the fruit as not thrown and counts the
// fruit until it fires again.
TEST_F(GlobalProbabilityTest, ARuleWhoseFruitWasNotThrownComesBack)
{
    struct Case
    {
        const char* what;
        const char* rule;
        std::function<void(GlobalProbabilityContext&, SaveData&)> prepare;
        int32_t fruitUntilComeback; // fruit that pass before it fires again
    };
    // The plain rule's count is set to 1, so it fires at once; its comeback sets 3, which lets two
    // fruit pass. The timed rule is asked at 30 s, past its longest wait of 24, and the
    // point-based one exactly at its start.
    const Case cases[] = {
        {"plain: after 3 fruit", R"(<globalProbability name="r" minWait="20" maxWait="30"/>)",
         [](GlobalProbabilityContext&, SaveData& save) { save.SetValue("r", 1, true, false); }, 2},
        {"timed: at once", R"(<globalProbabilityTimed name="r" minWait="15" maxWait="25"/>)",
         [](GlobalProbabilityContext& c, SaveData&) { c.gameTime = 30.0f; }, 0},
        {"point-based: at the next chance", R"(<globalProbabilityPointBased name="r" from="100" every="200"/>)",
         [](GlobalProbabilityContext& c, SaveData&) { c.score = 100; }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GlobalProbability& rule = LoadOne(c.rule);
        // Has to come before prepare, since it clears the per-game values and starts the rule
        // afresh, which could undo what prepare sets.
        NewGame();
        GlobalProbabilityContext context = Playing(kClassic);
        c.prepare(context, save);
        ASSERT_EQ(FruitUntilFire(rule, context), 0);
        // Without the comeback none of them fires again this soon.
        GlobalProbabilityContext again = context;
        int32_t type = -1;
        ASSERT_FALSE(rule.TrySpawn(again, type));

        // Despite its name, this is the call for a fire whose fruit did not come: it makes the
        // rule due again soon, where a normal fire would leave it waiting.
        rule.OnSpawned();
        EXPECT_EQ(FruitUntilFire(rule, context), c.fruitUntilComeback);
    }
}

// The fire at 100 moves the next threshold to 300. After the comeback the fire at 120 steps on
// from that 300 to 500, not from the points it happened at, which would give 320.
TEST_F(GlobalProbabilityTest, PointBasedComebackKeepsTheNextStepFromTheMissedOne)
{
    GlobalProbability& rule = LoadOne(R"(<globalProbabilityPointBased name="r" from="100" every="200"/>)");
    NewGame();
    GlobalProbabilityContext context = Playing(kClassic);
    context.score = 100;
    int32_t type = -1;
    ASSERT_TRUE(rule.TrySpawn(context, type));
    rule.OnSpawned();
    context.score = 120;
    EXPECT_TRUE(rule.TrySpawn(context, type));
    context.score = 499;
    EXPECT_FALSE(rule.TrySpawn(context, type));
    context.score = 500;
    EXPECT_TRUE(rule.TrySpawn(context, type));
}

// A rule with this one name and no start doesn't fire at the first question but sets its threshold
// 50 points ahead. Asked at 120 it stores 170 in the save, stays silent at 169 and fires at 170.
TEST_F(GlobalProbabilityTest, TheClassicSuperFruitRuleFirstWaitsFor50MorePoints)
{
    GlobalProbability& rule = LoadOne(R"(<globalProbabilityPointBased name="super_fruit_gp_classic" every="200">
                                           <fruit type="super_pomegranate"/></globalProbabilityPointBased>)");
    NewGame();
    GlobalProbabilityContext context = Playing(kClassic);
    context.score = 120;
    int32_t type = -1;
    EXPECT_FALSE(rule.TrySpawn(context, type));
    EXPECT_EQ(save.GetValue("super_fruit_gp_classic"), 170);
    context.score = 169;
    EXPECT_FALSE(rule.TrySpawn(context, type));
    context.score = 170;
    EXPECT_TRUE(rule.TrySpawn(context, type));
    EXPECT_EQ(type, Type("super_pomegranate"));

    // Any other rule without a start fires at once.
    GlobalProbability& other = LoadOne(R"(<globalProbabilityPointBased name="other" every="200"/>)");
    NewGame();
    // The context still holds 170 points from the first rule. At 0 the other rule proves that it
    // needs no points at all for its first fire.
    context.score = 0;
    EXPECT_TRUE(other.TrySpawn(context, type));
}

// CanSpawn has three gates. A wave with gamesMin 0 opens it whatever the rest says; otherwise the
// wave counter must be past dontSpawnBeforeWave; then, for a rule that can't spawn with powers, no
// power fruit may be alive and no power may run.
TEST_F(GlobalProbabilityTest, CanSpawnFollowsTheWaveAndThePowers)
{
    WaveInfo freeWave;
    freeWave.gamesMin = 0;
    WaveInfo rareWave;
    rareWave.gamesMin = 2;
    struct Case
    {
        const char* what;
        bool withPowers;
        const WaveInfo* wave;
        int32_t waveCounter;
        int32_t powerFruit;
        float powerFraction;
        bool can;
    };
    const Case cases[] = {
        {"a wave without games rule allows all", false, &freeWave, 0, 1, 0.5f, true},
        {"too early a wave", true, &rareWave, 3, 0, 2.0f, false},
        {"just past the wave", true, &rareWave, 4, 1, 0.5f, true},
        {"no wave, early", true, nullptr, 3, 0, 2.0f, false},
        {"powers don't matter", true, nullptr, 4, 1, 0.5f, true},
        {"a power fruit alive", false, nullptr, 4, 1, 2.0f, false},
        {"a power runs", false, &rareWave, 4, 0, 1.99f, false},
        {"nothing runs", false, &rareWave, 4, 0, 2.0f, true},
    };
    GlobalProbability rule;
    // The counter has to be greater than this number, so 3 still refuses and 4 allows.
    rule.dontSpawnBeforeWave = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rule.canSpawnWithPowers = c.withPowers;
        GlobalProbabilityContext context;
        context.currentWave = c.wave;
        context.waveCounter = c.waveCounter;
        context.powerFruitAlive = c.powerFruit;
        context.powerFraction = c.powerFraction;
        // The rows at 1.99 and 2.0 differ only in the fraction and show that the border for a
        // running power lies at 2.
        EXPECT_EQ(rule.CanSpawn(context), c.can);
    }
}

// Entries naming a fruit that is not in the list must take their weight with them. If durian's 500
// still counted, rule "a" would land on it in most draws instead of giving a banana each time.
TEST_F(GlobalProbabilityTest, PickFruitSkipsUnknownNamesAndWeighsTheRest)
{
    auto& rules = Load(R"(<globalProbability name="a"><fruit type="durian" chance="500"/><fruit type="banana"/>
                          </globalProbability>
                          <globalProbability name="b"><fruit type="apple" chance="25"/><fruit type="banana" chance="75"/>
                          </globalProbability>
                          <globalProbability name="c"/>
                          <globalProbability name="d"><fruit type="durian"/></globalProbability>)");
    ASSERT_EQ(rules.size(), 4u);
    int32_t apples = 0;
    for (int32_t i = 0; i < 400; ++i)
    {
        EXPECT_EQ(rules[0]->PickFruit(), Type("banana"));
        const int32_t type = rules[1]->PickFruit();
        ASSERT_TRUE(type == Type("apple") || type == Type("banana"));
        apples += type == Type("apple") ? 1 : 0;
        // No entries, or none known: type 0, and the generator still moves.
        const Pelvane::RandomGenerator before = Pelvane::RandomGenerator::Global();
        EXPECT_EQ(rules[2]->PickFruit(), 0);
        EXPECT_EQ(rules[3]->PickFruit(), 0);
        // The copy was taken just before the two picks. Even a pick with nothing to choose from
        // takes a draw, so the numbers that follow don't depend on whether a rule's fruit were
        // known.
        EXPECT_NE(Pelvane::RandomGenerator::Global().state, before.state);
    }
    // A weight of 25 out of 100 over 400 picks makes about 100 apples expected, with a standard
    // deviation near 9, so the limits lie more than four deviations away.
    EXPECT_GT(apples, 60);
    EXPECT_LT(apples, 140);
}

// Goes through PickGlobalProbability instead of asking a rule directly, and so checks that the
// manager fills the context from game_work, the services and its own counter. The first rule that
// fires gives the answer.
TEST_F(GlobalProbabilityTest, TheManagerAsksItsRulesInOrderWithTheGamesState)
{
    Load(R"(<globalProbability name="plain" mode="ARCADE" minWait="1" maxWait="1"><fruit type="apple"/>
            </globalProbability>
            <globalProbabilityPointBased name="points" mode="CLASSIC" from="100" every="50"><fruit type="banana"/>
            </globalProbabilityPointBased>
            <globalProbabilityTimed name="timed" mode="CLASSIC" minWait="5" maxWait="5"><fruit type="apple"/>
            </globalProbabilityTimed>)");
    NewGame();
    WaveManager& waves = WaveManager::GetInstance();
    // The counter must be past the rules' dontSpawnBeforeWave, or none of them could answer
    // whatever the points and the time.
    waves.waveCounter[0] = 2;
    game_work.gameMode = kClassic;
    int32_t type = -1;
    // Nothing is due: the plain rule is for arcade only, there are no points, and no time has
    // passed. The type must then be left as it was.
    EXPECT_EQ(waves.PickGlobalProbability(type), nullptr);
    EXPECT_EQ(type, -1);

    // The score board's points reach the point-based rule.
    board.score = 130;
    board.base = 30;
    // 130 less the base of 30 makes 100 points, exactly the rule's start. The fire moves its
    // threshold on to 150.
    GlobalProbability* rule = waves.PickGlobalProbability(type);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(std::string(rule->name.CStr()), "points");
    EXPECT_EQ(type, Type("banana"));

    // The session's game time reaches the timed one.
    game_work.gameTime = 6.0f;
    rule = waves.PickGlobalProbability(type);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(std::string(rule->name.CStr()), "timed");

    // The same rules in arcade: the plain one.
    game_work.gameMode = kArcade;
    // With both ends at 1 the wait is 1: one fruit passes and the second question fires. The
    // classic questions before must not have counted, or it would come sooner.
    EXPECT_EQ(FruitUntilFire(*waves.globalProbabilities[0], waves.MakeProbabilityContext()), 1);

    const GlobalProbabilityContext context = waves.MakeProbabilityContext();
    EXPECT_EQ(context.gameMode, kArcade);
    EXPECT_EQ(context.waveCounter, 2);
    EXPECT_FLOAT_EQ(context.gameTime, 6.0f);
    EXPECT_EQ(context.score, 130);
    EXPECT_EQ(context.baseScore, 30);
    EXPECT_EQ(context.powerFruitAlive, 0);
    EXPECT_FLOAT_EQ(context.powerFraction, 2.0f);
}

} // namespace

namespace
{

// The game's own rules file with the game's own fruit list.
class ShippedGlobalProbabilityTest : public GlobalProbabilityTest
{
protected:
    // Swaps the small fruit list and the temporary folder for the game's own data. The new file
    // system goes into the same member, because the base TearDown unmounts whatever mounted points
    // at.
    void SetUp() override
    {
        GlobalProbabilityTest::SetUp();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        mounted = new Pelvane::NativeFileSystem;
        mounted->SetRoot(PELVANE_SOURCE_DIR "/Data", false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(mounted, 0, 0);
        ASSERT_TRUE(Fruit::LoadInfo());
    }
};

TEST_F(ShippedGlobalProbabilityTest, OneRuleOfEachKindThrowsTheScorelessSuperFruit)
{
    WaveManager& waves = WaveManager::GetInstance();
    waves.LoadGlobalProbabilities(kPath);
    ASSERT_EQ(waves.globalProbabilities.size(), 3u);
    // The real file has to load without a single logged line, so a misspelt or refused entry that
    // the loader reports shows up here.
    EXPECT_EQ(log->Count(), 0);
    const GlobalProbability& plain = *waves.globalProbabilities[0];
    const GlobalProbability& pointBased = *waves.globalProbabilities[1];
    const GlobalProbability& timed = *waves.globalProbabilities[2];
    // typeid on a reference to a polymorphic object gives its actual type and must match exactly.
    // A dynamic_cast to GlobalProbability would also accept the two derived kinds.
    EXPECT_EQ(typeid(plain), typeid(GlobalProbability));
    EXPECT_EQ(typeid(pointBased), typeid(GlobalProbabilityPointBased));
    EXPECT_EQ(typeid(timed), typeid(GlobalProbabilityTimed));
    for (const auto& rule : waves.globalProbabilities)
    {
        SCOPED_TRACE(rule->name.CStr());
        // A mask of 0 would fit no mode, and the rule could never fire.
        EXPECT_NE(rule->modeMask, 0u);
        // PickFruit draws at random, so one pick could miss a wrong entry in a longer list. The
        // null check is an ASSERT because the next line reads through the pointer.
        for (int32_t i = 0; i < 20; ++i)
        {
            const int32_t type = rule->PickFruit();
            ASSERT_NE(Fruit::GetInfoByIndex(type), nullptr);
            EXPECT_NE(Fruit::GetInfoByIndex(type)->scoreless, 0);
        }
    }
}

} // namespace

namespace
{

// The rules inside whole games of the wave manager.
class GlobalProbabilityGameTest : public WaveWorldTest
{
};

// Plays the starts of twelve games. The timed wait is a value of one game and is drawn again at
// each start; the plain count carries over, so seven fruit a game are enough for it to fire now
// and then.
TEST_F(GlobalProbabilityGameTest, EachGameStartRedrawsTheTimedWaitAndKeepsThePlainCount)
{
    WriteText(kPath, R"(<?xml version="1.0"?>
<probabilityFile><probabilityFile0>
  <globalProbability name="plain" minWait="20" maxWait="30"><fruit type="kiwi"/></globalProbability>
  <globalProbabilityTimed name="timed" minWait="15" maxWait="25"><fruit type="kiwi"/></globalProbabilityTimed>
</probabilityFile0></probabilityFile>
)");
    waves.LoadGlobalProbabilities(kPath);
    ASSERT_EQ(waves.globalProbabilities.size(), 2u);
    game_work.gameMode = 0;

    std::set<int32_t> timedWaits;
    int32_t type = -1;
    int32_t plainFires = 0;
    for (int32_t game = 0; game < 12; ++game)
    {
        SCOPED_TRACE("game " + std::to_string(game));
        const int32_t plainBefore = save.GetValue("plain");
        // The same order as a real start: first the per-game values go, then ResetForNewGame lets
        // the timed rule store its new wait, which is read from the save below.
        save.ClearGameValues();
        waves.ResetForNewGame(1);
        EXPECT_EQ(save.GetValue("plain"), plainBefore);
        const int32_t wait = save.GetValue("timed");
        EXPECT_GE(wait, 15);
        EXPECT_LE(wait, 24);
        timedWaits.insert(wait);

        // A few fruit of each game: the plain rule counts on from game to
        // game (a count started afresh each game would never get there).
        waves.waveCounter[0] = 1;
        // Far below the shortest timed wait of 15, so each answer counted in the loop below can
        // only come from the plain rule.
        game_work.gameTime = 1.0f;
        for (int32_t fruit = 0; fruit < 7; ++fruit)
            plainFires += waves.PickGlobalProbability(type) != nullptr ? 1 : 0;
    }
    EXPECT_GE(timedWaits.size(), 3u);
    // Twelve games of 7 fruit are 84 questions. One round of the plain rule takes 21 to 30 of
    // them, 20 to 29 that pass and the one that fires, so 84 hold at least 2 and at most 4 rounds.
    EXPECT_GE(plainFires, 2);
    EXPECT_LE(plainFires, 4);
}

} // namespace
