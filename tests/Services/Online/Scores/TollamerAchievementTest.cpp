// Online achievements and leaderboards: what they write into the account's
// upload documents, and what they read back from the server's documents.
#include "Services/Online/OnlineFixture.h"

#include "Services/Framework/ServicesTrace.h"
#include "Services/Online/Scores/TollamerLeaderboard.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialNetworkUser.h"
#include "support/JsonText.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Pelvane;
using PelvaneTest::ParsedJson;
using namespace OnlineTest;

namespace
{

// Runs achievements and leaderboards against a provider started by the fixture, whose current
// account every test relies on. Tests make their objects by online id, act on them, then check the
// account's upload documents in memory or by opening the file a second time. Server data goes in
// through ApplyServerData or by replacing a product document. Score callbacks land in a Download,
// and trace lines in this one static list, which outlives each test and so is cleared before a
// test listens.
std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// A plain function, since the trace writer is passed as a function pointer with no object; that is
// why the lines go to a static list. The text is copied, so the pointer is not needed after the
// call.
void CatchTrace(const char* line)
{
    TraceLines().push_back(line);
}

// What a score request hands its callback.
struct Download
{
    int calls = 0;
    SocialNetworkErrorType result = SocialNetworkErrorNone;
    int rows = 0;
    std::vector<std::string> names;
    std::vector<int64_t> scores;
    std::vector<std::string> times;

    // Copies every row out before releasing the view. The vectors are appended to and never
    // cleared, so each request that is checked needs a Download of its own.
    void On(SocialNetworkErrorType code, ILeaderboardView* view)
    {
        ++calls;
        result = code;
        rows = view->GetEntryCount();
        for (int i = 0; i < rows; ++i)
        {
            const LeaderboardEntry* entry = view->GetEntry(i);
            // A row without a user still adds an empty name, which keeps the three vectors the
            // same length and index for index in step.
            names.push_back(entry->user != nullptr ? entry->user->GetDisplayName() : "");
            scores.push_back(entry->score);
            times.push_back(entry->GetField(TollamerLeaderboard::kTimeField));
        }
        // The receiver of the view gives it back; without this the leak check would report it.
        view->Release();
    }

    // The callback keeps a pointer to this object, so the Download must stay alive until the
    // request has answered.
    LeaderboardCallback Callback() { return LeaderboardCallback(this, &Download::On); }
};

class TollamerAchievementTest : public OnlineFixture
{
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        StartProvider();
        // A fatal failure here keeps the test body from running, which matters because Account()
        // dereferences the pointer unchecked.
        ASSERT_NE(provider->GetCurrentAccount(), nullptr);
    }

    TollamerAccount& Account() { return *provider->GetCurrentAccount(); }

    // The returned object belongs to the fixture, which releases it in TearDown; a test must not
    // release it itself.
    SocialAchievement* MakeAchievement(const char* onlineId, int maximum)
    {
        SocialAchievement* achievement = provider->CreateAchievement(onlineId);
        achievement->SetProviderId(onlineId);
        achievement->SetMaxProgress(maximum);
        made.push_back(achievement);
        return achievement;
    }

    TollamerLeaderboard* MakeLeaderboard(const char* onlineId)
    {
        SocialLeaderboard* leaderboard = provider->CreateLeaderboard(onlineId);
        leaderboard->SetProviderId(onlineId);
        boards.push_back(leaderboard);
        // Unchecked cast: it holds only as long as the provider creates this concrete type.
        return static_cast<TollamerLeaderboard*>(leaderboard);
    }

    // Objects are released while the provider still exists, before the base fixture is torn down.
    // The trace writer is reset here so that a test that stops halfway does not leave it installed
    // for the next one.
    void TearDown() override
    {
        for (SocialAchievement* achievement : made)
        {
            achievement->Release();
        }
        for (SocialLeaderboard* leaderboard : boards)
        {
            leaderboard->Release();
        }
        SetServicesTraceWriter(nullptr);
        OnlineFixture::TearDown();
    }

    std::vector<SocialAchievement*> made;
    std::vector<SocialLeaderboard*> boards;
};

TEST_F(TollamerAchievementTest, CompletingUploadsTheMaximumAndTheServerConfirmsIt)
{
    SocialAchievement* achievement = MakeAchievement("kivastorel.games_10", 10);
    achievement->Complete();
    EXPECT_EQ(achievement->GetProgress(), 10);

    // Opened from the path rather than taken from the account, so the check covers what Complete()
    // put on disk.
    TollamerDocument reread(Account().AchievementsUp().GetPath(), false);
    EXPECT_EQ(reread.GetData()["items"]["kivastorel.games_10"],
              ParsedJson(R"({"differenceSinceLastSync": 10, "progress": 10, "achievementId": "kivastorel.games_10"})"));
    EXPECT_FALSE(achievement->IsCompleted()) << "complete only once the server sends its maximum";

    // Listening starts after Complete(), so that only lines caused by the server's replies are
    // compared below.
    TraceLines().clear();
    SetServicesTraceWriter(&CatchTrace);
    const Json::Value reply = ParsedJson(R"({"achievementProgress": {"lastSyncedServerTime": 5, "items": {
        "kivastorel.games_10": {"progress": 10, "maxProgress": 10},
        "kivastorel.games_100": {"progress": 3, "maxProgress": 100}}}})");
    provider->ApplyServerData(&Account(), reply);
    EXPECT_TRUE(achievement->IsCompleted());
    // Made after the reply was applied, so its state has to come from the stored server data; 3 of
    // 100 is not complete.
    EXPECT_FALSE(MakeAchievement("kivastorel.games_100", 100)->IsCompleted());
    EXPECT_FALSE(MakeAchievement("", 1)->IsCompleted());

    // The same confirmation again is no news.
    Json::Value later = reply;
    // A later server time, so the second reply cannot be silent merely for being as old as the
    // first.
    later["achievementProgress"]["lastSyncedServerTime"] = 6;
    provider->ApplyServerData(&Account(), later);
    // One line for both replies together: none for the unfinished kivastorel.games_100, and no
    // repeat for kivastorel.games_10.
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"online achievement kivastorel.games_10"});
}

TEST_F(TollamerAchievementTest, TheGamesSettingsGiveEveryObjectItsOnlineId)
{
    std::filesystem::create_directories(root / "data/Config");
    std::filesystem::copy_file(PELVANE_SOURCE_DIR "/Data/Config/socialnetworks.xml",
                               root / "data/Config/socialnetworks.xml");
    provider->LoadSettings("Config/socialnetworks.xml", nullptr, "HD", "ios");
    // Without this an empty map would let the loop below pass having checked nothing.
    ASSERT_FALSE(provider->GetAchievements().empty());
    for (const auto& [id, achievement] : provider->GetAchievements())
    {
        ASSERT_NE(achievement, nullptr) << id;
        EXPECT_STREQ(achievement->GetProviderId(), id.c_str());
    }
    ASSERT_FALSE(provider->GetLeaderboards().empty());
    for (const auto& [id, leaderboard] : provider->GetLeaderboards())
    {
        ASSERT_NE(leaderboard, nullptr) << id;
        EXPECT_STREQ(leaderboard->GetProviderId(), id.c_str());
    }
    provider->GetAchievement("kivastorel.combo_5")->Complete();
    // No test code sets a maximum here, so the 5 comes from the settings file just loaded.
    EXPECT_EQ(Account().AchievementsUp().GetData()["items"]["kivastorel.combo_5"]["progress"], 5);
}

TEST_F(TollamerAchievementTest, TitlesComeFromTheProductDocument)
{
    provider->Achievements().Replace(ParsedJson(R"({"lastSyncedServerTime": 2, "items": {
        "kivastorel.games_10": {"name": "Regular", "description": "Play 10 games."},
        "kivastorel.zero": {"name": 7}}})"));
    SocialAchievement* named = MakeAchievement("kivastorel.games_10", 10);
    EXPECT_STREQ(named->GetName(), "Regular");
    EXPECT_STREQ(named->GetDescription(), "Play 10 games.");
    // The name 7 is a number, not text, and gives null rather than "7" or an empty string.
    EXPECT_EQ(MakeAchievement("kivastorel.zero", 1)->GetName(), nullptr);
    EXPECT_EQ(MakeAchievement("kivastorel.unknown", 1)->GetDescription(), nullptr);
    EXPECT_EQ(MakeAchievement("", 1)->GetName(), nullptr);
}

TEST_F(TollamerAchievementTest, ScoresGoUpAndTheBestIsTheGreater)
{
    TollamerLeaderboard* board = MakeLeaderboard("CLASSIC_SCORES");
    EXPECT_EQ(board->SubmitScore(300), 0);
    TollamerDocument reread(Account().LeaderboardUp().GetPath(), false);
    EXPECT_EQ(reread.GetData()["items"]["CLASSIC_SCORES"],
              ParsedJson(R"({"leaderboardId": "CLASSIC_SCORES", "usersScore": 300})"));
    EXPECT_TRUE(reread.GetMeta()["hasChanged"]["items"].asBool());
    EXPECT_EQ(board->GetBestScore(), 300);

    // The best is the greater of the submitted score and the server's all-time one: 300 against
    // 500 gives 500.
    Account().LeaderboardUp().GetData()["items"]["CLASSIC_SCORES"]["allTime"] = 500;
    EXPECT_EQ(board->GetBestScore(), 500);
    Account().LeaderboardUp().GetData()["items"]["CLASSIC_SCORES"]["allTime"] = "900";
    EXPECT_EQ(board->GetBestScore(), 300) << "a best that is no integer counts 0";
    EXPECT_EQ(MakeLeaderboard("")->SubmitScore(5), 1) << "nothing to record it under";
}

TEST_F(TollamerAchievementTest, DownloadsReadThePeriodOfTheRequest)
{
    // In the all-time list only ann and cid are usable: the rows between them have an empty name,
    // a score held as text, and no name. Ann's 5000000000 does not fit in 32 bits, so a narrowed
    // score would show.
    provider->Leaderboards().Replace(ParsedJson(R"({"lastSyncedServerTime": 2, "items": {"CLASSIC_SCORES": {
        "daily": [{"username": "day", "score": 1}],
        "weekly": [{"username": "week", "score": 7}],
        "allTime": [{"username": "ann", "score": 5000000000, "ts": 1700000000},
                    {"username": "", "score": 4},
                    {"username": "bob", "score": "3"},
                    {"score": 2},
                    {"username": "cid", "score": -2, "ts": -1}]}}})"));
    TollamerLeaderboard* board = MakeLeaderboard("CLASSIC_SCORES");

    const struct
    {
        int periodDays;
        // Each list starts with a different name, so the first row tells which one was read: 7
        // days gives weekly, 1 daily, and both 0 and -1 all-time.
        const char* first;
    } periods[] = {{7, "week"}, {1, "day"}, {0, "ann"}, {-1, "ann"}};
    for (const auto& period : periods)
    {
        Download download;
        LeaderboardFilter filter;
        filter.periodDays = period.periodDays;
        EXPECT_EQ(board->RequestScores(filter, 1, 25, download.Callback()), 0);
        ASSERT_EQ(download.calls, 1);
        EXPECT_EQ(download.result, SocialNetworkErrorNone);
        ASSERT_FALSE(download.names.empty());
        EXPECT_EQ(download.names[0], period.first) << period.periodDays;
    }

    Download all;
    board->DownloadScores(0, all.Callback());
    EXPECT_EQ(all.names, (std::vector<std::string>{"ann", "cid"})) << "rows need a name and an integer score";
    EXPECT_EQ(all.scores, (std::vector<int64_t>{5000000000, -2}));
    // The time is printed as an unsigned 64-bit number, so a stamp of -1 becomes 2^64 - 1.
    EXPECT_EQ(all.times, (std::vector<std::string>{"1700000000", "18446744073709551615"}));
}

TEST_F(TollamerAchievementTest, ABoardWithoutRowsReportsFour)
{
    provider->Leaderboards().Replace(ParsedJson(R"({"lastSyncedServerTime": 2, "items": {"ZEN_SCORES": {"allTime": []}}})"));
    // Three ways to have no rows: no id, a board whose list is empty, and a board the document
    // does not hold.
    for (const char* id : {"", "ZEN_SCORES", "ARCADE_SCORES"})
    {
        Download download;
        EXPECT_EQ(MakeLeaderboard(id)->DownloadScores(0, download.Callback()), TollamerLeaderboard::kResultNoScores)
            << id;
        // The callback still comes exactly once and with a view, which On() reads without a null
        // check.
        EXPECT_EQ(download.calls, 1);
        EXPECT_EQ(download.result, 4);
        EXPECT_EQ(download.rows, 0);
    }
    // Without a callback the view is released here (the leak check sees it).
    EXPECT_EQ(MakeLeaderboard("ZEN_SCORES")->DownloadScores(0, LeaderboardCallback()), 4);
}

} // namespace
