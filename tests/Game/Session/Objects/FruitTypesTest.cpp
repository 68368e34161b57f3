// The fruit types read from small fruit lists written by the tests: the
// list's fields and defaults, the critical-hit rules, broken lists, the
// lookups by index and name, the weighted choice and the fruit facts.
#include "Game/Session/Objects/Fruit.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

using Pelvane::Colour;

namespace
{

// Text keys come back as "text of <key>", except the few a test gives.
class TextTable : public GameAppServices
{
public:
    // The given texts win over a made one, which is how a test can hand out "Invalid string" for a
    // chosen key. The table number of each call is kept, so a test can see which table the last
    // lookup used.
    const char* GetText(const char* key, int32_t table) override
    {
        lastTable = table;
        const auto given = texts.find(key);
        if (given != texts.end())
            return given->second.c_str();
        // The made text is stored in the map before its pointer goes out, as a temporary string
        // would be gone on return. A std::map does not move its entries, so earlier pointers stay
        // good while more keys are added.
        return (made[key] = std::string("text of ") + key).c_str();
    }

    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> made;
    // Starts at a value no test expects, so finding 0 later also proves that a lookup took place.
    int32_t lastTable = -1;
};

// Lets a test switch the weighted choice between all types and those that may crit. The random
// generator the tests seed comes from the base class.
class CritWaves : public WaveService
{
public:
    bool CriticalChanceExceedsHalf() override { return critOnly; }
    bool critOnly = false;
};

uint32_t HashOf(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// Gives each test a temporary folder mounted as the game's file system, with its own text table,
// save data and wave service. These are members whose addresses go into globals, so the globals
// must be cleared before the fixture is destroyed.
class FruitTypesTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // Must come first: the folder it makes is the root of the file system mounted below.
        TempFolderTest::SetUp();
        log.emplace();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        SetGameAppServices(&text);
        SetWaveService(&waves);
        // The facts shown are counted in the save data's statistics.
        game_work.saveData = &save;
    }

    void TearDown() override
    {
        // The table goes first, while the services and the mounted files are still in place. The
        // global pointers are cleared next, before the members they point to are destroyed.
        Fruit::UnloadInfo();
        game_work.saveData = nullptr;
        ResetSessionServices();
        ResetGameHooks();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        log.reset();
        TempFolderTest::TearDown();
    }

    void WriteList(const std::string& body)
    {
        WriteText("Config/fruitlist.xml", "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n" + body + "</fruitInfoFile>\n");
    }

    // Writes the list and loads it.
    void Load(const std::string& body)
    {
        // LoadInfo returns false while a table exists, so a test that loads several lists needs
        // the old one dropped each time. A failed assertion here leaves only this helper; the
        // calling test runs on.
        Fruit::UnloadInfo();
        WriteList(body);
        ASSERT_TRUE(Fruit::LoadInfo());
    }

    const FruitInfo& Info(const char* name)
    {
        // An unknown name gives index -1, for which GetInfoByIndex returns null. The check then
        // fails with the name, and the empty type below lets the caller go on reading fields
        // without a null reference.
        const FruitInfo* info = Fruit::GetInfoByIndex(Fruit::FindInfoIndex(name, 0));
        EXPECT_NE(info, nullptr) << name;
        static const FruitInfo none;
        return info != nullptr ? *info : none;
    }

    // Optional so that a test can start a fresh capture halfway, as the test of broken lists does
    // for each case.
    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::IFileSystem* mounted = nullptr;
    TextTable text;
    SaveData save;
    CritWaves waves;
};

TEST_F(FruitTypesTest, CriticalElementColoursAndDefaults)
{
    struct Case
    {
        const char* element;
        // The list writes red first, while the initialiser here takes blue first: "1,2,3,4"
        // becomes {3, 2, 1, 4}.
        Colour colour; // b, g, r, a
        int32_t score;
        int32_t chance;
        float scale;
    };
    // A missing attribute takes its default, but a colour with too few parts is filled up with
    // 255, not from the default colour: "12" gives red 12 with green 255, although the default
    // green is 0. A chance that is no number reads as 0, not as the default 5, and a leading blank
    // before a number is skipped.
    const Case cases[] = {
        {"", Colour{255, 0, 0, 255}, 5, 5, 1.5f},
        {"<critical colour=\"200,10\"/>", Colour{255, 10, 200, 255}, 5, 5, 1.5f},
        {"<critical colour=\"1,2,3,4\" score=\"7\" chance=\"x\" scale=\"2.25\"/>", Colour{3, 2, 1, 4}, 7, 0, 2.25f},
        {"<critical colour=\"12\" score=\" 9\"/>", Colour{255, 255, 12, 255}, 9, 5, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        // Each load sets the critical values anew. The third case leaves chance 0 and scale 2.25,
        // and the fourth, which gives neither, must be back at 5 and 1.5.
        Load(std::string(c.element) + "<FruitInfo name=\"apple\"/>\n");
        const CriticalSettings& critical = Fruit::GetCriticalSettings();
        EXPECT_EQ(critical.colour, c.colour);
        EXPECT_EQ(critical.score, c.score);
        EXPECT_EQ(critical.chance, c.chance);
        EXPECT_FLOAT_EQ(critical.scale, c.scale);
        // The type count past the last type answers the critical colour.
        EXPECT_EQ(Fruit::GetColour(Fruit::GetInfoCount()), c.colour);
    }
}

TEST_F(FruitTypesTest, ReadsTypeFieldsAndDefaults)
{
    // The kiwi gives nothing but a name and so shows the defaults; the mango gives nearly
    // everything, with a few values empty, short or spelt differently on purpose.
    Load("<FruitInfo name=\"kiwi\"/>\n"
         "<FruitInfo name=\"mango\" modelName=\"Mango2\" flySound=\"whoosh\" factTexture=\"mango_fact.tex\"\n"
         "           scale=\"31.5\" collision=\"-2\" hitInfluence=\"0.25\" chance=\"40\" score=\"1\"\n"
         "           hasSplatSeeds=\"1\" onSide=\"true\" onlySprinkle=\"True\" noSplats=\"true\">\n"
         "  <titles plural=\"MANGOS\" singular=\"\"/>\n"
         "  <colours colour=\"250,160,20,200\" factColour=\"10,20\"/>\n"
         "  <impact_sound chance=\"3\">Squish-1</impact_sound>\n"
         "  <impact_sound>Squish-2</impact_sound>\n"
         "  <power name=\"freeze\" chance=\"25\"/><power name=\"frenzy\"/>\n"
         "  <fact>MANGO_FACT_1</fact><fact>MANGO_FACT_2</fact>\n"
         "</FruitInfo>\n");
    ASSERT_EQ(Fruit::GetInfoCount(), 2);

    // Without impact sounds a kiwi gets "Impact-Kiwi" at chance 10; the rest
    // are the defaults.
    const FruitInfo& kiwi = Info("kiwi");
    // An assertion, not an expectation, because the next lines index the first sound.
    ASSERT_EQ(kiwi.GetImpactSoundCount(), 1);
    EXPECT_STREQ(kiwi.impactSounds[0].sound.CStr(), "Impact-Kiwi");
    EXPECT_EQ(kiwi.impactSounds[0].chance, 10);
    EXPECT_FLOAT_EQ(kiwi.scale, 25.0f);
    EXPECT_FLOAT_EQ(kiwi.collision, 1.0f);
    EXPECT_FLOAT_EQ(kiwi.hitInfluence, 0.75f);
    EXPECT_EQ(kiwi.colour, Colour::Black);
    EXPECT_EQ(kiwi.chance, 0);
    EXPECT_STREQ(kiwi.modelName.CStr(), "kiwi");
    EXPECT_TRUE(kiwi.titlePlural.IsEmpty());
    EXPECT_EQ(kiwi.powers, nullptr);
    // The effect and statistic names are the type's name plus a suffix. Some are compared here by
    // hash and some by text.
    EXPECT_EQ(kiwi.trailEffectHash, HashOf("kiwi_trail"));
    EXPECT_EQ(kiwi.slicedEffectHash, HashOf("kiwi_sliced"));
    EXPECT_EQ(kiwi.pointTotalStatHash, HashOf("kiwi_point_total"));
    EXPECT_STREQ(kiwi.dropsStatName.CStr(), "kiwi_drops");
    EXPECT_STREQ(kiwi.totalStatName.CStr(), "kiwi_total");

    // The list says "mango": the lookup by name ignores case.
    const FruitInfo& mango = Info("MANGO");
    EXPECT_STREQ(mango.modelName.CStr(), "Mango2");
    EXPECT_STREQ(mango.flySound.CStr(), "whoosh");
    EXPECT_STREQ(Fruit::GetFactTexture(1), "mango_fact.tex");
    EXPECT_FLOAT_EQ(mango.scale, 31.5f);
    EXPECT_FLOAT_EQ(mango.collision, -2.0f);
    EXPECT_FLOAT_EQ(mango.hitInfluence, 0.25f);
    EXPECT_EQ(mango.chance, 40);
    EXPECT_EQ(mango.score, 1);
    EXPECT_EQ(mango.hasSplatSeeds, 1);
    EXPECT_EQ(mango.onSide, 1);
    EXPECT_EQ(mango.onlySprinkle, 0) << "only the exact text \"true\" counts";
    EXPECT_EQ(mango.noSplats, 1);
    EXPECT_STREQ(mango.titlePlural.CStr(), "text of MANGOS");
    // An empty title key gives this fixed text and not "text of ". The kiwi, with no titles
    // element at all, keeps an empty title instead.
    EXPECT_STREQ(mango.titleSingular.CStr(), "Untranslated Fruit Singular");
    EXPECT_EQ(text.lastTable, 0);
    EXPECT_EQ(mango.colour, (Colour{20, 160, 250, 200}));
    EXPECT_EQ(Fruit::GetColour(1), (Colour{20, 160, 250, 200}));
    // "10,20" sets red and green; blue and alpha are filled with 255.
    EXPECT_EQ(Fruit::GetFactColour(1), (Colour{255, 20, 10, 255}));
    ASSERT_EQ(mango.GetImpactSoundCount(), 2);
    EXPECT_STREQ(mango.impactSounds[1].sound.CStr(), "Squish-2");
    EXPECT_EQ(mango.impactSounds[0].cumulativeChance, 3);
    // The sums run in list order: 3 for the first sound, then 3 + 10 = 13, as a sound without a
    // chance counts 10.
    EXPECT_EQ(mango.impactSounds[1].cumulativeChance, 13);
    ASSERT_NE(mango.powers, nullptr);
    ASSERT_EQ(mango.powers->GetCount(), 2);
    // The list spells the power in small letters, yet its hash must equal that of the capitals.
    EXPECT_EQ(mango.powers->powers[0].powerHash, HashOf("FREEZE"));
    EXPECT_EQ(mango.powers->powers[1].chance, 100);
    // A power without a chance counts 100, so the sum is 25 + 100 = 125. These are weights and
    // need not add up to 100.
    EXPECT_EQ(mango.powers->powers[1].cumulativeChance, 125);
    ASSERT_EQ(mango.GetFactCount(), 2);
    EXPECT_STREQ(mango.facts[1].CStr(), "text of MANGO_FACT_2");
}

TEST_F(FruitTypesTest, WhichTypesMayCrit)
{
    // With no critical element the critical score is 5. Without noCritical, a type may crit if its
    // score is below 5 and its colour is not fully transparent. A noCritical that is not empty
    // decides alone: exactly "true" forbids, any other text here allows, even at score 50 or alpha
    // 0. An empty one counts as absent. A missing score is scoreless just like 0.
    struct Case
    {
        const char* attributes;
        uint8_t mayCrit;
        uint8_t scoreless;
    };
    const Case cases[] = {
        {"score=\"1\"", 1, 0},
        {"score=\"0\"", 1, 1},
        {"", 1, 1},
        {"score=\"5\"", 0, 0}, // reaches the critical score
        {"score=\"50\"", 0, 0},
        {"score=\"1\" alpha0", 0, 0},
        {"score=\"50\" noCritical=\"false\"", 1, 0},
        {"score=\"1\" noCritical=\"false\" alpha0", 1, 0},
        {"score=\"1\" noCritical=\"true\"", 0, 0},
        {"score=\"1\" noCritical=\"yes\"", 1, 0},
        {"score=\"50\" noCritical=\"\"", 0, 0},
    };
    std::string body;
    for (const Case& c : cases)
    {
        std::string attributes = c.attributes;
        // "alpha0" is a mark for this test, not an attribute of the list. It is cut out before
        // writing and becomes a colours element with alpha 0.
        const bool alpha0 = attributes.find("alpha0") != std::string::npos;
        if (alpha0)
            attributes.erase(attributes.find("alpha0"));
        // The case's position names the type, so t0, t1 and so on stay distinct. As types keep the
        // order of the list, the same position serves as the index below.
        body += "<FruitInfo name=\"t" + std::to_string(&c - cases) + "\" " + attributes + ">";
        body += alpha0 ? "<colours colour=\"255,0,0,0\"/>" : "";
        body += "</FruitInfo>\n";
    }
    Load(body);
    ASSERT_EQ(Fruit::GetInfoCount(), static_cast<int32_t>(std::size(cases)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const FruitInfo* info = Fruit::GetInfoByIndex(static_cast<int32_t>(&c - cases));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mayCrit, c.mayCrit);
        EXPECT_EQ(info->scoreless, c.scoreless);
    }
}

TEST_F(FruitTypesTest, BrokenListsFailWithFileAndLine)
{
    struct Case
    {
        const char* text; // null: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, "Config/fruitlist.xml"},
        {"<?xml version=\"1.0\"?>\n<fruitInfoFile>\n<FruitInfo name=\"apple\">\n</fruitInfoFile>\n",
         "Config/fruitlist.xml line "},
        {"<?xml version=\"1.0\"?>\n\n<fruits><FruitInfo name=\"apple\"/></fruits>\n",
         "Config/fruitlist.xml line 3"},
        {"", "Config/fruitlist.xml"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(missing)");
        Fruit::UnloadInfo();
        // Removing a file that is not there is no error, so the first pass may run this too.
        // Without it the case with no file could read a leftover.
        std::filesystem::remove(folder / "Config/fruitlist.xml");
        if (c.text != nullptr)
            WriteText("Config/fruitlist.xml", c.text);
        // Starts an empty capture, so that a message from the case before cannot satisfy this one.
        log.emplace();
        EXPECT_FALSE(Fruit::LoadInfo());
        EXPECT_TRUE(log->Contains(c.logged));
        EXPECT_EQ(Fruit::GetInfoCount(), 0);
        EXPECT_EQ(Fruit::GetInfoByIndex(0), nullptr);
        EXPECT_EQ(Fruit::FindInfoIndex("apple", 0), -1);
    }

    // The failure left nothing behind: the mended list loads, once.
    WriteList("<FruitInfo name=\"apple\"/>");
    EXPECT_TRUE(Fruit::LoadInfo());
    EXPECT_EQ(Fruit::GetInfoCount(), 1);
    EXPECT_FALSE(Fruit::LoadInfo()) << "the table exists already";
    EXPECT_EQ(Fruit::GetInfoCount(), 1);
}

TEST_F(FruitTypesTest, BombElementSetsOnlyGivenSizes)
{
    // Set beforehand because the bomb element writes straight into game_work, and a size that is
    // not given must leave the old value alone.
    game_work.bombSize = 3.0f;
    game_work.bombCollision = 4.0f;
    // An empty attribute counts as not given, so the collision stays 4. A list without a single
    // type still loads.
    Load("<bomb size=\"1.25\" collision=\"\"/>");
    EXPECT_FLOAT_EQ(game_work.bombSize, 1.25f);
    EXPECT_FLOAT_EQ(game_work.bombCollision, 4.0f);
    Load("<bomb collision=\"0.5\"/>");
    // Still 1.25 from the first load: unlike the critical settings, the bomb sizes are not reset
    // by unloading or by a new list.
    EXPECT_FLOAT_EQ(game_work.bombSize, 1.25f);
    EXPECT_FLOAT_EQ(game_work.bombCollision, 0.5f);
}

TEST_F(FruitTypesTest, LongNamesKeepWholeStatisticNames)
{
    // With its suffix the statistic name comes to 106 characters. Cutting it would also change the
    // hash, so text and hash are both checked.
    const std::string name(100, 'w');
    Load("<FruitInfo name=\"" + name + "\"/>");
    const FruitInfo* info = Fruit::GetInfoByIndex(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name.CStr(), name);
    EXPECT_EQ(info->dropsStatName.CStr(), name + "_drops");
    EXPECT_EQ(info->totalStatName.CStr(), name + "_total");
    EXPECT_EQ(info->totalStatHash, HashOf((name + "_total").c_str()));
    EXPECT_EQ(Fruit::FindInfoIndex(name.c_str(), 0), 0);
}

TEST_F(FruitTypesTest, LookupsOutOfRangeAnswerNothing)
{
    Load("<FruitInfo name=\"apple\"><colours colour=\"1,2,3\" factColour=\"4,5,6\"/></FruitInfo>"
         "<FruitInfo name=\"pear\"/>");
    // Two types make 0 and 1 the valid indices and 2 the first one past the end. GetColour is left
    // out of this loop because index 2 equals the type count, where it answers the critical
    // colour.
    for (int32_t i : {-1, 2, 3, 1000})
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Fruit::GetInfoByIndex(i), nullptr);
        EXPECT_EQ(Fruit::GetNameHash(i), 0u);
        EXPECT_STREQ(Fruit::GetFactTexture(i), "");
        EXPECT_EQ(Fruit::GetFactColour(i), Colour::Black);
        EXPECT_EQ(Fruit::GetModelSet(i), nullptr);
    }
    EXPECT_EQ(Fruit::GetNameHash(1), HashOf("pear"));
    EXPECT_EQ(Fruit::GetColour(0), (Colour{3, 2, 1, 255}));
    EXPECT_EQ(Fruit::GetColour(-1), Colour::Black);
}

TEST_F(FruitTypesTest, FindInfoIndexByNameOrAtRandom)
{
    Load("<FruitInfo name=\"apple\"/><FruitInfo name=\"pear\"/><FruitInfo name=\"plum\"/>"
         "<FruitInfo name=\"super\"/>");
    EXPECT_EQ(Fruit::FindInfoIndex("Plum", 0), 2);
    // A name that is found ignores randomIfMissing and gives its own index.
    EXPECT_EQ(Fruit::FindInfoIndex("plum", 1), 2);
    EXPECT_EQ(Fruit::FindInfoIndex("fig", 0), -1);
    EXPECT_EQ(Fruit::FindInfoIndex("", 0), -1);
    EXPECT_EQ(Fruit::FindInfoIndex(nullptr, 0), -1);

    // A missing name with randomIfMissing: any type but the last, from the
    // wave generator.
    waves.GetGenerator().Seed(7);
    // Null and an unknown name take turns, so both must reach the random choice. The seed is
    // fixed, so the 200 draws come out the same on every run.
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(Fruit::FindInfoIndex(i % 2 ? "fig" : nullptr, 1));
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2}));
    // A second generator with the same seed is moved on by one step. Equal states afterwards show
    // that the lookup drew exactly once, which keeps later draws in step.
    Pelvane::RandomGenerator copy;
    copy.Seed(7);
    waves.GetGenerator().Seed(7);
    Fruit::FindInfoIndex("fig", 1);
    copy.Next();
    EXPECT_EQ(waves.GetGenerator().state, copy.state) << "one draw of the wave generator";

    // One type or none: never an index outside the table.
    Load("<FruitInfo name=\"apple\"/>");
    // Leaving out the last type would leave nothing to choose from here, so the single type itself
    // is the answer.
    EXPECT_EQ(Fruit::FindInfoIndex("fig", 1), 0);
    Load("");
    EXPECT_EQ(Fruit::FindInfoIndex("fig", 1), -1);
}

TEST_F(FruitTypesTest, PickRandomTypeFollowsTheChances)
{
    // The running sums are 10, 10, 40, 100, 100. The third type scores 50, at or above the
    // critical score of 5, so it adds nothing to the critical sums: 10, 10, 10, 70, 70. A type
    // with chance 0 has an empty span and cannot be drawn.
    Load("<FruitInfo name=\"a\" chance=\"10\" score=\"1\"/>"
         "<FruitInfo name=\"b\" chance=\"0\" score=\"1\"/>"
         "<FruitInfo name=\"c\" chance=\"30\" score=\"50\"/>"
         "<FruitInfo name=\"d\" chance=\"60\" score=\"1\"/>"
         "<FruitInfo name=\"super\" chance=\"0\" score=\"0\"/>");
    constexpr int draws = 4000;
    for (const bool critOnly : {false, true})
    {
        SCOPED_TRACE(critOnly);
        waves.critOnly = critOnly;
        waves.GetGenerator().Seed(11);
        int counts[5] = {};
        for (int i = 0; i < draws; ++i)
        {
            const int32_t type = Fruit::PickRandomType(1);
            // Assertions, since a bad index would write outside the counts.
            ASSERT_GE(type, 0);
            ASSERT_LT(type, 5);
            ++counts[type];
        }
        // Both modes choose alike from the same generator state.
        waves.GetGenerator().Seed(11);
        for (int i = 0; i < 50; ++i)
        {
            // The generator is copied before the first call and put back before the second, so
            // both calls start from the same state and differ only in their argument.
            Pelvane::RandomGenerator before = waves.GetGenerator();
            const int32_t stored = Fruit::PickRandomType(1);
            waves.GetGenerator() = before;
            EXPECT_EQ(Fruit::PickRandomType(0), stored);
        }
        EXPECT_EQ(counts[1], 0);
        EXPECT_EQ(counts[4], 0);
        if (critOnly)
        {
            EXPECT_EQ(counts[2], 0) << "a type that cannot crit";
            // Without the third type the weights add up to 70, so the first should come up about
            // 0.14 of the time and the fourth about 0.86. At 4000 draws the tolerance of 0.03 is
            // nearly four standard deviations or more for each share tested.
            EXPECT_NEAR(counts[0] / double(draws), 10.0 / 70.0, 0.03);
            EXPECT_NEAR(counts[3] / double(draws), 60.0 / 70.0, 0.03);
        }
        else
        {
            EXPECT_NEAR(counts[0] / double(draws), 0.10, 0.03);
            EXPECT_NEAR(counts[2] / double(draws), 0.30, 0.03);
            EXPECT_NEAR(counts[3] / double(draws), 0.60, 0.03);
        }
    }
    EXPECT_EQ(Fruit::GetInfoByIndex(3)->cumulativeChance, 100);
    EXPECT_EQ(Fruit::GetInfoByIndex(3)->cumulativeCritChance, 70);
    EXPECT_EQ(Fruit::GetInfoByIndex(2)->cumulativeCritChance, 10);
}

TEST_F(FruitTypesTest, PickRandomTypeWithoutChancesTakesAnyButTheLast)
{
    Load("<FruitInfo name=\"a\"/><FruitInfo name=\"b\"/><FruitInfo name=\"c\"/>");
    std::set<int32_t> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(Fruit::PickRandomType(0));
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1}));
}

// The indices used below are apple 0, apple_red 1, bare 2, odd 3, dud 4 and super 5. The last type
// has a fact of its own, so only the rule about the last type can keep it from being shown.
const char* kFactList = "<FruitInfo name=\"apple\"><fact>A1</fact><fact>A2</fact><fact>A3</fact></FruitInfo>"
                        "<FruitInfo name=\"apple_red\"/>"
                        "<FruitInfo name=\"bare\"/>"
                        "<FruitInfo name=\"odd\"><fact>O1</fact><fact>BAD</fact><fact>O3</fact></FruitInfo>"
                        "<FruitInfo name=\"dud\"><fact>BAD</fact><fact>BAD</fact></FruitInfo>"
                        "<FruitInfo name=\"super\"><fact>S1</fact></FruitInfo>";

TEST_F(FruitTypesTest, GetFactRotatesThroughATypesFacts)
{
    // Has to be set before loading, because the facts are turned from keys into texts when the
    // list is read.
    text.texts["BAD"] = "Invalid string";
    Load(kFactList);
    // Both are written by GetFact. They start at -2, which is neither an index nor the -1 for no
    // result, so a value left untouched would show.
    int32_t type = -2, fact = -2;
    // A fact index of -1 asks for the type's next fact, and after the third the first comes round
    // again.
    for (const char* expected : {"text of A1", "text of A2", "text of A3", "text of A1"})
    {
        EXPECT_STREQ(Fruit::GetFact(type, fact, 0, -1), expected);
        EXPECT_EQ(type, 0);
    }
    EXPECT_EQ(fact, 0);
    // Each fact shown counts twice in the save data, once overall and once under its type's name.
    EXPECT_EQ(save.GetValue("facts"), 4);
    EXPECT_EQ(save.GetValue("apple_facts"), 4);

    // "apple_red" shows the apple's facts; a given fact index is held to
    // the facts there are.
    EXPECT_STREQ(Fruit::GetFact(type, fact, 1, 1), "text of A2");
    EXPECT_EQ(type, 0);
    EXPECT_STREQ(Fruit::GetFact(type, fact, 0, 99), "text of A3");
    EXPECT_EQ(fact, 2);

    // "Invalid string" is passed over to the next fact, cyclically.
    EXPECT_STREQ(Fruit::GetFact(type, fact, 3, 1), "text of O3");
    // The index stays the one asked for, although the text shown is that of the fact after it.
    EXPECT_EQ(fact, 1);
    // Only invalid facts, or none for a given index: an empty text.
    EXPECT_STREQ(Fruit::GetFact(type, fact, 4, 0), "");
    // The type has no facts at all, so type and fact both become -1.
    EXPECT_STREQ(Fruit::GetFact(type, fact, 2, 0), "");
    EXPECT_EQ(type, -1);
    EXPECT_EQ(fact, -1);
}

TEST_F(FruitTypesTest, GetFactNeverShowsTheLastType)
{
    text.texts["BAD"] = "Invalid string";
    Load(kFactList);
    // The random type for a fact is drawn from the global generator, not from the wave generator
    // that the weighted choice uses.
    Pelvane::RandomGenerator::Global().Seed(3);
    std::set<int32_t> seen;
    // The type and fact start afresh each time, so only the type that GetFact chose gets into the
    // set. Index 4 is expected there too: its facts are all invalid and its text is empty, but it
    // does have facts.
    for (int i = 0; i < 300; ++i)
    {
        int32_t type = -2, fact = -2;
        Fruit::GetFact(type, fact, -1, -1);
        seen.insert(type);
    }
    // The random types with facts, apple_red shown as apple; never "super"
    // (last), "bare" (no facts) or "apple_red".
    EXPECT_EQ(seen, (std::set<int32_t>{0, 3, 4}));
    // A given last type is held to the one before it.
    int32_t type = -2, fact = -2;
    Fruit::GetFact(type, fact, 5, 0);
    EXPECT_EQ(type, 4);
}

TEST_F(FruitTypesTest, GetFactEndsWithoutFacts)
{
    struct Case
    {
        const char* list;
    };
    // The lists leave nothing that may be shown: no types, a single type that is also the last,
    // facts on the last type only, and one invalid fact. A search that goes on until it finds a
    // valid fact would never end on them.
    const Case cases[] = {
        {""},
        {"<FruitInfo name=\"only\"><fact>F</fact></FruitInfo>"},
        {"<FruitInfo name=\"a\"/><FruitInfo name=\"b\"/><FruitInfo name=\"last\"><fact>F</fact></FruitInfo>"},
        {"<FruitInfo name=\"a\"><fact>BAD</fact></FruitInfo><FruitInfo name=\"last\"/>"},
    };
    text.texts["BAD"] = "Invalid string";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        Load(c.list);
        int32_t type = -2, fact = -2;
        EXPECT_STREQ(Fruit::GetFact(type, fact, -1, -1), "");
        // In the fourth list the first type may be reported even though its only fact is invalid;
        // the last type may not.
        EXPECT_TRUE(type == -1 || type < Fruit::GetInfoCount() - 1) << type;
    }
}

} // namespace
