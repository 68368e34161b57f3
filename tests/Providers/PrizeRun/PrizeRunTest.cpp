// The game against our prize and share peers on 127.0.0.1: `kivastorel
// --headless --fixed-step` with the menu run's script (the title menu, a
// classic game, its results).
//
// Prize: the peer reports the player signed in and rewards covered, and the
// catalogue has the prize page shown after every game. The game asks for the
// classic contest's threshold when the game starts, and from the results
// submits the game's score to the classic contest, signed with the product
// secret, which never shows in the game's output.
//
// Share: a first run finds the results' share button; a second one, the
// same replay, taps it and then the share sheet's "send". The peer gets the
// sentence, the link and a PNG equal, pixel for pixel, to the shell's
// screenshot of the frame the share was started in; the trace tells
// "share 2".
#include "support/Peers/PartnerPeer.h"
#include "support/Peers/PartnerPrize.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/StagedRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    const PelvaneTest::GameCommand command =
        PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, 1400)
            .Add("--data", (folder / "data").string())
            .Add("--touch-script", kFixtures + "/menu-run.touch")
            .Inside(folder)
            .Traced(trace, kSeed)
            .Set("KIVASTOREL_PRIZE_URL", peer.Url("prize"));
    auto scored = [&](const std::vector<PelvaneTest::TraceLine>&) {
        std::lock_guard<std::mutex> hold(script.lock);
        return !script.scores.empty();
    };
    const PelvaneTest::StagedRun ran = PelvaneTest::RunThroughStages("run", command, folder, trace, {scored}, kDeadline);
    const std::string& output = ran.log;
    const size_t ended = PelvaneTest::Find(ran.trace, "gameover");
    ASSERT_NE(ended, ran.trace.size()) << PelvaneTest::ReadAll(trace);
    ASSERT_EQ(ran.trace[ended].words.size(), 2u);
    const int64_t score = std::stoll(ran.trace[ended].words[1]);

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

// The menu run's touches before its results (the quit swipe left out),
// then the extra lines.
std::string TouchesToResults(const std::string& extra)
{
    std::istringstream in(PelvaneTest::ReadAll(kFixtures + "/menu-run.touch"));
    std::string out;
    for (std::string line; std::getline(in, line);)
    {
        int frame = 0;
        if (!line.empty() && line[0] != '#' && std::istringstream(line) >> frame && frame >= 1000)
            continue;
        out += line + "\n";
    }
    return out + extra;
}

// The rectangle of a "KIND:PATH=L,T,R,B" word of a "show" line.
bool FindRect(const PelvaneTest::TraceLine& line, const std::string& word, float rect[4])
{
    for (const std::string& w : line.words)
        if (w.rfind(word + "=", 0) == 0)
            return std::sscanf(w.c_str() + word.size() + 1, "%f,%f,%f,%f", &rect[0], &rect[1], &rect[2], &rect[3]) ==
                   4;
    return false;
}

std::vector<PelvaneTest::TraceLine> RunShare(const std::filesystem::path& folder, const std::string& name,
                                             const std::string& touches, int frames,
                                             const std::vector<int>& screenshots, const std::string& url)
{
    const std::filesystem::path script = folder / (name + ".touch");
    std::ofstream(script) << touches;
    const std::filesystem::path trace = folder / (name + ".trace");
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames)
                                           .Add("--data", (folder / "data").string())
                                           .Add("--touch-script", script.string())
                                           .Inside(folder)
                                           .Traced(trace, kSeed)
                                           .Set("KIVASTOREL_SHARE_URL", url)
                                           .Set("KIVASTOREL_SHARE_LINK", "https://kivastorel.example.invalid/p");
    for (int frame : screenshots)
        command.Screenshot(frame, folder / (name + "-" + std::to_string(frame) + ".png"));
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / (name + "-errors"), kDeadline);
    EXPECT_TRUE(run.RanToTheEnd()) << name << ":\n" << PelvaneTest::Joined(run.output);
    PelvaneTest::TraceFollower follower(trace.string());
    follower.ReadNew();
    return follower.Lines();
}

} // namespace

TEST(PrizeRunTest, TheSharedPictureIsTheScreenshotOfItsFrame)
{
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("share-run");
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/menu-run-data", folder / "data");
    constexpr const char* kKey = "sh4R3kEy9x";
    std::filesystem::create_directories(folder / "save");
    const std::filesystem::path key = folder / "save" / "KeyStore.share_signing_key.txt";
    std::ofstream(key) << kKey;
    ::chmod(key.c_str(), 0600);
    PelvaneTest::PartnerPeer peer;
    PelvaneTest::ShareScript script;
    peer.RequireSignature("share", kKey);
    PelvaneTest::ServeShare(peer, script);

    // Where the results put the share button, and when they are at rest.
    const auto first = RunShare(folder, "find", TouchesToResults(""), 1040, {}, peer.Url("share"));
    const size_t shown = PelvaneTest::Find(first, "show", {"resultsScreen"});
    ASSERT_NE(shown, first.size()) << "the results never came to rest";
    float rect[4] = {};
    ASSERT_TRUE(FindRect(first[shown], "button:scoreSide.score.socialButton", rect)) << first[shown].text;
    const int rest = first[shown].frame;

    // Tap it, then the sheet's "send" (at 170,268 of the 480 x 320 layout).
    const float x = (rect[0] + rect[2]) / 2.0f / 480.0f;
    const float y = (rect[1] + rect[3]) / 2.0f / 320.0f;
    char taps[256];
    std::snprintf(taps, sizeof(taps), "%d down 0 %.4f %.4f\n%d up 0 %.4f %.4f\n%d down 0 0.3542 0.8375\n%d up 0 0.3542 0.8375\n",
                  rest + 10, x, y, rest + 11, x, y, rest + 60, rest + 61);
    std::vector<int> shots;
    for (int frame = rest + 10; frame <= rest + 14; ++frame)
        shots.push_back(frame);
    const auto lines = RunShare(folder, "share", TouchesToResults(taps), rest + 150, shots, peer.Url("share"));

    const size_t command = PelvaneTest::Find(lines, "command", {"ExternalLink", "ShareScore"});
    ASSERT_NE(command, lines.size()) << "the share button was never pressed";
    const int frame = lines[command].frame;
    ASSERT_NE(PelvaneTest::Find(lines, "share", {"2"}), lines.size()) << "no share went out";
    std::vector<PelvaneTest::ShareScript::Share> received;
    {
        std::lock_guard<std::mutex> hold(script.lock);
        received = script.received;
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].signatureOk);
    EXPECT_NE(received[0].text.find("@Kivastorel"), std::string::npos) << received[0].text;
    EXPECT_EQ(received[0].url, "https://kivastorel.example.invalid/p");
    std::vector<uint8_t> sent;
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(PelvaneTest::DecodePng(received[0].png, sent, w, h));
    const std::filesystem::path shot = folder / ("share-" + std::to_string(frame) + ".png");
    ASSERT_TRUE(std::filesystem::exists(shot)) << "the share started in frame " << frame;
    std::vector<uint8_t> screenshot;
    uint32_t sw = 0;
    uint32_t sh = 0;
    ASSERT_TRUE(PelvaneTest::DecodePng(PelvaneTest::ReadAll(shot), screenshot, sw, sh));
    EXPECT_EQ(w, sw);
    EXPECT_EQ(h, sh);
    EXPECT_TRUE(sent == screenshot) << "the shared picture is not the screenshot of frame " << frame;
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}
