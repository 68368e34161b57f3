// The extras menu out of the box: `kivastorel --headless` at the real clock
// with the shipped settings (no news server, no video feed), a touch script
// from the title to the extras menu, its news, back, and its video.
//
// Headless there is no window a page could be laid over: the news screen
// shows the data folder's news drawn by the game (its title, in the string
// table's words, which are also the page's title) and no error text. The
// video is the data folder's own clip: it becomes ready, and the
// screenshots show its wood colour and fruit inside the player.
#include "Picture/Formats/PngFile.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using PelvaneTest::TraceLine;

namespace
{

constexpr int kExtrasFrame = 80;
constexpr int kNewsFrame = 140;
constexpr int kNewsShot = 200;
constexpr int kNewsCloseFrame = 220;
constexpr int kVideoFrame = 270;
constexpr int kFirstVideoShot = 330;
constexpr int kLastVideoShot = 450;
constexpr int kFrames = 470;
constexpr std::chrono::milliseconds kDeadline{55000};

// The 480 x 320 workspace: the news panel's title box, the video player.
constexpr int kTitleLeft = 40, kTitleTop = 52, kTitleRight = 440, kTitleBottom = 88;
constexpr int kBodyLeft = 40, kBodyTop = 100, kBodyRight = 440, kBodyBottom = 290;
constexpr int kPlayerLeft = 80, kPlayerTop = 60, kPlayerWidth = 320, kPlayerHeight = 180;
// The news title's yellow and the clip's wood.
constexpr int kTitle[] = {255, 214, 64};
constexpr int kWood[] = {107, 58, 26};

void Tap(std::ofstream& script, int frame, double x, double y)
{
    script << frame << " down 0 " << x / 480.0 << " " << y / 320.0 << "\n";
    script << frame + 4 << " up 0 " << x / 480.0 << " " << y / 320.0 << "\n";
}

struct Shot
{
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;

    // The pixels of the workspace's rectangle within tolerance of colour.
    int Count(int left, int top, int right, int bottom, const int colour[3], int tolerance) const
    {
        int count = 0;
        const int x0 = left * int(width) / 480, x1 = right * int(width) / 480;
        const int y0 = top * int(height) / 320, y1 = bottom * int(height) / 320;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * 4];
                if (std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
                    std::abs(p[2] - colour[2]) <= tolerance)
                    ++count;
            }
        return count;
    }
    int Area(int left, int top, int right, int bottom) const
    {
        return ((right - left) * int(width) / 480) * ((bottom - top) * int(height) / 320);
    }
};

bool ReadShot(const std::filesystem::path& png, Shot& shot)
{
    return Pelvane::PngFile::ReadRGBA8(png.c_str(), shot.pixels, shot.width, shot.height);
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExtrasRunTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = PelvaneTest::FreshRunFolder("extras-run"); }
    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    std::filesystem::path folder;
};

TEST_F(ExtrasRunTest, TheShippedNewsAndVideoShowFromTheDataFolder)
{
    // The shipped settings name no news server and no video feed.
    const std::string settings = ReadText(std::filesystem::path(KIVASTOREL_DATA_DIR) / "Config" / "settings.cfg");
    for (const char* key : {"social_page_url", "web_content_base", "video_feed_base", "video_media_base"})
        EXPECT_TRUE(std::regex_search(settings, std::regex(std::string("\n") + key + " =\n"))) << key;
    // The data folder's page carries the title the screen shows.
    const std::string page = ReadText(std::filesystem::path(KIVASTOREL_DATA_DIR) / "news" / "index_english_us.html");
    EXPECT_NE(page.find("<title>Kivastorel news</title>"), std::string::npos) << page;

    const std::filesystem::path script = folder / "extras.touch";
    {
        std::ofstream out(script);
        out << "# The title's extras button, the news, its close button, the video.\n";
        Tap(out, kExtrasFrame, 34, 74);
        Tap(out, kNewsFrame, 160, 170);
        Tap(out, kNewsCloseFrame, 450, 22);
        Tap(out, kVideoFrame, 320, 170);
    }
    const std::filesystem::path trace = folder / "run.trace";
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames);
    // The real clock: the video plays in wall time.
    command.options.erase(std::remove(command.options.begin(), command.options.end(), "--fixed-step"),
                          command.options.end());
    command.Add("--data", KIVASTOREL_DATA_DIR)
        .Add("--touch-script", script.string())
        .Inside(folder)
        .Traced(trace, "20261218")
        .Set("KIVASTOREL_LANGUAGE", "en")
        .Screenshot(kNewsShot, folder / "news.png");
    for (int frame = kFirstVideoShot; frame <= kLastVideoShot; frame += 20)
        command.Screenshot(frame, folder / ("video-" + std::to_string(frame) + ".png"));
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "errors.txt", kDeadline);
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const std::vector<TraceLine> t = PelvaneTest::ParseAll(PelvaneTest::ReadLines(trace.string()));

    // The news: no window for a page, so the game's own news; never the
    // error text.
    const size_t news = PelvaneTest::Find(t, "show", {"htmlViewScreen"});
    ASSERT_LT(news, t.size()) << "the news button did not bring the news screen";
    const size_t noWindow = PelvaneTest::Find(t, "web", {"3", "OnHTMLNoWindow"});
    ASSERT_LT(noWindow, t.size());
    EXPECT_LT(t[noWindow].frame, kNewsShot);
    EXPECT_EQ(PelvaneTest::Find(t, "web", {"3", "OnHTMLError"}), t.size());
    Shot shot;
    ASSERT_TRUE(ReadShot(folder / "news.png", shot));
    // The title's letters in its box, the panel's cream text below it.
    const int titlePixels = shot.Count(kTitleLeft, kTitleTop, kTitleRight, kTitleBottom, kTitle, 40);
    EXPECT_GT(titlePixels, shot.Area(kTitleLeft, kTitleTop, kTitleRight, kTitleBottom) / 40);
    const int panel[] = {92, 46, 18};
    EXPECT_GT(shot.Count(kBodyLeft, kBodyTop, kBodyRight, kBodyBottom, panel, 10),
              shot.Area(kBodyLeft, kBodyTop, kBodyRight, kBodyBottom) / 2);

    // The video: the data folder's clip, ready within the player's time-out.
    const size_t launched = PelvaneTest::Find(t, "video", {"1"});
    ASSERT_LT(launched, t.size()) << "the video button did not launch the player";
    const size_t ready = PelvaneTest::Find(t, "video", {"2", "OnVideoFinishedLoading"}, launched);
    ASSERT_LT(ready, t.size()) << "the data folder's video never became ready";
    EXPECT_EQ(PelvaneTest::Find(t, "video", {"3"}), t.size());
    EXPECT_EQ(PelvaneTest::Find(t, "video", {"4"}), t.size());
    int playing = 0;
    for (int frame = kFirstVideoShot; frame <= kLastVideoShot; frame += 20)
    {
        if (frame <= t[ready].frame + 1 || !ReadShot(folder / ("video-" + std::to_string(frame) + ".png"), shot))
            continue;
        ++playing;
        // Mostly the clip's wood, with fruit over it.
        const int right = kPlayerLeft + kPlayerWidth, bottom = kPlayerTop + kPlayerHeight;
        const int area = shot.Area(kPlayerLeft, kPlayerTop, right, bottom);
        const int wood = shot.Count(kPlayerLeft, kPlayerTop, right, bottom, kWood, 16);
        EXPECT_GT(wood, area / 2) << "frame " << frame;
        EXPECT_LT(wood, area * 99 / 100) << "frame " << frame;
    }
    EXPECT_GE(playing, 2) << "ready in frame " << t[ready].frame;
}

} // namespace
