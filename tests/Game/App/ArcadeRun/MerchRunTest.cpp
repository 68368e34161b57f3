// The toy store through the whole program, against a merchandise server of
// its own: the merchpeer program on 127.0.0.1, and `kivastorel --headless
// --fixed-step --save DIR --touch-script` at 480 x 320 with the settings
// "merch_catalogue_url" and "merch_order_url" pointing at it. The toy store
// button opens the store from the title menu; once the catalogue is listed,
// two drags turn the list to the two plush toys and the add button puts each
// in the basket; the basket opens and its e-mail button orders them.
//
// The run's data has the toy store screen with its address field already
// holding an address (the text input keeps the text its screen gives it)
// that looks like more form fields: it must reach the server as one value
// of one field, in the one POST of the order.
#include "ArcadeRunSupport.h"
#include "support/Runs/ChildProcess.h"
#include "support/Runs/StagedRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

namespace fs = std::filesystem;

constexpr const char* kAddress = "x&items[0][quantity]=99@a.b";
constexpr const char* kAddressInXml = "x&amp;items[0][quantity]=99@a.b";

// Frames of the run. The title menu rests by 70; the catalogue comes from
// the server while the program runs at its own pace, so the list is given
// hundreds of frames to fill and the test checks that it had been listed
// before the first drag.
constexpr int kStoreTap = 100;
constexpr int kFirstDrag = 700;
constexpr int kFirstAdd = 760;
constexpr int kSecondDrag = 820;
constexpr int kSecondAdd = 880;
constexpr int kBasketTap = 940;
constexpr int kOrderTap = 1000;
constexpr int kListShot = kFirstDrag - 10;
// The basket before the order, for a person to look at when a test fails.
constexpr int kBasketShot = kOrderTap - 10;

// The list on the left of the toy store.
constexpr Rect kList{20, 54, 240, 254};

// The toy store screen of the build with the address field holding text.
bool WriteScreenWithAddress(const fs::path& xml)
{
    std::string text = PelvaneTest::ReadAll(fs::path(KIVASTOREL_SOURCE_DATA_DIR) / "screens/parvelleScreen.xml");
    const std::string field = "Id=\"emailField\">";
    const size_t at = text.find(field);
    if (at == std::string::npos)
        return false;
    const std::string empty = "<property name=\"text\" value=\"\"/>";
    const size_t value = text.find(empty, at);
    if (value == std::string::npos || value > text.find("</component>", at))
        return false;
    text.replace(value, empty.size(), std::string("<property name=\"text\" value=\"") + kAddressInXml + "\"/>");
    std::ofstream(xml) << text;
    return true;
}

// The text with its %XX escapes undone (merchpeer's record lines).
std::string Unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

class MerchRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("merch-run");
        fs::create_directories(folder / "overlay/ui/screens");
        ASSERT_TRUE(WriteScreenWithAddress(folder / "parvelleScreen.xml")) << "the toy store screen has changed";
        const PelvaneTest::GameRun compiled = PelvaneTest::RunGame(
            PelvaneTest::GameCommand{UISCREENWRITE_PATH,
                                     {"--data", KIVASTOREL_SOURCE_DATA_DIR, (folder / "parvelleScreen.xml").string(),
                                      (folder / "overlay/ui/screens/parvelleScreen.uiscreen").string()},
                                     {}},
            folder / "uiscreenwrite-errors", kDeadline);
        ASSERT_TRUE(compiled.RanToTheEnd()) << PelvaneTest::Joined(compiled.output);
        OverlayDataFolder(KIVASTOREL_DATA_DIR, folder / "overlay", folder / "data");

        ASSERT_TRUE(peer.Start({MERCHPEER_PROGRAM}, (folder / "merchpeer-errors").string()));
        std::string first;
        ASSERT_TRUE(peer.ReadLine(first, std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline)))
            << PelvaneTest::ReadAll(folder / "merchpeer-errors");
        std::istringstream words(first);
        int port = 0;
        std::string catalogue;
        std::string orders;
        words >> port >> catalogue >> orders;
        ASSERT_GT(port, 0) << first;

        Strokes touches("The merchandise run's touches (tests/Game/App/ArcadeRun)");
        touches.Tap(kStoreTap, 446.0 / 480, 122.0 / 320)
            .Drag(kFirstDrag, 10, 200.0 / 480, 154.0 / 320, 50.0 / 480, 154.0 / 320)
            .Tap(kFirstAdd, 300.0 / 480, 282.0 / 320)
            .Drag(kSecondDrag, 10, 200.0 / 480, 154.0 / 320, 50.0 / 480, 154.0 / 320)
            .Tap(kSecondAdd, 300.0 / 480, 282.0 / 320)
            .Tap(kBasketTap, 420.0 / 480, 282.0 / 320)
            .Tap(kOrderTap, 170.0 / 480, 254.0 / 320)
            .Write(folder / "run.touch");
        PelvaneTest::GameCommand command =
            ArcadeCommand(folder / "data", folder / "run.trace", folder / "run-waves.trace", std::nullopt)
                .Add("--touch-script", (folder / "run.touch").string())
                .Set("KIVASTOREL_MERCH_CATALOGUE_URL", catalogue)
                .Set("KIVASTOREL_MERCH_ORDER_URL", orders)
                .Inside(folder);
        for (int frame : {kListShot, kBasketShot})
            command.Screenshot(frame, Shot(frame));
        const auto seen = [](const char* word) {
            return [word](const std::vector<TraceLine>& lines) {
                return PelvaneTest::Find(lines, "merch", {word}) < lines.size();
            };
        };
        ran = PelvaneTest::RunThroughStages("run", command, folder, folder / "run.trace",
                                            {seen("listed"), seen("mailSuccess")}, kDeadline);

        // The peer's records, once it has stopped.
        peer.Signal(SIGTERM);
        for (std::string line; peer.ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));)
            records.push_back(line);
        peerStatus = peer.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    static fs::path Shot(int frame) { return folder / ("frame-" + std::to_string(frame) + ".png"); }

    static int FrameOf(const std::string& kind, const std::vector<std::string>& words)
    {
        const size_t i = PelvaneTest::Find(ran.trace, kind, words);
        return i < ran.trace.size() ? ran.trace[i].frame : -1;
    }

    static inline fs::path folder;
    static inline PelvaneTest::ChildProcess peer;
    static inline PelvaneTest::StagedRun ran;
    static inline std::vector<std::string> records;
    static inline int peerStatus = -1;
};

TEST_F(MerchRun, TheToyStoreListsTheServersCatalogue)
{
    ASSERT_TRUE(ran.reached);
    const int opened = FrameOf("command", {"ShowScreen", "parvelleScreen"});
    ASSERT_GE(opened, kStoreTap) << "the toy store never opened";
    const size_t listed = PelvaneTest::Find(ran.trace, "merch", {"listed"});
    ASSERT_LT(listed, ran.trace.size());
    // The deal crate and the fixture catalogue's two plush toys (its poster
    // is in a category the store does not show).
    EXPECT_EQ(ran.trace[listed].words, (std::vector<std::string>{"listed", "3"}));
    EXPECT_GE(ran.trace[listed].frame, opened);
    ASSERT_LT(ran.trace[listed].frame, kListShot) << "the catalogue came too late for the run's touches";
    EXPECT_EQ(FrameOf("merch", {"connectionFailed"}), -1);

    // The list's first page is the deal crate, its red ribbon in view.
    const Picture list = LoadPicture(Shot(kListShot), kListShot);
    ASSERT_FALSE(list.Empty());
    EXPECT_GT(Share(list, kList, [](int r, int g, int b) { return r > 170 && g < 90 && b < 90; }), 0.02f)
        << "no deal crate on the list";
}

TEST_F(MerchRun, AnOrderOfTwoToysIsOnePostWithTheAddressAsOneValue)
{
    ASSERT_TRUE(ran.reached);
    ASSERT_TRUE(WIFEXITED(peerStatus) && WEXITSTATUS(peerStatus) == 0) << peerStatus;
    const int success = FrameOf("merch", {"mailSuccess"});
    ASSERT_GT(success, kOrderTap);
    EXPECT_EQ(FrameOf("merch", {"mailFailed"}), -1);

    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], "posts 1") << PelvaneTest::Joined(records);
    std::multimap<std::string, std::string> fields;
    for (const std::string& line : records)
    {
        std::istringstream in(line);
        std::string kind;
        std::string index;
        std::string key;
        std::string value;
        in >> kind >> index >> key >> value;
        if (kind != "order")
            continue;
        EXPECT_EQ(index, "0") << line;
        fields.emplace(Unescaped(key), Unescaped(value));
    }
    ASSERT_EQ(fields.count("customer[email]"), 1u) << PelvaneTest::Joined(records);
    EXPECT_EQ(fields.find("customer[email]")->second, kAddress);
    // Two lines of one each; the address added no quantity of its own.
    const std::multimap<std::string, std::string> items(fields.lower_bound("items["), fields.end());
    EXPECT_EQ(items, (std::multimap<std::string, std::string>{{"items[0][productID]", "P100"},
                                                              {"items[0][quantity]", "1"},
                                                              {"items[1][productID]", "P200"},
                                                              {"items[1][quantity]", "1"}}))
        << PelvaneTest::Joined(records);
}

} // namespace
