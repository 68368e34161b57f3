// The combo checker: the hands and their codes, its file read through the
// backslash path, the random text's single draw, the name hashes, and a
// missing or broken file.
#include "Game/Waves/ComboChecker.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <deque>
#include <initializer_list>
#include <optional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The texts of keys: "text of KEY", kept for the returned pointers' sake.
class EchoTexts : public GameAppServices
{
public:
    const char* GetText(const char* key, int32_t slot) override
    {
        texts.push_back("text of " + std::string(key) + (slot != 0 ? " in another table" : ""));
        return texts.back().c_str();
    }
    std::deque<std::string> texts;
};

class ComboCheckerTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        log.emplace();
        fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        // Twelve kinds: seven of the one-kind table ("apple_red" among them),
        // five it does not name, type 0 ("plum") one of those.
        std::string list = "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n";
        for (const char* name :
             {"plum", "apple", "banana", "kiwi", "apple_red", "pear", "orange", "fig", "grape", "cherry", "date", "lime"})
            list += std::string("<FruitInfo name=\"") + name + "\" score=\"1\" chance=\"10\"/>\n";
        WriteText("Config/fruitlist.xml", list + "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());
        SetGameAppServices(&texts);
        Pelvane::RandomGenerator::Global().Seed(42);
    }

    void TearDown() override
    {
        game_work.comboChecker = nullptr;
        ResetSessionServices();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        log.reset();
        TempFolderTest::TearDown();
    }

    static int32_t Type(const char* name) { return Fruit::FindInfoIndex(name, 0); }

    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::NativeFileSystem* fs = nullptr;
    EchoTexts texts;
};

// A hand written as letters: each letter a fruit type of the fixture's list
// (a apple, b banana, k kiwi, p plum, r apple_red, e pear, o orange, f fig,
// g grape, c cherry, d date, l lime).
std::vector<int32_t> Hand(const char* letters)
{
    std::vector<int32_t> hand;
    for (const char* c = letters; *c != '\0'; ++c)
    {
        const char* name = nullptr;
        switch (*c)
        {
        case 'a': name = "apple"; break;
        case 'b': name = "banana"; break;
        case 'k': name = "kiwi"; break;
        case 'p': name = "plum"; break;
        case 'r': name = "apple_red"; break;
        case 'e': name = "pear"; break;
        case 'o': name = "orange"; break;
        case 'f': name = "fig"; break;
        case 'g': name = "grape"; break;
        case 'c': name = "cherry"; break;
        case 'd': name = "date"; break;
        case 'l': name = "lime"; break;
        default: ADD_FAILURE() << "no fruit for " << *c; break;
        }
        hand.push_back(Fruit::FindInfoIndex(name, 0));
    }
    return hand;
}

TEST_F(ComboCheckerTest, HandsReadAsTheirCombinationsAndTheirMostFrequentFruit)
{
    // p, f, g, c and d are kinds the one-kind table does not name.
    struct Case
    {
        const char* hand;
        int32_t code;
        char mostFrequent; // a letter; '0' for type 0, an empty hand's
    };
    const Case cases[] = {
        {"ppfff", ComboChecker::kFullHouse, 'f'},
        {"pfpfp", ComboChecker::kPattern, 'p'},         // not a full house
        {"pfp", ComboChecker::kPattern, 'p'},
        {"pfpfpfp", ComboChecker::kPattern, 'p'},
        {"ppf", ComboChecker::k3Fruit, 'p'},
        {"ppfffp", ComboChecker::kThreeOfAKind, 'f'}, // two kinds, broken runs, no pattern
        {"ppffp", ComboChecker::kFullHouse, 'p'},
        {"ppffg", ComboChecker::kTwoPair, 'p'},
        {"pffgg", ComboChecker::kTwoPair, 'f'},
        {"pfggg", ComboChecker::kThreeOfAKind, 'g'},
        {"pfgcd", ComboChecker::kAllDifferent, 'p'},
        {"pppfg", ComboChecker::kThreeOfAKind, 'p'},
        {"ppppf", ComboChecker::kFourOfAKind, 'p'},
        {"pfffpff", ComboChecker::k7FruitPlus, 'f'},  // counts 2 and 5
        {"pppfffff", ComboChecker::kThreeOfAKind, 'f'}, // counts 3 and 5
        {"ppppfff", ComboChecker::kFourOfAKind, 'p'},  // 4 beats the 3 found first
        {"fffpppp", ComboChecker::kFourOfAKind, 'p'},
        {"pfgcdab", ComboChecker::kAllDifferent, 'p'}, // seven of seven kinds
        {"pfgcdabkoe", ComboChecker::kAllDifferent, 'p'},
        {"pfgcdabkoel", ComboChecker::k7FruitPlus, 'p'}, // an eleventh kind is not tracked
        {"aaa", ComboChecker::kAllApples, 'a'},
        {"rrr", ComboChecker::kAllApples, 'r'},
        {"bbbbbbb", ComboChecker::kAllBananas, 'b'},
        {"eee", ComboChecker::kAllPears, 'e'},
        {"aa", ComboChecker::kAllApples, 'a'},      // a one-kind hand of any size
        {"ppp", ComboChecker::k3Fruit, 'p'},
        {"pppp", ComboChecker::k4Fruit, 'p'},       // type 0 has no one-kind entry; never 4 of a kind
        {"ffff", ComboChecker::k4Fruit, 'f'},
        {"ppppppp", ComboChecker::k7FruitPlus, 'p'},
        {"aar", ComboChecker::k3Fruit, 'a'},        // the two apples are two kinds
        {"pf", ComboChecker::kNoCombo, 'p'},
        {"pffp", ComboChecker::k4Fruit, 'f'},
        {"fpppff", ComboChecker::kThreeOfAKind, 'p'}, // tie of 3: the first to reach it
        {"p", ComboChecker::kNoCombo, 'p'},
        {"", ComboChecker::kNoCombo, '0'},
    };

    // Two checkers, taking the cases in opposite orders, one after the other:
    // no hand's tally leaks into another's answer.
    ComboChecker one;
    ComboChecker other;
    const size_t count = std::size(cases);
    for (size_t i = 0; i < count; ++i)
    {
        for (const auto& [checker, c] : {std::pair{&one, cases[i]}, std::pair{&other, cases[count - 1 - i]}})
        {
            const std::vector<int32_t> hand = Hand(c.hand);
            int32_t mostFrequent = -99;
            EXPECT_EQ(checker->Evaluate(hand.data(), static_cast<int32_t>(hand.size()), &mostFrequent), c.code)
                << c.hand;
            const int32_t expected = c.mostFrequent == '0' ? 0 : Hand(std::string(1, c.mostFrequent).c_str())[0];
            EXPECT_EQ(mostFrequent, expected) << c.hand;
            EXPECT_EQ(checker->Evaluate(hand.data(), static_cast<int32_t>(hand.size()), nullptr), c.code) << c.hand;
        }
    }

    int32_t mostFrequent = -99;
    EXPECT_EQ(one.Evaluate(nullptr, 5, &mostFrequent), ComboChecker::kNoCombo) << "a null hand is empty";
    EXPECT_EQ(mostFrequent, 0);
}

TEST_F(ComboCheckerTest, TheGameCheckerAnswersTheBladesOnceInstalled)
{
    const std::vector<int32_t> hand = Hand("ppffg");
    EXPECT_EQ(EvaluateGameCombo(hand.data(), 5), 0) << "no checker yet";
    ComboChecker checker;
    game_work.comboChecker = &checker;
    EXPECT_EQ(EvaluateGameCombo(hand.data(), 5), ComboChecker::kTwoPair);
}

constexpr const char* kFile = "<?xml version=\"1.0\"?>\n"
                              "<combo_checker>\n"
                              "  <combo name=\"FULLHOUSE\" reward=\"115\">\n"
                              "    <texture file=\"house_a\" string=\"HOUSE_1\"/>\n"
                              "    <texture file=\"house_b\" string=\"HOUSE_2\"/>\n"
                              "  </combo>\n"
                              "  <combo name=\"fullhouse\" reward=\"1\"/>\n"
                              "  <combo reward=\"2\"><texture file=\"x\" string=\"X\"/></combo>\n"
                              "  <combo name=\"PATTERN\" reward=\"135\">\n"
                              "    <texture file=\"pattern\" string=\"PATTERN_1\"/>\n"
                              "  </combo>\n"
                              "  <combo name=\"PATTERN\" reward=\"7\">\n"
                              "    <texture/>\n"
                              "    <texture file=\"pattern_c\" string=\"PATTERN_3\"/>\n"
                              "  </combo>\n"
                              "</combo_checker>\n";

TEST_F(ComboCheckerTest, TheFileIsReadThroughItsBackslashPath)
{
    WriteText("Config/comboChecker.xml", kFile);
    ComboChecker checker;
    ASSERT_TRUE(checker.Load());
    EXPECT_STREQ(ComboChecker::kFilePath, "Config\\comboChecker.xml");

    const ComboInfo& house = *checker.GetInfo(ComboChecker::kFullHouse);
    EXPECT_EQ(house.code, ComboChecker::kFullHouse);
    EXPECT_STREQ(house.name.CStr(), "FULLHOUSE");
    EXPECT_EQ(house.reward, 115) << "\"fullhouse\" is no code name: skipped";
    EXPECT_EQ(house.textureFiles, (std::vector<Pelvane::AsciiString>{"house_a", "house_b"}));
    EXPECT_EQ(house.textKeys, (std::vector<Pelvane::AsciiString>{"HOUSE_1", "HOUSE_2"}));

    // A second entry of a name writes it again and appends; a texture
    // without attributes appends empty texts.
    const ComboInfo& pattern = *checker.GetInfo(ComboChecker::kPattern);
    EXPECT_EQ(pattern.reward, 7);
    EXPECT_EQ(pattern.textureFiles, (std::vector<Pelvane::AsciiString>{"pattern", "", "pattern_c"}));
    EXPECT_EQ(pattern.textKeys, (std::vector<Pelvane::AsciiString>{"PATTERN_1", "", "PATTERN_3"}));

    const ComboInfo& untouched = *checker.GetInfo(ComboChecker::k3Fruit);
    EXPECT_EQ(untouched.code, ComboChecker::k3Fruit);
    EXPECT_TRUE(untouched.name.IsEmpty());
    EXPECT_TRUE(untouched.textKeys.empty());
    EXPECT_EQ(checker.GetInfo(-1), nullptr);
    EXPECT_EQ(checker.GetInfo(26), nullptr);

    EXPECT_EQ(ComboChecker::ParseComboName("2_PAIR"), ComboChecker::kTwoPair);
    EXPECT_EQ(ComboChecker::ParseComboName("ALPHABETICAL"), ComboChecker::kAlphabetical);
    EXPECT_EQ(ComboChecker::ParseComboName("2_pair"), -1);
    EXPECT_EQ(ComboChecker::ParseComboName("2_PAIRS"), -1);
    EXPECT_EQ(ComboChecker::ParseComboName(""), -1);
    EXPECT_EQ(ComboChecker::ParseComboName(nullptr), -1);
}

TEST_F(ComboCheckerTest, ARandomTextTakesExactlyOneDrawOfTheGameGenerator)
{
    WriteText("Config/comboChecker.xml", kFile);
    ComboChecker checker;
    ASSERT_TRUE(checker.Load());
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    const char* keys[] = {"PATTERN_1", "", "PATTERN_3"};
    int32_t seen[3] = {};
    for (uint64_t seed = 1; seed <= 40; ++seed)
    {
        random.Seed(seed * 0x9E3779B97F4A7C15ull);
        Pelvane::RandomGenerator expected = random;
        const uint64_t draw = expected.Next();
        const size_t index = static_cast<size_t>((draw * 3) >> 32);
        const char* text = checker.GetRandomText(ComboChecker::kPattern);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), "text of " + std::string(keys[index])) << seed;
        EXPECT_EQ(random.state, expected.state) << "one draw, no more";
        ++seen[index];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);

    // No text and no draw outside the codes or for a code without keys.
    for (int32_t code : {-1, 26, 1000, int32_t{ComboChecker::k3Fruit}, int32_t{ComboChecker::kAlphabetical}})
    {
        const uint64_t before = random.state;
        EXPECT_EQ(checker.GetRandomText(code), nullptr) << code;
        EXPECT_EQ(random.state, before) << code;
    }
}

TEST_F(ComboCheckerTest, NameHashesAreTheNamesOwn)
{
    WriteText("Config/comboChecker.xml", kFile);
    ComboChecker checker;
    ASSERT_TRUE(checker.Load());
    EXPECT_EQ(checker.GetNameHash(ComboChecker::kFullHouse), Pelvane::AsciiString("FULLHOUSE").GetHash());
    EXPECT_NE(checker.GetNameHash(ComboChecker::kFullHouse), checker.GetNameHash(ComboChecker::kPattern));
    EXPECT_NE(checker.GetNameHash(ComboChecker::kPattern), 0u);
    EXPECT_EQ(checker.GetNameHash(ComboChecker::k3Fruit), 0u) << "an entry the file left empty";
    EXPECT_EQ(checker.GetNameHash(-1), 0u);
    EXPECT_EQ(checker.GetNameHash(26), 0u);
}

TEST_F(ComboCheckerTest, AMissingOrBrokenFileLeavesEveryEntryEmpty)
{
    struct Case
    {
        const char* what;
        const char* text; // null: no file at all
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"malformed", "<combo_checker><combo name=\"PATTERN\"><texture string=\"P\"/></combo"},
        {"another root", "<combos><combo name=\"PATTERN\"><texture string=\"P\"/></combo></combos>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Loaded once from a good file, then again from this one: nothing
        // of the first reading stays.
        WriteText("Config/comboChecker.xml", kFile);
        ComboChecker checker;
        ASSERT_TRUE(checker.Load());
        std::filesystem::remove(folder / "Config/comboChecker.xml");
        if (c.text != nullptr)
            WriteText("Config/comboChecker.xml", c.text);
        PelvaneTest::LogCapture captured;
        EXPECT_FALSE(checker.Load());
        EXPECT_GT(captured.Count(Pelvane::LogLevel::Warning), 0);
        for (int32_t code = 0; code < ComboChecker::kCodeCount; ++code)
        {
            const ComboInfo& info = *checker.GetInfo(code);
            EXPECT_EQ(info.code, code);
            EXPECT_TRUE(info.name.IsEmpty()) << code;
            EXPECT_TRUE(info.textKeys.empty() && info.textureFiles.empty()) << code;
            EXPECT_EQ(checker.GetRandomText(code), nullptr) << code;
            EXPECT_EQ(checker.GetNameHash(code), 0u) << code;
        }
        // The hands read as before: the codes do not come from the file.
        const std::vector<int32_t> hand = Hand("pfpfp");
        EXPECT_EQ(checker.Evaluate(hand.data(), 5, nullptr), ComboChecker::kPattern);
    }
}

// The game's own file names every code but 20 (no hand is read as it) with
// text keys, in code order.
TEST_F(ComboCheckerTest, TheGamesFileGivesEveryCodeItsNameAndTexts)
{
    auto* data = new Pelvane::NativeFileSystem;
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 1);
    ComboChecker checker;
    const bool loaded = checker.Load();
    Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
    ASSERT_TRUE(loaded);
    for (int32_t code = 0; code < ComboChecker::kCodeCount; ++code)
    {
        const ComboInfo& info = *checker.GetInfo(code);
        EXPECT_EQ(ComboChecker::ParseComboName(info.name.CStr()), code) << info.name.CStr();
        EXPECT_FALSE(info.textKeys.empty()) << info.name.CStr();
        for (const Pelvane::AsciiString& key : info.textKeys)
            EXPECT_FALSE(key.IsEmpty()) << info.name.CStr();
    }
}

} // namespace
