// The online service's media end to end: the `kivastorel` program (headless,
// fixed step, the menu run's data and wave list) against the test's own sync
// peer on 127.0.0.1 ("online_host_dev"), whose product data carries the
// media section of tests/fixtures/online/media/media-run.json: a news text
// (M1) and an advert picture the test paints (M2) released by a published
// campaign, and two more news texts (M3, M4) whose campaigns must not run (one
// ended, one a draft, one shut to every country). The product settings show an
// advert at every opportunity.
//
//  1. A run to the title menu: both payloads stored ("media M1 ready",
//     "media M2 ready"), one unread post ("news 1"); the cache's "media/"
//     folder holds the peer's bytes under their hashed names.
//  2. The menu run's game on the same folders, everything from stored files:
//     "news 1" before the title menu rests, the news button and its unread
//     mark on screen; the results bring the advert in ("interstitial M2
//     shown RECT" at the frame of the golden line
//     tests/fixtures/online/media/media-run.golden), its picture on screen
//     (TheAdvertsPictureFillsTheScreen, switched off for now: see there);
//     a tap on RECT's centre closes it ("interstitial M2 closed"); the game's
//     sync carries the read "MEDIA_M2" once; the title menu comes back.
//  3. The peer down: the stored news still shows ("news 1").
// Each payload was fetched once over all runs.
//
// To write the golden line afresh after a deliberate change, run with
// KIVASTOREL_WRITE_GOLDEN=1 in the environment and read the diff.
//
// Every wait is on a trace line or on the peer's state, with a deadline.
#include "Picture/Formats/PngFile.h"
#include "support/Peers/OnlineServicePeer.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/StagedRun.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::TraceLine;

namespace
{

namespace fs = std::filesystem;

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
const std::string kMenuScript = kFixtures + "/app/menu-run.touch";
const std::string kMediaSection = kFixtures + "/online/media/media-run.json";
const std::string kGolden = kFixtures + "/online/media/media-run.golden";
constexpr const char* kSeed = "20261215";
constexpr auto kDeadline = 280s;
constexpr const char* kSyncKey = "0123456789ABCDEF";
constexpr const char* kSyncIv = "FEDCBA9876543210";

// The title menu at rest and before the script's first swipe (the menu
// run's trace has it rest at frame 54 and the swipe start at 70).
constexpr int kTitleMenuFrame = 64;
// The advert is looked at this many frames after it was shown, and tapped
// this many after that.
constexpr int kAdvertLookFrames = 6;
constexpr int kTapAfterFrames = 20;

// The news button and its unread mark in UI units (mainscreen.xml: the
// button 44 wide at 446,74, the mark 18 wide 16 right and up of its centre).
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
constexpr Rect kNewsButton{428, 56, 464, 92};
constexpr Rect kUnreadMark{456, 52, 468, 64};

// The advert's picture: its left half magenta, its right half teal, colours
// nothing else on the screens has.
constexpr int kAdvertWidth = 96;
constexpr int kAdvertHeight = 64;

std::string AdvertPng(const fs::path& folder)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kAdvertWidth) * kAdvertHeight * 4);
    for (int y = 0; y < kAdvertHeight; ++y)
        for (int x = 0; x < kAdvertWidth; ++x)
        {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kAdvertWidth + x) * 4];
            const bool left = x < kAdvertWidth / 2;
            p[0] = left ? 230 : 0;
            p[1] = left ? 0 : 170;
            p[2] = left ? 200 : 160;
            p[3] = 255;
        }
    const fs::path png = folder / "advert.png";
    if (!Pelvane::PngFile::WriteRGBA8(png.c_str(), pixels.data(), kAdvertWidth, kAdvertHeight))
        return {};
    return PelvaneTest::ReadAll(png);
}

bool IsMagenta(const uint8_t* p)
{
    return p[0] > 180 && p[1] < 60 && p[2] > 150;
}
bool IsTeal(const uint8_t* p)
{
    return p[0] < 60 && p[1] > 130 && p[2] > 120;
}
bool IsNewsBlue(const uint8_t* p)
{
    return p[2] > p[0] + 60 && p[2] > 120;
}
bool IsUnreadRed(const uint8_t* p)
{
    return p[0] > 180 && p[1] < 80 && p[2] < 80;
}

struct Picture
{
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The share of the rectangle's pixels that pass the test.
float Share(const Picture& picture, const Rect& r, bool (*test)(const uint8_t*))
{
    int hits = 0;
    int all = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, static_cast<int>(picture.height)); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, static_cast<int>(picture.width)); ++x)
        {
            hits += test(&picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4]) ? 1 : 0;
            ++all;
        }
    return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
}

// The index of the first line whose text after the frame is text; npos.
size_t FindText(const std::vector<TraceLine>& trace, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < trace.size(); ++i)
    {
        const std::string& line = trace[i].text;
        const size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, std::string::npos, text) == 0)
            return i;
    }
    return std::string::npos;
}

// The lines of a kind whose first word is first.
std::vector<TraceLine> Lines(const std::vector<TraceLine>& trace, const std::string& kind, const std::string& first)
{
    std::vector<TraceLine> found;
    for (const TraceLine& line : trace)
        if (line.kind == kind && !line.words.empty() && line.words[0] == first)
            found.push_back(line);
    return found;
}

bool Has(const std::vector<TraceLine>& trace, const std::string& text)
{
    return FindText(trace, text) != std::string::npos;
}

// How many statistics events with that id the value holds, at any depth.
int CountEvents(const Json::Value& value, const std::string& id)
{
    int count = 0;
    if (value.isObject())
    {
        if (value["id"].isString() && value["id"].asString() == id)
            ++count;
        for (const std::string& name : value.getMemberNames())
            count += CountEvents(value[name], id);
    }
    else if (value.isArray())
    {
        for (const Json::Value& element : value)
            count += CountEvents(element, id);
    }
    return count;
}

using Stage = PelvaneTest::RunStage;
using Ran = PelvaneTest::StagedRun;

class MediaRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = PelvaneTest::FreshRunFolder("media-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/app/menu-run-data", root / "data");
    }

    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(root, ::testing::UnitTest::GetInstance()->Failed());
    }

    void SetUp() override
    {
        peer = std::make_unique<PelvaneTest::OnlineServicePeer>((root / "peer").string(), kSyncKey, kSyncIv);
        advert = AdvertPng(root);
        ASSERT_FALSE(advert.empty());
        payloads = {{"M1.txt", "Autumn fruit is here: a new blade at https://kivastorel.example/news/autumn"},
                    {"M2.png", advert},
                    {"M3.txt", "A post whose campaign has ended"},
                    {"M4.txt", "A post of a campaign that does not run"}};
        for (const auto& [name, bytes] : payloads)
            peer->SetPayload(name, bytes);

        std::string text = PelvaneTest::ReadAll(kMediaSection);
        const std::string base = "http://" + peer->HostText();
        for (size_t at; (at = text.find("@PEER@")) != std::string::npos;)
            text.replace(at, 6, base);
        Json::Value product(Json::objectValue);
        ASSERT_TRUE(Json::Reader().parse(text, product["media"])) << kMediaSection;
        product["productSettings"]["items"]["interstitialDisplayFrequency"] = 0;
        peer->SetProductData(product);
    }

    void TearDown() override { peer.reset(); }

    // A run on the one device's folders (root/device), touched by the
    // script (empty: none), with screenshots, through the stages; then
    // SIGTERM ends it.
    Ran Run(const std::string& name, const std::string& script, const std::vector<std::pair<int, fs::path>>& shots,
            const std::vector<Stage>& stages) const
    {
        const fs::path folder = root / "device";
        fs::create_directories(folder);
        const fs::path trace = folder / (name + ".trace");
        PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt)
                                               .Add("--data", (root / "data").string())
                                               .Inside(folder)
                                               .Traced(trace, kSeed)
                                               .Set("KIVASTOREL_ONLINE_HOST_DEV", peer->HostText())
                                               .Set("KIVASTOREL_REMOTE_CONFIG_KEY", kSyncKey)
                                               .Set("KIVASTOREL_REMOTE_CONFIG_IV", kSyncIv);
        if (!script.empty())
            command.Add("--touch-script", script);
        for (const auto& [frame, png] : shots)
            command.Screenshot(frame, png);
        return PelvaneTest::RunThroughStages(name, command, folder, trace, stages, kDeadline);
    }

    // The files of the cache's "media/" folder (the cache root is the save
    // folder's "cache") by name.
    std::map<std::string, std::string> StoredMedia() const
    {
        std::map<std::string, std::string> files;
        const fs::path cache = root / "device" / "save" / "cache";
        if (!fs::exists(cache))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(cache))
            if (entry.is_regular_file() && entry.path().parent_path().filename() == "media")
                files[entry.path().filename().string()] = PelvaneTest::ReadAll(entry.path());
        return files;
    }

    static inline fs::path root;
    std::unique_ptr<PelvaneTest::OnlineServicePeer> peer;
    std::string advert;
    std::map<std::string, std::string> payloads;
};

// The close button's rectangle of a shown line ("interstitial ID shown
// L,T,R,B").
bool ShownRect(const TraceLine& line, Rect& out)
{
    return line.words.size() == 3 && line.words[1] == "shown" &&
           std::sscanf(line.words[2].c_str(), "%d,%d,%d,%d", &out.left, &out.top, &out.right, &out.bottom) == 4;
}

// The menu run's touches with a tap at (x, y) in UI units at frame put in
// among them (the script's frames never decrease).
std::string ScriptWithTap(const fs::path& out, int frame, float x, float y)
{
    char tap[160];
    std::snprintf(tap, sizeof tap, "%d down 0 %.4f %.4f\n%d up 0 %.4f %.4f\n", frame, x / 480.0f, y / 320.0f,
                  frame + 2, x / 480.0f, y / 320.0f);
    std::istringstream in(PelvaneTest::ReadAll(kMenuScript));
    std::string script;
    bool placed = false;
    for (std::string line; std::getline(in, line);)
    {
        int lineFrame = 0;
        if (!placed && !line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "%d", &lineFrame) == 1 &&
            lineFrame > frame + 2)
        {
            script += std::string("# The advert's close button.\n") + tap;
            placed = true;
        }
        script += line + "\n";
    }
    if (!placed)
        script += tap;
    std::ofstream(out) << script;
    return out.string();
}

TEST_F(MediaRun, NewsAndAdvertFromThePeerThenFromStoredFiles)
{
    // 1: the payloads come, the post is unread.
    const Ran first = Run("run1", "", {},
                          {[](const std::vector<TraceLine>& trace) {
                              return Has(trace, "media M1 ready") && Has(trace, "media M2 ready") &&
                                     Has(trace, "news 1") && PelvaneTest::Find(trace, "show", {"mainscreen"}) <
                                                                 trace.size();
                          }});
    ASSERT_TRUE(first.reached);
    for (const char* id : {"M3", "M4"})
        EXPECT_TRUE(Has(first.trace, std::string("media ") + id + " ready"))
            << id << " is stored, whatever its campaigns";
    EXPECT_TRUE(Lines(first.trace, "news", "2").empty()) << "only the running campaign's post counts";
    EXPECT_TRUE(Lines(first.trace, "interstitial", "M2").empty()) << "no game ended";

    const std::map<std::string, std::string> stored = StoredMedia();
    std::multiset<std::string> storedBytes;
    for (const auto& [file, bytes] : stored)
    {
        EXPECT_EQ(file.size(), 64u) << file;
        EXPECT_EQ(file.find_first_not_of("0123456789abcdef"), std::string::npos) << file;
        storedBytes.insert(bytes);
    }
    std::multiset<std::string> served;
    for (const auto& [name, bytes] : payloads)
        served.insert(bytes);
    EXPECT_EQ(storedBytes, served) << "the cache's media folder holds the peer's payloads, nothing else";

    // 2: the menu run's game, and the advert after it.
    const std::vector<std::string> golden = PelvaneTest::ReadLines(kGolden);
    const bool writeGolden = std::getenv("KIVASTOREL_WRITE_GOLDEN") != nullptr &&
                             std::getenv("KIVASTOREL_WRITE_GOLDEN")[0] == '1';
    ASSERT_TRUE(writeGolden || golden.size() == 1) << kGolden << " holds one line";
    TraceLine expected = PelvaneTest::ParseLine(golden.empty() ? "0 interstitial M2 shown 0,0,0,0" : golden[0]);
    Rect close;
    ASSERT_TRUE(ShownRect(expected, close)) << expected.text;
    const fs::path titleShot = root / "device" / "run2-title.png";
    const fs::path advertShot = root / "device" / "run2-advert.png";
    const std::string script = ScriptWithTap(root / "device" / "run2.touch", expected.frame + kTapAfterFrames,
                                             0.5f * static_cast<float>(close.left + close.right),
                                             0.5f * static_cast<float>(close.top + close.bottom));
    const size_t requestsBefore = peer->GetRequestCount();
    const Ran second =
        Run("run2", script, {{kTitleMenuFrame, titleShot}, {expected.frame + kAdvertLookFrames, advertShot}},
            {[writeGolden](const std::vector<TraceLine>& trace) {
                 // Writing the golden line: the run ends at the advert.
                 return Has(trace, "interstitial M2 closed") ||
                        (writeGolden && !Lines(trace, "interstitial", "M2").empty());
             },
             [writeGolden](const std::vector<TraceLine>& trace) {
                 const size_t closed = FindText(trace, "interstitial M2 closed");
                 return writeGolden || PelvaneTest::Find(trace, "show", {"mainscreen"}, closed + 1) < trace.size();
             },
             [this, writeGolden, requestsBefore](const std::vector<TraceLine>&) {
                 // The game's sync has reached the peer.
                 const std::vector<Json::Value> requests = peer->GetRequests();
                 for (size_t i = requestsBefore; i < requests.size(); ++i)
                     if (CountEvents(requests[i]["statistics"], "MEDIA_M2") > 0)
                         return true;
                 return writeGolden;
             }});
    const std::vector<TraceLine> shown = Lines(second.trace, "interstitial", "M2");
    ASSERT_FALSE(shown.empty()) << "the results brought no advert";
    if (writeGolden)
    {
        std::ofstream(kGolden) << "# The media run's advert (tests/Game/App/MediaRun): the frame it is shown in and\n"
                                  "# its close button's rectangle. Written by the test with KIVASTOREL_WRITE_GOLDEN=1.\n"
                               << shown[0].text << "\n";
        std::printf("wrote %s; run again to check it\n", kGolden.c_str());
        return;
    }
    EXPECT_EQ(shown[0].text, expected.text) << "the advert comes at the golden frame, its button where it was";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].words[1], "closed");

    // The news before the title menu rested, and on screen.
    const size_t news = FindText(second.trace, "news 1");
    const size_t menu = PelvaneTest::Find(second.trace, "show", {"mainscreen"});
    ASSERT_NE(news, std::string::npos);
    ASSERT_LT(menu, second.trace.size());
    EXPECT_LT(news, menu);
    ASSERT_LT(second.trace[menu].frame, kTitleMenuFrame) << "the screenshot is of the title menu at rest";
    Picture title;
    ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8(titleShot.c_str(), title.pixels, title.width, title.height));
    EXPECT_GT(Share(title, kNewsButton, IsNewsBlue), 0.15f) << "the news button";
    EXPECT_GT(Share(title, kUnreadMark, IsUnreadRed), 0.3f) << "its unread mark";

    // The advert's picture fills the screen, left magenta and right teal.
    Picture advertPicture;
    ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8(advertShot.c_str(), advertPicture.pixels, advertPicture.width, advertPicture.height))
        << "the advert's screenshot";
    EXPECT_GT(Share(advertPicture, Rect{20, 60, 220, 300}, IsMagenta), 0.9f) << "the advert's picture, left half";
    EXPECT_GT(Share(advertPicture, Rect{260, 60, 420, 300}, IsTeal), 0.9f) << "the advert's picture, right half";

    // The game's sync carried the read once, and no request since the run's
    // start carried it again.
    const std::vector<Json::Value> requests = peer->GetRequests();
    int reads = 0;
    for (size_t i = requestsBefore; i < requests.size(); ++i)
        reads += CountEvents(requests[i]["statistics"], "MEDIA_M2");
    EXPECT_EQ(reads, 1) << "MEDIA_M2 once";

    // 3: the peer down, the stored news still shows.
    ASSERT_TRUE(peer->SetDown(true));
    const Ran third = Run("run3", "", {},
                          {[](const std::vector<TraceLine>& trace) {
                              return Has(trace, "news 1") &&
                                     PelvaneTest::Find(trace, "show", {"mainscreen"}) < trace.size();
                          }});
    EXPECT_TRUE(third.reached);
    const size_t thirdMenu = PelvaneTest::Find(third.trace, "show", {"mainscreen"});
    ASSERT_LT(thirdMenu, third.trace.size());
    EXPECT_NE(third.trace[thirdMenu].text.find(" button:newsButton="), std::string::npos)
        << "the title menu shows the news button: " << third.trace[thirdMenu].text;

    for (const auto& [name, bytes] : payloads)
        EXPECT_EQ(peer->GetMediaCount(name), 1) << name << " was fetched once over the three runs";
}

} // namespace
