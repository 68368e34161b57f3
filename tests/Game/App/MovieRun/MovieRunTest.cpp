// The intro video end to end: `kivastorel --headless` at the real clock,
// its video settings on the media peer, a touch script from the title to
// the extras menu ("extrasButton"), to the video ("videoButton") and back
// out with the close button; the player's back end is loaded then, once.
// The trace shows the launch, the video ready within the player's 3 s and
// the dismissal; the screenshots taken while it plays show the clip's
// frames in rising order inside the player, with the screen's close button
// around it. A peer that never answers in time ends in the time-out; one
// that answers after it plays the video after all.
#include "Picture/Formats/PngFile.h"
#include "support/Peers/MediaClips.h"
#include "support/Peers/MediaPeer.h"
#include "support/Runs/GameRun.h"
#include "tools/clipwrite/ClipCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using PelvaneTest::MediaClips;
using PelvaneTest::MediaPeer;
using PelvaneTest::TraceLine;

namespace
{

// The frames of the touch script (the title is up by frame 60 or so, each
// menu's animation takes a third of a second).
constexpr int kExtrasFrame = 80;
constexpr int kVideoFrame = 140;
constexpr int kCloseFrame = 420;
constexpr int kFrames = 450;
// Screenshots while the video plays, every few frames: the test reads
// those taken after the trace says it was ready.
constexpr int kFirstShot = 150;
constexpr int kShotEvery = 10;
constexpr std::chrono::milliseconds kDeadline{55000};
// The player's time-out, in frames at the shell's 60 a second at most.
constexpr int kReadyFrames = 3 * 60;

// The 480 x 320 workspace's rectangles: the player, and the close button.
constexpr int kPlayerLeft = 80, kPlayerTop = 60, kPlayerWidth = 320, kPlayerHeight = 180;
constexpr int kCloseX = 30, kCloseY = 28;
// A point of the close button's panel beside its arrow.
constexpr int kClosePanelX = 16, kClosePanelY = 20;

void Tap(std::ofstream& script, int frame, double x, double y)
{
    script << frame << " down 0 " << x / 480.0 << " " << y / 320.0 << "\n";
    script << frame + 4 << " up 0 " << x / 480.0 << " " << y / 320.0 << "\n";
}

struct Shot
{
    int frame = 0;
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;

    const uint8_t* At(int uiX, int uiY) const
    {
        const int x = uiX * static_cast<int>(width) / 480;
        const int y = uiY * static_cast<int>(height) / 320;
        return &pixels[(static_cast<size_t>(y) * width + x) * 4];
    }
    // The clip's code inside the player's rectangle; -1 for none.
    int PlayerCode() const
    {
        const int w = kPlayerWidth * static_cast<int>(width) / 480;
        const int h = kPlayerHeight * static_cast<int>(height) / 320;
        return ClipCode::Read(At(kPlayerLeft, kPlayerTop), w, h, static_cast<int>(width), true);
    }
};

struct VideoRun
{
    PelvaneTest::GameRun run;
    std::vector<TraceLine> trace;
    std::vector<Shot> shots;
};

VideoRun RunMovie(const std::filesystem::path& folder, const MediaPeer& peer, bool screenshots,
                  int closeFrame = kCloseFrame, int frames = kFrames)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "video.touch";
    {
        std::ofstream out(script);
        out << "# The title's extras button, the extras menu's video button, the close button.\n";
        Tap(out, kExtrasFrame, 34, 74);
        Tap(out, kVideoFrame, 320, 170);
        Tap(out, closeFrame, kCloseX, kCloseY);
    }
    const std::filesystem::path trace = folder / "run.trace";
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames);
    // The real clock: the video plays in wall time.
    command.options.erase(std::remove(command.options.begin(), command.options.end(), "--fixed-step"),
                          command.options.end());
    command.Add("--data", KIVASTOREL_DATA_DIR)
        .Add("--touch-script", script.string())
        .Inside(folder)
        .Traced(trace, "20261217")
        .Set("KIVASTOREL_VIDEO_FEED_BASE", MediaClips::FeedBase(peer))
        .Set("KIVASTOREL_VIDEO_MEDIA_BASE", MediaClips::MediaBase(peer));
    for (int frame = kFirstShot; screenshots && frame <= closeFrame - kShotEvery; frame += kShotEvery)
        command.Screenshot(frame, folder / ("shot-" + std::to_string(frame) + ".png"));

    VideoRun result;
    result.run = PelvaneTest::RunGame(command, folder / "errors.txt", kDeadline);
    result.trace = PelvaneTest::ParseAll(PelvaneTest::ReadLines(trace.string()));
    for (int frame = kFirstShot; screenshots && frame <= closeFrame - kShotEvery; frame += kShotEvery)
    {
        Shot shot;
        shot.frame = frame;
        const std::filesystem::path png = folder / ("shot-" + std::to_string(frame) + ".png");
        if (Pelvane::PngFile::ReadRGBA8(png.c_str(), shot.pixels, shot.width, shot.height))
            result.shots.push_back(std::move(shot));
    }
    return result;
}

class MovieRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder(std::string("movie-run-") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(MediaClips::Clip().empty()) << "the build did not make the test clip";
        MediaClips::ServeVideo(peer);
    }
    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    std::filesystem::path folder;
    MediaPeer peer;
};

TEST_F(MovieRunTest, TheVideoPlaysInThePlayerAndClosesFromTheTitlesExtras)
{
    const VideoRun run = RunMovie(folder, peer, true);
    ASSERT_TRUE(run.run.RanToTheEnd()) << PelvaneTest::Joined(run.run.output);
    // The player's back end came with the video, from the media views' module.
    EXPECT_EQ(std::count_if(run.run.output.begin(), run.run.output.end(),
                            [](const std::string& line) { return line.find("media views: loaded") != std::string::npos; }),
              1)
        << PelvaneTest::Joined(run.run.output);

    const size_t movie = PelvaneTest::Find(run.trace, "show", {"movieScreen"});
    ASSERT_LT(movie, run.trace.size()) << "the video button did not bring the movie screen";
    const size_t launched = PelvaneTest::Find(run.trace, "video", {"1"});
    ASSERT_LT(launched, run.trace.size());
    const size_t ready = PelvaneTest::Find(run.trace, "video", {"2", "OnVideoFinishedLoading"}, launched);
    ASSERT_LT(ready, run.trace.size()) << "the video never became ready";
    const int launchFrame = run.trace[launched].frame;
    const int readyFrame = run.trace[ready].frame;
    // Within the player's time-out (no "OnVideoTimeOut" came first).
    EXPECT_EQ(PelvaneTest::Find(run.trace, "video", {"4"}), run.trace.size());
    EXPECT_EQ(PelvaneTest::Find(run.trace, "video", {"3"}), run.trace.size());
    EXPECT_LE(readyFrame - launchFrame, kReadyFrames);
    // The peer was asked for the entry and the media of "intro".
    EXPECT_TRUE(peer.WaitForRequest("/feeds/api/videos/intro?v=2", std::chrono::seconds(1)));
    EXPECT_TRUE(peer.WaitForRequest(MediaClips::MediaPath("intro"), std::chrono::seconds(1)));

    // Three pictures after the ready frame: rising codes in the player, and
    // the close button to its upper left, not covered.
    std::vector<const Shot*> playing;
    for (const Shot& shot : run.shots)
        if (shot.frame > readyFrame + 1 && shot.frame < kCloseFrame && playing.size() < 3)
            playing.push_back(&shot);
    ASSERT_EQ(playing.size(), 3u) << "ready in frame " << readyFrame;
    int previous = -1;
    for (const Shot* shot : playing)
    {
        const int code = shot->PlayerCode();
        EXPECT_GT(code, previous) << "frame " << shot->frame;
        previous = code;
        const uint8_t* close = shot->At(kClosePanelX, kClosePanelY);
        const uint8_t* shade = shot->At(kClosePanelX, 150);
        EXPECT_GT(std::abs(close[0] - shade[0]) + std::abs(close[1] - shade[1]) + std::abs(close[2] - shade[2]), 60)
            << "frame " << shot->frame;
    }

    // The close button dismisses the player, then the screen goes.
    const size_t dismissed = PelvaneTest::Find(run.trace, "video", {"0"}, ready);
    ASSERT_LT(dismissed, run.trace.size());
    EXPECT_GE(run.trace[dismissed].frame, kCloseFrame);
    EXPECT_LT(PelvaneTest::Find(run.trace, "remove", {"movieScreen"}, dismissed), run.trace.size());
}

TEST_F(MovieRunTest, APeerTooSlowForThePlayerEndsInTheTimeOut)
{
    peer.SetHostile("/", MediaPeer::Hostile::Slow);
    const VideoRun run = RunMovie(folder, peer, false);
    ASSERT_TRUE(run.run.RanToTheEnd()) << PelvaneTest::Joined(run.run.output);
    const size_t launched = PelvaneTest::Find(run.trace, "video", {"1"});
    ASSERT_LT(launched, run.trace.size());
    const size_t timedOut = PelvaneTest::Find(run.trace, "video", {"4", "OnVideoTimeOut"}, launched);
    ASSERT_LT(timedOut, run.trace.size());
    EXPECT_EQ(PelvaneTest::Find(run.trace, "video", {"2"}), run.trace.size());
    EXPECT_LT(PelvaneTest::Find(run.trace, "video", {"0"}, timedOut), run.trace.size());
}

// An entry that comes only once the player has timed out (but before the
// view gives up): the time-out is told, then the video becomes ready after
// all and its picture shows in the player, where none showed before.
TEST_F(MovieRunTest, AVideoReadyAfterTheTimeOutPlaysAfterAll)
{
    // The entry is held until the trace says the player timed out.
    const std::filesystem::path trace = folder / "run.trace";
    peer.Route("GET", MediaClips::FeedPath("intro"), [trace](const MediaPeer::Request&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (PelvaneTest::ReadAll(trace).find("OnVideoTimeOut") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return MediaPeer::Reply{200, MediaClips::Feed("intro.xml"), "application/atom+xml", {}};
    });
    constexpr int kLateClose = 900;
    const VideoRun run = RunMovie(folder, peer, true, kLateClose, kLateClose + 30);
    ASSERT_TRUE(run.run.RanToTheEnd()) << PelvaneTest::Joined(run.run.output);
    const size_t timedOut = PelvaneTest::Find(run.trace, "video", {"4", "OnVideoTimeOut"});
    ASSERT_LT(timedOut, run.trace.size());
    const size_t ready = PelvaneTest::Find(run.trace, "video", {"2", "OnVideoFinishedLoading"}, timedOut);
    ASSERT_LT(ready, run.trace.size()) << "the late video never became ready";
    // No picture in the player while it waited; the clip's once ready.
    const int readyFrame = run.trace[ready].frame;
    int before = 0;
    int after = 0;
    for (const Shot& shot : run.shots)
    {
        if (shot.frame > readyFrame + 1)
        {
            EXPECT_GE(shot.PlayerCode(), 0) << "no picture in the player in frame " << shot.frame;
            ++after;
        }
        else if (shot.frame < run.trace[timedOut].frame)
        {
            EXPECT_LT(shot.PlayerCode(), 0) << "a picture before the video was ready, in frame " << shot.frame;
            ++before;
        }
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0) << "ready in frame " << readyFrame;
    EXPECT_LT(PelvaneTest::Find(run.trace, "video", {"0"}, ready), run.trace.size());
}

} // namespace
