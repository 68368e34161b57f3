// The free-starfruit offer end to end: `kivastorel --headless --fixed-step`
// on a fresh save against our reward-list network on 127.0.0.1 (the other
// reward networks have no address and stay off).
//
// The touch script taps, over and over, the top bar's free-starfruit button
// and the spot where the pre-screen's watch button and, once the video was
// earned, its collect button sit; a tap on a button that is not there (the
// free button disabled until the network offers a video, the pre-screen not
// open) does nothing, and neither tap is near the ad screen's close button.
// So the player opens the offer as soon as there is a video, watches it to
// its end, and collects.
//
// Run 1: "video V earned" for the view the network confirmed, then
// "wallet 1 +5 T"; the saved wallet holds the transaction "video:V".
// Run 2, on the same save, the network offering V again: "video V refused",
// and no wallet line.
#include "support/Peers/PartnerPeer.h"
#include "support/Peers/PartnerRewards.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/SaveContainer.h"
#include "support/Runs/StagedRun.h"

#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::Find;
using PelvaneTest::PartnerPeer;
using PelvaneTest::PartnerRewards;
using PelvaneTest::TraceLine;

namespace
{

constexpr const char* kSeed = "20261217";
// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 300s;

// The taps, in the 480 x 320 view: the free-starfruit button's centre
// (368,16), and (240,215), inside both the watch button (218-262 x 190-234)
// and the collect button (185-295 x 188-224), in the title menu's empty band
// between the classic fruit and its label.
void WriteTouches(const std::filesystem::path& file)
{
    std::ofstream out(file);
    out << "# Free starfruit, then watch or collect, every 40 frames.\n";
    for (int frame = 120; frame < 60000; frame += 40)
    {
        out << frame << " down 0 0.7667 0.0500\n" << frame + 2 << " up 0 0.7667 0.0500\n";
        out << frame + 20 << " down 0 0.5000 0.6719\n" << frame + 22 << " up 0 0.5000 0.6719\n";
    }
}

class VideoRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("video-run");
        WriteTouches(folder / "video.touch");
    }

    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    // Runs the game until done holds for the trace so far, then ends it
    // with SIGTERM; it must end cleanly.
    std::vector<TraceLine> Play(const std::string& name, const std::function<bool(const std::vector<TraceLine>&)>& done)
    {
        const std::filesystem::path trace = folder / (name + ".trace");
        const PelvaneTest::GameCommand command =
            PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt)
                .Add("--data", KIVASTOREL_DATA_DIR)
                .Add("--touch-script", (folder / "video.touch").string())
                .Inside(folder)
                .Traced(trace, kSeed)
                .Set("KIVASTOREL_REWARD_LIST_URL", peer.Url("reward_list"))
                .Set("KIVASTOREL_REWARD_DEBUG_LOG", "1");
        const PelvaneTest::StagedRun ran = PelvaneTest::RunThroughStages(name, command, folder, trace, {done}, kDeadline);
        std::string asked;
        for (const PartnerPeer::Request& request : peer.Requests("reward_list"))
            asked += request.method + " " + request.target + "\n";
        EXPECT_TRUE(ran.reached) << "The network was asked:\n" << asked;
        return ran.trace;
    }

    PartnerPeer peer;
    std::filesystem::path folder;
};

size_t Count(const std::vector<TraceLine>& lines, const std::string& kind)
{
    size_t count = 0;
    for (const TraceLine& line : lines)
        count += line.kind == kind ? 1 : 0;
    return count;
}

} // namespace

TEST_F(VideoRunTest, AWatchedVideoIsEarnedCollectedAndPaidOnceAcrossARestart)
{
    PartnerRewards::Script script;
    script.seconds = 3.0;
    PartnerRewards rewards(peer, "reward_list", script);

    const std::vector<TraceLine> one = Play("run1", [](const std::vector<TraceLine>& lines) {
        const size_t earned = Find(lines, "video");
        return earned < lines.size() && Find(lines, "wallet", {"1", "+5"}, earned) < lines.size();
    });
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(rewards.Earned().empty());
    const std::string view = rewards.Earned().front();
    const size_t earned = Find(one, "video", {view, "earned"});
    ASSERT_LT(earned, one.size()) << PelvaneTest::ReadAll(folder / "run1.trace");
    EXPECT_EQ(Find(one, "video", {}), earned) << "no video line before the earned one";
    const size_t paid = Find(one, "wallet", {"1", "+5"}, earned);
    ASSERT_LT(paid, one.size());
    EXPECT_EQ(Count(one, "wallet"), 1u);
    ASSERT_EQ(one[paid].words.size(), 3u);
    EXPECT_GE(std::stoi(one[paid].words[2]), 5) << "the total after it";
    // The collect came after the video ended (the pre-screen was shown).
    EXPECT_LT(Find(one, "show", {"rewardedAdPreScreen"}), earned);
    const std::optional<std::string> wallet = PelvaneTest::ReadFromSave(folder / "save", "wallet.json");
    ASSERT_TRUE(wallet.has_value());
    EXPECT_NE(wallet->find("\"video:" + view + "\""), std::string::npos) << *wallet;

    // Run 2: the network offers the paid view again; the game refuses it
    // and pays nothing.
    peer.SetHostile("reward_list", PartnerPeer::Hostile::Replay);
    const std::vector<TraceLine> two = Play("run2", [&](const std::vector<TraceLine>& lines) {
        return Find(lines, "video", {view, "refused"}) < lines.size();
    });
    EXPECT_LT(Find(two, "video", {view, "refused"}), two.size());
    EXPECT_EQ(Count(two, "wallet"), 0u) << PelvaneTest::ReadAll(folder / "run2.trace");
    EXPECT_EQ(Find(two, "video", {view, "earned"}), two.size());
}
