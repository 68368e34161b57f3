// The save document: the full record written, read and written again to
// the same text (a golden document), the reader's cases, version numbers,
// numbers under a decimal-comma locale, and what happens to documents that
// cannot be read or written.
//
// KIVASTOREL_WRITE_GOLDEN=1 rewrites tests/fixtures/save/full-record.xml
// after a change of the format that is meant.
#include "Game/Session/Progress/SaveDocument.h"

#include "SaveDocumentFixture.h"
#include "support/CommaLocale.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using namespace SaveDocumentTesting;

namespace
{

// The path leads into the source tree, so a rewrite changes the golden document itself and not a
// copy in the build folder.
const std::string kGoldenPath = std::string(PELVANE_SOURCE_DIR) + "/tests/fixtures/save/full-record.xml";

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string, so the comparison fails instead of the test crashing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads straight from memory, past the container and the handling of unreadable files that
// LoadSaveFile adds. 0 means the document was read.
int32_t Read(const std::string& text, SaveData& data)
{
    return ReadSaveDocument(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), data);
}

// The names of the root's children in document order.
std::vector<std::string> TopLevel(const std::string& text)
{
    TiXmlDocument document;
    document.Parse(text.c_str());
    std::vector<std::string> names;
    if (document.RootElement() == nullptr)
        return names;
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement())
    {
        // Only neighbours of the same name are merged: 200 counters in a row give one "total",
        // while a counter placed after the queue would give a second one and break the expected
        // order.
        if (names.empty() || names.back() != e->Value())
            names.emplace_back(e->Value());
    }
    return names;
}

// Nothing is escaped, so both parts must be ready XML, and rootAttributes has to begin with its
// own space.
std::string Document(const std::string& version, const std::string& inside, const std::string& rootAttributes = "")
{
    return "<save_file version=\"" + version + "\"" + rootAttributes + ">\n" + inside + "</save_file>\n";
}

} // namespace

TEST_F(SaveDocumentTest, AFullRecordWritesReadsAndWritesAgainToTheGoldenText)
{
    SaveData full = FullRecord();
    // The game time lives in game_work and not in the record, yet it is part of the document, so
    // it has to be set before printing.
    game_work.gameTime = 61.25f;
    const std::string first = PrintSaveDocument(full);

    // Only a value that begins with 1 rewrites. The stream is a temporary that closes at the end
    // of the statement, so the comparison below already reads the new text and passes.
    if (const char* rewrite = std::getenv("KIVASTOREL_WRITE_GOLDEN"); rewrite != nullptr && rewrite[0] == '1')
        std::ofstream(kGoldenPath, std::ios::binary) << first;
    EXPECT_EQ(first, ReadFile(kGoldenPath)) << "KIVASTOREL_WRITE_GOLDEN=1 rewrites the golden document";

    // The order of the document: root attributes, game counters, lifetime
    // counters, queue, unlocked, the snapshot, then the wave counts by mode.
    const std::vector<std::string> order = {"total", "que", "unlocked", "state", "wave_counts_CLASSIC",
                                            "wave_counts_CASINO", "wave_counts_ARCADE", "wave_counts_ZEN",
                                            "wave_counts_VS_CLASSIC", "wave_counts_VS_ZEN", "wave_counts_VS_P2P",
                                            "wave_counts_VS_KOBBLETONALL"};
    EXPECT_EQ(TopLevel(first), order);

    // Cleared so that the 61.25 expected below can only have come from the document.
    game_work.gameTime = 0.0f;
    SaveData read;
    ASSERT_EQ(Read(first, read), 0);
    EXPECT_EQ(game_work.gameTime, 61.25f);
    EXPECT_EQ(read.gameCounters.size() + read.lifetimeCounters.size(), 200u);
    ASSERT_EQ(read.savedEntities.size(), 4u);
    EXPECT_EQ(read.savedEntities[2].kind, SavedEntity::Kind::Bomb);
    EXPECT_EQ(read.savedEntities[3].kind, SavedEntity::Kind::Blast);
    // Covers the fields not checked one by one: a written value that was lost or changed in
    // reading would alter the second text.
    EXPECT_EQ(PrintSaveDocument(read), first);

    // The same through the container: written, then loaded at a restart.
    ASSERT_EQ(WriteSaveFile(full), 0);
    // A new container object has to find the document in save2.bin, so this fails if the save
    // never reached the disk.
    UnmountContainer();
    MountContainer();
    SaveData loaded;
    ASSERT_EQ(LoadSaveFile(loaded), 0);
    EXPECT_EQ(game_work.noSaveFile, 0);
    EXPECT_EQ(PrintSaveDocument(loaded), first);
}

TEST(SaveDocumentVersion, VersionTextsPackMinorAndPatchOfOneDigitInTens)
{
    // A minor or patch of one digit counts as tens: "1.5.2" is 10000 + 50 * 100 + 20 = 15020,
    // while "1.10.12" is 10000 + 10 * 100 + 12 = 11012. The number of digits decides, not the
    // value: "1.05.3" is 10000 + 5 * 100 + 30 = 10530. Null counts as 1.0.0, an empty text as 0,
    // and a number too large stops at INT32_MAX. A minus sign applies to the major part alone:
    // -10000 + 2000 + 30 = -7970.
    const struct
    {
        const char* text;
        int32_t number;
    } cases[] = {
        {nullptr, 10000},   {"1.5", 15000},          {"1.5.2", 15020},     {"1.10.12", 11012},
        {"2", 20000},       {"1.0.0", 10000},        {"", 0},              {"1.05.3", 10530},
        {"x.y", 0},         {"99999999999", INT32_MAX}, {"1.5.", 15000},    {"-1.2.3", -7970},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVersionNumber(c.text), c.number) << (c.text != nullptr ? c.text : "null");
}

TEST_F(SaveDocumentTest, TheReaderTakesEachCaseAsTheFormatSays)
{
    const std::string same = kRunningVersion;
    // Shared by three cases: read whole under the running version, read for its list with an empty
    // item, and cut down to its mode under another version. The entities carry no attribute for
    // their kind, which the reader has to work out.
    const std::string arcadeState =
        "<state mode=\"ARCADE\" score=\"55\" typesToPickFrom=\"3,,5\">\n"
        "<wave_info waveCount=\"4\"><wave inc=\"0.250000\" index=\"2\"><spawner delay=\"0.5\" toSpawn=\"3\"/></wave>"
        "</wave_info>\n"
        "<ent pos=\"1.5,2,3\" vel=\"0,9,0\" grav=\"0,-12,0\" type=\"2\" wait=\"0.25\"/>\n"
        "<ent pos=\"0,0,0\" type=\"8\" hit=\"true\" wait=\"1\"/>\n"
        "</state>\n";
    // One character over the limit and one exactly at it, so a limit that is off by one shows.
    std::string longId(128, 'A');
    std::string fitting(127, 'B');
    // Forty items from 0 to 39, each equal to its position, so a kept value tells which end of the
    // list was cut.
    std::string manyTypes;
    for (int i = 0; i < 40; ++i)
        manyTypes += (i > 0 ? "," : "") + std::to_string(i);

    struct Case
    {
        const char* what;
        std::string text;
        // True if the text must log at least one warning, false if it must log none. An error line
        // fails every case.
        bool warns;
        std::function<void(const SaveData&)> check;
    };
    const Case cases[] = {
        {"a missing classic high score takes the overall one", Document(same, "", " highscore=\"500\""), false,
         [](const SaveData& d) { EXPECT_EQ(d.modeHighScores[0], 500); }},
        {"VS_CLASSIC keys mode 4", Document(same, "", " VS_CLASSIChighscore=\"77\""), false,
         [](const SaveData& d) {
             // The attribute is the mode's name followed directly by "highscore". Mode 5 is
             // checked too, so that a score put one place too far shows.
             EXPECT_EQ(d.modeHighScores[4], 77);
             EXPECT_EQ(d.modeHighScores[5], 0);
         }},
        {"an arcade snapshot of the running version is read whole", Document(same, arcadeState), false,
         [](const SaveData& d) {
             EXPECT_EQ(d.savedMode, 2);
             // The mode goes both into the record and into the running session, and the two have
             // to agree.
             EXPECT_EQ(game_work.gameMode, 2);
             EXPECT_EQ(game_work.saveLoaded, 1);
             EXPECT_EQ(d.savedScore, 55);
             ASSERT_EQ(d.savedEntities.size(), 2u);
             EXPECT_EQ(d.savedEntities[0].position[0], 1.5f);
             EXPECT_EQ(d.savedEntities[0].gravity[1], -12.0f);
             // The entity has no such attribute, so this is the start value and not something
             // read.
             EXPECT_EQ(d.savedEntities[0].sliceWait, -1.0f);
             EXPECT_EQ(d.savedEntities[0].kind, SavedEntity::Kind::Fruit);
             EXPECT_EQ(d.savedEntities[1].hit, 1);
             EXPECT_EQ(d.savedEntities[1].kind, SavedEntity::Kind::Bomb);
             EXPECT_EQ(d.waveCount, 4);
             ASSERT_EQ(d.savedWaves.size(), 1u);
             EXPECT_EQ(d.savedWaves[0].inc, 0.25f) << "read as it was written";
             ASSERT_EQ(d.savedWaves[0].spawners.size(), 1u);
             EXPECT_EQ(d.savedWaves[0].spawners[0].toSpawn, 3);
         }},
        {"typesToPickFrom 3,,5 gives 3, 0, 5", Document(same, arcadeState), false,
         [](const SaveData& d) {
             ASSERT_EQ(d.typesToPickFromCount, 3);
             EXPECT_EQ(d.typesToPickFrom[0], 3);
             // An empty item counts as 0 and keeps its place. If it were skipped, the 5 would move
             // to index 1 and the count would be 2.
             EXPECT_EQ(d.typesToPickFrom[1], 0);
             EXPECT_EQ(d.typesToPickFrom[2], 5);
         }},
        {"an online versus snapshot takes only its mode",
         Document(same, "<state mode=\"VS_P2P\" score=\"9\"><ent pos=\"1,1,1\" type=\"1\"/></state>\n"), false,
         [](const SaveData& d) {
             EXPECT_EQ(d.savedMode, 6);
             // The session still changes to the saved mode, though the score of 9 and the entity
             // in the same element are ignored.
             EXPECT_EQ(game_work.gameMode, 6);
             EXPECT_EQ(d.savedScore, 0);
             EXPECT_TRUE(d.savedEntities.empty());
         }},
        {"a saved mode is the one its key name was written for",
         Document(same, "<state mode=\"VS_CLASSIC\" score=\"3\"/>\n"), false,
         [](const SaveData& d) {
             EXPECT_EQ(d.savedMode, 4);
             EXPECT_EQ(game_work.gameMode, 4);
             EXPECT_EQ(d.savedScore, 0) << "a versus snapshot is not read";
         }},
        {"games without u is lifetime, crit without u is per game",
         Document(same, "<total type=\"games\" score=\"3\"/><total type=\"crit\" score=\"4\"/>"
                        "<total u=\"true\" type=\"Crit2\" score=\"5\"/>\n"),
         false,
         [](const SaveData& d) {
             EXPECT_EQ(d.lifetimeCounters.count(Hash("games")), 1u);
             EXPECT_EQ(d.gameCounters.count(Hash("crit")), 1u);
             // Looked up in lower case while the stored name keeps its capital, so a counter is
             // found whatever the case it was written in.
             EXPECT_EQ(d.lifetimeCounters.at(Hash("crit2")).name.CStr(), std::string("Crit2"));
         }},
        {"counters of 0 or below, or without a name, are not restored",
         Document(same, "<total type=\"a\" score=\"0\"/><total type=\"b\" score=\"-4\"/><total score=\"9\"/>"
                        "<total type=\"c\" score=\"x\"/>\n"),
         false, [](const SaveData& d) { EXPECT_TRUE(d.gameCounters.empty() && d.lifetimeCounters.empty()); }},
        {"another version keeps statistics but not its snapshot, wave counts, rating or unrated games",
         Document("1.4.0",
                  "<total type=\"unrated_games\" score=\"3\"/><total type=\"all\" score=\"90\"/>\n"
                  "<unlocked><ach name=\"1001\"/></unlocked>\n" + arcadeState +
                      "<wave_counts_CLASSIC><game_count waveIdx=\"1\" games=\"2\"/></wave_counts_CLASSIC>\n",
                  " rated=\"true\" highscore=\"40\""),
         false,
         [](const SaveData& d) {
             // 14000 against the running 15020. The counters, high score and achievements outlive
             // a change of version. What belongs to one version, such as the snapshot and the
             // rating, goes back to its start values.
             EXPECT_EQ(d.versionNumber, 14000);
             EXPECT_FALSE(d.HasValue("unrated_games"));
             EXPECT_EQ(d.GetValue("all"), 90);
             EXPECT_EQ(d.highScore, 40);
             EXPECT_EQ(d.unlockedAchievements.count(Hash("1001")), 1u);
             EXPECT_EQ(d.rated, 0);
             EXPECT_TRUE(d.waveCounts[0].empty());
             EXPECT_EQ(d.savedMode, 2) << "the mode alone";
             EXPECT_EQ(d.savedScore, 0);
             EXPECT_TRUE(d.savedEntities.empty());
             EXPECT_TRUE(d.savedWaves.empty());
         }},
        {"lists beyond their fields keep their first entries",
         Document(same, "<state mode=\"CLASSIC\" typesToPickFrom=\"" + manyTypes +
                            "\" best_combo=\"1,2,3,4,5,6,7,8,9,10,11,12\"/>\n"),
         true,
         [](const SaveData& d) {
             EXPECT_EQ(d.typesToPickFromCount, SaveData::kMaxPickTypes);
             // Index 31 holding 31 shows that the list was cut at its end. The same goes for the
             // combo list below, where the twelfth item is lost.
             EXPECT_EQ(d.typesToPickFrom[31], 31);
             EXPECT_EQ(d.bestComboCount, SaveData::kMaxComboTypes);
             EXPECT_EQ(d.bestComboTypes[10], 11);
         }},
        {"an achievement id of 128 characters is dropped, one of 127 kept",
         Document(same, "<que><ach name=\"" + longId + "\" time=\"2.5\"/><ach name=\"" + fitting +
                            "\" time=\"2.5\"/><ach name=\"\"/></que>\n"),
         true,
         [&fitting](const SaveData& d) {
             // Three entries go in and one stays: the id that is too long and the empty one are
             // both dropped. The long one does not cost its neighbours their place in the queue.
             ASSERT_EQ(d.queuedAchievements.size(), 1u);
             EXPECT_EQ(std::string(d.queuedAchievements.begin()->second.id), fitting);
             EXPECT_EQ(d.queuedAchievements.begin()->second.time, 2.5f);
         }},
        {"missing or malformed numbers leave the start values",
         Document(same, "", " critical_chance=\"many\" highscore=\" 12abc\" time_since_starfruit_spawn=\"nan\""),
         false,
         [](const SaveData& d) {
             // "many" has no digits and leaves the start value of 70. In " 12abc" the blank is
             // skipped and reading stops at the first letter, which gives 12. The text "nan" is
             // refused, so no such value can get into the game's timers.
             EXPECT_EQ(d.criticalChance, 70);
             EXPECT_EQ(d.highScore, 12);
             EXPECT_EQ(d.timeSinceStarfruitSpawn, 0.0f);
         }},
        {"unknown elements are skipped while their children are read",
         Document(same, "<extra><total type=\"deep\" score=\"6\"/></extra>\n"), false,
         [](const SaveData& d) { EXPECT_EQ(d.GetValue("deep"), 6); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The reader also writes to game_work, so without this a mode or flag set by one case
        // could make the next one pass.
        ResetGameSession();
        // Created anew for each case, before the read, so that the counts below belong to this
        // text alone.
        PelvaneTest::LogCapture log;
        SaveData data;
        ASSERT_EQ(Read(c.text, data), 0);
        // An ASSERT inside a check leaves only that function, so the log is still examined after
        // it fails.
        c.check(data);
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning) > 0, c.warns);
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 0);
    }
}

TEST_F(SaveDocumentTest, NumbersReadAndWriteTheSameUnderADecimalCommaLocale)
{
    SaveData full = FullRecord();
    // Printed before the locale changes, so this is the form with decimal points that the later
    // texts are held against.
    const std::string plain = PrintSaveDocument(full);
    PelvaneTest::CommaLocale comma;
    // The locale has to be built on the machine. Without it the comparisons would prove nothing,
    // so the test is skipped and not passed.
    if (!comma.active)
        GTEST_SKIP() << "localedef could not build a decimal-comma locale (the \"locales\" package)";
    EXPECT_EQ(PrintSaveDocument(full), plain);
    SaveData read;
    ASSERT_EQ(Read(plain, read), 0);
    // The fraction is what matters: a conversion that follows the locale would stop at the point
    // and give 12.
    EXPECT_EQ(read.timeSinceStarfruitSpawn, 12.75f);
    EXPECT_EQ(read.savedEntities[0].position[0], 120.5f);
    EXPECT_EQ(PrintSaveDocument(read), plain);
}

// A binary document can carry any bytes in a name. A counter or an
// achievement whose name is not text is dropped, so that the next document
// written reads back.
TEST_F(SaveDocumentTest, NamesThatAreNotTextAreDroppedSoTheNextDocumentReadsBack)
{
    TiXmlDocument document;
    auto* root = new TiXmlElement("save_file");
    // TinyXML takes ownership of a linked node, so everything made with new below is freed
    // together with the document.
    document.LinkEndChild(root);
    // The first name starts with a byte that cannot begin a UTF-8 character, the second holds a
    // control character. The literal is split after \x01 because the letters of "bed" are hex
    // digits too and would be taken into the escape.
    for (const char* name : {"\x93\x8b\x9e\x8b", "tab\x01" "bed", "crit"})
    {
        auto* total = new TiXmlElement("total");
        total->SetAttribute("type", name);
        total->SetAttribute("score", 5);
        root->LinkEndChild(total);
    }
    auto* unlocked = new TiXmlElement("unlocked");
    // 0xf0 announces a character of four bytes, but a quotation mark follows it, so this id is not
    // text either.
    for (const char* id : {"\xf0\x22x", "1001"})
    {
        auto* ach = new TiXmlElement("ach");
        ach->SetAttribute("name", id);
        unlocked->LinkEndChild(ach);
    }
    root->LinkEndChild(unlocked);

    SaveData data;
    ReadSaveElement(&document, data);
    ASSERT_EQ(data.gameCounters.size(), 1u);
    EXPECT_EQ(data.GetValue("crit"), 5);
    ASSERT_EQ(data.unlockedAchievements.size(), 1u);
    EXPECT_STREQ(data.unlockedAchievements.begin()->second.id, "1001");
    // The names that were kept now pass through the text form, where a bad byte could have spoiled
    // the whole document.
    const std::string written = PrintSaveDocument(data);
    SaveData again;
    EXPECT_EQ(Read(written, again), 0);
    EXPECT_EQ(again.GetValue("crit"), 5);
}

TEST_F(SaveDocumentTest, UnreadableDocumentsGiveOneLineAndAreKeptAsideFromLaterSaves)
{
    SaveData good = FullRecord();
    const std::string text = PrintSaveDocument(good);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The texts fail in different ways: tags that do not match, a real document cut in half, sound
    // XML with the wrong root, and a binary header followed by damage. The binary one states its
    // length of 12 because it holds zero bytes, and without a length the string would end after
    // five.
    const Case cases[] = {
        {"unparseable", "<save_file version=\"1.5.2\"><total type=\"a\" score=\"5\"></save_file>"},
        {"truncated", text.substr(0, text.size() / 2)},
        {"another root", "<settings/>"},
        {"damaged binary", std::string("bxml\x01\x00\x10\x00\xff\xff\xff\xff", 12)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty container, or the kept bytes of the case before would
        // already hold the ".bad" name. The container is unmounted before its file is removed.
        UnmountContainer();
        std::filesystem::remove(folder / "save2.bin");
        MountContainer();
        ASSERT_TRUE(PutEntry(kSaveFileName, c.bytes));

        PelvaneTest::LogCapture log;
        SaveData data;
        EXPECT_LT(LoadSaveFile(data), 0);
        // An unreadable document is not the same as none: the result is negative in both, but the
        // flag is set only when there was nothing to load.
        EXPECT_EQ(game_work.noSaveFile, 0);
        EXPECT_TRUE(data.gameCounters.empty() && data.lifetimeCounters.empty());
        EXPECT_TRUE(log.Contains("DuvozeSaveHD.xml.bad", Pelvane::LogLevel::Error)) << log.Last();
        // A binary document may log more than one error, so the exact count is asked only of the
        // text ones.
        if (c.bytes.compare(0, 4, "bxml") != 0)
        {
            EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 1);
        }
        EXPECT_EQ(Entry("DuvozeSaveHD.xml.bad"), c.bytes);

        // The next save replaces the document, never the kept bytes.
        ASSERT_EQ(WriteSaveFile(good), 0);
        EXPECT_EQ(Entry("DuvozeSaveHD.xml.bad"), c.bytes);
        EXPECT_EQ(Entry(kSaveFileName), text);
    }

    // Another unreadable document later is kept under the next name.
    ASSERT_TRUE(PutEntry(kSaveFileName, "<oops"));
    PelvaneTest::LogCapture log;
    SaveData again;
    EXPECT_LT(LoadSaveFile(again), 0);
    EXPECT_TRUE(log.Contains("DuvozeSaveHD.xml.bad.1", Pelvane::LogLevel::Error));
    EXPECT_EQ(Entry("DuvozeSaveHD.xml.bad.1"), "<oops");
    // The earlier kept entry must not have been overwritten by the newer one.
    EXPECT_NE(Entry("DuvozeSaveHD.xml.bad"), "<oops");
}

// The blocks build on each other: each finds the container as the one before left it, so their
// order matters. Each has its own log capture, which keeps the line counts apart.
TEST_F(SaveDocumentTest, OtherStartsLogOneLineAndLoadingGoesOn)
{
    // No document at all: a fresh record, the flag set.
    {
        PelvaneTest::LogCapture log;
        SaveData data;
        EXPECT_EQ(LoadSaveFile(data), -1);
        EXPECT_EQ(game_work.noSaveFile, 1);
        EXPECT_EQ(log.GetLines().size(), 1u);
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 0);
    }
    // A lone older document is read, with a line that says so.
    {
        // The older name is tried here because no document of the current name has been written
        // yet.
        ASSERT_TRUE(PutEntry(kOldSaveFileName, Document(kRunningVersion, "<total type=\"all\" score=\"31\"/>\n")));
        PelvaneTest::LogCapture log;
        SaveData data;
        EXPECT_EQ(LoadSaveFile(data), 0);
        EXPECT_EQ(data.GetValue("all"), 31);
        EXPECT_EQ(log.GetLines().size(), 1u);
        EXPECT_TRUE(log.Contains(kOldSaveFileName));
    }
    // A document of another version: one warning.
    {
        // The older document is still in the container. Its value is 31 and this one's is 32, so
        // the value read also shows that the current name comes first.
        ASSERT_TRUE(PutEntry(kSaveFileName, Document("1.4", "<total type=\"all\" score=\"32\"/>\n")));
        PelvaneTest::LogCapture log;
        SaveData data;
        EXPECT_EQ(LoadSaveFile(data), 0);
        EXPECT_EQ(data.GetValue("all"), 32);
        EXPECT_EQ(log.GetLines().size(), 1u);
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
    }
    // A damaged container: it is kept beside by the container, and the game
    // starts with a fresh record.
    {
        UnmountContainer();
        std::string bytes = ReadText("save2.bin");
        ASSERT_FALSE(bytes.empty());
        // XOR with a mask that is not zero changes the byte whatever it was, so the damage is
        // certain.
        bytes[100] = static_cast<char>(bytes[100] ^ 0x5a);
        WriteText("save2.bin", bytes);
        // Set up before mounting, because the damage may be reported while the container opens and
        // that line has to be counted.
        PelvaneTest::LogCapture log;
        MountContainer();
        SaveData data;
        EXPECT_EQ(LoadSaveFile(data), -1);
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 1);
        EXPECT_TRUE(HostExists("save2.bin.bad"));
        EXPECT_FALSE(data.HasValue("all"));
    }
}

TEST_F(SaveDocumentTest, AFailedSaveKeepsThePreviousDocument)
{
    SaveData small;
    AddCounter(small, "all", 5, true);
    ASSERT_EQ(WriteSaveFile(small), 0);
    const std::string before = Entry(kSaveFileName);

    // Most of the container taken: the large record does not fit.
    ASSERT_TRUE(PutEntry("filler.bin", std::string(kContainerSize - 8000, 'x')));
    SaveData large = FullRecord();
    {
        PelvaneTest::LogCapture log;
        EXPECT_LT(WriteSaveFile(large), 0);
        EXPECT_GE(log.Count(Pelvane::LogLevel::Error), 1);
    }
    // Mounted again so that the old document is read from save2.bin and not from what the
    // container still held in memory after the failed save.
    UnmountContainer();
    MountContainer();
    EXPECT_EQ(Entry(kSaveFileName), before);
    SaveData loaded;
    EXPECT_EQ(LoadSaveFile(loaded), 0);
    EXPECT_EQ(loaded.GetValue("all"), 5);

    // Without a save container nothing is written, and it is said.
    UnmountContainer();
    PelvaneTest::LogCapture log;
    EXPECT_LT(WriteSaveFile(small), 0);
    EXPECT_TRUE(log.Contains("saveBin", Pelvane::LogLevel::Error));
    // TearDown unmounts a container, so one has to be there again.
    MountContainer();
}

TEST_F(SaveDocumentTest, TheNeighboursSeamsWriteAndReadTheirElements)
{
    // Static, so that the functions below can change them without capturing anything.
    static int consumablesRead = 0;
    static int powersModeRead = -1;
    // A static is initialised only once in a process, so the values are set again here in case the
    // test is repeated.
    consumablesRead = 0;
    // -1 is no game mode, so it shows if the reader never called the function.
    powersModeRead = -1;
    SaveDocumentSeams& s = GetSaveDocumentSeams();
    s.writeConsumables = [](TiXmlElement& state) { state.LinkEndChild(new TiXmlElement("consumables")); };
    s.writePowers = [](TiXmlElement& root) { root.LinkEndChild(new TiXmlElement("powers")); };
    s.readConsumables = [](const TiXmlElement&) { ++consumablesRead; };
    s.readPowers = [](const TiXmlElement&, int32_t mode) { powersModeRead = mode; };

    SaveData full = FullRecord();
    const std::string text = PrintSaveDocument(full);
    EXPECT_NE(text.find("<consumables />"), std::string::npos);
    // The powers come after the wave counts, at the very end of the root, while the consumables go
    // inside the state element.
    EXPECT_EQ(TopLevel(text).back(), "powers");
    SaveData read;
    ASSERT_EQ(Read(text, read), 0);
    EXPECT_EQ(consumablesRead, 1);
    // The function is handed the mode of the snapshot, which is 2 in the full record.
    EXPECT_EQ(powersModeRead, 2);

    // The same record is printed again, so the element can only have come from the functions set
    // above.
    ResetSaveDocumentSeams();
    EXPECT_EQ(PrintSaveDocument(full).find("consumables"), std::string::npos) << "the stand-ins write nothing";
}
