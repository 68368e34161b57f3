// A new wave tells the achievements, as the game runs it: the save data's
// counters first, then the first player's score and the games played, each
// reaching the real achievement manager.
#include "WaveWorldFixture.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Waves/WaveList.h"

#include <cstring>

namespace
{

uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

class ScoreOf30 : public GameAppServices
{
public:
    int32_t GetScore(int32_t player) override { return player == 0 ? 30 : 0; }
};

class WaveAchievementsTest : public WaveWorldTest
{
protected:
    void TearDown() override
    {
        AchievementManager::GetInstance().Clear();
        WaveWorldTest::TearDown();
    }

    ScoreOf30 app;
};

TEST_F(WaveAchievementsTest, NewWaveChecksCountersScoreAndGames)
{
    WriteText("Config/achievementList.xml", R"(<achievementManagerFile>
        <achievement id="crit" type="SPECIFIC" specific_type="crit" total="1"/>
        <achievement id="score" type="SCORE" total="30" mode="CLASSIC"/>
        <achievement id="games" type="TOTAL" total="4"/>
        <achievement id="later" type="TOTAL" total="5"/>
    </achievementManagerFile>)");
    AchievementManager::GetInstance().Load();
    SetGameAppServices(&app);
    game_work.gameMode = 0;
    game_work.gamesPlayed = 4;
    // Counted without notice: only the wave's notice of every counter sees it.
    save.AddValue("crit", Hash("crit"), 1, false, false);
    WriteText("WaveManager/test.xml", "<waveManagerFile><WaveInfo/></waveManagerFile>");
    ASSERT_TRUE(ReadWaveList("WaveManager/test.xml", 0, waves.modes[0]));

    EXPECT_EQ(waves.StartNextWave(0), 0);
    ASSERT_EQ(save.GetAchievementState(Hash("crit")), 2);
    EXPECT_EQ(save.GetAchievementState(Hash("score")), 2);
    EXPECT_EQ(save.GetAchievementState(Hash("games")), 2);
    EXPECT_EQ(save.GetAchievementState(Hash("later")), 0);
    // The counters' notice came first: it found the queue empty.
    EXPECT_FLOAT_EQ(save.queuedAchievements.at(Hash("crit")).time, SaveData::kFirstQueueTime);
    EXPECT_FLOAT_EQ(save.queuedAchievements.at(Hash("score")).time, SaveData::kQueueTime);
}

} // namespace
