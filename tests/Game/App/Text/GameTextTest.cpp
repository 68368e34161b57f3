// The game's text tables as the build makes them: the language numbers and
// names, loading each language with its fallbacks, the UI manager's view of
// the tables, the lookups and their guards, the {N} formats, and the numbered
// entries the code uses.
#include "support/LogCapture.h"

#include "Core/Strings/StringHash.h"
#include "Game/App/Text/GameLanguage.h"
#include "Game/App/Text/GameText.h"
#include "Game/App/Text/GameTextEntries.h"
#include "Game/Waves/ComboChecker.h"
#include "IO/Documents/StringTable.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Pelvane::FileSystemRegistry;
using Pelvane::NativeFileSystem;

namespace
{

// The text a failed lookup returns. The tests compare it by content, so it must match the game's
// own wording exactly.
constexpr const char* kNotFound = "STRING NOT FOUND";

// Puts a folder of string tables in front of the lookups for one test and takes it away again. It
// loads no language: each test calls Load or LoadTable itself. The loaded tables and the file
// system registry are shared by the whole test program, so whatever a test sets up there has to be
// undone before the next one.
class GameTextTest : public testing::Test
{
protected:
    void SetUp() override { Mount(PELVANE_BINARY_DIR "/data"); }

    // The order matters: the tables go first, then the file system they were read through, and
    // last the folder that file system has as its root.
    void TearDown() override
    {
        // Also runs after tests that have already unloaded, or that called only LoadTable, so
        // Unload has to accept being called again.
        GameText::Unload();
        Unmount();
        if (!copy.empty())
        {
            // With an error code passed in, remove_all reports a failed removal there instead of
            // throwing, so a leftover temporary folder does not fail the test.
            std::error_code ignored;
            fs::remove_all(copy, ignored);
        }
    }

    void Mount(const std::string& root)
    {
        // MountCopyWithout calls this when SetUp has already mounted the build's folder.
        // Unmounting first keeps the fixture to one mounted file system, and data is the only
        // pointer by which the earlier one can be unmounted.
        Unmount();
        data = new NativeFileSystem();
        data->SetRoot(root.c_str(), true);
        // Above every other file system a test of this program may leave.
        FileSystemRegistry::GetInstance().Mount(data, Pelvane::HashString("gametexts", 9), 100);
    }

    // May be called with nothing mounted, as happens in SetUp's first Mount.
    void Unmount()
    {
        if (data != nullptr)
            FileSystemRegistry::GetInstance().Unmount(data);
        // Marks the fixture as having nothing mounted, so a second call does not unmount the same
        // pointer again.
        data = nullptr;
    }

    // The build's string tables copied into a folder of the test's own,
    // without the files named, and mounted in place of the build's.
    void MountCopyWithout(const std::vector<std::string>& missing)
    {
        // The process id and the test's name keep test processes running side by side, and tests
        // within one process, out of each other's folders. There is a current test only while one
        // runs, so this must be called from a test and not from static setup. The member is set
        // before anything is copied, so TearDown removes the folder even if a copy throws.
        copy = fs::temp_directory_path() / ("kivastorel-gametext-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(copy / "stringtables");
        for (const fs::directory_entry& file :
             fs::directory_iterator(fs::path(PELVANE_BINARY_DIR) / "data" / "stringtables"))
        {
            // Names are compared whole and exactly. A misspelt name in the list leaves nothing
            // out, and the test would then run against complete tables.
            const std::string name = file.path().filename().string();
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                fs::copy_file(file.path(), copy / "stringtables" / name);
        }
        // This also unmounts the build's folder, so a file left out here cannot be found there
        // through the fixture's mount.
        Mount(copy.string());
    }

    // Null while the fixture has nothing mounted.
    NativeFileSystem* data = nullptr;
    // Empty unless the test called MountCopyWithout; TearDown removes a folder only when this is
    // set.
    fs::path copy;
};

// The text shaper of the Arabic test: marks each text it shaped.
void MarkShaped(const char* text, char** out)
{
    const std::string shaped = std::string("<rtl>") + text;
    *out = new char[shaped.size() + 1];
    // The extra byte is the terminating zero. The buffer comes from new[] and is handed over
    // through out; no pointer to it is kept here.
    std::memcpy(*out, shaped.c_str(), shaped.size() + 1);
}

// Counts the characters of a UTF-8 text by skipping continuation bytes, those of the form
// 10xxxxxx. "[Åþþlé ~]" is 13 bytes but 9 code points, because its four accented or special
// letters take two bytes each.
size_t CodePoints(const std::string& text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

// ---- Languages --------------------------------------------------------------

TEST(GameLanguageTest, DeviceCodesGiveTheGamesLanguageNumbers)
{
    struct Case
    {
        const char* code;
        uint8_t number;
    };
    // Close codes can mean different languages: "pt" is the Brazilian table (18) and "pt-PT" the
    // European one (17), while "es" gives 3 and "spa" gives Latin Spanish, 15. "zh" and "zh-Hans"
    // share 13.
    const Case cases[] = {
        {"fr", 2}, {"es", 3}, {"de", 4}, {"it", 5}, {"ko", 11},
        {"ja", 12}, {"zh", 13}, {"zh-Hans", 13}, {"zh-Hant", 14}, {"spa", 15},
        {"pl", 16}, {"pt-PT", 17}, {"pt", 18}, {"ru", 19}, {"zz", 21},
        // Arabic is never chosen from the device; a code is compared whole
        // and exactly, so an unlisted region or another case reads English.
        {"ar", 0}, {"en", 0}, {"nl", 0}, {"fr-CA", 0}, {"fr_FR", 0},
        {"FR", 0}, {"pt_PT", 0}, {"zh-hant", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameLanguage::GetLanguageNumber(c.code), c.number) << c.code;
    EXPECT_EQ(GameLanguage::GetLanguageNumber(nullptr), 0);
}

TEST(GameLanguageTest, NumbersOutsideOneToTwentyOneAreUSEnglish)
{
    // The index is the language number. A name too many would not compile, and one too few would
    // leave a null pointer that fails the comparison below.
    const char* const names[GameLanguage::Count] = {
        "english_us", "english_uk", "french", "spanish",
        "german", "italian", "dutch", "swedish",
        "danish", "norwegian", "finnish", "korean",
        "japanese", "chinese", "traditional chinese", "latin spanish",
        "polish", "portuguese (pt)", "portuguese (br)", "russian",
        "arabic", "fake debug language",
    };
    for (int32_t number = 0; number < GameLanguage::Count; ++number)
        EXPECT_STREQ(GameLanguage::GetLanguageName(number), names[number]) << number;
    // Both sides of the range are tried: -1, the first number past the last language, the largest
    // value a uint8_t language can hold, and one beyond that.
    for (int32_t number : {-1, 22, 255, 1000})
        EXPECT_STREQ(GameLanguage::GetLanguageName(number), "english_us") << number;
    // Runs one step past each end, so numbers that are no language must also read as left to right
    // with no flags set. Only 20, Arabic, differs.
    for (int32_t number = -1; number <= 22; ++number)
    {
        EXPECT_EQ(GameLanguage::IsRightToLeft(number), number == 20) << number;
        EXPECT_EQ(GameLanguage::GetLanguageFlags(number), number == 20 ? GameLanguage::FlagRightToLeft : 0u);
    }
}

// ---- Loading ----------------------------------------------------------------

TEST_F(GameTextTest, EveryTableHasItsKeysAndATextFileForEveryLanguage)
{
    // Arabic warns that no shaper is installed.
    PelvaneTest::LogCapture log;
    for (int32_t slot = 0; slot < GameText::TableCount; ++slot)
    {
        // The table's name starts both kinds of file name: slot 2's key file is
        // "stringtables/KivastorelMobileTollamerGame_header.str", and slot 1's French text is
        // "stringtables/translations_tollamer_french.str".
        const std::string base = std::string("stringtables/") + GameText::GetTableName(slot) + "_";
        EXPECT_TRUE(Pelvane::File::Exists((base + "header.str").c_str())) << base;
        for (int32_t language = 0; language < GameLanguage::Count; ++language)
        {
            // The language name goes into the file name unchanged, spaces and brackets included,
            // as in "_portuguese (br).str". Renaming a language therefore means renaming its
            // files.
            const std::string path = base + GameLanguage::GetLanguageName(language) + ".str";
            EXPECT_TRUE(Pelvane::File::Exists(path.c_str())) << path;
            // Each reads against its key file (a stale file would be refused).
            EXPECT_TRUE(GameText::LoadTable(slot, static_cast<uint8_t>(language))) << path;
        }
    }
}

TEST_F(GameTextTest, LoadReadsTheLanguageAndHandsTheTablesToTheUI)
{
    struct Case
    {
        uint8_t language;
        const char* name;
        const char* apple;  // the text of FRUIT_APPLE_SINGULAR
        const char* update; // the update prompts' title (null: not checked)
    };
    // Number 22 lies just past the last language and must load exactly what 0 does, including the
    // name given to the UI.
    const Case cases[] = {
        {0, "english_us", "Apple", "Update Available"},
        {22, "english_us", "Apple", "Update Available"},
        {2, "french", "Pomme", "Mise à jour disponible"},
        {21, "fake debug language", "[Åþþlé ~]", nullptr},
    };
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameText::Load(c.language);
        ASSERT_TRUE(GameText::IsLoaded());
        EXPECT_STREQ(GameText::Get("FRUIT_APPLE_SINGULAR", 0), c.apple);
        EXPECT_STREQ(ui.GetLanguageSuffix().CStr(), c.name);
        // These compare pointers: the UI manager must hold the very tables GameText loaded, not
        // copies of them. That is why the checks after the loop want null from it once they are
        // unloaded.
        EXPECT_EQ(ui.GetDefaultStringTable(), GameText::GetTable(0));
        EXPECT_EQ(ui.GetStringTable("Tollamer"), GameText::GetTable(1));
        EXPECT_EQ(ui.GetStringTable("Tollamer_Game"), GameText::GetTable(2));
        // The update check asks for the online service's table as "tollamer".
        EXPECT_EQ(ui.FindStringTableIgnoringCase("tollamer"), GameText::GetTable(1));
        if (c.update != nullptr)
        {
            EXPECT_STREQ(GameText::Get("UPDATE", 1), c.update);
        }
        // Each language starts from nothing loaded, and the last pass leaves the unloaded state
        // that the checks below the loop examine.
        GameText::Unload();
    }

    EXPECT_FALSE(GameText::IsLoaded());
    EXPECT_EQ(ui.GetStringTable("Tollamer"), nullptr);
    EXPECT_EQ(ui.GetStringTable("Tollamer_Game"), nullptr);
    EXPECT_EQ(ui.GetDefaultStringTable(), nullptr);
    EXPECT_STREQ(GameText::Get("FRUIT_APPLE_SINGULAR", 0), kNotFound);
    EXPECT_EQ(GameText::FindTable("FRUIT_APPLE_SINGULAR"), -1);
}

// Every line the combo checker's file names has its English text and a
// French one of its own (not the English fallback).
TEST_F(GameTextTest, EveryComboLineHasItsEnglishAndFrenchText)
{
    ComboChecker checker;
    ASSERT_TRUE(checker.Load());
    std::vector<std::string> keys;
    // A key named by several combos is collected more than once, which only repeats its check.
    for (int32_t code = 0; code < ComboChecker::kCodeCount; ++code)
        for (const Pelvane::AsciiString& key : checker.GetInfo(code)->textKeys)
            keys.emplace_back(key.CStr());
    // With no keys the loops below would pass without checking anything.
    ASSERT_FALSE(keys.empty());
    GameText::Load(GameLanguage::EnglishUS);
    std::vector<std::string> english;
    // Kept as strings, since the French load below replaces the tables these texts came from.
    for (const std::string& key : keys)
        english.emplace_back(GameText::Get(key.c_str(), 0));
    GameText::Load(GameLanguage::French);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_NE(english[i], kNotFound) << keys[i];
        EXPECT_FALSE(english[i].empty()) << keys[i];
        const std::string french = GameText::Get(keys[i].c_str(), 0);
        // A missing French text falls back to the English one and so compares equal here. A French
        // line worded just like the English would fail too.
        EXPECT_NE(french, english[i]) << keys[i];
    }
}

TEST_F(GameTextTest, TheDebugLanguageKeepsPlaceholdersAndNumbersAndIsLonger)
{
    GameText::Load(GameLanguage::EnglishUS);
    const std::string english = GameText::Get("BONUS_COMBO_KING", 0);
    GameText::Load(GameLanguage::FakeDebug);
    const std::string fake = GameText::Get("BONUS_COMBO_KING", 0);
    EXPECT_NE(fake, english);
    // The accenting must pass over both kinds of placeholder: "%d" would no longer be a format if
    // its letter were changed.
    EXPECT_NE(fake.find("%d"), std::string::npos) << fake;
    EXPECT_NE(fake.find("{0}"), std::string::npos) << fake;
    // At least a quarter longer, rounded down: 21 English characters ask for 26. Code points are
    // counted because accented letters take two bytes, which would make the text look longer when
    // it is not.
    EXPECT_GE(CodePoints(fake), CodePoints(english) * 5 / 4) << fake;
    // Checks the same on a finished text: the number put in for {0} must appear as a plain digit,
    // and no {0} may be left over.
    const std::string pack = GameText::FormatByNumber(GameTextEntry::PackTitle, 3, "x");
    EXPECT_NE(pack.find(" 3"), std::string::npos) << pack;
    EXPECT_EQ(pack.find("{0}"), std::string::npos) << pack;
}

TEST_F(GameTextTest, AMissingTextFileFallsBackToEnglishForThatTableOnly)
{
    // This is slot 1's French text. Slots 0 and 2 keep theirs, so the checks below expect French
    // on either side of an English table.
    MountCopyWithout({"translations_tollamer_french.str"});
    // Has to exist before Load, which is when the fallback is logged.
    PelvaneTest::LogCapture log;
    GameText::Load(GameLanguage::French);
    EXPECT_STREQ(GameText::Get("FRUIT_APPLE_SINGULAR", 0), "Pomme");
    EXPECT_STREQ(GameText::Get("TOLLAMER_SIGN_IN", 1), "Sign in");
    EXPECT_STREQ(GameText::Get("TOLLAMER_GAME_CHALLENGE", 2), "Défier un ami");
    EXPECT_TRUE(log.Contains("translations_tollamer")) << "the fallback is logged";
}

TEST_F(GameTextTest, AMissingKeyFileLeavesItsSlotEmpty)
{
    // Unlike a missing text file, a missing key file has no fallback: slot 2 stays empty for
    // lookups by key and by index, and FindTable passes over it. The other two slots still load.
    MountCopyWithout({"KivastorelMobileTollamerGame_header.str"});
    PelvaneTest::LogCapture log;
    GameText::Load(GameLanguage::EnglishUS);
    EXPECT_STREQ(GameText::Get("TOLLAMER_GAME_CHALLENGE", 2), kNotFound);
    EXPECT_STREQ(GameText::GetByIndex(0, 2), kNotFound);
    EXPECT_EQ(GameText::FindTable("TOLLAMER_GAME_CHALLENGE"), -1);
    EXPECT_STREQ(GameText::Get("TOLLAMER_SIGN_IN", 1), "Sign in");
    EXPECT_STREQ(GameText::Get("FRUIT_APPLE_SINGULAR", 0), "Apple");
}

TEST_F(GameTextTest, ArabicTextsAreShapedAsTheyLoadAndNoOtherLanguagesAre)
{
    // The shaper belongs to StringTable itself, not to one table, and is applied while a table
    // loads, so it has to be set before the loads below.
    Pelvane::StringTable::SetTextShaper(&MarkShaped);
    GameText::Load(GameLanguage::EnglishUS);
    EXPECT_STREQ(GameText::Get("FRUIT_APPLE_SINGULAR", 0), "Apple");
    GameText::Load(GameLanguage::Arabic);
    const std::string apple = GameText::Get("FRUIT_APPLE_SINGULAR", 0);
    EXPECT_STREQ(KestUI::UIManager::GetInstance().GetLanguageSuffix().CStr(), "arabic");
    // Loading French after Arabic, with the shaper still installed, shows that the choice is made
    // anew at each load.
    GameText::Load(GameLanguage::French);
    const std::string frenchApple = GameText::Get("FRUIT_APPLE_SINGULAR", 0);
    // Taken out before the assertions: a failing ASSERT returns from the test at once and would
    // leave the shaper installed for the tests that follow.
    Pelvane::StringTable::SetTextShaper(nullptr);

    ASSERT_EQ(apple.rfind("<rtl>", 0), 0u) << apple;
    // "<rtl>Apple" would mean that the English fallback had been loaded and shaped.
    EXPECT_NE(apple, "<rtl>Apple") << "the Arabic file has its own text";
    EXPECT_EQ(frenchApple, "Pomme");
}

// ---- Lookups ----------------------------------------------------------------

TEST_F(GameTextTest, LookupsOutsideTheTablesGiveStringNotFound)
{
    GameText::Load(GameLanguage::EnglishUS);
    // The number of keys is also the first index past the end, used as such below.
    const int32_t count = static_cast<int32_t>(GameText::GetTable(0)->GetKeyCount());
    ASSERT_GT(count, GameTextEntry::ShareZenSmall);

    EXPECT_STREQ(GameText::Get("NO_SUCH_KEY", 0), kNotFound);
    EXPECT_STREQ(GameText::Get(nullptr, 0), kNotFound);
    // The valid slots are 0 to 2, so this takes the nearest number on each side and one far away.
    for (int32_t slot : {-1, 3, 1000})
    {
        EXPECT_STREQ(GameText::Get("FRUIT_APPLE_SINGULAR", slot), kNotFound) << slot;
        EXPECT_STREQ(GameText::GetByIndex(0, slot), kNotFound) << slot;
        // A failed format returns the not-found text alone; the argument is not added to it.
        EXPECT_STREQ(GameText::Format("TOLLAMER_SIGNED_IN_AS", slot, "Bo").c_str(), kNotFound) << slot;
        EXPECT_EQ(GameText::GetTable(slot), nullptr);
        EXPECT_EQ(GameText::GetTableName(slot), nullptr);
    }
    EXPECT_STREQ(GameText::GetByIndex(-1, 0), kNotFound);
    EXPECT_STREQ(GameText::GetByIndex(count, 0), kNotFound);
    // The last valid index, to show that the guard is not one too strict.
    EXPECT_STRNE(GameText::GetByIndex(count - 1, 0), kNotFound);
    // Two different argument lists, one past each end of the table, because each list is a
    // separate way into the lookup.
    EXPECT_EQ(GameText::FormatByNumber(count, 1, "x"), kNotFound);
    EXPECT_EQ(GameText::FormatByNumber(-1, "a", 1, 2), kNotFound);
}

TEST_F(GameTextTest, FindTableGivesTheFirstSlotHoldingTheKey)
{
    GameText::Load(GameLanguage::EnglishUS);
    EXPECT_EQ(GameText::FindTable("FRUIT_APPLE_SINGULAR"), 0);
    // Slots are searched from 0 upwards, so slot 1 wins over slot 2.
    EXPECT_EQ(GameText::FindTable("TOLLAMER_OK"), 1) << "slots 1 and 2 both hold it";
    EXPECT_EQ(GameText::FindTable("TOLLAMER_GAME_CHALLENGE"), 2);
    EXPECT_EQ(GameText::FindTable("NO_SUCH_KEY"), -1);
    EXPECT_EQ(GameText::FindTable(nullptr), -1);
}

// ---- Formats ----------------------------------------------------------------

TEST(GameTextFormatTest, PlaceholdersAreReplacedOrWrittenBack)
{
    using Argument = GameText::Argument;
    struct Case
    {
        const char* pattern;
        std::vector<Argument> arguments;
        const char* expected;
    };
    // A number in braces picks an argument, with leading zeros ignored. If there is no such
    // argument it is written back as a plain number, so "{07}" with one argument gives "{7}".
    // Anything else in braces, or a number too large to hold, stays as written. In "{{0}}" only
    // the inner part is a placeholder, which leaves "{a}". With the arguments -12, null and 0,
    // "{0}{0}{2}{1}" gives "-12", "-12", "0" and "<NULL>" run together.
    const Case cases[] = {
        {"Hello {0}, {1}!", {"Bo"}, "Hello Bo, {1}!"},
        {"{07}", {"a"}, "{7}"},
        {"{0000}", {"a"}, "a"},
        {"{}", {"a"}, "{}"},
        {"{x} {0x} {-1} {0", {"a"}, "{x} {0x} {-1} {0"},
        {"{{0}}", {"a"}, "{a}"},
        {"{1}: {0}", {5, "pts"}, "pts: 5"},
        {"{0}{0}{2}{1}", {-12, nullptr, 0}, "-12-120<NULL>"},
        {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
        {"no placeholders", {}, "no placeholders"},
        {"{0}", {}, "{0}"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameText::ReplacePlaceholders(c.pattern, c.arguments.data(), c.arguments.size()), c.expected)
            << c.pattern;
    // A null pattern counts as a failed lookup, while the empty pattern above stays empty.
    EXPECT_EQ(GameText::ReplacePlaceholders(nullptr, nullptr, 0), kNotFound);
}

TEST_F(GameTextTest, FormatsFillTheTextsOfTheTables)
{
    GameText::Load(GameLanguage::EnglishUS);
    EXPECT_EQ(GameText::Format("TOLLAMER_SIGNED_IN_AS", 1, "Bo"), "Signed in as Bo");
    // A null argument is written out as "<NULL>", not dropped and not read as a missing argument,
    // which would leave "{0}" in the text.
    EXPECT_EQ(GameText::Format("TOLLAMER_SIGNED_IN_AS", 1, nullptr), "Signed in as <NULL>");
    EXPECT_EQ(GameText::Format("NO_SUCH_KEY", 0, "Bo"), kNotFound);

    using namespace GameTextEntry;
    // One of each of the six argument lists.
    EXPECT_EQ(GameText::FormatByNumber(ShareLowScore, 9, "@K"), "I just scored 9 @K.");
    EXPECT_EQ(GameText::FormatByNumber(ShareScore, 42, "@K", "Wow"), "I just scored 42 @K. Wow");
    // The text decides the order, not the call: 3 is passed before 7 but the sentence reads "7 to
    // 3". Swapping the two numbers at a call would swap the scores in the message.
    EXPECT_EQ(GameText::FormatByNumber(ShareVersusLost, "Bo", 3, 7), "Bo beat me online, 7 to 3. Rematch soon!");
    EXPECT_EQ(GameText::FormatByNumber(ShareArcadeCount, 120, "@K", 8, "Kiwis"),
              "I scored 120 in arcade mode @K and sliced 8 Kiwis!");
    EXPECT_EQ(GameText::FormatByNumber(ShareVersusWon, "Close call!", "Bo", 31, 29),
              "Close call! I beat Bo online, 31 to 29!");
    EXPECT_EQ(GameText::FormatByNumber(ShareVersusDraw, "Bo", 20, 20, "Nobody blinked."),
              "Bo and I tied online, 20 to 20. Nobody blinked.");
}

// ---- Numbered entries -------------------------------------------------------

TEST_F(GameTextTest, EveryEntryNumberTheCodeUsesReadsItsKey)
{
    using namespace GameTextEntry;
    struct Case
    {
        int32_t number;
        const char* key;
    };
    // The code reaches these texts by position, so a row added or removed before one of them would
    // make its constant read another text. Pairing each constant with its key catches that shift.
    const Case cases[] = {
        {NetworkError, "0147_NETWORK_ERROR"},
        {ServersUnreachable, "0148_SERVERS_UNREACHABLE"},
        {PleaseChoose, "0149_PLEASE_CHOOSE"},
        {WhichNetwork, "0150_WHICH_NETWORK"},
        {StillConnecting, "0151_STILL_CONNECTING"},
        {NotConnectedYet, "0152_NOT_CONNECTED_YET"},
        {ConnectionFailed, "0153_CONNECTION_FAILED"},
        {NeedsConnection, "0154_NEEDS_CONNECTION"},
        {GameCenter, "0164_GAME_CENTER"},
        {OtherNetwork, "0165_OTHER_NETWORK"},
        {PackTitle, "0192_PACK_TITLE"},
        {Version, "0206_VERSION"},
        {RateTitle, "0215_RATE_TITLE"},
        {RateLater, "0218_RATE_LATER"},
        {RateMessage, "0219_RATE_MESSAGE"},
        {RateNow, "0220_RATE_NOW"},
        {ShareFiller, "0272_SHARE_FILLER"},
        {ItemPurchaseOnly, "0308_ITEM_BUY"},
        {ItemUnlock, "0311_ITEM_UNLOCK"},
        {DefaultPlayerName, "0416_DEFAULT_PLAYER"},
        {Ok, "0972_OK"},
        {PurchaseRestored, "1188_PURCHASE_RESTORED"},
        {PurchaseUnavailable, "1189_PURCHASE_UNAVAILABLE"},
        {PurchaseNoStore, "1190_PURCHASE_NO_STORE"},
        {PurchaseFailed, "1191_PURCHASE_FAILED"},
        {PurchaseTooExpensive, "1192_PURCHASE_TOO_EXPENSIVE"},
        {PurchaseDisabled, "1193_PURCHASE_DISABLED"},
        {PurchaseCancelled, "1195_PURCHASE_CANCELLED"},
        {ShareArcadeCount, "1216_SHARE_ARCADE_COUNT"},
        {ShareArcadeOne, "1217_SHARE_ARCADE_ONE"},
        {ShareArcadeNone, "1218_SHARE_ARCADE_NONE"},
        {ShareScore, "1219_SHARE_SCORE"},
        {ShareScoreCount, "1220_SHARE_SCORE_COUNT"},
        {ShareLowScore, "1221_SHARE_LOW_SCORE"},
        {ShareDrawWord1, "1222_SHARE_DRAW_1"},
        {ShareDrawWord2, "1223_SHARE_DRAW_2"},
        {ShareDrawWord3, "1224_SHARE_DRAW_3"},
        {ShareVersusDraw, "1225_SHARE_VERSUS_DRAW"},
        {ShareVersusLost, "1226_SHARE_VERSUS_LOST"},
        {ShareVersusWon, "1227_SHARE_VERSUS_WON"},
        {ShareWinBig1, "1228_SHARE_WIN_BIG_1"},
        {ShareWinBig2, "1229_SHARE_WIN_BIG_2"},
        {ShareWinBig3, "1230_SHARE_WIN_BIG_3"},
        {ShareWinClear1, "1231_SHARE_WIN_CLEAR_1"},
        {ShareWinClear2, "1232_SHARE_WIN_CLEAR_2"},
        {ShareWinClose1, "1233_SHARE_WIN_CLOSE_1"},
        {ShareWinClose2, "1234_SHARE_WIN_CLOSE_2"},
        {ShareZen, "1241_SHARE_ZEN"},
        {ShareZenCombo, "1242_SHARE_ZEN_COMBO"},
        {ShareZenSmall, "1243_SHARE_ZEN_SMALL"},
    };
    GameText::Load(GameLanguage::EnglishUS);
    const Pelvane::StringTable* table = GameText::GetTable(0);
    for (const Case& c : cases)
    {
        const Pelvane::StringTableKey* entry = table->GetKeyEntry(static_cast<uint32_t>(c.number));
        // Must stop the test here, because the next line dereferences the entry.
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_STREQ(table->GetKey(*entry), c.key) << c.number;
        // Its text, not a gap's empty text.
        EXPECT_STREQ(GameText::GetByIndex(c.number, 0), GameText::Get(c.key, 0)) << c.key;
        // The comparison above would also pass if both lookups gave an empty text, so that is
        // ruled out separately.
        EXPECT_STRNE(GameText::GetByIndex(c.number, 0), "") << c.key;
    }
    EXPECT_STREQ(GameText::GetByIndex(Version, 0), "Version");

    // The matchmaking manager's eleven texts, slot 0 first.
    const char* const matchmaking[11] = {"OK", "Network error", "Unable to reach the matchmaking servers.",
                                         "Please choose", "Games network", "Other network",
                                         "Which game network would you like to use?", "Still connecting...",
                                         "The game network is not connected yet.", "Connection failed",
                                         "You need a Wi-Fi or mobile data connection to play online."};
    // Here slot is the position in the manager's own list, not a table slot; all eleven texts come
    // from table slot 0.
    for (int32_t slot = 0; slot < 11; ++slot)
        EXPECT_STREQ(GameText::GetByIndex(MatchmakingTexts[slot], 0), matchmaking[slot]) << slot;
}

// Every label text of the screens (the keys "UI_...") is written in every
// language: an empty cell would show the English text on a translated
// screen. english_uk alone shares the english_us text by the source's rule.
TEST(GameTextSourceTest, EveryUILabelHasATextInEveryLanguage)
{
    // Reads the source sheet and not the built tables, where the English fallback would hide an
    // empty cell.
    std::ifstream in(PELVANE_SOURCE_DIR "/Data/strings/GameText.tsv");
    ASSERT_TRUE(in.good());
    std::vector<std::string> header;
    int labels = 0;
    for (std::string line; std::getline(in, line);)
    {
        // Comes before the header is taken, so blank lines and # lines may stand above the header
        // row.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::stringstream row(line);
        // Splitting this way yields no cell after a final tab, so a row whose last columns are
        // empty has fewer cells than the header. The check below therefore treats a missing cell
        // as an empty one.
        for (std::string cell; std::getline(row, cell, '\t');)
            cells.push_back(cell);
        // The first row that is neither blank nor a # line names the columns.
        if (header.empty())
        {
            header = cells;
            continue;
        }
        // The key is in the second column and the languages start at the third, which is where the
        // loop below begins.
        if (cells.size() < 2 || cells[1].rfind("UI_", 0) != 0)
            continue;
        ++labels;
        for (size_t c = 2; c < header.size(); ++c)
            if (header[c] != "english_uk")
                EXPECT_TRUE(c < cells.size() && !cells[c].empty()) << cells[1] << " has no " << header[c] << " text";
    }
    // Guards against passing on nothing, for example if the key column moved and no row matched
    // "UI_" any more.
    EXPECT_GE(labels, 100);
}
