// The game against our analytics collector and push broker on 127.0.0.1:
// `kivastorel --headless --fixed-step` with the menu run's script (the title
// menu, a classic game, its results and back) on one save, twice.
//
// Run 1: the broker is handed a notification with a gift of 25 starfruit as
// the classic game starts. The game hears of it during the game, holds its
// deep link, and pays the gift once the results are left, under the
// notification's id; the broker is told. The collector is down from the start
// of the game to its results.
// Run 2: the same notification again: the gift is a duplicate, nothing is
// paid, and the broker is told again.
// Across both runs the collector receives every request the game traced, once
// and in order, each opening by a notification with its method, and neither
// key shows in the game's output; the broker hears the game's events with
// their types.
#include "support/Peers/AnalyticsPeer.h"
#include "support/Peers/PushBrokerPeer.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/StagedRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::Find;
using PelvaneTest::TraceLine;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261216";
constexpr const char* kAnalyticsKey = "ak7Q2mW9xZ4v";
constexpr const char* kPushKey = "pk3R8tN1bH6c";
constexpr const char* kGift = R"({"id":"7","aps":{"alert":"A gift"},"o":"3||25|,|"})";
// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 300s;

// The requests as the collector received them and as the game traced them:
// the code and, for an event, its name ("-" otherwise).
using Request = std::pair<std::string, std::string>;

class PushRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("push-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/menu-run-data", folder / "data");
        // The two keys are key-store items, as the game keeps them.
        std::filesystem::create_directories(folder / "save");
        for (const auto& [name, key] : {std::pair{"analytics_key", kAnalyticsKey}, std::pair{"push_app_key", kPushKey}})
        {
            const std::filesystem::path file = folder / "save" / (std::string("KeyStore.") + name + ".txt");
            std::ofstream(file) << key;
            ::chmod(file.c_str(), 0600);
        }
    }

    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    // Plays the menu run's script on the save. Each new trace line goes to
    // onLine as the program writes it; once done says so (it sees every line
    // so far), the program is ended with SIGTERM and must end cleanly.
    std::vector<TraceLine> Play(const std::string& name, const std::function<void(const TraceLine&)>& onLine,
                                const std::function<bool(const std::vector<TraceLine>&)>& done)
    {
        const std::filesystem::path trace = folder / (name + ".trace");
        const PelvaneTest::GameCommand command =
            PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt)
                .Add("--data", (folder / "data").string())
                .Add("--touch-script", kFixtures + "/menu-run.touch")
                .Inside(folder)
                .Traced(trace, kSeed)
                .Set("KIVASTOREL_ANALYTICS_URL", collector.BaseUrl())
                .Set("KIVASTOREL_PUSH_BROKER_URL", broker.BaseUrl());
        const PelvaneTest::StagedRun ran =
            PelvaneTest::RunThroughStages(name, command, folder, trace, {PelvaneTest::FollowLines(onLine, done)}, kDeadline);
        output += ran.log;
        return ran.trace;
    }

    static std::vector<Request> Traced(const std::vector<TraceLine>& lines)
    {
        std::vector<Request> requests;
        for (const TraceLine& line : lines)
            if (line.kind == "analytics" && line.words.size() == 2)
                requests.emplace_back(line.words[0], line.words[1]);
        return requests;
    }

    std::vector<Request> Collected()
    {
        std::vector<Request> requests;
        for (const PelvaneTest::AnalyticsPeer::Request& r : collector.GetApplied())
            requests.emplace_back(r.code, r.code == "evt" && r.Has("n") ? r.Value("n") : "-");
        return requests;
    }

    std::vector<PelvaneTest::PushBrokerPeer::Request> AcksOf(const std::string& id)
    {
        std::vector<PelvaneTest::PushBrokerPeer::Request> acks;
        for (const PelvaneTest::PushBrokerPeer::Request& r : broker.GetRequests("/ack"))
            if (r.Field("id") == id)
                acks.push_back(r);
        return acks;
    }

    std::filesystem::path folder;
    PelvaneTest::AnalyticsPeer collector;
    PelvaneTest::PushBrokerPeer broker;
    std::string output;
};

// The JSON text holds the string member with that value.
bool HasMember(const std::string& json, const std::string& name, const std::string& value)
{
    return std::regex_search(json, std::regex("\"" + name + "\"\\s*:\\s*\"" + value + "\""));
}

size_t Count(const std::vector<TraceLine>& lines, const std::string& kind, const std::vector<std::string>& words)
{
    size_t count = 0;
    for (size_t at = Find(lines, kind, words); at < lines.size(); at = Find(lines, kind, words, at + 1))
        ++count;
    return count;
}

TEST_F(PushRunTest, AGiftDuringAGameIsPaidAfterItOnceAndEveryRequestReachesTheCollectorInOrder)
{
    // Run 1: the gift is queued and the collector goes down as the game
    // starts; the collector comes back with the results.
    const auto runOneDone = [&](const std::vector<TraceLine>& lines) {
        return Find(lines, "gift", {"7"}) < lines.size() && !AcksOf("7").empty();
    };
    const std::vector<TraceLine> one = Play(
        "run1",
        [&](const TraceLine& line) {
            if (line.kind == "start" && line.words == std::vector<std::string>{"CLASSIC"})
            {
                collector.Stop();
                broker.QueueNotification(kGift);
            }
            if (line.kind == "show" && !line.words.empty() && line.words[0] == "resultsScreen")
                collector.Start();
        },
        runOneDone);
    ASSERT_FALSE(HasFailure());

    const size_t start = Find(one, "start", {"CLASSIC"});
    const size_t over = Find(one, "gameover");
    const size_t pushed = Find(one, "push", {"7"});
    ASSERT_LT(over, one.size());
    EXPECT_LT(start, pushed);
    EXPECT_LT(pushed, over) << "the notification did not arrive during the game";
    // Its deep link waits for the game and its results, then runs.
    const size_t held = Find(one, "deeplink", {"push", "", "held"});
    const size_t ran = Find(one, "deeplink", {"push", "", "run"});
    EXPECT_LT(pushed, held);
    const size_t left = Find(one, "remove", {"resultsScreen"});
    ASSERT_LT(left, one.size());
    EXPECT_LT(left, ran);
    // The gift is paid after the results, once, and the wallet saved with it.
    const size_t paid = Find(one, "gift", {"7", "currency", "25", "paid"});
    ASSERT_LT(paid, one.size()) << PelvaneTest::ReadAll(folder / "run1.trace");
    EXPECT_LT(left, paid);
    EXPECT_EQ(Count(one, "gift", {}), 1u);
    // The wallet's line is written as its save stands, in the frame of the
    // payment (just before it is traced as paid).
    const size_t wallet = Find(one, "wallet", {"1", "+25"}, left);
    ASSERT_LT(wallet, one.size());
    EXPECT_EQ(one[wallet].frame, one[paid].frame);
    // The broker was told, with the game's token, and holds nothing more. (A
    // poll answered just before the broker heard of it may bring the
    // notification back once more, which the game acknowledges again.)
    const size_t acksInRunOne = AcksOf("7").size();
    ASSERT_GE(acksInRunOne, 1u);
    EXPECT_TRUE(AcksOf("7")[0].form);
    EXPECT_FALSE(AcksOf("7")[0].Field("token").empty());
    EXPECT_TRUE(broker.GetUnacknowledged().empty());
    // The game's push events name their type: the game over's is "game", and
    // the first classic game's results tell the broker it was played.
    size_t gameOvers = 0;
    size_t played = 0;
    for (const PelvaneTest::PushBrokerPeer::Request& r : broker.GetRequests("/event"))
    {
        const std::string payload = r.Field("payload");
        gameOvers += HasMember(payload, "eventType", "game") && HasMember(payload, "eventLabel", "gameOver");
        played += HasMember(payload, "eventType", "PlayedGame") && HasMember(payload, "eventLabel", "Classic");
        EXPECT_FALSE(HasMember(payload, "eventType", "")) << payload;
    }
    EXPECT_EQ(gameOvers, 1u);
    EXPECT_EQ(played, 1u);

    // Run 2: the same notification again, during the game.
    const std::vector<TraceLine> two = Play(
        "run2",
        [&](const TraceLine& line) {
            if (line.kind == "start" && line.words == std::vector<std::string>{"CLASSIC"})
                broker.QueueNotification(kGift);
        },
        [&](const std::vector<TraceLine>& lines) {
            // Until the game's requests have all been answered.
            return Find(lines, "gift", {"7"}) < lines.size() && AcksOf("7").size() > acksInRunOne &&
                   Find(lines, "show", {"mainscreen"}, Find(lines, "remove", {"resultsScreen"})) < lines.size() &&
                   Collected().size() == Traced(one).size() + Traced(lines).size();
        });
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(Find(two, "gift", {"7", "currency", "25", "duplicate"}), two.size());
    EXPECT_EQ(Count(two, "gift", {}), 1u);
    EXPECT_EQ(Find(two, "wallet", {"1", "+25"}), two.size()) << "the gift was paid twice";
    EXPECT_TRUE(broker.GetUnacknowledged().empty());

    // Every request reached the collector once and in the order the game
    // made them, those made while it was down included; each carried the key
    // in its path, and the key showed nowhere in the game's output.
    std::vector<Request> traced = Traced(one);
    const std::vector<Request> later = Traced(two);
    traced.insert(traced.end(), later.begin(), later.end());
    EXPECT_EQ(Collected(), traced);
    EXPECT_LT(Find(one, "analytics", {}, over), Find(one, "show", {"resultsScreen"}, over))
        << "no request was made while the collector was down";
    EXPECT_EQ(Count(one, "analytics", {"apa"}) + Count(two, "analytics", {"apa"}), 1u);
    for (const PelvaneTest::AnalyticsPeer::Request& r : collector.GetRequests())
        EXPECT_EQ(r.key, kAnalyticsKey) << r.target;
    // Each opening by a notification says so as the event's first subtype.
    size_t pushOpenings = 0;
    for (const PelvaneTest::AnalyticsPeer::Request& r : collector.GetApplied())
    {
        if (r.code != "evt" || r.Value("n") != "directed_open")
            continue;
        EXPECT_EQ(r.Value("st1"), "push");
        ++pushOpenings;
    }
    EXPECT_GE(pushOpenings, 2u);
    EXPECT_EQ(output.find(kAnalyticsKey), std::string::npos);
    EXPECT_EQ(output.find(kPushKey), std::string::npos);
}

} // namespace
