// The game against our prize peer on 127.0.0.1: `kivastorel --headless
// --fixed-step` with the menu run's script (the title menu, a classic game,
// its results). The peer reports the player signed in and rewards covered,
// and the catalogue has the prize page shown after every game. The game asks
// for the classic contest's threshold when the game starts, and from the
// results submits the game's score to the classic contest, signed with the
// product secret, which never shows in the game's output.
#include "support/ChildProcess.h"
#include "support/DataOverlay.h"
#include "support/GameRun.h"
#include "support/PartnerPeer.h"
#include "support/PartnerPrize.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261217";
constexpr const char* kSecret = "pz5K9wQ2mR7t";
constexpr auto kDeadline = 300s;
// The prize page after every game: its product's parameters are 0.
constexpr const char* kRewardPageProduct =
    "  <product catalogueId=\"60002\" name=\"Prize page\" categoryId=\"settings\" customParameters=\"0\" "
    "visible=\"false\"/>\n";

TEST(PrizeRunTest, TheContestIsAskedForAndTheSignedScoreReachesThePeer)
{
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("prize-run");
    // The menu run's data with the catalogue's prize page product added (the
    // build's data is linked, never written).
    const std::filesystem::path over = folder / "over";
    std::filesystem::copy(kFixtures + "/menu-run-data", over, std::filesystem::copy_options::recursive);
    {
        std::string text = PelvaneTest::ReadAll(std::string(KIVASTOREL_DATA_DIR) + "/Config/catalogue.xml");
        const size_t end = text.rfind("</catalogue>");
        ASSERT_NE(end, std::string::npos);
        text.insert(end, kRewardPageProduct);
        std::filesystem::create_directories(over / "Config");
        std::ofstream(over / "Config" / "catalogue.xml") << text;
    }
    OverlayDataFolder(KIVASTOREL_DATA_DIR, over, folder / "data");
    std::filesystem::create_directories(folder / "save");
    const std::filesystem::path secret = folder / "save" / "KeyStore.prize_secret.txt";
    std::ofstream(secret) << kSecret;
    ::chmod(secret.c_str(), 0600);

    PelvaneTest::PartnerPeer peer;
    PelvaneTest::PrizeScript script;
    script.signedIn = true;
    script.covered = true;
    peer.RequireSignature("prize", kSecret);
    PelvaneTest::ServePrize(peer, script);

    const std::filesystem::path trace = folder / "run.trace";
    const std::filesystem::path log = folder / "run.log";
    const PelvaneTest::GameCommand command =
        PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, 1400)
            .Add("--data", (folder / "data").string())
            .Add("--touch-script", kFixtures + "/menu-run.touch")
            .Inside(folder)
            .Traced(trace, kSeed)
            .Set("KIVASTOREL_PRIZE_URL", peer.Url("prize"));
    PelvaneTest::ChildProcess game;
    ASSERT_TRUE(game.Start(command.LineTo(log), (folder / "errors").string()));
    auto scored = [&] {
        std::lock_guard<std::mutex> hold(script.lock);
        return !script.scores.empty();
    };
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (!scored() && game.Wait(0ms) == -1 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(20ms);
    game.Signal(SIGTERM);
    const int status = game.Wait(60s);
    const std::string output = PelvaneTest::ReadAll(log);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output;

    PelvaneTest::TraceFollower follower(trace.string());
    follower.ReadNew();
    const size_t ended = PelvaneTest::Find(follower.Lines(), "gameover");
    ASSERT_NE(ended, follower.Lines().size()) << follower.Text();
    ASSERT_EQ(follower.Lines()[ended].words.size(), 2u);
    const int64_t score = std::stoll(follower.Lines()[ended].words[1]);

    bool askedClassic = false;
    for (const PelvaneTest::PartnerPeer::Request& request : peer.Requests("prize"))
    {
        EXPECT_TRUE(request.signatureOk) << request.target;
        if (request.target.rfind("/threshold", 0) == 0 && request.query.count("contest") != 0 &&
            request.query.at("contest") == "classic_mode")
            askedClassic = true;
    }
    EXPECT_TRUE(askedClassic) << "no request for the classic contest";
    {
        std::lock_guard<std::mutex> hold(script.lock);
        ASSERT_EQ(script.scores.size(), 1u) << output;
        EXPECT_EQ(script.scores[0].contest, "classic_mode");
        EXPECT_EQ(script.scores[0].score, score);
        EXPECT_EQ(script.scores[0].player, script.player);
        EXPECT_TRUE(script.scores[0].signatureOk);
    }
    EXPECT_EQ(output.find(kSecret), std::string::npos) << "the secret was logged";
    EXPECT_EQ(PelvaneTest::ReadAll(trace).find(kSecret), std::string::npos);
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}

} // namespace
