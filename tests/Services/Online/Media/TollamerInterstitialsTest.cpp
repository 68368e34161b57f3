// The online service's interstitials: which opportunity shows an advert and
// which picture, and the advert itself in the game's compiled "TLsupport"
// screen, where only a PNG within 2048 pixels a side is ever shown.
#include "Services/Online/OnlineFixture.h"
#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/Peers/OnlineServicePeer.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/Texture2D.h"
#include "Picture/Formats/PngFile.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Services/Online/Media/TollamerInterstitials.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerMediaManager.h"
#include "Services/Online/Scores/TollamerStatistics.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using Pelvane::TollamerInterstitials;
using Pelvane::TollamerMediaItem;

namespace
{

// Tests fill this by position: {"A", 3, 1, 2} is 3 reads, weight 1 and a read limit of 2. The
// defaults give an unread item with no limit and no suppression.
struct ItemFields
{
    const char* id;
    int32_t readCount = 0;
    int32_t weight = 1;
    int32_t maxRead = 0;
    int32_t suppressCount = 0;
};

// Media items made by the test over a media list kept in memory.
class TestItems
{
public:
    // The item belongs to this object, and the returned pointer stays valid as long as it lives.
    // Growing the vector moves only the unique_ptrs, not the items. The default path need not
    // exist, as the tests that use it never show the item.
    TollamerMediaItem* Make(const ItemFields& fields, const std::string& localFile = "stored")
    {
        made.push_back(std::make_unique<TollamerMediaItem>(manager));
        TollamerMediaItem* item = made.back().get();
        item->mediaType = Pelvane::kMediaInterstitial;
        item->contentType = Pelvane::kContentImage;
        item->mediaID = fields.id;
        item->readCount = fields.readCount;
        item->weight = fields.weight;
        item->maxRead = fields.maxRead;
        item->suppressCount = fields.suppressCount;
        item->localFile = localFile.c_str();
        return item;
    }

private:
    // Declared before the items, so it is destroyed after them. Each item is built over this
    // manager.
    Pelvane::TollamerMediaManager manager{std::string(), nullptr};
    std::vector<std::unique_ptr<TollamerMediaItem>> made;
};

// Gives a missing choice a text of its own, so one comparison covers both outcomes and a failure
// prints the wrong id.
std::string ChosenId(const TollamerInterstitials& ads)
{
    return ads.GetChosen() != nullptr ? ads.GetChosen()->mediaID.CStr() : "(none)";
}

} // namespace

// An item's rank is its reads divided by its weight, and the lowest wins. The read limit is
// applied first, so an item past it loses even with the best ratio.
TEST(TollamerInterstitialsChoiceTest, TheLeastReadForItsWeightIsChosenWithinItsReadLimit)
{
    struct Case
    {
        const char* what;
        std::vector<ItemFields> items;
        const char* chosen; // null: ShouldShow says no
    };
    // In the weight 0 row A stands at 3 / 1 = 3.0 and B at 7 / 2 = 3.5, so A wins. In the row past
    // the limit A's 3.0 would beat B's 9.0, but 3 reads are more than its maxRead of 2. The limit
    // compares the reads already made, so an item with 2 of 2 gets one more showing.
    const Case cases[] = {
        {"3 reads of weight 1 against 4 of weight 2 (3.0 against 2.0)", {{"A", 3, 1}, {"B", 4, 2}}, "B"},
        {"equal ratios: the first", {{"A", 2, 1}, {"B", 4, 2}}, "A"},
        {"weight 0 counts as 1", {{"A", 3, 0}, {"B", 7, 2}}, "A"},
        {"maxRead 2 at 2 reads is still chosen", {{"A", 2, 1, 2}}, "A"},
        {"maxRead 2 at 3 reads is not", {{"A", 3, 1, 2}}, nullptr},
        {"past its limit the next one comes", {{"A", 3, 1, 2}, {"B", 9, 1}}, "B"},
        {"maxRead 0 has no limit", {{"A", 1000, 1, 0}}, "A"},
        {"an empty list", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestItems made;
        // Without a provider there are no product settings and so no display frequency. The answer
        // depends on the items alone.
        TollamerInterstitials ads(nullptr);
        for (const ItemFields& fields : c.items)
            ads.AddItem(made.Make(fields));
        // ShouldShow makes the choice and GetChosen only reports it, so this call has to come
        // first.
        EXPECT_EQ(ads.ShouldShow(), c.chosen != nullptr);
        EXPECT_EQ(ChosenId(ads), c.chosen != nullptr ? c.chosen : "(none)");
        // The opportunity is counted even when nothing could be chosen.
        EXPECT_EQ(ads.GetRequestCount(), 1u);
    }
}

TEST(TollamerInterstitialsChoiceTest, ASuppressedItemIsSkippedAsAReadUntilItsReadsReachTheCount)
{
    struct Case
    {
        const char* what;
        ItemFields item;
        std::vector<bool> answers;
        int32_t readsAfter;
    };
    // The last row starts at 1 read with maxRead 1 and suppressCount 3. The first call skips the
    // item and raises its reads to 2, which is past the limit. It is then no candidate any more,
    // so the reads stay at 2 and never reach 3.
    const Case cases[] = {
        {"suppressCount 1 skips once", {"M1", 0, 1, 0, 1}, {false, true, true}, 1},
        {"suppressCount 2 skips twice", {"M1", 0, 1, 0, 2}, {false, false, true}, 2},
        {"reads already past it show at once", {"M1", 3, 1, 0, 2}, {true, true}, 3},
        {"a skip can end the item's reads", {"M1", 1, 1, 1, 3}, {false, false, false}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestItems made;
        TollamerInterstitials ads(nullptr);
        TollamerMediaItem* item = made.Make(c.item);
        ads.AddItem(item);
        std::vector<bool> answers;
        // Show is never called here, so every change of readCount comes from a skip. A call that
        // answers true leaves the count as it was.
        for (size_t i = 0; i < c.answers.size(); ++i)
            answers.push_back(ads.ShouldShow());
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(item->readCount, c.readsAfter);
    }
}

TEST(TollamerInterstitialsChoiceTest, AnIdIsListedOnceAndAnItemLeavingTheMediaListIsForgotten)
{
    TestItems made;
    TollamerInterstitials ads(nullptr);
    TollamerMediaItem* first = made.Make({"M1", 5});
    TollamerMediaItem* second = made.Make({"M2", 0});
    // A null item is ignored and leaves no entry in the list.
    ads.AddItem(nullptr);
    ads.AddItem(first);
    // Same id as the first item but with fewer reads. The one already listed stays, and the
    // newcomer does not replace it.
    ads.AddItem(made.Make({"M1", 0}));
    ads.AddItem(second);
    ASSERT_EQ(ads.GetItems(), (std::vector<TollamerMediaItem*>{first, second}));

    // M2 with 0 reads beats M1 with 5, so the item forgotten next is both listed and chosen.
    ASSERT_TRUE(ads.ShouldShow());
    ASSERT_EQ(ads.GetChosen(), second);
    // Must clear the choice as well as the list entry. Otherwise Show would go on using an item
    // that has left the media list.
    ads.Forget(second);
    EXPECT_EQ(ads.GetItems(), std::vector<TollamerMediaItem*>{first});
    EXPECT_EQ(ads.GetChosen(), nullptr);
    ads.Show(); // nothing chosen: nothing to show, and no crash

    // M1 is the one left and becomes the choice, so that Clear has a chosen item to drop.
    ASSERT_TRUE(ads.ShouldShow());
    ads.Clear();
    EXPECT_TRUE(ads.GetItems().empty());
    EXPECT_EQ(ads.GetChosen(), nullptr);
    EXPECT_FALSE(ads.ShouldShow());
}

// The display frequency comes from the provider's product settings.
class TollamerInterstitialsFrequencyTest : public OnlineTest::OnlineFixture
{
};

TEST_F(TollamerInterstitialsFrequencyTest, EveryNthOpportunityMayShowOne)
{
    struct Case
    {
        const char* what;
        Json::Value frequency; // null: absent
        std::vector<bool> answers; // for the counter values 0, 1, 2 ...
    };
    // With N = 3 the counter values 0 and 3 may show an advert, and 1, 2, 4 and 5 may not. The
    // string "2" is not read as a number: with N = 2 its second answer would be false.
    const Case cases[] = {
        {"N = 2: counter values 0, 2, 4", 2, {true, false, true, false, true, false}},
        {"N = 3", 3, {true, false, false, true, false, false}},
        {"N = 1: every one", 1, {true, true, true}},
        {"N = 0: every one", 0, {true, true, true}},
        {"absent: every one", Json::Value(), {true, true, true}},
        {"not an integer: every one", "2", {true, true, true}},
        {"N = -1: none", -1, {false, false, false}},
    };
    Pelvane::TollamerProvider& online = StartProvider();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Json::Value& settings = online.ProductSettings().GetData();
        // All rows share one provider. Replacing the whole object removes the frequency of the row
        // before, which the row without one depends on.
        settings["items"] = Json::Value(Json::objectValue);
        if (!c.frequency.isNull())
            settings["items"]["interstitialDisplayFrequency"] = c.frequency;
        TestItems made;
        // A new object for each row starts the counter at 0. Its single item has no limit and no
        // suppression, so every false answer comes from the frequency.
        TollamerInterstitials ads(&online);
        ads.AddItem(made.Make({"M1"}));
        std::vector<bool> answers;
        for (size_t i = 0; i < c.answers.size(); ++i)
            answers.push_back(ads.ShouldShow());
        EXPECT_EQ(answers, c.answers);
        // Opportunities turned down by the frequency count too. If they did not, the counter would
        // stop at the first refusal and never reach the next multiple of N.
        EXPECT_EQ(ads.GetRequestCount(), c.answers.size());
    }
}

// ---- The advert in the game's screens ------------------------------------------

namespace
{

// A hidden GL context, the UI started with the game's project file over the
// Data sources and the build's data folder (compiled screens, art), and the
// "TLsupport" screen shown.
class TollamerInterstitialsScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLTestContext* gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        Mount(PELVANE_SOURCE_DIR "/Data", 200);
        Mount(PELVANE_BINARY_DIR "/data", 201);
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        // The context lives for the whole program: its programs load once.
        static bool deviceReady = false;
        // The view is set for every test, but Initialise runs only for the first one in the
        // program.
        if (!deviceReady)
        {
            deviceReady = true;
            device.Initialise(0, 0, 0);
        }
        // The process id keeps two runs of the test program at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("interstitials-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);

        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        // The UI manager is shared by the whole program, so anything an earlier test left is shut
        // down before the new start.
        ui.Shutdown();
        ASSERT_EQ(ui.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~iPad"), 0);
        ASSERT_NE(ui.DisplayScreen("TLsupport"), nullptr);
        // The statistics are shared as well. Closing them drops queued events, so a test counts
        // only its own.
        Pelvane::TollamerStatistics::GetInstance().Close();
    }

    void TearDown() override
    {
        Pelvane::TollamerStatistics::GetInstance().Close();
        // The UI is shut down while the folders it was loaded from are still mounted, and they are
        // unmounted after that.
        KestUI::UIManager::GetInstance().Shutdown();
        for (Pelvane::NativeFileSystem* mount : mounts)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(mount);
        std::filesystem::remove_all(folder);
    }

    // The pointer is kept because TearDown needs the same one to unmount.
    void Mount(const char* path, int32_t priority)
    {
        auto* mount = new Pelvane::NativeFileSystem;
        mount->SetRoot(path, true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(mount, 0, priority);
        mounts.push_back(mount);
    }

    // A stored payload: a file of the test's folder.
    std::string Store(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path path = folder / name;
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // A PNG of one colour.
    std::string StorePng(const std::string& name, uint32_t width, uint32_t height) const
    {
        // Four bytes for each pixel. The cast comes first, so the product is not worked out in 32
        // bits.
        const std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x80);
        const std::filesystem::path path = folder / name;
        EXPECT_TRUE(Pelvane::PngFile::WriteRGBA8(path.c_str(), pixels.data(), width, height));
        return path.string();
    }

    static KestUI::Component* Find(const char* path) { return KestUI::UIManager::GetInstance().FindComponent(path); }

    static KestUI::ComponentWindow* Window(const char* path)
    {
        KestUI::Component* found = Find(path);
        // The cast below does no check of its own, so the type is asked for here. A missing
        // component and one of another kind both give null.
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentWindow))
            return nullptr;
        return static_cast<KestUI::ComponentWindow*>(found);
    }

    // False both when the screen is not there and when it is there but disabled. A test that must
    // tell these apart uses Find.
    static bool AdvertShown()
    {
        KestUI::Component* advert = Find(TollamerInterstitials::kScreen);
        return advert != nullptr && advert->GetEnabledValue();
    }

    std::filesystem::path folder;
    std::vector<Pelvane::NativeFileSystem*> mounts;
    // Outlives TearDown, so the items and the images they hold are released after the UI has been
    // shut down.
    TestItems made;
};

} // namespace

TEST_F(TollamerInterstitialsScreenTest, TheGameScreensHoldTheAdvertOffUntilShown)
{
    KestUI::Component* advert = Find(TollamerInterstitials::kScreen);
    ASSERT_NE(advert, nullptr);
    EXPECT_FALSE(advert->GetEnabledValue());
    ASSERT_NE(Window(TollamerInterstitials::kBackground), nullptr);
    KestUI::ComponentWindow* close = Window(TollamerInterstitials::kCloseButton);
    ASSERT_NE(close, nullptr);
    // Window accepts the button too, so a ComponentButton also counts as a ComponentWindow.
    EXPECT_TRUE(close->IsOfType(&KestUI::ComponentTypes::ComponentButton));

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    ASSERT_NE(ui.LoadScreen("TLinterstitial"), nullptr);
    KestUI::Component* banner = Find(TollamerInterstitials::kBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->GetEnabledValue());
    // The banner starts out disabled. It is switched on here so that the check after HideBanner
    // can fail if nothing was done.
    banner->SetEnabled(true);
    TollamerInterstitials(nullptr).HideBanner();
    EXPECT_FALSE(banner->GetEnabledValue());
}

// Follows one advert through its whole course: chosen, shown, counted as read, closed, and shown
// again from the same picture.
TEST_F(TollamerInterstitialsScreenTest, ShowPutsThePictureAndTheCrossInTheAdvertAndCloseTakesItAway)
{
    TollamerInterstitials ads(nullptr);
    TollamerMediaItem* item = made.Make({"M2"}, StorePng("m2.png", 64, 32));
    ads.AddItem(item);
    ASSERT_TRUE(ads.ShouldShow());
    ASSERT_EQ(ads.GetRequestCount(), 1u);
    ads.Show();

    EXPECT_TRUE(AdvertShown());
    ASSERT_TRUE(item->image);
    // The sides differ, so swapping width and height would be noticed.
    EXPECT_EQ(item->image->apparentWidth, 64u);
    EXPECT_EQ(item->image->apparentHeight, 32u);
    KestUI::ComponentWindow* background = Window(TollamerInterstitials::kBackground);
    KestUI::ComponentWindow* close = Window(TollamerInterstitials::kCloseButton);
    ASSERT_NE(background, nullptr);
    ASSERT_NE(close, nullptr);
    // The window draws the item's own texture object and not a second one made from the same file.
    EXPECT_EQ(background->GetTextureHandler().GetTexture().Get(), item->image.Get());
    // Nine-patch drawing keeps the corners at their size and stretches the rest, which would
    // distort a plain picture.
    EXPECT_FALSE(background->GetDrawNinePatch());
    const Pelvane::SmartPtr<Pelvane::Texture> cross = close->GetTextureHandler().GetTexture();
    ASSERT_TRUE(cross);
    EXPECT_NE(cross.Get(), item->image.Get());
    EXPECT_FALSE(close->GetDrawNinePatch());
    // ShouldShow counted the first and Show adds the second. This moves the counter on which the
    // display frequency depends.
    EXPECT_EQ(ads.GetRequestCount(), 2u) << "a shown advert counts as a second opportunity";
    EXPECT_FALSE(ads.TakeClosed());
    // The read is counted and queued for the next sync once.
    EXPECT_EQ(item->readCount, 1);
    const Json::Value& events = Pelvane::TollamerStatistics::GetInstance().GetEvents();
    ASSERT_EQ(events.size(), 1u) << events.toStyledString();
    // The event's id is the media id with "MEDIA_" in front.
    EXPECT_EQ(events[0]["id"].asString(), "MEDIA_M2");
    EXPECT_EQ(events[0]["eventId"].asInt(), Pelvane::TollamerStatistics::kMediaRead);

    ads.Close();
    EXPECT_FALSE(AdvertShown());
    EXPECT_TRUE(ads.TakeClosed());
    EXPECT_FALSE(ads.TakeClosed()) << "the close is reported once";

    // The picture is made once and kept with the item.
    const Pelvane::Texture2D* picture = item->image.Get();
    // One read does not rule the item out, as its maxRead is 0.
    ASSERT_TRUE(ads.ShouldShow());
    ads.Show();
    EXPECT_TRUE(AdvertShown());
    // The same address means that Show reused the texture. The item still holds it, so the address
    // cannot belong to a new one.
    EXPECT_EQ(item->image.Get(), picture);
    EXPECT_EQ(background->GetTextureHandler().GetTexture().Get(), picture);
}

// The payload is not looked at when the item is chosen, only when it is shown. Every row therefore
// gets a yes from ShouldShow first, and the refusal must come from Show, with no read counted and
// no event queued.
TEST_F(TollamerInterstitialsScreenTest, APayloadThatIsNoPngWithinBoundsIsNeverShownNorChosenAgain)
{
    struct Case
    {
        const char* what;
        std::string path;
    };
    const char jpegStart[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01";
    // The bytes contain zeros, so the length is passed in. Without it the string would end at the
    // first of them. The 1 taken off is the literal's closing null.
    const std::string jpegHeader(jpegStart, sizeof(jpegStart) - 1);
    const std::string garbage = PelvaneTest::OnlineServicePeer::PngHeaderOverGarbage(4096);
    // The two large PNGs are one pixel over on one side and tiny on the other, so each tests a
    // single side of the limit.
    const Case cases[] = {
        {"a PNG header over garbage", Store("garbage.png", garbage)},
        {"a PNG 2049 pixels wide", StorePng("wide.png", 2049, 2)},
        {"a PNG 2049 pixels high", StorePng("high.png", 2, 2049)},
        {"a JPEG", Store("picture.jpg", jpegHeader + std::string(256, '\x55'))},
        {"an empty file", Store("empty", std::string())},
        {"a missing file", (folder / "missing").string()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The sound picture shown at the end of the row before has queued a read. It must be gone
        // before this row expects no events.
        Pelvane::TollamerStatistics::GetInstance().Close();
        TollamerInterstitials ads(nullptr);
        TollamerMediaItem* bad = made.Make({"BAD"}, c.path);
        ads.AddItem(bad);
        ASSERT_TRUE(ads.ShouldShow());
        {
            // Captures the log of this one Show, so the error counted belongs to the refusal.
            PelvaneTest::LogCapture log;
            ads.Show();
            EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 1);
            EXPECT_TRUE(log.Contains("BAD is never shown"));
        }
        EXPECT_FALSE(AdvertShown());
        EXPECT_FALSE(bad->image);
        EXPECT_EQ(bad->readCount, 0);
        EXPECT_EQ(Pelvane::TollamerStatistics::GetInstance().GetEvents().size(), 0u);
        // Still the one from ShouldShow. Show adds its own only when an advert really appears.
        EXPECT_EQ(ads.GetRequestCount(), 1u);
        EXPECT_TRUE(ads.IsRefused(bad));

        // Never chosen again: the next opportunity takes a sound picture.
        EXPECT_FALSE(ads.ShouldShow());
        // With 50 reads against 0 this item would lose to the bad one on ratio, so its choice
        // proves the refusal. Its width of 2048 is exactly the limit and must still be accepted.
        TollamerMediaItem* good = made.Make({"GOOD", 50}, StorePng("good.png", 2048, 2));
        ads.AddItem(good);
        ASSERT_TRUE(ads.ShouldShow());
        EXPECT_EQ(ads.GetChosen(), good);
        ads.Show();
        EXPECT_TRUE(AdvertShown());
        // All rows share one UI. An advert left open here would make the next row's check for a
        // hidden one fail.
        ads.Close();
    }
}

TEST_F(TollamerInterstitialsScreenTest, WithoutTheAdvertsComponentsNothingIsShownAndOneLineLogged)
{
    TollamerInterstitials ads(nullptr);
    TollamerMediaItem* item = made.Make({"M1"}, StorePng("m1.png", 8, 8));
    ads.AddItem(item);

    KestUI::UIManager::GetInstance().RemoveScreen("TLsupport");
    // One capture spans all three calls to Show, so the single error expected at the end means
    // that the later failures stay silent.
    PelvaneTest::LogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(ads.ShouldShow());
        ads.Show();
    }
    // The first two tries had a running UI without the screen. This third one, and the calls to
    // Close and HideBanner after it, find no UI at all.
    KestUI::UIManager::GetInstance().Shutdown();
    // The item is still chosen, because the fault was not in its picture and it has not been
    // refused.
    ASSERT_TRUE(ads.ShouldShow());
    ads.Show();
    ads.Close();
    ads.HideBanner();

    EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 1);
    EXPECT_FALSE(item->image);
    EXPECT_EQ(item->readCount, 0);
    // Three calls to ShouldShow, two in the loop and one after it. None of the failed shows added
    // to the count.
    EXPECT_EQ(ads.GetRequestCount(), 3u);
}
