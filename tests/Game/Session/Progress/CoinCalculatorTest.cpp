// The coins of a game: the weighted sum of the mode's statistics, and what
// the end of a game pays into the wallet, the statistics and the results
// screen (with the arcade bonus lines beside them).
#include "Game/Session/Progress/CoinCalculator.h"

#include "IO/Files/TempFolder.h"
#include "support/CommaLocale.h"
#include "support/LogCapture.h"
#include "support/Runs/GameSessionReset.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Vars/NamedValueStore.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Progress/BonusAwards.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Game/Session/Progress/GameEndRecord.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Store/Wallet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Keeps the amounts told to the results screen in order, so the last entry belongs to the game
// that ended most recently.
class Results : public MenuServices
{
public:
    void AddStarfruit(int32_t amount) override { starfruit.push_back(amount); }
    std::vector<int32_t> starfruit;
};

// The wallet's changes as its listener hears them.
struct WalletChanges
{
    // One string for each change, made of name, delta and new total: adding 5 to a balance of 7
    // gives "1 5 12".
    std::vector<std::string> heard;
    void On(const char* name, int delta, int total)
    {
        heard.push_back(std::string(name) + " " + std::to_string(delta) + " " + std::to_string(total));
    }
};

// Pays into the real wallet and named value store, which outlive a test. The session is therefore
// reset at both ends, and the balance is set to 0 at the start.
class CoinCalculatorTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        log.emplace();
        ResetGameSession();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        game_work.saveData = &save;
        SetWallet(0);
    }

    void TearDown() override
    {
        // The coin objects, the bonuses and the save pointer are dropped before the session is
        // reset and the folder unmounted.
        ReleaseCoinObjects();
        BonusAwards::GetInstance().Clear();
        game_work.saveData = nullptr;
        ResetGameSession();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        log.reset();
        TempFolderTest::TearDown();
    }

    // Just writes the file; the tests load it themselves, because some of them expect the load to
    // fail.
    void WriteWeights(const std::string& body)
    {
        WriteText("Config/CoinCalculations.xml", "<?xml version=\"1.0\"?>\n<CoinValues>" + body + "</CoinValues>\n");
    }

    // Writes the balance straight into the value store instead of going through the wallet, so a
    // change listener does not hear it.
    static void SetWallet(int value)
    {
        Pelvane::NamedValueStore::GetInstance().SetRecord({CoinValue::kCurrency, "", value});
    }

    void SetStat(const char* name, int32_t value) { save.SetValue(name, value, false, false); }

    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::IFileSystem* mounted = nullptr;
    SaveData save;
};

TEST_F(CoinCalculatorTest, EachModeSumsItsOwnWeightedStatistics)
{
    // Zen names total_fruit twice on purpose. With 99 fruits the last weight gives 9.9 and so 9
    // coins, while the first would give 19 and the two added 29.
    WriteWeights("<ArcadeValues><Value name=\"score\" percent=\"0.01\"/></ArcadeValues>"
                 "<ClassicValues><Value name=\"crit\" percent=\"0.5\"/><Value name=\"never\" percent=\"9\"/>"
                 "<Value name=\"dropped\" percent=\"0.5\"/></ClassicValues>"
                 "<ZenValues><Value name=\"total_fruit\" percent=\"0.2\"/>"
                 "<Value name=\"total_fruit\" percent=\"0.1\"/></ZenValues>");
    CoinCalculator calculator;
    ASSERT_TRUE(calculator.Load("Config/CoinCalculations.xml"));
    SetStat("score", 1234);
    SetStat("crit", 7);
    SetStat("dropped", -3);
    SetStat("total_fruit", 99);

    struct Case
    {
        int32_t mode;
        int32_t coins;
        const char* why;
    };
    // Arcade: 1234 * 0.01 = 12.34, cut to 12. Classic: 7 * 0.5 - 3 * 0.5 = 2, since a negative
    // statistic takes coins away.
    const Case cases[] = {
        {2, 12, "arcade: 1 percent of a score of 1234"},
        {0, 2, "classic: 3.5 - 1.5 truncated, the never-counted statistic adds 0"},
        {3, 9, "zen: the name given twice keeps its last weight"},
        {1, 0, "casino has no weights"},
        {6, 0, "online versus has no weights"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // Calculate picks its weights by the current game mode at the time of the call, so one
        // loaded calculator serves these cases.
        game_work.gameMode = c.mode;
        EXPECT_EQ(calculator.Calculate(), c.coins);
    }

    SetStat("dropped", -9);
    game_work.gameMode = 0;
    // The sum is not held at 0, so a classic game with enough dropped fruit gives a negative
    // result.
    EXPECT_EQ(calculator.Calculate(), -1) << "3.5 - 4.5 truncated towards 0";
}

// A parser that follows the locale would stop at the point in "0.25" and read 0, and the result
// would be 0 coins instead of 25.
TEST_F(CoinCalculatorTest, WeightsReadTheSameUnderACommaDecimalLocale)
{
    WriteWeights("<ArcadeValues><Value name=\"score\" percent=\"0.25\"/></ArcadeValues>");
    PelvaneTest::CommaLocale comma;
    // Whether such a locale can be built depends on the machine, so its absence skips the test and
    // does not fail it.
    if (!comma.active)
        GTEST_SKIP() << "localedef could not build a decimal-comma locale (the \"locales\" package)";
    CoinCalculator calculator;
    ASSERT_TRUE(calculator.Load("Config/CoinCalculations.xml"));
    SetStat("score", 100);
    game_work.gameMode = 2;
    EXPECT_EQ(calculator.Calculate(), 25);
}

// Tries a missing file first and then one that breaks off inside a tag. Both leave the weights
// empty, so even a score of 5000 gives 0 coins.
TEST_F(CoinCalculatorTest, AFileThatCannotBeReadLeavesNoWeights)
{
    CoinCalculator calculator;
    EXPECT_FALSE(calculator.Load("Config/CoinCalculations.xml"));
    WriteWeights("<ArcadeValues><Value name=\"score\"");
    EXPECT_FALSE(calculator.Load("Config/CoinCalculations.xml"));
    SetStat("score", 5000);
    game_work.gameMode = 2;
    EXPECT_EQ(calculator.Calculate(), 0);
    EXPECT_TRUE(calculator.arcadeValues.empty());
}

TEST_F(CoinCalculatorTest, TheCoinsGoToTheGamesWalletWhichTellsEachChange)
{
    WalletChanges changes;
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    wallet.SetChangeListener(Pelvane::Wallet::ChangeListener(&changes, &WalletChanges::On));
    CoinValue coins;
    // Made after the listener is set, yet absent from the changes checked below, because it does
    // not pass through the wallet.
    SetWallet(7);
    coins.AddStarfruitCurrency(5);
    EXPECT_EQ(coins.GetStarfruitCurrency(), 12);
    EXPECT_EQ(wallet.GetCurrencyAmount(CoinValue::kCurrency), 12);
    coins.AddStarfruitCurrency(-2);
    // An amount of 0 changes nothing and is not told, which is why just two changes are expected.
    coins.AddStarfruitCurrency(0);
    EXPECT_EQ(changes.heard, (std::vector<std::string>{"1 5 12", "1 -2 10"}));

    SetWallet(2147483600);
    // 2147483600 + 400 is past the largest 32-bit value, so the balance stops at 2147483647 and
    // does not wrap to a negative one.
    coins.AddStarfruitCurrency(400);
    EXPECT_EQ(coins.GetStarfruitCurrency(), 2147483647) << "the wallet saturates";
    // The wallet outlives this test while the listener points at a local, so it has to be detached
    // before the local goes.
    wallet.SetChangeListener({});
}

class Scores : public GameAppServices
{
public:
    int32_t GetScore(int32_t player) override { return player == 0 ? score : 0; }
    int32_t score = 0;
};

// Keeps each posted board name with its score, so the test can check which board the last game
// went to.
class Boards : public OnlineServices
{
public:
    void SubmitScore(const char* board, int64_t score) override { posted.emplace_back(board, score); }
    std::vector<std::pair<std::string, int64_t>> posted;
};

// The bonus lines an arcade results controller is told of.
class BonusLines : public BonusAwardListener
{
public:
    void OnBonusAwarded(const Pelvane::Colour& colour, const Pelvane::SmartPtr<Pelvane::Texture>&, const char*,
                        int32_t points) override
    {
        lines.push_back({colour, points});
    }
    std::vector<std::pair<Pelvane::Colour, int32_t>> lines;
};

// The end of a game as the results controller records it: in arcade the
// controller has chosen the bonus lines just before, and the bookkeeping
// does not choose them again.
TEST_F(CoinCalculatorTest, AnArcadeEndPaysAtMost400AndChoosesItsBonusLinesOnce)
{
    // At half a coin per point, 1900 would give 950 and is held at 400, while 101 gives 50.5 and
    // pays 50.
    WriteWeights("<ArcadeValues><Value name=\"score\" percent=\"0.5\"/></ArcadeValues>");
    WriteText("Config/bonusAwards.xml",
              "<bonusAwardsFile>"
              "<bonusType total=\"crit\"><bonus points=\"40\"/></bonusType>"
              "<bonusType total=\"total_fruit\"><bonus points=\"10\"/></bonusType>"
              "<bonusType total=\"bombs_hit\"><bonus points=\"30\"/></bonusType>"
              "<bonusType total=\"dropped\"><bonus points=\"20\"/></bonusType>"
              "</bonusAwardsFile>");
    ASSERT_TRUE(BonusAwards::GetInstance().Load());
    InstallGameEndRecord();
    Results results;
    SetMenuServices(&results);
    Scores scores;
    SetGameAppServices(&scores);
    Boards boards;
    SetOnlineServices(&boards);
    CreateCoinObjects();
    // The loop below uses the coin value through game_work, so a null pointer has to stop the test
    // here.
    ASSERT_NE(game_work.coinValue, nullptr);
    ASSERT_NE(game_work.coinCalculator, nullptr);

    struct Case
    {
        int32_t score;
        int32_t paid;
    };
    const Case cases[] = {{1900, 400}, {101, 50}};
    // The expected balance and game count run on across the cases: 400 after the first game and
    // 450 after the second.
    int32_t wallet = 0;
    int32_t games = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.score);
        game_work.gameMode = 2;
        scores.score = c.score;
        // Set again for each game, because the end of the previous one has emptied the counters.
        for (const char* stat : {"crit", "total_fruit", "bombs_hit", "dropped"})
            SetStat(stat, 1);
        BonusLines board;
        // The lines are chosen before the game end is recorded, because recording it clears the
        // counters that the bonuses look at.
        BonusAwards::GetInstance().AwardArcadeBonuses(&board);
        // Choosing the lines has just stored 20 + 30 + 40 = 90 here. With that wiped, a second
        // choice during the recording would show up as a value other than 0.
        save.SetValue("last_arcade_bonus", 0, true, false);
        // A copy of the generator's state. If the recording draws no random number, the copy and
        // the global one give the same next value.
        const Pelvane::RandomGenerator drawsBefore = Pelvane::RandomGenerator::Global();
        GameTask::RecordGameEnd();
        EXPECT_EQ(Pelvane::RandomGenerator::Global().Next(), Pelvane::RandomGenerator(drawsBefore).Next())
            << "no second choice of the bonus lines";
        wallet += c.paid;
        ++games;
        EXPECT_EQ(results.starfruit.back(), c.paid);
        EXPECT_EQ(game_work.coinValue->GetStarfruitCurrency(), wallet);

        ASSERT_EQ(board.lines.size(), 3u);
        for (size_t k = 0; k < board.lines.size(); ++k)
            EXPECT_EQ(std::memcmp(&board.lines[k].first, &BonusAwards::kLineColours[k], 4), 0) << k;
        EXPECT_EQ(board.lines[0].second, 20);
        EXPECT_EQ(board.lines[2].second, 40);
        EXPECT_EQ(save.GetValue("last_arcade_bonus"), 0) << "the bookkeeping awards nothing again";
        // Still 3 after the second game, because the same bonuses are marked again and their bits
        // are already set.
        EXPECT_EQ(save.GetValue("arcade_bonus"), 3);

        // The rest of the bookkeeping around them.
        EXPECT_EQ(save.GetValue("games"), games);
        EXPECT_EQ(save.GetValue("score"), c.score);
        // The list is indexed by game mode, and 2 is arcade. The second game's 101 must not
        // replace the 1900 of the first.
        EXPECT_EQ(save.modeHighScores[2], 1900);
        EXPECT_EQ(save.GetValue("starfruit_currency_earned"), 0) << "a per-game counter, back to 0";
        EXPECT_TRUE(save.gameCounters.empty()) << "the game's counters go once the bonuses are chosen";
        ASSERT_FALSE(boards.posted.empty());
        EXPECT_EQ(boards.posted.back(), std::make_pair(std::string("ARCADE_SCORES"), int64_t{c.score}));
    }
    // Unlike the score, the total runs on over both games: 1900 + 101.
    EXPECT_EQ(save.GetValue("totalscore"), 2001);

    // A classic end pays too.
    game_work.gameMode = 0;
    GameTask::RecordGameEnd();
    // The file has no classic weights, so the amount is 0. It is still reported: the last entry
    // was 50 before this call.
    EXPECT_EQ(results.starfruit.back(), 0);
}

// Reaches the bonus through the blade's hook, not by calling the awards. A combo of 4 is one past
// the first entry's 3, so it takes the second bonus, 9.
TEST_F(CoinCalculatorTest, AnArcadeComboClosedByABladeCountsItsBonus)
{
    WriteText("Config/bonusAwards.xml", "<bonusAwardsFile><combo bonus=\"4\"/><combo bonus=\"9\"/></bonusAwardsFile>");
    ASSERT_TRUE(BonusAwards::GetInstance().Load());
    InstallGameEndRecord();
    GetSlashHooks().awardComboBonus(4);
    EXPECT_EQ(save.GetValue("combo_bonus"), 9);
    EXPECT_EQ(save.GetValue("best_combo"), 4);
    // The hooks are global, so they are put back for the tests that follow.
    ResetSlashHooks();
}

} // namespace
