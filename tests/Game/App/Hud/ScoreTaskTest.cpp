// The score board: the score rules of each mode, the extra life, the
// statistics, the versus combo message, the best score and the module's
// filter and event; and its display on a HUD written by the test: the shown
// scores counting up, the best-score texts and their colour animations.
#include "Game/App/Hud/ScoreTask.h"

#include "HudFixture.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/PowerUpManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Drives ScoreTask through its public calls and checks what each call leaves behind: scores,
// misses, counters, sound voices, the neighbour log and the event's record. The first fixture puts
// a bare board into the global game_work; the second adds a small HUD, and its tests step Update
// frame by frame to watch the shown number chase the real score. The score filter, the event, the
// neighbour log, the power-ups and game_work outlive a board, so the first fixture puts them back
// around each test. Tests write modes, scores and misses straight into those objects before the
// call under test.
uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// One firing of the event: the total before, the total after and the player. The defaulted
// equality lets whole vectors of firings be compared, so order and count are checked too.
struct Heard
{
    int old;
    int now;
    int player;
    bool operator==(const Heard&) const = default;
};

// Listens to the module's score-changed event for its own life.
struct Listener
{
    // The event holds this object's address from here until the destructor, so a Listener must
    // stay where it was built and not be copied or moved.
    Listener() { ScoreTask::GetScoreChangedEvent().Register(Delegate()); }
    ~Listener() { ScoreTask::GetScoreChangedEvent().UnRegister(Delegate()); }
    // Builds a new delegate for each call. Removal therefore relies on two delegates with the same
    // object and method comparing equal.
    Pelvane::Delegate3<void, int, int, int> Delegate() { return {this, &Listener::Hear}; }
    void Hear(int old, int now, int player) { heard.push_back(Heard{old, now, player}); }
    std::vector<Heard> heard;
};

// Answers a fixed wave number and keeps each combo message as text instead of sending it, so a
// test can tell that the number came from the service.
class WaveNine : public WaveService
{
public:
    int32_t GetWaveNumber() override { return 9; }
    void SendVersusCombo(int32_t wave, int32_t value, int32_t x, int32_t y) override
    {
        // The four values are joined with blanks in parameter order, for example "9 3 -500 -500".
        combos.push_back(std::to_string(wave) + " " + std::to_string(value) + " " + std::to_string(x) + " " +
                         std::to_string(y));
    }
    std::vector<std::string> combos;
};

// Turns a gain into a loss: 3 points become -30. From a score of 5 that would end at -25, so the
// stop at 0 has to act on the filtered points.
int Negate(int points)
{
    return -10 * points;
}

int Double(int points)
{
    return 2 * points;
}

// A score board in game_work with save data and a sound pool on the null
// sound output; the neighbours are the recording defaults.
class ScoreTaskTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        // Resetting comes first, because the lines below fill game_work with raw pointers to
        // objects this fixture owns.
        game_work.Reset();
        // The driver variable must be in the environment before the manager starts. It is set
        // without overwriting, so a value given from outside still wins.
        Pelvane::SoundManager::GetInstance().Start();
        pool = std::make_unique<GameSoundPool>();
        game_work.soundPool = pool.get();
        game_work.saveData = &save;
        board = std::make_unique<ScoreTask>();
        game_work.scoreBoard = board.get();
        // The local versus modes 4, 5 and 7 ignore points while no game is being played, so tests
        // start with the flag on.
        game_work.isGamePlaying.Set(true);
        ScoreTask::SetScoreFilter(ScoreTask::ScoreFilter());
        // With no display installed, requests to change a miss cross land in the neighbour log,
        // where the tests read them as text.
        ScoreTask::SetMissCrossDisplay(nullptr);
        ScoreTask::ClearNeighbourLog();
        PowerUpManager::GetInstance().Reset(0);
    }

    void TearDown() override
    {
        // The filter belongs to the class and not to the board, so one installed by a test would
        // otherwise go on changing the points of the next test.
        ScoreTask::SetScoreFilter(ScoreTask::ScoreFilter());
        ScoreTask::ClearNeighbourLog();
        PowerUpManager::GetInstance().Reset(0);
        // The service is installed by address and may be a local of the test body, so it must not
        // stay installed for the next test.
        SetWaveService(nullptr);
        // The order runs against SetUp: the board goes before the pool, and the pool before the
        // sound manager is shut down.
        board.reset();
        pool.reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
        game_work.Reset();
    }

    // How many voices of the pool play "extra-life" at full volume.
    int ExtraLifeVoices() const
    {
        int count = 0;
        for (const GameSoundVoice& voice : pool->voices)
        {
            // A voice stores the hash of its sound's name, so the name is hashed for the
            // comparison. A free value of 0 marks a voice in use.
            if (voice.free == 0 && voice.nameHash == Hash("extra-life") && voice.volume == 1.0f)
                ++count;
        }
        return count;
    }

    // Each test gets a new fixture object and so a new save. SetUp and TearDown do not clear it,
    // so counters carry on when a test calls them itself between cases.
    SaveData save;
    std::unique_ptr<GameSoundPool> pool;
    std::unique_ptr<ScoreTask> board;
};

// Runs one AddScore per row on a fresh board and checks the score, the misses, the event, the
// cross request and the sound together, so a side effect in the wrong mode shows up as well.
TEST_F(ScoreTaskTest, AddScoreFollowsEachModesRules)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        bool playing;
        // 0 is the single player, 1 and 2 are the versus players, and 3 lies outside the board on
        // purpose.
        int32_t player;
        int32_t start;      // the player's score before
        int32_t otherScore; // the other versus player's score
        uint8_t misses;
        ScoreTask::ScoreFilter filter; // empty: the default
        int32_t points;
        int32_t expected;
        uint8_t missesAfter;
        // Whether the event fires at all. A gain cut off at 0 still fires, while points that are
        // turned away do not.
        bool heard;
    };
    // In two-player classic the points are first multiplied by the player's standing against the
    // other. With 95 points each and one miss, player 2 stands at -2 against 0, which gives 11: 95
    // + 11 = 106. That passes 100, yet the miss stays, because this mode gives no life back.
    const Case cases[] = {
        {"classic 95 + 10 passes 100", 0, true, 0, 95, 0, 2, {}, 10, 105, 1, true},
        {"classic 95 + 250 passes three steps, one life", 0, true, 0, 95, 0, 2, {}, 250, 345, 1, true},
        {"classic 95 + 4 passes none", 0, true, 0, 95, 0, 2, {}, 4, 99, 2, true},
        {"classic without misses has none to give", 0, true, 0, 95, 0, 0, {}, 10, 105, 0, true},
        {"classic stops at 0", 0, true, 0, 5, 0, 1, {}, -10, 0, 1, true},
        {"arcade bomb stops at 0", 2, true, 0, 5, 0, 0, {}, -10, 0, 0, true},
        {"arcade negative filtered gain stops at 0", 2, true, 0, 5, 0, 0, &Negate, 3, 0, 0, true},
        {"online versus keeps a negative total", 6, true, 1, 5, 0, 0, {}, -10, -5, 0, true},
        {"online versus plays while not playing", 6, false, 1, 5, 0, 0, {}, 3, 8, 0, true},
        {"two-player classic 20 behind: x20", 5, true, 1, 0, 5000, 0, {}, 2, 40, 0, true},
        {"two-player classic 12 ahead: x5", 5, true, 1, 3000, 0, 0, {}, 2, 3010, 0, true},
        {"two-player classic 2 behind: x11, no life back", 5, true, 2, 95, 95, 1, {}, 1, 106, 1, true},
        {"two-player classic losses unmultiplied, below 0", 5, true, 1, 0, 0, 0, {}, -3, -3, 0, true},
        {"two-player classic filter after multiplier", 5, true, 1, 0, 0, 0, &Double, 1, 20, 0, true},
        {"two-player zen not playing: nothing", 4, false, 1, 50, 0, 0, {}, 10, 50, 0, false},
        {"two-player classic not playing: nothing", 5, false, 2, 50, 0, 0, {}, 10, 50, 0, false},
        {"toy versus not playing: nothing", 7, false, 1, 50, 0, 0, {}, 10, 50, 0, false},
        {"no such player", 0, true, 3, 0, 0, 0, {}, 10, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One fixture object serves the whole table, so it is rebuilt for each row. Otherwise
        // voices and log lines from an earlier row would be counted again.
        TearDown();
        SetUp();
        game_work.gameMode = c.mode;
        game_work.isGamePlaying.Set(c.playing);
        const int32_t other = c.player == 1 ? 2 : 1;
        // Player 3 has no slot in players or misses, so its row must not index either of them.
        if (c.player >= 0 && c.player < ScoreTask::kPlayers)
        {
            board->players[c.player].score = c.start;
            game_work.misses[c.player] = c.misses;
        }
        board->players[other].score = c.otherScore;
        ScoreTask::SetScoreFilter(c.filter);
        // Registered after the row is set up and gone before the next TearDown, so it hears this
        // one call.
        Listener listener;

        // The three flags mean, in order: count the points in the statistics, send them to the
        // opponent, and add them to the bonus sum.
        board->AddScore(c.points, c.player, true, false, false);

        // A life came back when the row expects fewer misses than it started with, as in 2 to 1.
        // The 250-point row passes 100, 200 and 300 but still expects a single life.
        const bool lifeBack = c.player >= 0 && c.player < 3 && c.missesAfter < c.misses;
        if (c.player >= 0 && c.player < ScoreTask::kPlayers)
        {
            EXPECT_EQ(board->GetScore(c.player), c.expected);
            EXPECT_EQ(game_work.misses[c.player], c.missesAfter);
        }
        EXPECT_EQ(board->GetScore(other), c.otherScore);
        if (c.heard)
            EXPECT_EQ(listener.heard, (std::vector<Heard>{{c.start, c.expected, c.player}}));
        else
            EXPECT_TRUE(listener.heard.empty());
        if (lifeBack)
        {
            // The request names the mode, the player, a 1 and the misses left. The first row gives
            // "SetMissCross 0 0 1 1".
            const std::string uncross =
                "SetMissCross " + std::to_string(c.mode) + " " + std::to_string(c.player) + " 1 " +
                std::to_string(c.missesAfter);
            EXPECT_EQ(ScoreTask::GetNeighbourLog(), (std::vector<std::string>{uncross}));
            EXPECT_EQ(ExtraLifeVoices(), 1);
        }
        else
        {
            EXPECT_TRUE(ScoreTask::GetNeighbourLog().empty());
            EXPECT_EQ(ExtraLifeVoices(), 0);
        }
    }
}

// Landing exactly on a multiple earns the life, and starting from one does not earn it again: 199
// to 200 gives one, 200 to 299 none, 299 to 300 the next.
TEST_F(ScoreTaskTest, ExtraLifeAtEachMultipleOfTheStep)
{
    // The step is 100 (the game's fruit list and the default agree), so
    // 199 -> 200 passes one.
    board->players[0].score = 199;
    game_work.misses[0] = 3;
    board->AddScore(1, 0, false, false, false);
    EXPECT_EQ(game_work.misses[0], 2);
    board->AddScore(99, 0, false, false, false);
    EXPECT_EQ(game_work.misses[0], 2);
    board->AddScore(1, 0, false, false, false);
    EXPECT_EQ(game_work.misses[0], 1);
    EXPECT_EQ(ScoreTask::GetNeighbourLog(),
              (std::vector<std::string>{"SetMissCross 0 0 1 2", "SetMissCross 0 0 1 1"}));
}

TEST_F(ScoreTaskTest, VersusStandingAndMultiplierTruncateTowardZero)
{
    struct Case
    {
        int32_t mode;
        int32_t score1, misses1, score2, misses2;
        int32_t standing1, standing2, multiplier1, multiplier2;
    };
    // In mode 5 a standing is score / 250 less 3 per miss, cut toward zero. The multiplier is 10
    // less half the lead, the half also cut toward zero, and at least 5. With standings of -9 and
    // 0 the half is 4, not 5, which gives 14 and 6.
    const Case cases[] = {
        {5, 374, 0, 0, 0, 1, 0, 10, 10},       // 1.496 -> 1; a lead of 1 halves to 0
        {5, 100, 1, 0, 0, -2, 0, 11, 9},       // 0.4 - 3 = -2.6 -> -2
        {5, 0, 0, 5000, 0, 0, 20, 20, 5},      // 20 behind: 20; 20 ahead: 0 -> 5
        {5, 3000, 0, 0, 0, 12, 0, 5, 16},      // 12 ahead: 4 -> 5
        {5, 0, 3, 0, 0, -9, 0, 14, 6},         // misses weigh 3 each
        {0, 9000, 2, 0, 1, 2, 1, 1, 1},        // elsewhere: the misses and 1
        {6, 9000, 0, 0, 2, 0, 2, 1, 1},
    };
    for (const Case& c : cases)
    {
        game_work.gameMode = c.mode;
        board->players[1].score = c.score1;
        board->players[2].score = c.score2;
        // The table keeps the misses as int32_t, while game_work stores one byte per player, hence
        // the cast.
        game_work.misses[1] = static_cast<uint8_t>(c.misses1);
        game_work.misses[2] = static_cast<uint8_t>(c.misses2);
        EXPECT_EQ(board->GetVersusStanding(1), c.standing1) << c.mode << " " << c.score1;
        EXPECT_EQ(board->GetVersusStanding(2), c.standing2) << c.mode << " " << c.score1;
        EXPECT_EQ(board->GetVersusClassicMultiplier(1), c.multiplier1) << c.mode << " " << c.score1;
        EXPECT_EQ(board->GetVersusClassicMultiplier(2), c.multiplier2) << c.mode << " " << c.score1;
    }
}

TEST_F(ScoreTaskTest, StatisticsCountPlayersZeroAndOneOnlyWithThePointsAsAsked)
{
    // Arcade is the mode where the default filter applies the power-ups, so the score (15) and the
    // counted points (5) differ and cannot be mixed up.
    game_work.gameMode = 2;
    PowerUpManager::GetInstance().gainMultiply = 3;
    for (int32_t player : {0, 1, 2})
        board->AddScore(5, player, true, false, false);
    EXPECT_EQ(save.GetValue("all"), 10);
    EXPECT_EQ(game_work.pointsTotal, 10);
    EXPECT_EQ(board->GetScore(2), 15); // the gains were tripled

    // Neither losses nor uncounted points count; upside down they count
    // twice, the second time for this game only.
    board->AddScore(-5, 0, true, false, false);
    board->AddScore(5, 0, false, false, false);
    EXPECT_EQ(save.GetValue("all"), 10);
    game_work.upsideDown = 1;
    board->AddScore(4, 1, true, false, false);
    // Only the 4 new points are added to "all"; the second count goes to a counter of its own.
    EXPECT_EQ(save.GetValue("all"), 14);
    EXPECT_EQ(game_work.pointsTotal, 14);
    EXPECT_EQ(save.GetValue("upside_down_points"), 4);
    // The two counters live in different maps, keyed by the hash of the name: the upside-down one
    // in the game's map, "all" in the lifetime map.
    EXPECT_TRUE(save.gameCounters.count(Hash("upside_down_points")) == 1);
    EXPECT_TRUE(save.lifetimeCounters.count(Hash("all")) == 1);

    // Bonus points add up as asked, before the multipliers.
    board->AddScore(5, 0, false, false, true);
    board->AddScore(2, 1, false, false, true);
    // Players 0 and 1 share one sum: 5 + 2 = 7, where the tripled gains would have made 21. The
    // statistics flag is off in both calls, so the two counts do not depend on each other.
    EXPECT_EQ(board->GetBonusPoints(), 7);

    // Without save data nothing is counted, and nothing breaks.
    game_work.saveData = nullptr;
    board->AddScore(5, 0, true, false, false);
    EXPECT_EQ(game_work.pointsTotal, 14);
}

TEST_F(ScoreTaskTest, PlayerOnesPointsGoToTheOpponentWhenAsked)
{
    WaveNine waves;
    SetWaveService(&waves);
    game_work.gameMode = 5;
    // Of these four calls this is the only one with both player 1 and the send flag; each of the
    // others lacks one of them and must send nothing.
    board->AddScore(3, 1, false, true, false); // multiplied by 10 here only
    board->AddScore(3, 2, false, true, false);
    board->AddScore(3, 0, false, true, false);
    board->AddScore(4, 1, false, false, false);
    // Both standings stay at 0 for such small scores, so the multiplier is 10 throughout: 3 * 10 +
    // 4 * 10 = 70.
    EXPECT_EQ(board->GetScore(1), 70);
    // The wave number, the points before the multiplier and no popup.
    EXPECT_EQ(waves.combos, (std::vector<std::string>{"9 3 -500 -500"}));
}

TEST_F(ScoreTaskTest, FilterIsInstalledAndAnEmptyOnePutsTheDefaultBack)
{
    game_work.gameMode = 2;
    PowerUpManager& powers = PowerUpManager::GetInstance();
    powers.gainMultiply = 2;
    // Despite its name this value works as a second factor: 1 point becomes 1 * 2 * 3 = 6, and 5
    // points further down become 30.
    powers.gainAdd = 3;
    powers.lossAdd = 2;
    board->AddScore(1, 0, false, false, false);
    EXPECT_EQ(board->GetScore(0), 6);
    board->AddScore(-1, 0, false, false, false);
    // The loss has its own factors: -1 becomes -2, so 6 falls to 4.
    EXPECT_EQ(board->GetScore(0), 4);
    // Zero counts as a loss: still 0.
    board->AddScore(0, 0, false, false, false);
    EXPECT_EQ(board->GetScore(0), 4);

    ScoreTask::SetScoreFilter(&Double);
    board->AddScore(5, 0, false, false, false);
    // An installed filter replaces the default altogether. The power-up factors drop out and 5
    // points give 10, so 4 rises to 14.
    EXPECT_EQ(board->GetScore(0), 14);
    ScoreTask::SetScoreFilter(ScoreTask::ScoreFilter());
    board->AddScore(5, 0, false, false, false);
    EXPECT_EQ(board->GetScore(0), 44);

    // Outside arcade the default passes the points unchanged.
    game_work.gameMode = 3;
    board->AddScore(5, 0, false, false, false);
    // The factors are still set here, so the plain rise from 44 to 49 shows that the mode decides
    // and not the power-ups.
    EXPECT_EQ(board->GetScore(0), 49);
}

TEST_F(ScoreTaskTest, HugeMultipliersHoldTheScoreAtTheEndsOfItsRange)
{
    game_work.gameMode = 2;
    PowerUpManager& powers = PowerUpManager::GetInstance();
    powers.gainMultiply = 100000;
    powers.gainAdd = 100000;
    powers.lossMultiply = 100000;
    powers.lossAdd = 100000;
    // 1000 * 100000 * 100000 is 10,000,000,000,000, far beyond 32 bits. The filter itself must
    // stop at the end of the range, before any score is added.
    EXPECT_EQ(ScoreTask::GetScoreFilter().Call(1000), INT32_MAX);
    EXPECT_EQ(ScoreTask::GetScoreFilter().Call(-1000), INT32_MIN);
    Listener listener;
    board->AddScore(1000, 0, false, false, true);
    board->AddScore(1000, 0, false, false, true);
    EXPECT_EQ(board->GetScore(0), INT32_MAX);
    board->AddScore(-1000, 0, false, false, false);
    // INT32_MAX plus the filtered INT32_MIN is -1, which the arcade rule then lifts to 0.
    EXPECT_EQ(board->GetScore(0), 0);
    // The second entry has the same total before and after: the event fires for accepted points
    // even when the score cannot rise further.
    EXPECT_EQ(listener.heard,
              (std::vector<Heard>{{0, INT32_MAX, 0}, {INT32_MAX, INT32_MAX, 0}, {INT32_MAX, 0, 0}}));

    // The two-player classic multiplier and the bonus sum hold too.
    game_work.gameMode = 5;
    board->players[2].score = INT32_MAX;
    board->bonusPoints = INT32_MAX - 1;
    // Player 1 is behind, so the multiplier is at least 10 and half the range times that
    // overflows. The bonus sum starts one below its end and would wrap as well.
    board->AddScore(INT32_MAX / 2, 1, false, false, true);
    EXPECT_EQ(board->GetScore(1), INT32_MAX);
    EXPECT_EQ(board->GetBonusPoints(), INT32_MAX);
}

TEST_F(ScoreTaskTest, EveryListenerPresentAtTheFiringHearsOnce)
{
    Listener first;
    Listener second;
    // A listener registered by a listener waits for the next change.
    struct Joiner
    {
        void Hear(int, int, int)
        {
            ++calls;
            // Only the first call adds a listener, and it does so while the event is still being
            // fired, which is the situation under test.
            if (late == nullptr)
                late = std::make_unique<Listener>();
        }
        int calls = 0;
        std::unique_ptr<Listener> late;
    } joiner;
    Pelvane::Delegate3<void, int, int, int> joinerDelegate(&joiner, &Joiner::Hear);
    ScoreTask::GetScoreChangedEvent().Register(joinerDelegate);

    board->AddScore(7, 0, false, false, false);
    board->AddScore(3, 2, false, false, false);
    // Joiner does not remove itself as Listener does, and the event outlives this local object, so
    // it has to be taken out by hand.
    ScoreTask::GetScoreChangedEvent().UnRegister(joinerDelegate);
    EXPECT_EQ(first.heard, (std::vector<Heard>{{0, 7, 0}, {0, 3, 2}}));
    EXPECT_EQ(second.heard, first.heard);
    EXPECT_EQ(joiner.calls, 2);
    ASSERT_NE(joiner.late, nullptr);
    // The late listener has no entry for the 7 points during which it joined, only for the 3
    // points after.
    EXPECT_EQ(joiner.late->heard, (std::vector<Heard>{{0, 3, 2}}));
}

TEST_F(ScoreTaskTest, SetScoreAndResetTellNoListener)
{
    Listener listener;
    board->AddScore(5, 0, false, false, true);
    // Drops the firing of the AddScore above, so that anything heard later must come from SetScore
    // or BeginGame.
    listener.heard.clear();
    // Player -1 means all three players.
    board->SetScore(40, -1);
    EXPECT_EQ(board->GetScore(0), 40);
    EXPECT_EQ(board->GetScore(1), 40);
    EXPECT_EQ(board->GetScore(2), 40);
    EXPECT_EQ(board->GetBonusPoints(), 5);
    board->SetScore(0, 2);
    EXPECT_EQ(board->GetScore(2), 0);
    EXPECT_EQ(board->GetScore(1), 40);
    // Setting player 2 to 0 clears the bonus sum, though the sum is shared and player 1 keeps 40.
    // The earlier call with 40 left it at 5.
    EXPECT_EQ(board->GetBonusPoints(), 0);
    EXPECT_TRUE(listener.heard.empty());

    Pelvane::RegisteredVarRef text("scoreTextP1");
    ASSERT_TRUE(text.Resolve());
    // Every field is given a value a new game must not keep; without this the checks after
    // BeginGame would pass on a fresh board.
    board->players[1].text.Set(40);
    board->players[1].displayed = 40.0f;
    board->players[1].snapDisplay = 0;
    board->bestReached = 1;
    board->BeginGame();
    EXPECT_EQ(board->GetScore(1), 0);
    EXPECT_EQ(board->players[1].displayed, 0.0f);
    EXPECT_EQ(text.GetInt(), 0);
    // The mark makes the next display take over the score at once instead of counting up from 0.
    EXPECT_EQ(board->players[1].snapDisplay, 1);
    EXPECT_EQ(board->bestReached, 0);
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ScoreTaskTest, PublishesItsVariablesForItsLife)
{
    for (const char* name : {"scoreTextP0", "scoreTextP1", "scoreTextP2", "scoreTextHighScore"})
    {
        Pelvane::RegisteredVarRef ref(name);
        ASSERT_TRUE(ref.Resolve()) << name;
        EXPECT_EQ(ref.GetInt(), 0) << name;
    }
    // The board is destroyed inside the test here, so the global pointer to it is cleared first.
    game_work.scoreBoard = nullptr;
    board.reset();
    // The name is looked up anew, which shows that the board withdrew its variable when it was
    // destroyed.
    EXPECT_FALSE(Pelvane::RegisteredVarRef("scoreTextP0").Resolve());
}

TEST_F(ScoreTaskTest, BestScoreOfTheCurrentMode)
{
    // A first game (stored best 0) is no new best, however high.
    game_work.gameMode = 3;
    board->players[0].score = 500;
    ScoreTask::NewBest check = board->CheckNewBest();
    EXPECT_FALSE(check.beatsStoredBest);
    // A stored 0 is still a record the mode keeps, so noRecord stays false; it turns true below
    // for mode 8 and for a game without save data.
    EXPECT_FALSE(check.noRecord);

    EXPECT_TRUE(board->SetBestIfHigher(400));
    EXPECT_EQ(save.modeHighScores[3], 400);
    EXPECT_FALSE(board->SetBestIfHigher(400));
    EXPECT_FALSE(board->SetBestIfHigher(300));
    EXPECT_EQ(board->GetBest(), 400);
    EXPECT_TRUE(board->CheckNewBest().beatsStoredBest);
    board->players[0].score = 400;
    // An equal score does not beat the best, matching SetBestIfHigher, which refuses 400 over 400.
    EXPECT_FALSE(board->CheckNewBest().beatsStoredBest);

    // Modes above 7 and a game without save data keep no best.
    game_work.gameMode = 8;
    EXPECT_EQ(board->GetBest(), 0);
    EXPECT_FALSE(board->SetBestIfHigher(900));
    EXPECT_TRUE(board->CheckNewBest().noRecord);
    game_work.gameMode = 3;
    game_work.saveData = nullptr;
    board->players[0].score = 900;
    EXPECT_EQ(board->GetBest(), 0);
    EXPECT_FALSE(board->SetBestIfHigher(900));
    check = board->CheckNewBest();
    EXPECT_TRUE(check.noRecord);
    EXPECT_FALSE(check.beatsStoredBest);
}

TEST_F(ScoreTaskTest, LeaderOfTheVersusPlayers)
{
    struct Case
    {
        int32_t score1, score2, leader;
    };
    // Equal scores give 0 for no leader, even below zero. Negative totals are compared as they
    // are, so 0 leads -1.
    for (const Case& c : {Case{0, 0, 0}, Case{-5, -5, 0}, Case{30, 20, 1}, Case{-1, 0, 2}})
    {
        board->players[0].score = 1000; // player 0 plays no part
        board->players[1].score = c.score1;
        board->players[2].score = c.score2;
        EXPECT_EQ(board->GetLeader(), c.leader) << c.score1 << " " << c.score2;
    }
}

// --- The display

// A score board on a HUD of the mode: "top.leftSide" with the best-score
// text (hidden, with "resetColour" and, unless told otherwise, "changeColour")
// and value, and a fruit icon with "getFruit".
class ScoreDisplayTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        board = std::make_unique<ScoreTask>();
        game_work.scoreBoard = board.get();
    }

    void TearDown() override
    {
        board.reset();
        HudFixture::TearDown();
    }

    // Builds and loads the HUD screen of the mode and points At at its left side. The mode indexes
    // the name table directly, so it must lie between 0 and 7. Callers check the result against
    // null before going on.
    KestUI::ComponentScreen* LoadModeHud(int32_t mode, bool withColours = true)
    {
        static const char* const names[] = {
            "ingameHudClassicScreen",       "ingameHudCasinoScreen",
            "ingameHudArcadeScreen",        "ingameHudZenScreen",
            "ingameHudMultiLocalZenScreen", "ingameHudMultiLocalClassicScreen",
            "ingameHudOnlineScreen",        "ingameHudVSKobbletonScreen",
        };
        game_work.gameMode = mode;
        const std::string colours = (withColours ? Animation("changeColour") : "") + Animation("resetColour");
        hud = LoadHud(names[mode], Group("top", Group("leftSide", Text("bestScoreText", colours) +
                                                                       Text("bestScoreValue") +
                                                                       Text("fruitIcon", Animation("getFruit")))));
        // Set before the first At call, which puts it in front of the component's name, as in
        // "ingameHudClassicScreen.top.leftSide.bestScoreText".
        prefix = std::string(names[mode]) + ".top.leftSide.";
        // The best is hidden until the game shows it.
        if (hud != nullptr)
        {
            At("bestScoreText")->SetEnabled(false);
            At("bestScoreValue")->SetEnabled(false);
        }
        return hud;
    }

    KestUI::Component* At(const char* name) { return manager.FindComponent((prefix + name).c_str()); }
    // A component that cannot be found counts as not playing. Stop has no such check and needs the
    // component to exist.
    bool Playing(const char* name, const char* animation)
    {
        KestUI::Component* found = At(name);
        return found != nullptr && found->IsAnimationPlaying(Pelvane::AsciiString(animation), false);
    }
    void Stop(const char* name, const char* animation)
    {
        At(name)->StopAnimation(Pelvane::AsciiString(animation), false);
    }

    std::unique_ptr<ScoreTask> board;
    KestUI::ComponentScreen* hud = nullptr;
    std::string prefix;
};

TEST_F(ScoreDisplayTest, ShownScoresRiseByAtMostTheModesStepAndFallUncapped)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t player;
        // The largest rise per frame. In the mode 5 row, 500 points put player 1 at 500 / 250 = 2,
        // so player 0's multiplier is 11 and the step 11 * 0.3 = 3.3.
        float cap;
    };
    const Case cases[] = {
        {"arcade: 3 a frame", 2, 0, 3.0f},
        {"classic: 0.3 a frame", 0, 0, 0.3f},
        {"zen: 0.3 a frame", 3, 0, 0.3f},
        {"two-player classic, red 2 ahead: player 0's multiplier 11", 5, 1, 3.3f},
        {"two-player zen, blue", 4, 2, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(LoadModeHud(c.mode), nullptr);
        board->BeginGame();
        // Uses up the snap that BeginGame asked for while the score is still 0. Without it the 500
        // set next would appear at once and no counting would be seen.
        board->Update(0.0f);
        board->SetScore(500, c.player);
        float before = board->players[c.player].displayed;
        float largest = 0.0f;
        int frames = 0;
        // At 0.3 a frame, 500 takes about 1,667 frames; the limit of 5,000 ends the loop if the
        // number stops rising.
        while (board->players[c.player].text.Get() < 500 && frames < 5000)
        {
            board->Update(1.0f / 60.0f);
            const float rise = board->players[c.player].displayed - before;
            largest = rise > largest ? rise : largest;
            EXPECT_LE(rise, c.cap + 1e-4f);
            before = board->players[c.player].displayed;
            ++frames;
        }
        EXPECT_EQ(board->players[c.player].text.Get(), 500);
        // Checked from below too: a display that crept along under the cap would pass the check
        // inside the loop.
        EXPECT_NEAR(largest, c.cap, 1e-4f);
        EXPECT_GE(frames, static_cast<int>(500.0f / c.cap));

        // Down to 0 the display drops a tenth of the gap at once.
        board->SetScore(0, c.player);
        board->Update(1.0f / 60.0f);
        // The display may stand slightly above 500 when the drop begins. A tenth of the gap brings
        // it to about 450, under the bound of 451.6 and far more than any rising step would allow.
        EXPECT_LT(board->players[c.player].displayed, 500.6f - 49.0f);

        // A new game snaps the display to the score.
        board->BeginGame();
        board->SetScore(77, c.player);
        board->Update(1.0f / 60.0f);
        EXPECT_EQ(board->players[c.player].text.Get(), 77);
        manager.RemoveScreen(hud->GetName().CStr());
    }
}

TEST_F(ScoreDisplayTest, NothingShowsBeforeTheHudIsLoadedAndAGainedNumberPlaysGetFruit)
{
    game_work.gameMode = 0;
    board->SetScore(40, 0);
    for (int i = 0; i < 10; ++i)
        board->Update(1.0f / 60.0f);
    EXPECT_EQ(board->players[0].displayed, 0.0f);
    EXPECT_EQ(board->players[0].text.Get(), 0);

    ASSERT_NE(LoadModeHud(0), nullptr);
    // The ten updates without a HUD did not use up the snap, so it is still waiting here.
    board->Update(1.0f / 60.0f); // the first display snaps: 40 at once
    EXPECT_EQ(board->players[0].text.Get(), 40);
    EXPECT_TRUE(Playing("fruitIcon", "getFruit"));
    // Stopped by hand, so that a later playing state can only come from a new start.
    Stop("fruitIcon", "getFruit");
    board->Update(1.0f / 60.0f); // 40.06: no new whole number
    EXPECT_FALSE(Playing("fruitIcon", "getFruit"));
    board->SetScore(41, 0);
    int frames = 0;
    while (board->players[0].text.Get() < 41 && ++frames < 100)
        board->Update(1.0f / 60.0f);
    EXPECT_TRUE(Playing("fruitIcon", "getFruit"));

    // A negative score is shown reaching its whole number too.
    board->BeginGame();
    board->SetScore(-5, 0);
    board->Update(1.0f / 60.0f);
    EXPECT_EQ(board->players[0].text.Get(), -5);
}

TEST_F(ScoreDisplayTest, AFirstGameShowsNoBestAndNeverChangesColour)
{
    ASSERT_NE(LoadModeHud(0), nullptr);
    board->BeginGame();
    board->SetScore(50, 0);
    // The snap shows 50 in the first frame; the remaining frames watch for a best or a colour
    // change that comes late.
    for (int i = 0; i < 400; ++i)
    {
        board->Update(1.0f / 60.0f);
        ASSERT_FALSE(At("bestScoreText")->GetEnabledValue()) << "frame " << i;
        ASSERT_FALSE(At("bestScoreValue")->GetEnabledValue()) << "frame " << i;
        ASSERT_FALSE(Playing("bestScoreText", "changeColour")) << "frame " << i;
    }
    EXPECT_EQ(board->players[0].text.Get(), 50);
    EXPECT_EQ(board->shownBest, 0);
    EXPECT_EQ(board->highScoreVar.Get(), 0);
    EXPECT_EQ(board->bestReached, 0);
}

TEST_F(ScoreDisplayTest, AStoredBestShowsAndReachingItChangesTheColourOnce)
{
    save.modeHighScores[0] = 30;
    ASSERT_NE(LoadModeHud(0), nullptr);
    board->BeginGame();
    // Besides showing the best, this frame uses up the snap, so that the 45 set below is counted
    // up to and passes 30 on the way.
    board->Update(1.0f / 60.0f);
    EXPECT_TRUE(At("bestScoreText")->GetEnabledValue());
    EXPECT_TRUE(At("bestScoreValue")->GetEnabledValue());
    EXPECT_EQ(board->highScoreVar.Get(), 30);

    // The best follows the shown score past the stored one; "changeColour"
    // plays when it equals the real score, once.
    board->SetScore(45, 0);
    bool played = false;
    // 45 at 0.3 a frame takes about 150 frames, which leaves as many again to catch a second play.
    for (int i = 0; i < 300; ++i)
    {
        board->Update(1.0f / 60.0f);
        EXPECT_GE(board->highScoreVar.Get(), 30);
        const int32_t shown = board->players[0].text.Get();
        EXPECT_EQ(board->shownBest, shown > 30 ? shown : 30);
        EXPECT_EQ(board->highScoreVar.Get(), board->shownBest);
        if (Playing("bestScoreText", "changeColour"))
        {
            EXPECT_FALSE(played) << "played twice";
            // Passing the stored 30 is not enough; the animation waits until the count arrives at
            // the real score.
            EXPECT_EQ(board->shownBest, 45);
            played = true;
            Stop("bestScoreText", "changeColour");
        }
    }
    EXPECT_TRUE(played);
    EXPECT_EQ(board->bestReached, 1);
    EXPECT_EQ(board->highScoreVar.Get(), 45);

    // A new game puts the colour back and may reach the best again.
    board->BeginGame();
    EXPECT_TRUE(Playing("bestScoreText", "resetColour"));
    EXPECT_EQ(board->bestReached, 0);
}

TEST_F(ScoreDisplayTest, BestWithoutColourAnimationsAndVersusModes)
{
    // Without "changeColour" the best is still marked reached, and a new
    // game plays no "resetColour".
    save.modeHighScores[0] = 5;
    // LoadModeHud still adds "resetColour" here, so its silence after BeginGame comes from the
    // absent "changeColour".
    ASSERT_NE(LoadModeHud(0, false), nullptr);
    board->BeginGame();
    board->SetScore(5, 0);
    board->Update(1.0f / 60.0f);
    // Here an equal score is enough: 5 against a stored 5 marks the best as reached, whereas
    // CheckNewBest asks for more.
    EXPECT_EQ(board->bestReached, 1);
    board->BeginGame();
    EXPECT_FALSE(Playing("bestScoreText", "resetColour"));
    manager.RemoveScreen(hud->GetName().CStr());

    // The versus modes show their scores and nothing of a best.
    save.modeHighScores[5] = 5;
    ASSERT_NE(LoadModeHud(5), nullptr);
    board->BeginGame();
    EXPECT_FALSE(Playing("bestScoreText", "resetColour"));
    board->SetScore(5, 0);
    // A value the board would not show by itself; finding it unchanged proves that Update leaves
    // the best alone in this mode, although the score equals the stored 5.
    board->highScoreVar.Set(-7);
    board->Update(1.0f / 60.0f);
    EXPECT_EQ(board->players[0].text.Get(), 5);
    EXPECT_FALSE(At("bestScoreText")->GetEnabledValue());
    EXPECT_EQ(board->highScoreVar.Get(), -7);
    EXPECT_EQ(board->bestReached, 0);
}

} // namespace
