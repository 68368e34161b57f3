// The consumables on a small world: activation by wallet and mode, the time
// peach, the berry blast, the bomb deflect, the starfruit payout and
// average, and the saved "consumables" element.
#include "Game/Waves/Consumables.h"

#include "Game/Session/Progress/CoinValue.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Services/Store/Wallet.h"
#include "WaveWorldFixture.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// The items of the deflect, the berry and the peach, in the order of their slots 0, 1 and 2, which
// is not the order of the numbers.
constexpr const char* kItems[] = {"40001", "40003", "40002"};

// Turns an element into text, so that saved states can be compared as a whole, including order and
// number format.
std::string Print(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.CStr();
}

// The hook lambdas capture nothing, so what they record lives in function statics instead of the
// fixture. It survives from test to test and has to be cleared in SetUp.
std::vector<float>& AddedTime()
{
    static std::vector<float> added;
    return added;
}

// The results' starfruit count as the waves reach it.
int32_t& StarfruitCounted()
{
    static int32_t counted = 0;
    return counted;
}

// The wave world with its own fruit table, an emptied wallet and hooks that record added time and
// counted starfruit. A test usually calls Load with the consumables it needs, sets the mode and
// the wallet, starts the game through the manager, and then adds fruit and bombs whose events it
// checks. Load also puts the manager into game_work, which is how new fruit reach it.
class ConsumablesTest : public WaveWorldTest
{
protected:
    void SetUp() override
    {
        WaveWorldTest::SetUp();
        // The info table is shared state, so it is emptied before this test's own list is loaded.
        Fruit::UnloadInfo();
        // Besides ordinary fruit the list holds what the consumables throw (power_peach,
        // super_strawberry), what they put in place of their own fruit (orange, watermelon), and a
        // pomegranate with score 0 for the blast to spare.
        WriteText("Config/fruitlist.xml",
                  "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                  "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\" scale=\"25\"/>\n"
                  "<FruitInfo name=\"strawberry\" score=\"1\" chance=\"10\" scale=\"20\"/>\n"
                  "<FruitInfo name=\"watermelon\" score=\"1\" chance=\"10\" scale=\"36\"/>\n"
                  "<FruitInfo name=\"peach\" score=\"1\" chance=\"10\" scale=\"25\"/>\n"
                  "<FruitInfo name=\"orange\" score=\"1\" chance=\"10\" scale=\"25\"/>\n"
                  "<FruitInfo name=\"starfruit\" score=\"50\" chance=\"0\" scale=\"25\"/>\n"
                  "<FruitInfo name=\"pomegranate\" score=\"0\" chance=\"0\" scale=\"40\"/>\n"
                  "<FruitInfo name=\"power_peach\" score=\"1\" chance=\"0\" scale=\"25\"/>\n"
                  "<FruitInfo name=\"super_strawberry\" score=\"1\" chance=\"0\" scale=\"25\"/>\n"
                  "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());
        // The wallet is a singleton, so counts would carry over between tests. They are zeroed
        // here and again in TearDown.
        for (const char* id : kItems)
            wallet.SetItemCount(id, 0);
        AddedTime().clear();
        GetWaveHooks().addCountdownTime = [](float seconds) { AddedTime().push_back(seconds); };
        StarfruitCounted() = 0;
        GetWaveHooks().addSlicedStarfruit = [](int32_t amount) { StarfruitCounted() += amount; };
        GetWaveHooks().getStarfruitTotal = [] { return StarfruitCounted(); };
        save.timer = 50.0f;
    }

    void TearDown() override
    {
        for (const char* id : kItems)
            wallet.SetItemCount(id, 0);
        // Cleared before the base class takes the world down, so that nothing there reaches the
        // manager through game_work and the pointer does not outlive the manager.
        game_work.consumables = nullptr;
        WaveWorldTest::TearDown();
    }

    // A manager over a file of these consumable elements, as the game's.
    ConsumableManager& Load(const std::string& elements)
    {
        WriteText("Config/Consumables.xml", "<consumables>" + elements + "</consumables>");
        manager = std::make_unique<ConsumableManager>("Config/Consumables.xml");
        // Loops call Load again and again, and the assignment above destroys the manager before.
        // The global pointer must follow at once.
        game_work.consumables = manager.get();
        return *manager;
    }

    // The flags come in slot order: deflect, berry, peach, starfruit. The tables below rely on
    // that.
    std::vector<bool> Active() const
    {
        std::vector<bool> out;
        for (int32_t i = 0; i < Consumable::kCount; ++i)
            out.push_back(manager->Get(i).active);
        return out;
    }

    // A consumable can replace the fruit during Init, so the result may be of another type than
    // the name asked for. Position and velocity are set after Init, to override whatever it gave
    // them.
    Fruit* AddFruit(const char* name, float x, float y)
    {
        auto* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
        const Pelvane::Vector3 scale{1.0f, 1.0f, 1.0f};
        fruit->Init(0, TypeOf(name), &scale);
        fruit->position = Pelvane::Vector3{x, y, 0.0f};
        fruit->velocity = Pelvane::Vector3{};
        return fruit;
    }

    // Delay, position and velocity are set after Init, so each bomb starts at rest at the given
    // place.
    Bomb* AddBomb(float x, float y)
    {
        auto* bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
        bomb->Init(0, 0, nullptr);
        bomb->launchDelay = 0.0f;
        bomb->position = Pelvane::Vector3{x, y, 0.0f};
        bomb->velocity = Pelvane::Vector3{};
        return bomb;
    }

    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    std::unique_ptr<ConsumableManager> manager;
};

// A rule that always fires, and one that never does.
const std::string kAlways = "<distribution baseChance=\"2\"/>";
// No chanceIncrease is given, so this chance does not creep up from 0 over repeated checks.
const std::string kNever = "<distribution baseChance=\"0\"/>";

TEST_F(ConsumablesTest, ActivationFollowsTheWalletAndTheMode)
{
    const struct
    {
        int32_t mode;
        int deflects, berries, peaches;
        // Read by slot, the table gives the modes: the deflect in 0 and 2, the berry in 0 to 3,
        // the peach in 2 and 3, the starfruit in 0 to 3. The first row shows that the starfruit
        // needs no wallet item.
        std::vector<bool> active;
    } cases[] = {
        {2, 0, 0, 0, {false, false, false, true}},
        {2, 1, 1, 1, {true, true, true, true}},
        {0, 1, 1, 1, {true, true, false, true}},
        {3, 1, 1, 1, {false, true, true, true}},
        {1, 1, 1, 1, {false, true, false, true}},
        {4, 1, 1, 1, {false, false, false, false}},
        {7, 1, 1, 1, {false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // There is no element for the starfruit, yet the table expects its slot to be active, so
        // being active does not depend on the file.
        Load("<consumable name=\"bombdeflect\"/><consumable name=\"berryblast\"/><consumable name=\"peachtime\"/>");
        game_work.gameMode = c.mode;
        wallet.SetItemCount("40001", c.deflects);
        wallet.SetItemCount("40003", c.berries);
        wallet.SetItemCount("40002", c.peaches);
        // The mode and the wallet must both be set by now, because the start decides from them
        // which slots become active.
        manager->OnGameStart();
        EXPECT_EQ(Active(), c.active);
        // The deflect uses nothing at the start; the others one item each.
        EXPECT_EQ(wallet.GetItemCount("40001"), c.deflects);
        EXPECT_EQ(wallet.GetItemCount("40003"), c.berries - (c.active[1] ? 1 : 0));
        EXPECT_EQ(wallet.GetItemCount("40002"), c.peaches - (c.active[2] ? 1 : 0));
    }
}

TEST_F(ConsumablesTest, TheUsedItemIsSavedWithTheGameStartAndOnlyActiveRulesDraw)
{
    // Static, so that the hook below can write it without a capture.
    static int32_t peachesAtSave;
    // The static keeps its value between runs of the test, and -1 also shows when the save hook
    // was not called at all.
    peachesAtSave = -1;
    GetGameHooks().saveGame = [](int32_t withState) {
        EXPECT_EQ(withState, 1);
        peachesAtSave = Pelvane::Wallet::GetInstance().GetItemCount("40002");
    };
    // Forced spawns on all three: only the active peach draws its moment.
    Load("<consumable name=\"berryblast\"><distribution><forceSpawn timeOffset=\"5\" timeRange=\"9\"/>"
         "</distribution></consumable>"
         "<consumable name=\"peachtime\"><distribution><forceSpawn timeOffset=\"5\" timeRange=\"9\"/>"
         "</distribution></consumable>");
    game_work.gameMode = 2;
    wallet.SetItemCount("40002", 2);
    // Seeded right before the start, so the draw made there can be repeated below from the same
    // seed.
    Pelvane::RandomGenerator::Global().Seed(5);
    manager->OnGameStart();
    EXPECT_EQ(peachesAtSave, 1) << "a game cut short after its start gives no item back";
    EXPECT_EQ(save.gamesSinceStarfruitSpawn, 1);

    Pelvane::RandomGenerator::Global().Seed(5);
    // The due moment is the arcade length of 60, less the offset of 5, less a random part of the
    // range of 9, so it lies between 46 and 55. It matches only if the peach took the first draw
    // after seeding. A draw by the inactive berry before it would shift the sequence.
    EXPECT_FLOAT_EQ(manager->Get(2).currentDistribution->forcedSpawns[0].due, 60.0f - 5.0f - 9.0f * ConsumableFraction());
    EXPECT_FLOAT_EQ(manager->Get(1).currentDistribution->forcedSpawns[0].due, 55.0f) << "inactive: no draw";
}

TEST_F(ConsumablesTest, FruitEventsReachTheConsumablesThroughTheWaveService)
{
    Load("<consumable name=\"starfruit\"><distribution/></consumable>");
    game_work.gameMode = 2;
    waves.CountGamePlayed(); // a counted game start activates the consumables
    ASSERT_TRUE(manager->Get(Consumable::kStarfruit).active);
    // Taken after the start, because starting is what selects the current rule.
    ConsumableDistribution& rule = *manager->Get(Consumable::kStarfruit).currentDistribution;

    // A starfruit that leaves the game unsliced lets another one come.
    rule.SetSpawned(true);
    Fruit* star = AddFruit("starfruit", 0.0f, 0.0f);
    // Init tags the starfruit with its slot, which links the removal below to the right rule.
    EXPECT_EQ(star->consumableSlot, Consumable::kStarfruit);
    star->Remove(true);
    // The spawned flag was set by hand above, so only the removal of the fruit can have cleared
    // it.
    EXPECT_FALSE(rule.IsSpawned());

    // A cut bomb ends the game's bomb-free run.
    EXPECT_TRUE(waves.WasBombFree());
    Bomb* bomb = AddBomb(0.0f, 0.0f);
    EXPECT_FALSE(waves.OnBombSliced(bomb, nullptr, nullptr)) << "no deflect held";
    EXPECT_FALSE(waves.WasBombFree());
    // Counting a new game start puts the flag back, so it covers one game at a time.
    waves.CountGamePlayed();
    EXPECT_TRUE(waves.WasBombFree());
}

TEST_F(ConsumablesTest, TheLaterRuleForTheModeWinsAndAllModesOnlyWithoutOne)
{
    Load("<consumable name=\"peachtime\">"
         "<distribution name=\"all\"/><distribution name=\"arcade1\" specificMode=\"ARCADE\"/>"
         "<distribution name=\"arcade2\" specificMode=\"ARCADE\"/></consumable>");
    game_work.gameMode = 2;
    // Start chooses the rule from the mode in game_work, so the mode is set first. The consumable
    // is started directly here, without the wallet or an active flag.
    manager->Get(2).Start(1);
    ASSERT_NE(manager->Get(2).currentDistribution, nullptr);
    EXPECT_STREQ(manager->Get(2).currentDistribution->name.CStr(), "arcade2");
    game_work.gameMode = 3;
    manager->Get(2).Start(1);
    // No rule names mode 3, so the one without a mode is used, although it comes first in the
    // file.
    EXPECT_STREQ(manager->Get(2).currentDistribution->name.CStr(), "all");
}

TEST_F(ConsumablesTest, PeachAndBerryReplaceTheirFruitOrThrowTheirOwn)
{
    const struct
    {
        const char* name;
        // These point into the namespace's constant strings, which outlive the table.
        const char* rule;
        const char* asked;
        // While the consumable is active and its rule is quiet, its own ordinary fruit is swapped
        // for another: a peach for an orange, a strawberry for a watermelon. When the rule fires,
        // any fruit asked for can become the special one, here an apple.
        const char* thrown;
        const char* base; // null: no substitution
    } cases[] = {
        {"peach, rule quiet", kNever.c_str(), "peach", "orange", nullptr},
        {"peach, rule fires", kAlways.c_str(), "apple", "power_peach", "peach"},
        {"other fruit, rule quiet", kNever.c_str(), "apple", "apple", nullptr},
        {"strawberry, rule quiet", kNever.c_str(), "strawberry", "watermelon", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The start of the case name decides which consumable is loaded and which wallet item is
        // filled.
        const bool berry = std::string(c.name).starts_with("strawberry");
        Load(std::string("<consumable name=\"") + (berry ? "berryblast" : "peachtime") + "\">" + c.rule +
             "</consumable>");
        game_work.gameMode = 2;
        wallet.SetItemCount(berry ? "40003" : "40002", 2);
        manager->OnGameStart();
        Fruit* fruit = AddFruit(c.asked, 0.0f, 0.0f);
        EXPECT_EQ(fruit->typeIndex, TypeOf(c.thrown));
        if (c.base != nullptr)
        {
            ASSERT_NE(fruit->substituteInfo, nullptr);
            // The thrown power peach keeps a pointer to the plain peach's table entry, so the two
            // must be the same object, not just equal.
            EXPECT_EQ(fruit->substituteInfo, Fruit::GetInfoByIndex(TypeOf(c.base)));
            EXPECT_EQ(fruit->consumableSlot, Consumable::kTimePeach);
        }
        else
        {
            EXPECT_EQ(fruit->substituteInfo, nullptr);
            // A plain replacement carries no slot, so cutting the orange or the watermelon does
            // not count as cutting the consumable's own fruit.
            EXPECT_EQ(fruit->consumableSlot, Consumable::kNone);
        }
    }
}

TEST_F(ConsumablesTest, AMenuFruitIsNeverReplaced)
{
    Load("<consumable name=\"peachtime\">" + kAlways + "</consumable>");
    game_work.gameMode = 2;
    wallet.SetItemCount("40002", 1);
    manager->OnGameStart();
    // The flag is shared by all fruit and matters during Init, so it is set around this one call
    // only. Without it the rule, which always fires, would turn the peach into a power peach.
    Fruit::GetShared().initMenuFruit = true;
    Fruit* fruit = AddFruit("peach", 0.0f, 0.0f);
    Fruit::GetShared().initMenuFruit = false;
    EXPECT_EQ(fruit->typeIndex, TypeOf("peach"));
}

TEST_F(ConsumablesTest, ACutPowerPeachAddsTwoSecondsExceptInClassic)
{
    for (int32_t mode : {0, 2, 3})
    {
        SCOPED_TRACE(mode);
        AddedTime().clear();
        Load("<consumable name=\"peachtime\"/>");
        // Set by hand because a normal start leaves the peach inactive in classic, and the classic
        // case could not be reached through the wallet.
        manager->Get(Consumable::kTimePeach).active = true;
        game_work.gameMode = mode;
        manager->StartRules();
        Fruit* peach = AddFruit("power_peach", 0.0f, 0.0f);
        EXPECT_FALSE(manager->OnFruitCut(peach)) << "no blade cut it";
        // The fruit serves as its own slicer, since the peach only needs the pointer to be set.
        peach->slicer = peach; // any slicing blade
        EXPECT_TRUE(manager->OnFruitCut(peach));
        EXPECT_EQ(AddedTime(), mode == 0 ? std::vector<float>{} : std::vector<float>{2.0f});
        // One use after two calls: the cut without a blade was not counted. In classic the use
        // counts although no time is added.
        EXPECT_EQ(save.GetValue("time_peach_uses"), 1);
        // The save lasts through the loop, so the counter is put back for the next mode.
        save.SetValue("time_peach_uses", 0, true, false);
    }
}

// The apple and the bomb at distance 100 are in reach, while the apple at 190 and the bomb at 200
// are not. The pomegranate is only 50 away, so its score of 0 is what spares it and not the
// distance.
TEST_F(ConsumablesTest, TheBerryBlastCutsFruitInReachPushesBombsAndSparesScorelessFruit)
{
    Load("<consumable name=\"berryblast\"/>");
    game_work.gameMode = 2;
    manager->Get(Consumable::kBerryBlast).active = true;
    manager->StartRules();
    Fruit* berry = AddFruit("super_strawberry", 0.0f, 0.0f);
    Fruit* near = AddFruit("apple", 100.0f, 0.0f);
    Fruit* far = AddFruit("apple", 0.0f, 190.0f);
    Fruit* scoreless = AddFruit("pomegranate", -50.0f, 0.0f);
    Bomb* bomb = AddBomb(0.0f, -100.0f);
    Bomb* distant = AddBomb(200.0f, 0.0f);
    // With a slicer set, the blast may cut fruit. The second berry below has none.
    berry->slicer = berry;

    EXPECT_TRUE(manager->OnFruitCut(berry));
    EXPECT_GT(near->splitTimer, -1.0f) << "cut by the berry's blade";
    EXPECT_GT(near->velocity.x, 0.0f) << "pushed away from the berry";
    // The push is 1.5 x 20 = 30 along the line away from the berry, the same strength the bomb
    // gets downwards.
    EXPECT_FLOAT_EQ(near->velocity.x, 1.5f * 20.0f);
    // A split timer of -1 marks a fruit that has not been cut.
    EXPECT_EQ(far->splitTimer, -1.0f);
    EXPECT_EQ(scoreless->splitTimer, -1.0f);
    EXPECT_FLOAT_EQ(bomb->velocity.y, -30.0f);
    EXPECT_EQ(distant->velocity.x, 0.0f);

    // Without a blade only the bombs are pushed.
    Fruit* second = AddFruit("super_strawberry", 300.0f, 300.0f);
    // Only 10 away from the second berry, so distance cannot be the reason it stays whole. The
    // pair stands far from the first group to keep the two blasts apart.
    Fruit* other = AddFruit("apple", 310.0f, 300.0f);
    EXPECT_TRUE(manager->OnFruitCut(second));
    EXPECT_EQ(other->splitTimer, -1.0f);
}

TEST_F(ConsumablesTest, DeflectsCountDownWithTheWalletAndStopAtTheLast)
{
    const struct
    {
        int wallet;
        // Each deflect costs one item and a game allows three at most, so a wallet of 5 ends with
        // 2 items left.
        int deflectedBeforeInactive;
    } cases[] = {{1, 1}, {2, 2}, {5, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wallet);
        Load("<consumable name=\"bombdeflect\"/>");
        game_work.gameMode = 2;
        wallet.SetItemCount("40001", c.wallet);
        manager->OnGameStart();
        ASSERT_TRUE(manager->Get(0).active);
        Bomb* bomb = AddBomb(0.0f, 0.0f);
        int deflected = 0;
        // Ends when the deflect turns inactive and the call returns false. The same bomb is used
        // throughout, so its deflected mark is cleared on each pass.
        while (manager->OnBombSliced(bomb, nullptr))
        {
            ++deflected;
            bomb->deflected = 0;
        }
        EXPECT_EQ(deflected, c.deflectedBeforeInactive);
        EXPECT_FALSE(manager->Get(0).active);
        EXPECT_EQ(wallet.GetItemCount("40001"), c.wallet - deflected);
        EXPECT_EQ(save.GetValue("arcade_without_bombs"), -1);
        EXPECT_EQ(save.GetValue("bomb_deflect_uses"), deflected);
        save.SetValue("bomb_deflect_uses", 0, true, false);
    }
}

TEST_F(ConsumablesTest, StarfruitPayoutComesFromTheRangeOfTheAverageAndNeverExceeds350)
{
    // A max of -1 leaves the second range open at the top. An average of 50 falls in the first
    // range and pays 25. An average of 500 falls in the second, whose 900 is cut to 350.
    Load("<consumable name=\"starfruit\"><starfruitTracker averageGames=\"4\">"
         "<Range min=\"0\" max=\"100\"><bonus value=\"25\" chance=\"1\"/></Range>"
         "<Range min=\"101\" max=\"-1\"><bonus value=\"900\" chance=\"1\"/></Range>"
         "</starfruitTracker></consumable>");
    StarfruitTracker& tracker = manager->GetStarfruitTracker();
    CoinValue coins;
    game_work.coinValue = &coins;
    Fruit* star = AddFruit("starfruit", 0.0f, 0.0f);

    save.SetValue("starfruitAvg", 50, true, false);
    EXPECT_EQ(tracker.DrawPayout(), 25);
    save.SetValue("starfruitAvg", 500, true, false);
    // The slicer here is a fruit and not a slash object. The call still returns true, so the
    // result does not tell whether anything was paid.
    EXPECT_TRUE(tracker.OnSliced(star, star)) << "not a blade: no payout";
    EXPECT_EQ(save.GetValue("starfruit_sliced"), 0);
    Fruit blade;
    // A plain Fruit can stand in for the blade because the tracker goes by the object's type.
    blade.type = kObjectSlash;
    EXPECT_TRUE(tracker.OnSliced(star, &blade));
    EXPECT_EQ(StarfruitCounted(), 350) << "counted on the results";
    EXPECT_EQ(save.GetValue("starfruit_currency_earned"), 350);

    // The average over four games.
    tracker.OnGameEnd();
    // The new average weighs this game once and the old average for the other three: 1850 / 4 =
    // 462 in whole numbers. The 350 comes from the results' count through the hook.
    EXPECT_EQ(save.GetValue("starfruitAvg"), (350 + 3 * 500) / 4);
    // The coins are a local of this test, so the global pointer is cleared before they go.
    game_work.coinValue = nullptr;
}

TEST_F(ConsumablesTest, NoPayoutInTheTableMeansNothingPaidShownOrCounted)
{
    Load("<consumable name=\"starfruit\"><starfruitTracker averageGames=\"0\">"
         "<Range min=\"0\" max=\"10\"><bonus value=\"25\" chance=\"1\"/></Range>"
         "<Range min=\"11\" max=\"20\"/>"
         "</starfruitTracker></consumable>");
    EXPECT_TRUE(log->Contains("cannot be kept")) << "an average over 0 games is refused";
    StarfruitTracker& tracker = manager->GetStarfruitTracker();
    // The refused 0 is replaced by 1, which keeps the division in the average valid.
    EXPECT_EQ(tracker.averageGames, 1);
    Fruit* star = AddFruit("starfruit", 0.0f, 0.0f);
    Fruit blade;
    blade.type = kObjectSlash;
    // 15 falls in a range that has no bonus, and 30 falls outside both ranges. Both end in -1,
    // which must not be counted or added to the earnings.
    for (int32_t average : {15, 30})
    {
        save.SetValue("starfruitAvg", average, true, false);
        EXPECT_EQ(tracker.DrawPayout(), -1) << average;
        EXPECT_TRUE(tracker.OnSliced(star, &blade));
        EXPECT_EQ(StarfruitCounted(), 0);
        EXPECT_EQ(save.GetValue("starfruit_currency_earned"), 0);
    }
    EXPECT_TRUE(log->Contains("no payout"));
    save.SetValue("starfruitAvg", 8, true, false);
    tracker.OnGameEnd();
    // Over one game the old average has no weight: (0 + 0 x 8) / 1 = 0.
    EXPECT_EQ(save.GetValue("starfruitAvg"), 0) << "t + 0 x avg over one game";
}

TEST_F(ConsumablesTest, SavedStateWritesReadsAndWritesTheSameText)
{
    const std::string file = "<consumable name=\"bombdeflect\"/>"
                             "<consumable name=\"berryblast\"><distribution baseChance=\"0.125\"/></consumable>"
                             "<consumable name=\"peachtime\"><distribution baseChance=\"0.3\"/></consumable>";
    Load(file);
    game_work.gameMode = 2;
    for (const char* id : kItems)
        wallet.SetItemCount(id, 3);
    manager->OnGameStart();
    Bomb* bomb = AddBomb(0.0f, 0.0f);
    // Uses one of the three deflects, so that the saved amount differs from the starting value.
    ASSERT_TRUE(manager->OnBombSliced(bomb, nullptr));
    const std::string first = Print(*manager->SaveActive());
    // For the deflect the amount is the number left, 3 - 1 = 2. For the other two it is the
    // chance. The starfruit is active in this mode too, but it is neither written nor counted.
    EXPECT_EQ(first, "<consumables active_count=\"3\">\n"
                     "    <active name=\"b\" amt=\"2.000000\" />\n"
                     "    <active name=\"s\" amt=\"0.125000\" />\n"
                     "    <active name=\"p\" amt=\"0.300000\" />\n"
                     "</consumables>\n");

    // Read and written again, also where the locale writes decimal commas.
    PelvaneTest::CommaLocale comma;
    if (!comma.active)
        GTEST_LOG_(INFO) << "no comma-decimal locale here: read back in the C locale only";
    TiXmlDocument document;
    document.Parse(first.c_str());
    // A second manager over the same file, with no game start of its own. What it writes back must
    // come from the file's rules and the restored element.
    ConsumableManager restored("Config/Consumables.xml");
    restored.RestoreActive(*document.RootElement());
    EXPECT_EQ(Print(*restored.SaveActive()), first);
    // Three items less the one deflect leaves two in the wallet, and being armed needs both an
    // item and a deflect left.
    EXPECT_TRUE(restored.GetBombDeflect().armed) << "deflects left and the wallet holds the item";
    EXPECT_FLOAT_EQ(restored.Get(1).GetChance(), 0.125f);
}

TEST_F(ConsumablesTest, TheSaveDocumentWritesTheGamesManagerAndReadsANewOne)
{
    Load("<consumable name=\"peachtime\"><distribution baseChance=\"0.25\"/></consumable>");
    game_work.gameMode = 2;
    wallet.SetItemCount("40002", 1);
    manager->OnGameStart();
    // release gives the pointer up without destroying the manager. Otherwise the fixture and the
    // seams would both delete it.
    ConsumableManager* played = manager.release(); // the seams own the game's manager from here
    InstallConsumables();
    ASSERT_EQ(game_work.consumables, played) << "a manager in place is kept";

    TiXmlElement state("state");
    GetSaveDocumentSeams().writeConsumables(state);
    const TiXmlElement* written = state.FirstChildElement("consumables");
    ASSERT_NE(written, nullptr);
    // The played manager is not used after this call, as the game's manager may now be another
    // object. The written element belongs to state and stays valid for the comparison.
    GetSaveDocumentSeams().readConsumables(*written);
    EXPECT_NE(game_work.consumables, nullptr);
    // The only peach item was used at the start, so the wallet is empty by now. The restored peach
    // is active all the same.
    EXPECT_TRUE(game_work.consumables->Get(Consumable::kTimePeach).active);
    EXPECT_EQ(Print(*game_work.consumables->SaveActive()), Print(*written));
    ReleaseConsumables();
    ResetSaveDocumentSeams();
}

TEST_F(ConsumablesTest, RestoreTrustsItsChildrenNotTheDocumentsCounts)
{
    // The adjustment turns the number of active consumables into a value that can be checked: the
    // berry's multiplier is 1 when it is alone and 0.5 with one other.
    Load("<consumable name=\"berryblast\"><distribution adjustmentPerOtherPowerup=\"0.5\"/></consumable>"
         "<consumable name=\"peachtime\"><distribution/></consumable>");
    game_work.gameMode = 2;
    const struct
    {
        const char* name;
        const char* xml;
        bool deflectActive;
        bool armed;
        // For the deflect GetChance gives the number left. It starts at 3, so entries that are
        // ignored still show 3. An amount of 1e9 is held to 3 and -4 to 0, which leaves the
        // deflect active but unarmed.
        float deflects;
        float berryMultiplier;
    } cases[] = {
        {"counts from the children", "<c active_count=\"9\"><active name=\"s\" amt=\"0.5\"/></c>", false, false, 3,
         1.0f},
        {"two children", "<c active_count=\"1\"><active name=\"s\"/><active name=\"p\"/></c>", false, false, 3, 0.5f},
        {"deflects held to three", "<c><active name=\"b\" amt=\"1e9\"/></c>", true, true, 3, 1.0f},
        {"no negative deflects", "<c><active name=\"b\" amt=\"-4\"/></c>", true, false, 0, 1.0f},
        {"not a number", "<c><active name=\"b\" amt=\"nan\"/></c>", false, false, 3, 1.0f},
        {"an unknown letter", "<c><active name=\"x\" amt=\"1\"/><active/></c>", false, false, 3, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wallet.SetItemCount("40001", 2);
        TiXmlDocument document;
        document.Parse(c.xml);
        // A new manager for each case, so nothing restored by an earlier one remains.
        ConsumableManager restored("Config/Consumables.xml");
        restored.RestoreActive(*document.RootElement());
        EXPECT_EQ(restored.Get(0).active, c.deflectActive);
        EXPECT_EQ(restored.GetBombDeflect().armed, c.armed);
        EXPECT_FLOAT_EQ(restored.Get(0).GetChance(), c.deflects);
        // Cases that do not name the berry may leave it without a current rule. They are then
        // compared as 1, the multiplier of a lone consumable.
        const ConsumableDistribution* berryRule = restored.Get(1).currentDistribution;
        EXPECT_FLOAT_EQ(berryRule != nullptr ? berryRule->multiplier : 1.0f, c.berryMultiplier);
    }
    // Without the item in the wallet a restored deflect stays unarmed.
    wallet.SetItemCount("40001", 0);
    TiXmlDocument document;
    document.Parse("<c><active name=\"b\" amt=\"2\"/></c>");
    ConsumableManager restored("Config/Consumables.xml");
    restored.RestoreActive(*document.RootElement());
    EXPECT_FALSE(restored.GetBombDeflect().armed);
}

} // namespace
