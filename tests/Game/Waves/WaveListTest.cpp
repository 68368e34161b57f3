// The wave lists: the fields, attributes and defaults of small lists written
// by the tests, broken lists, the override records, and the game's own lists.
#include "Game/Waves/WaveList.h"

#include "Core/Math/RandomGenerator.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <tinyxml.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace
{

// These are the mode numbers that ReadWaveList takes. The mode changes how the same text is read:
// a negative waveNo survives only under kArcade, so each case below has to name its mode.
constexpr int32_t kClassic = 0;
constexpr int32_t kArcade = 2;

// Fixture for tests that read wave lists through the file system registry. Each test gets its own
// temp folder, mounted as a file system, and a log capture that is running before the first read.
// Tests write small lists with Read, or put the file in place themselves and call ReadWaveList
// directly.
class WaveListTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because Mount below needs the temp folder's path. The capture
        // starts before the mount, so whatever mounting logs is counted too.
        TempFolderTest::SetUp();
        log.emplace();
        Mount(folder.string());
    }

    void TearDown() override
    {
        // The registry is a singleton that outlives the test. A file system left mounted would
        // still be searched by the next test, with a root that no longer exists.
        for (Pelvane::IFileSystem* fs : mounted)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        // The capture ends after the unmounting, and the folder goes last, once nothing mounted
        // refers to it.
        log.reset();
        TempFolderTest::TearDown();
    }

    // Mounts root in addition to what is already mounted, and remembers the file system so that
    // TearDown can unmount it. ShippedWaveListTest calls it a second time, which leaves the temp
    // folder and the game's data mounted together.
    void Mount(const std::string& root)
    {
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(root.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted.push_back(fs);
    }

    // Writes a list of the body's elements and reads it for mode.
    bool Read(const std::string& body, int32_t mode, WaveModeList& list)
    {
        WriteText("WaveManager/test.xml", "<?xml version=\"1.0\"?>\n<waveManagerFile>\n" + body + "</waveManagerFile>\n");
        return ReadWaveList("WaveManager/test.xml", mode, list);
    }

    // An optional, so that the capture can start in SetUp and be restarted within a test: emplace
    // destroys the old capture before it builds the new one.
    std::optional<PelvaneTest::LogCapture> log;
    std::vector<Pelvane::IFileSystem*> mounted;
};

// Converts to std::string so that a whole list can be compared in one expectation and printed
// readably when it differs.
std::vector<std::string> Names(const std::vector<Pelvane::AsciiString>& names)
{
    std::vector<std::string> out;
    for (const Pelvane::AsciiString& name : names)
        out.emplace_back(name.CStr());
    return out;
}

// Runs a table of small lists through one read and one check each. An ASSERT inside a check
// returns from that lambda only, so the remaining cases still run, while a failed read stops the
// whole test.
TEST_F(WaveListTest, FieldsAttributesAndDefaults)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        std::string body;
        std::function<void(const WaveModeList&)> check;
    };
    const Case cases[] = {
        {"built-in defaults before any defaults element, the element's after it", kClassic,
         R"(<WaveInfo/><defaults waveChance="5" beforeDelay="3"/><WaveInfo/><WaveInfo chance="7"/>
            <defaults/><WaveInfo/>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 4u);
             // A defaults element replaces the whole set rather than adding to it. Chance runs 10
             // (built in), 5 (from the element), 7 (the wave's own), then 10 again, because the
             // empty defaults element brings the built-in values back.
             EXPECT_EQ(l.waves[0][0].chance, 10);
             EXPECT_FLOAT_EQ(l.waves[0][0].delay, 2.0f);
             EXPECT_FLOAT_EQ(l.waves[0][0].regrowthInUse, 0.25f);
             EXPECT_EQ(l.waves[0][1].chance, 5);
             EXPECT_FLOAT_EQ(l.waves[0][1].delay, 3.0f);
             EXPECT_EQ(l.waves[0][2].chance, 7);
             EXPECT_EQ(l.waves[0][3].chance, 10);
             // The index counts WaveInfo elements from 0 in file order. The defaults elements in
             // between take no number, so the fourth wave is 3.
             EXPECT_EQ(l.waves[0][3].index, 3);
         }},
        {"a negative or absent waveNo counts only in the arcade list", kArcade,
         R"(<WaveInfo waveNo="-3"/><WaveInfo/><WaveInfo waveNo="2"/>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 3u);
             EXPECT_EQ(l.waves[0][0].waveNo, -3);
             // An absent waveNo reads as -1 in this mode, where the other modes give 0.
             EXPECT_EQ(l.waves[0][1].waveNo, -1);
             // The end is derived from the next higher waveNo, here 2, so the wave lasts until 2 -
             // 1 = 1.
             EXPECT_EQ(l.waves[0][1].until, 1);
         }},
        {"elsewhere a negative waveNo starts at 0", kClassic, R"(<WaveInfo waveNo="-3"/><WaveInfo waveNo="x"/>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 2u);
             EXPECT_EQ(l.waves[0][0].waveNo, 0);
             // Text that is not a number counts as an absent waveNo, which is 0 outside the arcade
             // list.
             EXPECT_EQ(l.waves[0][1].waveNo, 0);
         }},
        {"waves 0, 3 and 3 last until 2, forever, forever; an until below waveNo is ignored", kClassic,
         R"(<WaveInfo waveNo="0"/><WaveInfo waveNo="3"/><WaveInfo waveNo="3"/>
            <WaveInfo waveNo="5" until="2"/><WaveInfo waveNo="8" until="forever"/><WaveInfo waveNo="1" until="6"/>)",
         [](const WaveModeList& l) {
             // Without a usable until, a wave ends one before the next higher waveNo anywhere in
             // the list, whatever the file order. The wave numbers are 0, 3, 3, 5, 8 and 1, so the
             // first wave is bounded by the last element. Both 3s skip each other, being equal,
             // and end before 5. Wave 5 drops its until of 2 and ends before 8.
             ASSERT_EQ(l.waves[0].size(), 6u);
             EXPECT_EQ(l.waves[0][0].until, 0); // before wave 1
             EXPECT_EQ(l.waves[0][1].until, 4);
             EXPECT_EQ(l.waves[0][2].until, 4);
             EXPECT_EQ(l.waves[0][3].until, 7);
             // -2 is the stored form of forever, whether it was written out as here or derived
             // because no higher waveNo exists, as in the next case.
             EXPECT_EQ(l.waves[0][4].until, -2);
             EXPECT_EQ(l.waves[0][5].until, 6);
         }},
        {"the three waves alone", kClassic, R"(<WaveInfo waveNo="0"/><WaveInfo waveNo="3"/><WaveInfo waveNo="3"/>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 3u);
             EXPECT_EQ(l.waves[0][0].until, 2);
             EXPECT_EQ(l.waves[0][1].until, -2);
             EXPECT_EQ(l.waves[0][2].until, -2);
         }},
        {"the games rule", kClassic,
         R"(<WaveInfo games="4" gamesMax="-1"/><WaveInfo games="2" gamesMin="3"/><WaveInfo gamesMax="5"/>
            <WaveInfo/>)",
         [](const WaveModeList& l) {
             // A games value fills both ends and the narrower attributes then adjust them. games 4
             // with gamesMax -1 stays 4 to 4, as the negative maximum is ignored. games 2 with
             // gamesMin 3 gives 3 to 3, not 3 to 2. A lone gamesMax of 5 also sets the minimum,
             // and with no attribute both stay -1.
             ASSERT_EQ(l.waves[0].size(), 4u);
             EXPECT_EQ(l.waves[0][0].gamesMin, 4);
             EXPECT_EQ(l.waves[0][0].gamesMax, 4);
             EXPECT_EQ(l.waves[0][1].gamesMin, 3);
             EXPECT_EQ(l.waves[0][1].gamesMax, 3);
             EXPECT_EQ(l.waves[0][2].gamesMin, 5);
             EXPECT_EQ(l.waves[0][2].gamesMax, 5);
             EXPECT_EQ(l.waves[0][3].gamesMin, -1);
             EXPECT_EQ(l.waves[0][3].gamesMax, -1);
         }},
        {"a wait cancels the before-delay unless the element gives one", kClassic,
         R"(<defaults beforeDelay="2" beforeDelayInc="0.5"/>
            <WaveInfo><NextWaveDelay wait="1"/></WaveInfo>
            <WaveInfo><NextWaveDelay wait="1" delay="0.5" inc="0.1"/></WaveInfo>
            <WaveInfo><NextWaveDelay wait="0" waitSpinc="0.2" speedLoss="4"/></WaveInfo>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 3u);
             // A wait above 0 clears the delays taken from defaults, 2 and 0.5, unless
             // NextWaveDelay states its own, as the second wave does. The third wave's wait of 0
             // does not count as a wait, so it keeps 2 and 0.5.
             EXPECT_FLOAT_EQ(l.waves[0][0].wait, 1.0f);
             EXPECT_FLOAT_EQ(l.waves[0][0].delay, 0.0f);
             EXPECT_FLOAT_EQ(l.waves[0][0].delayInc, 0.0f);
             EXPECT_FLOAT_EQ(l.waves[0][1].delay, 0.5f);
             EXPECT_FLOAT_EQ(l.waves[0][1].delayInc, 0.1f);
             EXPECT_FLOAT_EQ(l.waves[0][2].delay, 2.0f);
             EXPECT_FLOAT_EQ(l.waves[0][2].delayInc, 0.5f);
             EXPECT_FLOAT_EQ(l.waves[0][2].waitSpinc, 0.2f);
             EXPECT_FLOAT_EQ(l.waves[0][2].speedLoss, 4.0f);
         }},
        {"wait flags: false only for the exact text", kClassic,
         R"(<defaults waitForProcessing="false" waitForEntities="False"/><WaveInfo/>
            <WaveInfo><NextWaveDelay waitForProcessing="" waitForEntities="false"/></WaveInfo>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 2u);
             // Only the lower-case text false turns a flag off, so "False" leaves it on. An empty
             // attribute still counts as given: it turns the second wave's waitForProcessing back
             // on over the default of false.
             EXPECT_FALSE(l.waves[0][0].waitForProcessing);
             EXPECT_TRUE(l.waves[0][0].waitForEntities);
             EXPECT_TRUE(l.waves[0][1].waitForProcessing);
             EXPECT_FALSE(l.waves[0][1].waitForEntities);
         }},
        {"spawn fields", kClassic,
         R"(<WaveInfo>
              <Spawn type="apple, kiwi,bomb" velscale="2" velYscale="3" min="1" max="2" gravity="0.5,-2"
                     placement="TOP" mirror="true" delay="0.25" mininc="0.5" maxinc="1"/>
              <Spawn type="" min="2" max="3.5" gravity="" placement="sideways" mirror="yes" horizmin="0.5" horizmax="0.5"/>
              <Spawn velscale="2" velXscale="4"/>
            </WaveInfo>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 1u);
             const auto& spawns = l.waves[0][0].spawns;
             ASSERT_EQ(spawns.size(), 3u);
             // Blanks around the commas are dropped, so " kiwi" comes out as kiwi.
             EXPECT_EQ(Names(spawns[0].typeNames), (std::vector<std::string>{"apple", "kiwi", "bomb"}));
             // Reading leaves one index of -1 for each name, in the same order as the names.
             EXPECT_EQ(*spawns[0].typeIndices, (std::vector<int32_t>{-1, -1, -1}));
             // velscale sets both axes and an axis of its own overrides it: 2 with velYscale 3
             // gives 2 and 3 here, and 2 with velXscale 4 gives 4 and 2 in the third spawn.
             EXPECT_FLOAT_EQ(spawns[0].velXscale, 2.0f);
             EXPECT_FLOAT_EQ(spawns[0].velYscale, 3.0f);
             EXPECT_FLOAT_EQ(spawns[0].gravity.x, 0.5f);
             EXPECT_FLOAT_EQ(spawns[0].gravity.y, -2.0f);
             // Two numbers fill x and y, and z stays 0.
             EXPECT_FLOAT_EQ(spawns[0].gravity.z, 0.0f);
             EXPECT_EQ(spawns[0].placement, SpawnPlacement::TOP);
             EXPECT_TRUE(spawns[0].mirror);
             EXPECT_FLOAT_EQ(spawns[0].delay, 0.25f);
             EXPECT_FLOAT_EQ(spawns[0].minInc, 0.5f);
             EXPECT_FLOAT_EQ(spawns[0].maxInc, 1.0f);
             // An empty type gives no names at all, not one empty name. The rest of this spawn
             // shows unusable text falling back: empty gravity to -1 downwards, "sideways" to
             // BOTTOM, and a mirror of "yes" to false.
             EXPECT_TRUE(spawns[1].typeNames.empty());
             EXPECT_FLOAT_EQ(spawns[1].gravity.y, -1.0f);
             EXPECT_EQ(spawns[1].placement, SpawnPlacement::BOTTOM);
             EXPECT_FALSE(spawns[1].mirror);
             EXPECT_FLOAT_EQ(spawns[1].horizmin, 0.5f);
             EXPECT_FLOAT_EQ(spawns[2].velXscale, 4.0f);
             EXPECT_FLOAT_EQ(spawns[2].velYscale, 2.0f);
             EXPECT_FLOAT_EQ(spawns[2].horizmin, -1.0f);
             EXPECT_FLOAT_EQ(spawns[2].horizmax, 1.0f);
             // (1 + 2) / 2 = 1.5 → 1, then 1 + 2.75 → 3, then 3 + 0.
             EXPECT_EQ(l.waves[0][0].objectEstimate, 3);
         }},
        {"wave children and attributes; what is not a number keeps the default", kClassic,
         R"(<WaveInfo chance="many" criticalChance="0.5" chanceRegrowth="2" excludeTag="rain, snow"
                      overideProbabiltyPool="400">
              <Wave_dt dt="1.5" inc="0.1" spinc="0.2"/>
              <ChooseFrom types="apple,kiwi"/>
              <coin_chances><coin_chance min="2" max="5" chance="30"/><coin_chance/></coin_chances>
            </WaveInfo>
            <WaveInfo chance="-4"/>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.waves[0].size(), 2u);
             const WaveInfo& w = l.waves[0][0];
             // Text that is not a number and a negative chance both fall back to the default of
             // 10.
             EXPECT_EQ(w.chance, 10);
             EXPECT_EQ(l.waves[0][1].chance, 10);
             EXPECT_FLOAT_EQ(w.criticalChance, 0.5f);
             EXPECT_FLOAT_EQ(w.chanceRegrowth, 2.0f);
             // The regrowth in use follows chanceRegrowth when the wave gives one. In the first
             // case, with none given, it was 0.25.
             EXPECT_FLOAT_EQ(w.regrowthInUse, 2.0f);
             EXPECT_EQ(w.overideProbabiltyPool, 400);
             EXPECT_FLOAT_EQ(w.dt, 1.5f);
             EXPECT_FLOAT_EQ(w.dtInc, 0.1f);
             EXPECT_FLOAT_EQ(w.dtSpInc, 0.2f);
             EXPECT_EQ(Names(w.chooseFrom), (std::vector<std::string>{"apple", "kiwi"}));
             ASSERT_NE(w.coinChances, nullptr);
             ASSERT_EQ(w.coinChances->size(), 2u);
             EXPECT_EQ((*w.coinChances)[0].min, 2);
             EXPECT_EQ((*w.coinChances)[0].max, 5);
             EXPECT_EQ((*w.coinChances)[0].chance, 30);
             // A coin_chance without attributes is still added to the list, with a chance of 100.
             EXPECT_EQ((*w.coinChances)[1].chance, 100);
             ASSERT_NE(w.excludeTags, nullptr);
             // Tags are kept as hashes, one for each name, so the tests for shared tags parse
             // their own lists instead of comparing text.
             EXPECT_EQ(w.excludeTags->hashes.size(), 2u);
             const auto snow = TagList::Parse("snow");
             const auto hail = TagList::Parse("hail");
             EXPECT_TRUE(TagList::Intersects(w.excludeTags.get(), snow.get()));
             EXPECT_FALSE(TagList::Intersects(w.excludeTags.get(), hail.get()));
             EXPECT_FALSE(TagList::Intersects(w.excludeTags.get(), nullptr));
             // A wave without excludeTag holds a null pointer, not an empty list, so users of the
             // field must allow for null.
             EXPECT_EQ(l.waves[0][1].excludeTags, nullptr);
         }},
        {"players 1,2: each wave and override for both sides, the copies sharing type indices", kClassic,
         R"(<WaveInfo/><defaults players="1,2" globalDtInc="0.01" globalDtMax="1.5"/>
            <WaveInfo waveNo="1"><Spawn type="apple"/></WaveInfo>
            <OverideProbability percentageChance="5" types="kiwi"/>)",
         [](const WaveModeList& l) {
             // The players attribute applies only to elements after it. The first wave therefore
             // stays with player 0, while the later wave and override go to players 1 and 2.
             ASSERT_EQ(l.waves[0].size(), 1u);
             ASSERT_EQ(l.waves[1].size(), 1u);
             ASSERT_EQ(l.waves[2].size(), 1u);
             EXPECT_TRUE(l.overrides[0].empty());
             ASSERT_EQ(l.overrides[1].size(), 1u);
             ASSERT_EQ(l.overrides[2].size(), 1u);
             EXPECT_EQ(l.overrides[2][0].percentageChance, 5);
             // Both copies carry the index of the one element they came from, so an index is
             // unique within a player's list but not across players.
             EXPECT_EQ(l.waves[1][0].index, 1);
             EXPECT_EQ(l.waves[2][0].index, 1);
             // This compares the pointers, not the contents: the two copies use one index array,
             // so a type index stored through one is seen by the other. The copy field on the next
             // line is what tells them apart.
             EXPECT_EQ(l.waves[1][0].spawns[0].typeIndices, l.waves[2][0].spawns[0].typeIndices);
             EXPECT_NE(l.waves[1][0].spawns[0].copy, l.waves[2][0].spawns[0].copy);
             EXPECT_FLOAT_EQ(l.globalDtInc, 0.01f);
             // A global value that the defaults element leaves out keeps its built-in value, here
             // 1.
             EXPECT_FLOAT_EQ(l.globalDtStart, 1.0f);
             EXPECT_FLOAT_EQ(l.globalDtMax, 1.5f);
         }},
        {"any other players text keeps player 0", kClassic, R"(<defaults players="1, 2"/><WaveInfo/>)",
         [](const WaveModeList& l) {
             // The text is matched as a whole, so the blank after the comma is enough to make it
             // unknown, and the waves go to player 0.
             EXPECT_EQ(l.waves[0].size(), 1u);
             EXPECT_TRUE(l.waves[1].empty());
         }},
        {"override records", kClassic,
         R"(<OverideProbability percentageChance="3" perWave="1" waveCount="4" numWaves="2" types="kiwi,bomb"
                                disableWhenPowered="1.5">
              <PowerAllowance allowPercentage="40"/><PowerAllowance/>
            </OverideProbability><OverideProbability/><Unknown/>)",
         [](const WaveModeList& l) {
             ASSERT_EQ(l.overrides[0].size(), 2u);
             const OverideProbability& o = l.overrides[0][0];
             EXPECT_EQ(o.percentageChance, 3);
             EXPECT_EQ(o.perWave, 1);
             EXPECT_EQ(o.waveCount, 4);
             EXPECT_EQ(o.numWaves, 2);
             EXPECT_FLOAT_EQ(o.disableWhenPowered, 1.5f);
             EXPECT_EQ(Names(o.typeNames), (std::vector<std::string>{"kiwi", "bomb"}));
             // A PowerAllowance without a percentage still adds an entry, of 0, so entries match
             // the elements one to one.
             EXPECT_EQ(o.allowPercentage, (std::vector<int32_t>{40, 0}));
             // The second record has no attributes and shows the defaults. The Unknown element
             // after it is skipped without adding a record or logging.
             EXPECT_EQ(l.overrides[0][1].waveCount, -1000000);
             EXPECT_EQ(l.overrides[0][1].numWaves, -1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WaveModeList list;
        ASSERT_TRUE(Read(c.body, c.mode, list));
        c.check(list);
    }
    // Checked once for all cases: unusable numbers, unknown placements and unknown elements fall
    // back silently.
    EXPECT_EQ(log->Count(), 0);
}

TEST_F(WaveListTest, MissingOrBrokenListIsAnErrorNamingFileAndLineAndLeavesNoWaves)
{
    struct Case
    {
        const char* what;
        const char* text; // null: no file
        const char* logged;
    };
    const Case cases[] = {
        {"missing", nullptr, "WaveManager/test.xml, line 0"},
        {"malformed", "<?xml version=\"1.0\"?>\n<waveManagerFile>\n<WaveInfo>\n<Spawn type=\"apple\">\n</waveManagerFile>\n",
         "WaveManager/test.xml, line 5"},
        {"another root", "<?xml version=\"1.0\"?>\n\n<waveList>\n<WaveInfo/>\n</waveList>\n", "WaveManager/test.xml, line 3"},
        {"empty", "", "WaveManager/test.xml, line 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the file of the case before, so that "missing" is really missing wherever it
        // stands in the table. Removing a file that does not exist is not an error.
        std::filesystem::remove(PathOf("WaveManager/test.xml"));
        if (c.text != nullptr)
            WriteText("WaveManager/test.xml", c.text);
        WaveModeList list;
        // Left over from an earlier read: a failed read must not keep it.
        list.waves[0].emplace_back();
        // A new capture for each case, or an error logged by an earlier case could satisfy the
        // check below.
        log.emplace();
        EXPECT_FALSE(ReadWaveList("WaveManager/test.xml", kClassic, list));
        for (int32_t player = 0; player < kWavePlayerCount; ++player)
            EXPECT_TRUE(list.waves[player].empty());
        EXPECT_TRUE(log->Contains(c.logged, Pelvane::LogLevel::Error)) << testing::PrintToString(log->GetLines());
    }
}

TEST_F(WaveListTest, OverrideResolvesAtMostTwentyNamesAndPicksOnlyResolvedOnes)
{
    // Holds 50 names, of which only the first 20 may take a slot. The two spellings alternate to
    // show that both resolve to the bomb type.
    OverideProbability record;
    // Twenty bombs, then names past the resolved slots.
    for (int i = 0; i < 20; ++i)
        record.typeNames.emplace_back(i % 2 == 0 ? "bomb" : "Bomb");
    for (int i = 0; i < 30; ++i)
        record.typeNames.emplace_back("no_such_fruit");
    record.ResolveTypes(kClassic);
    ASSERT_EQ(record.resolvedTypes.size(), 20u);
    Pelvane::RandomGenerator random;
    // A fixed seed keeps the draws the same on every run.
    random.Seed(7);
    // If PickType drew over all 50 names, a draw would hit a bomb with a chance of 20 in 50, so
    // 500 bombs in a row show that it draws over the resolved slots only.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(record.PickType(random), kTypeBomb);

    // No name resolved: no override, and the draw is made all the same.
    OverideProbability empty;
    empty.ResolveTypes(kClassic);
    // Copies the generator's state and advances the copy by one draw. Equal states afterwards
    // prove that PickType used exactly one number, so a record with nothing to pick leaves later
    // draws where they would have been.
    Pelvane::RandomGenerator expected = random;
    expected.Next();
    EXPECT_EQ(empty.PickType(random), kTypeUnknown);
    EXPECT_EQ(random.state, expected.state);
}

// The game's lists, read from the source tree, name only fruit of the
// game's fruit list (or bombs, or a fruit of the weighted choice).
class ShippedWaveListTest : public WaveListTest
{
protected:
    // Collects the known names before the test body runs. The fruit list is opened by its full
    // path through TinyXML, not through the registry, so the check does not rest on the code being
    // tested. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        WaveListTest::SetUp();
        Mount(std::string(PELVANE_SOURCE_DIR) + "/Data");
        TiXmlDocument fruitList;
        ASSERT_TRUE(fruitList.LoadFile((std::string(PELVANE_SOURCE_DIR) + "/Data/Config/fruitlist.xml").c_str()));
        for (const TiXmlElement* info = fruitList.RootElement()->FirstChildElement("FruitInfo"); info != nullptr;
             info = info->NextSiblingElement("FruitInfo"))
            known.insert(info->Attribute("name"));
        // Guards against a list that loads but yields hardly any names, which would otherwise show
        // up as a flood of unknown names.
        ASSERT_GT(known.size(), 10u);
        known.insert({"bomb", "Bomb", "1fruit"});
    }

    // Uses EXPECT, so one run reports every unknown name, and where says which kind of element
    // named it. The match is case-sensitive.
    void ExpectKnown(const std::vector<Pelvane::AsciiString>& names, const char* where)
    {
        for (const Pelvane::AsciiString& name : names)
            EXPECT_TRUE(known.count(name.CStr()) == 1) << where << " names " << name.CStr();
    }

    std::set<std::string> known;
};

TEST_F(ShippedWaveListTest, EveryListLoadsAndNamesOnlyKnownTypes)
{
    struct Expect
    {
        std::set<int32_t> players; // the players that have waves
    };
    // Indexed by mode: modes 5 and 7 have waves for players 1 and 2, the others for player 0
    // alone. A mode added without an entry here gets an empty set, and the test then fails if its
    // list has waves.
    const Expect expect[kWaveModeCount] = {{{0}}, {{0}}, {{0}}, {{0}}, {{0}}, {{1, 2}}, {{0}}, {{1, 2}}};
    for (int32_t mode = 0; mode < kWaveModeCount; ++mode)
    {
        SCOPED_TRACE(WaveListFileName(mode));
        WaveModeList list;
        ASSERT_TRUE(ReadWaveList(WaveListFileName(mode), mode, list));
        for (int32_t player = 0; player < kWavePlayerCount; ++player)
        {
            // Checked both ways: a player who should have waves has some, and any other player has
            // none.
            EXPECT_EQ(!list.waves[player].empty(), expect[mode].players.count(player) == 1) << "player " << player;
            bool startsAtZero = false;
            for (const WaveInfo& wave : list.waves[player])
            {
                // Zero or below, since the arcade list also has negative wave numbers.
                startsAtZero = startsAtZero || wave.waveNo <= 0;
                EXPECT_FALSE(wave.spawns.empty());
                for (const Spawn& spawn : wave.spawns)
                {
                    EXPECT_GT(spawn.max, 0.0f);
                    // With the check above, this gives each spawn a proper range: the maximum is
                    // positive and the minimum does not exceed it.
                    EXPECT_LE(spawn.min, spawn.max);
                    ExpectKnown(spawn.typeNames, "a spawn");
                }
                ExpectKnown(wave.chooseFrom, "a ChooseFrom");
            }
            // A player with waves needs one that starts at 0 or earlier, or the game would open
            // with nothing to choose. For a player without waves both sides are false.
            EXPECT_EQ(startsAtZero, !list.waves[player].empty());
            // The arcade override names the power fruit, which the fruit
            // list gains with the power-ups.
            if (mode != kArcade)
                for (const OverideProbability& record : list.overrides[player])
                    ExpectKnown(record.typeNames, "an override");
        }
    }
    EXPECT_EQ(log->Count(), 0);
}

// Checks content that particular modes rely on, which a list could lose and still load without an
// error.
TEST_F(ShippedWaveListTest, ListsHoldWhatTheirModesNeed)
{
    WaveModeList arcade;
    ASSERT_TRUE(ReadWaveList(WaveListFileName(kArcade), kArcade, arcade));
    bool negativeWave = false;
    for (const WaveInfo& wave : arcade.waves[0])
        negativeWave = negativeWave || wave.waveNo < 0;
    EXPECT_TRUE(negativeWave);
    // An ASSERT, because the next lines index the first record.
    ASSERT_FALSE(arcade.overrides[0].empty());
    EXPECT_GE(arcade.overrides[0][0].percentageChance, 1);
    EXPECT_FALSE(arcade.overrides[0][0].typeNames.empty());

    // Online versus fills its sequence from waves of chance above 0 and a
    // wait of at most 2 s.
    WaveModeList versus;
    ASSERT_TRUE(ReadWaveList(WaveListFileName(6), 6, versus));
    bool shortWave = false;
    for (const WaveInfo& wave : versus.waves[0])
        shortWave = shortWave || (wave.chance > 0 && wave.wait <= 2.0f);
    EXPECT_TRUE(shortWave);

    // Zen throws no bombs.
    WaveModeList zen;
    ASSERT_TRUE(ReadWaveList(WaveListFileName(3), 3, zen));
    for (const WaveInfo& wave : zen.waves[0])
        for (const Spawn& spawn : wave.spawns)
            for (const Pelvane::AsciiString& name : spawn.typeNames)
                EXPECT_NE(std::string(name.CStr()), "bomb");
}

} // namespace
