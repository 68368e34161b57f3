// The program started with an address, as a desktop entry hands it over: a
// deep link to the purchase screen shows it (in the trace and on screen), one
// to the shop turns its list to the item it names, one that starts a game
// starts an arcade game, and neither an address that asks
// for starfruit nor an over-long one gives or does anything.
#include "Picture/Formats/PngFile.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using PelvaneTest::TraceLine;

namespace
{

constexpr int kFrames = 600;
constexpr int kPictureFrame = 590;
constexpr const char* kSeed = "20261214";
constexpr std::chrono::milliseconds kDeadline{300000};

struct LinkRun : PelvaneTest::GameRun
{
    std::vector<TraceLine> trace;
    std::vector<uint8_t> pixels;
};

LinkRun RunWith(const std::filesystem::path& folder, const std::string& url, const std::string& touches = "")
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path trace = folder / "run.trace";
    const std::filesystem::path png = folder / "picture.png";
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames)
                                           .Add("--data", KIVASTOREL_DATA_DIR)
                                           .Inside(folder)
                                           .Screenshot(kPictureFrame, png)
                                           .Traced(trace, kSeed);
    if (!touches.empty())
    {
        const std::filesystem::path script = folder / "run.touch";
        std::ofstream(script) << touches;
        command.Add("--touch-script", script.string());
    }
    if (!url.empty())
        command.options.push_back(url);
    LinkRun run{PelvaneTest::RunGame(command, folder / "errors.txt", kDeadline), {}, {}};
    run.trace = PelvaneTest::ParseAll(PelvaneTest::ReadLines(trace.string()));
    uint32_t width = 0;
    uint32_t height = 0;
    if (!Pelvane::PngFile::ReadRGBA8(png.c_str(), run.pixels, width, height))
        run.pixels.clear();
    return run;
}

size_t Count(const std::vector<TraceLine>& lines, const std::string& kind, const std::vector<std::string>& words = {})
{
    size_t count = 0;
    for (size_t at = PelvaneTest::Find(lines, kind, words); at < lines.size();
         at = PelvaneTest::Find(lines, kind, words, at + 1))
        ++count;
    return count;
}

class DeepLinkRunTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = PelvaneTest::FreshRunFolder("deeplink-run"); }
    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    std::filesystem::path folder;
};

} // namespace

TEST_F(DeepLinkRunTest, AnAddressOpensThePurchaseScreenAndItShows)
{
    const LinkRun plain = RunWith(folder / "plain", "");
    const LinkRun linked = RunWith(folder / "linked", "kivastorel://open/DeepLink?openScreen=IAPScreen");
    ASSERT_TRUE(plain.RanToTheEnd()) << PelvaneTest::Joined(plain.output);
    ASSERT_TRUE(linked.RanToTheEnd()) << PelvaneTest::Joined(linked.output);

    EXPECT_LT(PelvaneTest::Find(linked.trace, "deeplink", {"url", "iapScreen", "run"}), linked.trace.size());
    EXPECT_LT(PelvaneTest::Find(linked.trace, "show", {"iapScreen"}), linked.trace.size());
    EXPECT_EQ(PelvaneTest::Find(plain.trace, "show", {"iapScreen"}), plain.trace.size());

    // The picture of the same frame differs from the run without the address
    // over a good part of the screen: the purchase screen covers it.
    ASSERT_FALSE(plain.pixels.empty());
    ASSERT_EQ(plain.pixels.size(), linked.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i + 3 < plain.pixels.size(); i += 4)
    {
        int delta = 0;
        for (size_t c = 0; c < 3; ++c)
            delta += std::abs(plain.pixels[i + c] - linked.pixels[i + c]);
        if (delta > 24)
            ++differing;
    }
    EXPECT_GT(differing, plain.pixels.size() / 4 / 10);
}

TEST_F(DeepLinkRunTest, AnAddressStartsAnArcadeGame)
{
    const LinkRun run = RunWith(folder, "kivastorel://open/DeepLink?startGame=arcade");
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const size_t linked = PelvaneTest::Find(run.trace, "deeplink", {"url", "startGame", "run"});
    ASSERT_LT(linked, run.trace.size());
    EXPECT_LT(PelvaneTest::Find(run.trace, "start", {"ARCADE"}, linked), run.trace.size());
}

// A link whose parameters name the shop and an item opens the shop at that
// item's page (the last of the list), once.
TEST_F(DeepLinkRunTest, AnAddressOpensTheShopAtItsItem)
{
    const LinkRun run = RunWith(
        folder, "kivastorel://open/DeepLink?openScreen=senseiScreen&targetScreen=senseiScreen&targetItem=20002");
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const size_t linked = PelvaneTest::Find(run.trace, "deeplink", {"url", "senseiScreen", "run"});
    ASSERT_LT(linked, run.trace.size());
    const size_t item = PelvaneTest::Find(run.trace, "shop-item", {"20002"}, linked);
    EXPECT_LT(item, run.trace.size());
    EXPECT_LT(PelvaneTest::Find(run.trace, "show", {"senseiScreen"}, linked), run.trace.size());
    EXPECT_EQ(Count(run.trace, "shop-item", {}), 1u);
}

// The starfruit screen's restore button asks the store and tells the player
// what came of it: payments are off in this run, so a dialog says that
// nothing can be restored now.
TEST_F(DeepLinkRunTest, TheRestoreButtonTellsThePlayerWhatCameOfIt)
{
    // The button at the screen's top right: (407, 75) of the 480 x 320 UI.
    const LinkRun run = RunWith(folder, "kivastorel://open/DeepLink?openScreen=IAPScreen",
                                "400 down 0 0.8479 0.2344\n404 up 0 0.8479 0.2344\n");
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const size_t shown = PelvaneTest::Find(run.trace, "show", {"iapScreen"});
    ASSERT_LT(shown, run.trace.size());
    ASSERT_LT(run.trace[shown].frame, 400) << "the screen came too late for the tap";
    const size_t asked = PelvaneTest::Find(run.trace, "command", {"ExternalLink", "RestorePurchases"}, shown);
    ASSERT_LT(asked, run.trace.size());
    EXPECT_LT(PelvaneTest::Find(run.trace, "restore", {"off"}, asked), run.trace.size());
    const size_t dialog = PelvaneTest::Find(run.trace, "dialog", {"restore"}, asked);
    ASSERT_LT(dialog, run.trace.size());
    EXPECT_LT(PelvaneTest::Find(run.trace, "dialog-shown", {"1"}, dialog), run.trace.size());
}

TEST_F(DeepLinkRunTest, AddressesThatGiveStarfruitOrAreTooLongDoNothing)
{
    const std::string longUrl = "kivastorel://open/DeepLink?openScreen=IAPScreen&pad=" + std::string(3072, 'x');
    const std::string urls[] = {
        "kivastorel://open/DeepLink?giveCurrency=500",
        "kivastorel://open/DeepLink?giveCurrency=500&notificationId=1&openScreen=lorrikCart",
        longUrl,
    };
    int index = 0;
    for (const std::string& url : urls)
    {
        const LinkRun run = RunWith(folder / std::to_string(index++), url);
        ASSERT_TRUE(run.RanToTheEnd()) << url.substr(0, 80) << PelvaneTest::Joined(run.output);
        EXPECT_EQ(Count(run.trace, "gift", {"", "", "", "paid"}), 0u) << url.substr(0, 80);
        EXPECT_EQ(Count(run.trace, "wallet", {"1"}), 0u) << url.substr(0, 80);
        EXPECT_EQ(PelvaneTest::Find(run.trace, "show", {"iapScreen"}), run.trace.size()) << url.substr(0, 80);
    }
}
