// Campaigns: the filters that decide whether a campaign runs, the campaign
// lists a server sends, the outlets of the items a campaign takes (news
// posts, the video callback, interstitials), refreshing the feed, and the
// feed outliving the campaigns and the media items, alone and through the
// provider's syncs and shutdown.
#include "Services/Online/OnlineFixture.h"

#include "Core/Memory/SmartPtr.h"
#include "Core/Shell/PelvaneGame.h"
#include "Services/Online/Media/TollamerCampaigns.h"
#include "Services/Online/Media/TollamerInterstitials.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerMediaManager.h"
#include "Services/Online/Media/TollamerMediaSide.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "support/JsonText.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;
using namespace OnlineTest;
using PelvaneTest::ParsedJson;

namespace
{

// The clock every campaigns object made here reads. The date rows sit around it: an endDate of
// 1799999999 is one second past, a startDate of 1800000001 one second ahead.
constexpr int64_t kNow = 1800000000;

// Gives PelvaneGame an instance without any set-up of its own: both init hooks are empty. The
// language does not come from this class but from the SetLanguage call in SetUp.
class FrenchGame : public PelvaneGame
{
public:
    void SystemInit(int32_t, int32_t) override {}
    void GameInit(int32_t, int32_t) override {}
};

PelvaneGame* MakeGame()
{
    return new FrenchGame();
}

// What the game heard through the manager's news and video callbacks.
struct Heard
{
    // 0 comes with the feed when a post was made; 1 comes with null when a refresh begins.
    int code;
    // Compared by address and not read through, so an entry may outlast the feed. The reference
    // that keeps the feed alive is the fixture's held pointer.
    TollamerNewsFeed* feed;
    // Lets a test compare the whole run of calls, order included, as one vector.
    bool operator==(const Heard&) const = default;
};
struct Video
{
    // True while the item had no read yet, false once its read count is above zero.
    bool first;
    std::string text;
    std::string link;
    bool operator==(const Video&) const = default;
};

class TollamerCampaignsTest : public OnlineFixture
{
protected:
    // The order matters: the factory is set before the instance is asked for, the language before
    // the provider starts and takes it over, and the feed and interstitials exist before
    // MakeCampaigns hands out their raw pointers.
    void SetUp() override
    {
        OnlineFixture::SetUp();
        PelvaneGame::SetFactory(&MakeGame);
        PelvaneGame::GetInstance()->SetLanguage("fr");
        StartProvider();
        // The language filter rows rest on this code, so a wrong one stops the test here rather
        // than failing rows that look unrelated.
        ASSERT_STREQ(provider->GetLanguageCode(), "fr");
        // The base country of the filter rows; a row that needs another one overrides it.
        provider->Device().GetData()["localecountry"] = "US";
        std::filesystem::create_directories(root / "media");
        mediaManager = std::make_unique<TollamerMediaManager>(std::string(), nullptr);
        feed = new TollamerNewsFeed;
        interstitials = std::make_unique<TollamerInterstitials>(provider);
        campaigns = MakeCampaigns();
        manager->SetNewsCallback(SocialNetworkManager::NewsCallback(this, &TollamerCampaignsTest::OnNews));
        manager->SetVideoCallback(SocialNetworkManager::VideoCallback(this, &TollamerCampaignsTest::OnVideo));
    }

    // Takes things down in the reverse direction of use: the campaigns hold raw item pointers and
    // go first, then the items, then the media manager they were built on. Both feed references
    // are dropped before the base fixture stops, and the game goes before its factory.
    void TearDown() override
    {
        campaigns.reset();
        items.clear();
        mediaManager.reset();
        interstitials.reset();
        feed = nullptr;
        held = nullptr;
        OnlineFixture::TearDown();
        PelvaneGame::DestroyInstance();
        PelvaneGame::SetFactory(nullptr);
    }

    // Builds a campaigns object with no list applied yet, on the fixture's shared feed and
    // interstitials. Posts from an earlier object therefore stay in the feed until a test clears
    // it.
    std::unique_ptr<TollamerCampaigns> MakeCampaigns()
    {
        auto made = std::make_unique<TollamerCampaigns>(*provider, feed.Get(), interstitials.get());
        // A fixed clock keeps the start and end date rows independent of the day the test runs.
        made->SetClock([] { return kNow; });
        return made;
    }

    // The game's side: it keeps a reference to the feed it was handed and
    // drops that reference when the campaigns are refreshed.
    void OnNews(int code, TollamerNewsFeed* newsFeed)
    {
        heard.push_back({code, newsFeed});
        // Assigning null releases the game's reference; assigning the feed takes one. The tests
        // count on this when they check reference counts.
        held = newsFeed;
    }
    // The texts are copied into strings, so a record stays valid after the call. Both pointers
    // must be non-null for that.
    void OnVideo(bool first, const char* text, const char* link) { videos.push_back({first, text, link}); }

    // A media item owned by the test whose payload is stored with content.
    TollamerMediaItem* Item(const char* id, int32_t mediaType, int32_t contentType, const std::string& content)
    {
        // Owned through a pointer, so the address returned stays good while the vector grows. It
        // ends when the test clears items, after which no campaigns object may still use it.
        items.push_back(std::make_unique<TollamerMediaItem>(*mediaManager));
        TollamerMediaItem* item = items.back().get();
        item->mediaID = id;
        item->mediaType = mediaType;
        item->contentType = contentType;
        item->link = "https://example.invalid/more";
        // The id doubles as the file name, so a second item with the same id overwrites the first
        // one's payload.
        const std::filesystem::path path = root / "media" / id;
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before anything reads the file.
        std::ofstream(path, std::ios::binary) << content;
        item->localFile = path.c_str();
        return item;
    }

    // One campaign of id listing the media ids, with more members merged in.
    static Json::Value Campaign(const char* id, const std::vector<const char*>& mediaIds, const char* more = "{}")
    {
        // The extra members go in first, so the id and the media list set below win over members
        // of the same name.
        Json::Value campaign = ParsedJson(more);
        campaign["campaignId"] = id;
        Json::Value& exempt = campaign["media"]["Exempt"];
        // Set to an array explicitly: with no media ids nothing is appended, and the list would
        // otherwise stay null instead of empty.
        exempt = Json::Value(Json::arrayValue);
        for (const char* mediaId : mediaIds)
            exempt.append(mediaId);
        return campaign;
    }

    // Wraps the campaigns in a section as a server sends it and applies it. The list is the full
    // set: a campaign applied earlier and absent here is deleted.
    void Apply(std::vector<Json::Value> list)
    {
        Json::Value section;
        // Rises with each call, 101 first, so no list sent through this helper is dropped as older
        // than the one before it.
        section["lastSyncedServerTime"] = ++serverTime;
        section["campaigns"] = Json::Value(Json::arrayValue);
        for (Json::Value& campaign : list)
            section["campaigns"].append(std::move(campaign));
        campaigns->Apply(section);
    }

    bool IsActive(const char* id) const
    {
        // A missing campaign and an inactive one both give false. A test that needs to tell them
        // apart looks in GetCampaigns itself.
        const auto found = campaigns->GetCampaigns().find(AsciiString(id));
        return found != campaigns->GetCampaigns().end() && found->second->IsActive();
    }

    std::unique_ptr<TollamerMediaManager> mediaManager;
    // Owns the items; the campaigns, the interstitials and the ready and waiting lists refer to
    // them by raw pointer.
    std::vector<std::unique_ptr<TollamerMediaItem>> items;
    // Stands for the provider's reference to the feed, next to held, which is the game's.
    SmartPtr<TollamerNewsFeed> feed;
    std::unique_ptr<TollamerInterstitials> interstitials;
    std::unique_ptr<TollamerCampaigns> campaigns;
    SmartPtr<TollamerNewsFeed> held;
    std::vector<Heard> heard;
    std::vector<Video> videos;
    // Starts above the times 49 and 50 that one test sets by hand, so a later Apply in that test
    // still counts as newer.
    int serverTime = 100;
};

TEST(TollamerCampaignListFilter, DefaultAndExemptDecide)
{
    struct Case
    {
        const char* filter;
        // Null stands for a device that has no such value.
        const char* value;
        bool passes;
    };
    // With "exclude" a value passes when it is listed; otherwise it passes when it is not listed.
    // So "include" with ["US"] turns US away and lets FR through, and an empty list leaves the
    // default to decide alone.
    const Case cases[] = {
        {"null", "US", true},
        {R"({"Default": "exclude", "Exempt": ["US"]})", "US", true},
        {R"({"Default": "exclude", "Exempt": ["US"]})", "FR", false},
        {R"({"Default": "include", "Exempt": ["US"]})", "US", false},
        {R"({"Default": "include", "Exempt": ["US"]})", "FR", true},
        // Anything but "exclude" includes.
        {R"({"Default": "other", "Exempt": ["US"]})", "US", false},
        {R"({"Exempt": ["US"]})", "FR", true},
        {R"({"Default": "include", "Exempt": []})", "US", true},
        {R"({"Default": "exclude", "Exempt": []})", "US", false},
        {R"({"Default": "exclude"})", "US", false},
        // An "Exempt" of another type makes no filter.
        {R"({"Default": "exclude", "Exempt": "US"})", "FR", true},
        {R"({"Default": "exclude", "Exempt": [1, null, "US"]})", "US", true},
        // No value is listed.
        {R"({"Default": "exclude", "Exempt": [""]})", nullptr, false},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rest. The null value is
    // swapped for a text because a null char pointer must not be streamed.
    for (const Case& c : cases)
        EXPECT_EQ(TollamerCampaign::PassesListFilter(ParsedJson(c.filter), c.value), c.passes)
            << c.filter << " with " << (c.value != nullptr ? c.value : "no value");
}

TEST(TollamerCampaignListFilter, OnlyTheFirstExemptTextsAreRead)
{
    Json::Value filter;
    filter["Default"] = "exclude";
    // Fills every place that is read with a text that does not match.
    for (size_t i = 0; i < TollamerCampaigns::kMaxMediaIds; ++i)
        filter["Exempt"].append("X");
    // Lands one place past the bound. Were it read, the value would be listed and the excluding
    // filter would let it pass.
    filter["Exempt"].append("US");
    EXPECT_FALSE(TollamerCampaign::PassesListFilter(filter, "US"));
}

// Each row: members merged into a campaign, the device document's members
// changed, whether the account is a member, and whether the campaign runs.
TEST_F(TollamerCampaignsTest, FiltersDecideWhetherACampaignRuns)
{
    struct Case
    {
        // A plain pointer: the rows built from gamesExclude and gamesInclude need those strings to
        // live until the loop ends.
        const char* campaign;
        const char* device;
        bool member;
        bool active;
    };
    const std::string product = kProductId;
    // The raw string is closed and reopened around the product id, which puts the id between the
    // quotes of the JSON list.
    const std::string gamesExclude = R"({"filters": {"Games": {"Default": "exclude", "Exempt": [")" + product + R"("]}}})";
    const std::string gamesInclude = R"({"filters": {"Games": {"Default": "include", "Exempt": [")" + product + R"("]}}})";
    // Both date bounds are inclusive: a campaign that starts and ends at 1800000000 runs at
    // exactly that time. A member of an unexpected type, such as a text endDate, a numeric status
    // or a text liteBuild, does not stop a campaign.
    const Case cases[] = {
        {"{}", "{}", false, true},
        {R"({"endDate": 1799999999})", "{}", false, false},
        {R"({"endDate": 1800000000, "startDate": 1800000000})", "{}", false, true},
        {R"({"startDate": 1800000001})", "{}", false, false},
        {R"({"endDate": "1799999999"})", "{}", false, true},
        {R"({"status": "published"})", "{}", false, true},
        {R"({"status": "testing"})", "{}", false, true},
        {R"({"status": "draft"})", "{}", false, false},
        {R"({"status": 3})", "{}", false, true},
        {R"({"membersOnly": 1})", "{}", false, false},
        {R"({"membersOnly": 1})", "{}", true, true},
        {R"({"membersOnly": 0})", "{}", false, true},
        {R"({"freePaidBoth": "free"})", R"({"liteBuild": false})", false, false},
        {R"({"freePaidBoth": "free"})", R"({"liteBuild": true})", false, true},
        {R"({"freePaidBoth": "paid"})", R"({"liteBuild": true})", false, false},
        {R"({"freePaidBoth": "paid"})", R"({"liteBuild": false})", false, true},
        {R"({"freePaidBoth": "free"})", R"({"liteBuild": "no"})", false, true},
        {R"({"freePaidBoth": "both"})", R"({"liteBuild": false})", false, true},
        {R"({"sdhdBoth": "sd"})", R"({"hdBuild": true})", false, false},
        {R"({"sdhdBoth": "sd"})", R"({"hdBuild": false})", false, true},
        {R"({"sdhdBoth": "hd"})", R"({"hdBuild": false})", false, false},
        {R"({"sdhdBoth": "hd"})", R"({"hdBuild": true})", false, true},
        {gamesExclude.c_str(), "{}", false, true},
        {gamesInclude.c_str(), "{}", false, false},
        {R"({"filters": {"Markets": {"Default": "exclude", "Exempt": ["shop"]}}})", R"({"market": "shop"})", false,
         true},
        {R"({"filters": {"Markets": {"Default": "exclude", "Exempt": ["shop"]}}})", R"({"market": "other"})", false,
         false},
        // Without a market text the markets filter is not asked.
        {R"({"filters": {"Markets": {"Default": "exclude", "Exempt": ["shop"]}}})", R"({"market": 1})", false, true},
        {R"({"filters": {"OS": {"Default": "exclude", "Exempt": ["iOS"]}}})", "{}", false, true},
        {R"({"filters": {"OS": {"Default": "exclude", "Exempt": ["android"]}}})", "{}", false, false},
        {R"({"filters": {"Languages": {"Default": "include", "Exempt": ["fr"]}}})", "{}", false, false},
        {R"({"filters": {"Languages": {"Default": "exclude", "Exempt": ["fr"]}}})", "{}", false, true},
        {R"({"filters": {"Countries": {"Default": "exclude", "Exempt": ["US"]}}})", "{}", false, true},
        {R"({"filters": {"Countries": {"Default": "exclude", "Exempt": ["US"]}}})", R"({"localecountry": "FR"})",
         false, false},
        {R"({"filters": {"Countries": {"Default": "include", "Exempt": ["US"]}}})", "{}", false, false},
        {R"({"filters": {"Countries": {"Default": "include", "Exempt": ["US"]}}})", R"({"localecountry": "FR"})",
         false, true},
        {R"({"filters": {"Countries": {"Default": "include", "Exempt": []}}})", "{}", false, true},
        {R"({"filters": {"Countries": {"Default": "exclude", "Exempt": []}}})", "{}", false, false},
        {R"({"filters": 7})", "{}", false, true},
    };
    TollamerAccount& account = *provider->GetCurrentAccount();
    // Copies, not references: each row starts from them again, so what one row changes cannot
    // reach the next.
    const Json::Value deviceBefore = provider->Device().GetData();
    const Json::Value userBefore = account.User().GetData();
    for (const Case& c : cases)
    {
        Json::Value& device = provider->Device().GetData();
        device = deviceBefore;
        const Json::Value changes = ParsedJson(c.device);
        // Replaces members one by one, so a row names just what differs from the base device, such
        // as the country FR in place of US.
        for (const std::string& key : changes.getMemberNames())
            device[key] = changes[key];
        // Takes back the membership that an earlier row may have set.
        account.User().GetData() = userBefore;
        if (c.member)
            account.User().GetData()["isMember"] = true;
        // Checks the row's own set-up first; a membersOnly result would mean nothing if the
        // account were not in the state the row asks for.
        ASSERT_EQ(account.IsMember(), c.member);

        // A new object for each row, so campaign C is created from this row's members and not
        // updated from the last row's.
        campaigns = MakeCampaigns();
        // Lists a media id because a campaign without a media list would not run whatever its
        // filters say.
        Apply({Campaign("C", {"M1"}, c.campaign)});
        EXPECT_EQ(IsActive("C"), c.active) << c.campaign << " on " << c.device << (c.member ? " (member)" : "");
    }
    provider->Device().GetData() = deviceBefore;
    account.User().GetData() = userBefore;
}

TEST_F(TollamerCampaignsTest, ServerListsAreReadInEitherFormWithinBounds)
{
    // The stored media document keeps its campaigns under "media".
    Json::Value stored;
    stored["lastSyncedServerTime"] = 50;
    // Of the three entries only this one counts: the next has an empty id and the last an id that
    // is a number, so one campaign is left.
    stored["media"]["campaigns"].append(Campaign("A", {"M1"}));
    stored["media"]["campaigns"].append(Campaign("", {"M1"}));
    stored["media"]["campaigns"].append(ParsedJson(R"({"campaignId": 5})"));
    campaigns->Apply(stored);
    ASSERT_EQ(campaigns->GetCampaigns().size(), 1u);
    EXPECT_TRUE(IsActive("A"));

    // An older list is ignored; one of the same time is applied again.
    Json::Value older;
    // One below the 50 already applied, which is enough for the whole list to be ignored.
    older["lastSyncedServerTime"] = 49;
    older["campaigns"].append(Campaign("B", {"M1"}));
    campaigns->Apply(older);
    EXPECT_EQ(campaigns->GetCampaigns().count(AsciiString("B")), 0u);
    Json::Value same = older;
    // Equal to the last time, so it is applied. Only a smaller time is refused.
    same["lastSyncedServerTime"] = 50;
    campaigns->Apply(same);
    // A campaign missing from a later list is deleted.
    ASSERT_EQ(campaigns->GetCampaigns().size(), 1u);
    EXPECT_TRUE(IsActive("B"));

    // Hostile sizes: more campaigns and more media ids than are read.
    std::vector<Json::Value> many;
    // The same id over and over: repeats are kept as separate entries, so the list length shows
    // the bound itself. "LAST" lies beyond it.
    std::vector<const char*> ids(TollamerCampaigns::kMaxMediaIds + 5, "X");
    ids.push_back("LAST");
    // Distinct ids (C1000, C1001 and so on), so the count below is cut by the bound and not by ids
    // that coincide.
    for (size_t i = 0; i < TollamerCampaigns::kMaxCampaigns + 3; ++i)
        many.push_back(Campaign(("C" + std::to_string(1000 + i)).c_str(), ids));
    Apply(std::move(many));
    // B is missing from this list and so is gone; it takes none of the places counted here.
    EXPECT_EQ(campaigns->GetCampaigns().size(), TollamerCampaigns::kMaxCampaigns);
    for (const auto& [id, campaign] : campaigns->GetCampaigns())
        EXPECT_EQ(campaign->GetMediaIds().size(), TollamerCampaigns::kMaxMediaIds) << id.CStr();
}

TEST_F(TollamerCampaignsTest, AnUpdateWithoutAMediaListKeepsTheCampaignAsItWas)
{
    Apply({Campaign("C", {"M1"})});
    ASSERT_TRUE(IsActive("C"));
    Json::Value changed = Campaign("C", {}, R"({"status": "draft"})");
    // Turns the list into a text, which makes it unreadable as a media list.
    changed["media"]["Exempt"] = "M2";
    Apply({changed});
    // The "draft" in the same update has no effect either: the update is passed over as a whole,
    // not just its media part.
    EXPECT_TRUE(IsActive("C"));
    EXPECT_EQ(campaigns->GetCampaigns().begin()->second->GetMediaIds(), std::vector<AsciiString>{"M1"});

    // A new campaign in that shape never runs.
    changed["campaignId"] = "D";
    // C is sent again in its good form because leaving it out would delete it.
    Apply({Campaign("C", {"M1"}), changed});
    EXPECT_FALSE(IsActive("D"));
}

TEST_F(TollamerCampaignsTest, TheCampaignWhoseIdSortsFirstTakesAnItem)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* secondMore;
        const char* taker;
    };
    // The order in the server's list plays no part: A takes the item whether it is sent first or
    // second. "AA" comes before "Z" because its first byte is smaller, and "10" before "9" for the
    // same reason, with no numeric reading.
    const Case cases[] = {
        {"A", "B", "{}", "A"},
        {"B", "A", "{}", "A"},
        // Byte order, not length first.
        {"Z", "AA", "{}", "AA"},
        {"10", "9", "{}", "10"},
        // An inactive campaign takes nothing.
        {"B", "A", R"({"status": "draft"})", "B"},
    };
    for (const Case& c : cases)
    {
        campaigns = MakeCampaigns();
        Apply({Campaign(c.first, {"M1"}), Campaign(c.second, {"M1"}, c.secondMore)});
        TollamerMediaItem* item = Item("M1", kMediaOther, kContentOther, "x");
        // True means some campaign took the item.
        EXPECT_TRUE(campaigns->OfferToCampaigns(item));
        // The item is filed with the taker alone: the first active campaign that lists it ends the
        // search, so the other one has no entry for it.
        for (const auto& [id, campaign] : campaigns->GetCampaigns())
            EXPECT_EQ(campaign->GetMedia().count(AsciiString("M1")), id == c.taker ? 1u : 0u)
                << c.first << ", " << c.second << ": " << id.CStr();
    }
}

TEST_F(TollamerCampaignsTest, ATextNewsItemBecomesAnUnreadPost)
{
    // Applied before the item is ready, so the item is taken at once and does not go through the
    // waiting list.
    Apply({Campaign("C", {"N1"})});
    TollamerMediaItem* item = Item("N1", kMediaNews, kContentText, "Fresh fruit!\nhttps://example.invalid/fruit");
    campaigns->OnMediaReady(item);

    ASSERT_EQ(feed->GetItems().size(), 1u);
    // The line break and the address are part of the post's text; nothing is split off.
    EXPECT_STREQ(feed->GetCurrent()->GetText(), "Fresh fruit!\nhttps://example.invalid/fruit");
    EXPECT_EQ(feed->GetUnreadCount(), 1);
    EXPECT_EQ(heard, (std::vector<Heard>{{0, feed.Get()}}));
    // A taken item stays in the ready list, which is what a refresh rebuilds the feed from.
    EXPECT_EQ(campaigns->GetReady(), std::list<TollamerMediaItem*>{item});
    EXPECT_TRUE(campaigns->GetWaiting().empty());

    // Reading the post counts a read of its item; the rebuilt feed shows it
    // read.
    feed->MarkCurrentRead();
    // The read is kept on the media item, not just on the post. That is why it survives the
    // refresh, which throws the post away and makes a new one.
    EXPECT_EQ(item->readCount, 1);
    EXPECT_EQ(feed->GetUnreadCount(), 0);
    campaigns->Refresh();
    ASSERT_EQ(feed->GetItems().size(), 1u);
    EXPECT_FALSE(feed->GetCurrent()->IsUnread());
    EXPECT_EQ(feed->GetUnreadCount(), 0);
}

TEST_F(TollamerCampaignsTest, UnreadableNewsFilesMakeNoPost)
{
    struct Case
    {
        const char* name;
        std::string content;
        bool keepFile;
        // The reads the item has before it is offered; above zero, its post arrives already read.
        int readCount;
        size_t posts;
        int unread;
    };
    // The size bound is inclusive. A text of exactly kMaxTextBytes makes a post, and one byte more
    // makes none: a longer text is refused whole, not cut.
    const Case cases[] = {
        {"read before", "seen", true, 2, 1, 0},
        {"empty", "", true, 0, 0, 0},
        {"at the bound", std::string(TollamerCampaigns::kMaxTextBytes, 'a'), true, 0, 1, 1},
        {"over the bound", std::string(TollamerCampaigns::kMaxTextBytes + 1, 'a'), true, 0, 0, 0},
        {"missing", "gone", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        campaigns = MakeCampaigns();
        // The feed is shared by all rows, so the last row's post has to go before the counts are
        // checked.
        feed->Clear();
        heard.clear();
        Apply({Campaign("C", {"N1"})});
        TollamerMediaItem* item = Item("N1", kMediaNews, kContentText, c.content);
        item->readCount = c.readCount;
        // The file goes while the item still names it, so the failure shows up when the text is
        // read.
        if (!c.keepFile)
            std::filesystem::remove(item->localFile.CStr());
        campaigns->OnMediaReady(item);
        EXPECT_EQ(feed->GetItems().size(), c.posts) << c.name;
        EXPECT_EQ(feed->GetUnreadCount(), c.unread) << c.name;
        // One news call for each post made, and none when the file gave no post.
        EXPECT_EQ(heard.size(), c.posts) << c.name;
        // Taken all the same: the item waits for no other campaign.
        EXPECT_TRUE(campaigns->GetWaiting().empty()) << c.name;
    }

    // A path that is no regular file is not read.
    campaigns = MakeCampaigns();
    feed->Clear();
    Apply({Campaign("C", {"N2"})});
    TollamerMediaItem* folder = Item("N2", kMediaNews, kContentText, "x");
    // A path that exists but is a folder, unlike the missing file in the table above.
    folder->localFile = (root / "media").c_str();
    campaigns->OnMediaReady(folder);
    EXPECT_TRUE(feed->GetItems().empty());
}

TEST_F(TollamerCampaignsTest, ReadyItemsWaitForACampaignThatTakesThem)
{
    TollamerMediaItem* news = Item("N1", kMediaNews, kContentText, "later");
    TollamerMediaItem* other = Item("N2", kMediaNews, kContentText, "never");
    // No list has been applied yet, so there is no campaign to take the items.
    campaigns->OnMediaReady(news);
    campaigns->OnMediaReady(other);
    // Announced a second time: both lists keep it once, at its first place.
    campaigns->OnMediaReady(news);
    EXPECT_EQ(campaigns->GetWaiting(), (std::list<TollamerMediaItem*>{news, other}));
    EXPECT_EQ(campaigns->GetReady(), (std::list<TollamerMediaItem*>{news, other}));
    EXPECT_TRUE(feed->GetItems().empty());

    // The draft campaign lists N1 but is not active, so both items go on waiting.
    Apply({Campaign("C", {"N1"}, R"({"status": "draft"})")});
    EXPECT_EQ(campaigns->GetWaiting().size(), 2u);
    // Applying a list offers the waiting items again by itself; no refresh is needed. N2 is in no
    // campaign's list and stays.
    Apply({Campaign("C", {"N1"})});
    EXPECT_EQ(campaigns->GetWaiting(), std::list<TollamerMediaItem*>{other});
    ASSERT_EQ(feed->GetItems().size(), 1u);
    EXPECT_STREQ(feed->GetItems()[0]->GetText(), "later");
}

TEST_F(TollamerCampaignsTest, AVideoItemReachesTheVideoCallbackAndCountsOneRead)
{
    Apply({Campaign("C", {"V1"})});
    // For a video the file's content is the text handed to the callback, and the link comes from
    // the item.
    TollamerMediaItem* item = Item("V1", kMediaNews, kContentVideo, "videos/intro.mp4");
    campaigns->OnMediaReady(item);
    ASSERT_EQ(videos.size(), 1u);
    // The item had no reads when it was offered, so the first flag is true; the read is then
    // counted on the item without the game doing anything.
    EXPECT_EQ(videos[0], (Video{true, "videos/intro.mp4", "https://example.invalid/more"}));
    EXPECT_EQ(item->readCount, 1);
    EXPECT_TRUE(feed->GetItems().empty());

    // Seen before: no further read.
    campaigns->Refresh();
    // A refresh offers the ready item once more, so the callback runs again, now with the flag
    // false.
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_FALSE(videos[1].first);
    EXPECT_EQ(item->readCount, 1);
}

TEST_F(TollamerCampaignsTest, InterstitialImagesGoToTheInterstitials)
{
    Apply({Campaign("C", {"I1", "I2", "I3"})});
    TollamerMediaItem* image = Item("I1", kMediaInterstitial, kContentImage, "png");
    TollamerMediaItem* notStored = Item("I2", kMediaInterstitial, kContentImage, "png");
    // The payload is on disk, but the item no longer names it, which is how an image that is not
    // stored looks.
    notStored->localFile = "";
    TollamerMediaItem* text = Item("I3", kMediaInterstitial, kContentText, "text");
    for (TollamerMediaItem* item : {image, notStored, text})
        campaigns->OnMediaReady(item);
    // Needs both an image and a stored file: I2 lacks the file and I3 is a text.
    EXPECT_EQ(interstitials->GetItems(), std::vector<TollamerMediaItem*>{image});
    // The two that were not shown count as taken all the same and do not wait.
    EXPECT_TRUE(campaigns->GetWaiting().empty());

    // A refresh empties the list and offers the item again.
    campaigns->Refresh();
    EXPECT_EQ(interstitials->GetItems(), std::vector<TollamerMediaItem*>{image});
}

TEST_F(TollamerCampaignsTest, RefreshRebuildsTheFeedFromTheReadyItems)
{
    Apply({Campaign("C", {"N1", "N2"})});
    TollamerMediaItem* first = Item("N1", kMediaNews, kContentText, "one");
    TollamerMediaItem* second = Item("N2", kMediaNews, kContentText, "two");
    // Read before it arrives, so its post adds to the number of posts but not to the unread count.
    second->readCount = 1;
    TollamerMediaItem* waiting = Item("N3", kMediaNews, kContentText, "three");
    for (TollamerMediaItem* item : {first, second, waiting})
        campaigns->OnMediaReady(item);
    ASSERT_EQ(feed->GetItems().size(), 2u);
    ASSERT_EQ(campaigns->GetWaiting(), std::list<TollamerMediaItem*>{waiting});

    // The campaign now lists N3 as well: the waiting item is taken.
    Apply({Campaign("C", {"N1", "N2", "N3"})});
    EXPECT_TRUE(campaigns->GetWaiting().empty());
    EXPECT_EQ(feed->GetItems().size(), 3u);

    // A refresh starts from an empty feed (whatever count it showed).
    feed->SetUnreadCount(5);
    // Leaves just the refresh's own calls for the comparison below.
    heard.clear();
    campaigns->Refresh();
    ASSERT_EQ(feed->GetItems().size(), 3u);
    // The posts come back in the order in which the items became ready.
    EXPECT_STREQ(feed->GetItems()[0]->GetText(), "one");
    EXPECT_STREQ(feed->GetItems()[1]->GetText(), "two");
    EXPECT_STREQ(feed->GetItems()[2]->GetText(), "three");
    // N1 and N3 are unread and N2 was read, which makes 2; the 5 set above leaves no trace.
    EXPECT_EQ(feed->GetUnreadCount(), 2);
    // The call with null comes first, so the game lets go of the feed before it is refilled. Then
    // each post brings one call, including the one already read.
    EXPECT_EQ(heard, (std::vector<Heard>{{1, nullptr}, {0, feed.Get()}, {0, feed.Get()}, {0, feed.Get()}}));

    // Refreshing again gives the same feed, not a doubled one.
    campaigns->Refresh();
    EXPECT_EQ(feed->GetItems().size(), 3u);
    EXPECT_EQ(feed->GetUnreadCount(), 2);
}

TEST_F(TollamerCampaignsTest, AForgottenItemIsKeptNowhereAndItsPostCallsNothing)
{
    Apply({Campaign("C", {"N1"})});
    TollamerMediaItem* item = Item("N1", kMediaNews, kContentText, "bye");
    TollamerMediaItem* other = Item("N2", kMediaNews, kContentText, "waiting");
    campaigns->OnMediaReady(item);
    campaigns->OnMediaReady(other);

    // Has to come before the items are deleted, since the ready list, the waiting list and the
    // campaign's media all hold raw pointers. This one sits in a campaign, the next in the waiting
    // list.
    campaigns->Forget(item);
    campaigns->Forget(other);
    items.clear(); // the media list deletes them
    EXPECT_TRUE(campaigns->GetReady().empty());
    EXPECT_TRUE(campaigns->GetWaiting().empty());
    EXPECT_TRUE(campaigns->GetCampaigns().begin()->second->GetMedia().empty());
    // The post stays; reading it reaches no deleted item (ASan).
    ASSERT_EQ(feed->GetItems().size(), 1u);
    feed->MarkCurrentRead();
    EXPECT_EQ(feed->GetUnreadCount(), 0);
    // Rebuilds from the ready list, which no longer has the item, so the post that had stayed now
    // disappears.
    campaigns->Refresh();
    EXPECT_TRUE(feed->GetItems().empty());
}

// The game keeps its own reference to the feed: a refresh's (1, null) drops
// only that, and a feed the game holds past the campaigns and the media
// items calls none of them back.
TEST_F(TollamerCampaignsTest, TheGamesFeedOutlivesTheCampaignsAndTheMedia)
{
    Apply({Campaign("C", {"N1"})});
    campaigns->OnMediaReady(Item("N1", kMediaNews, kContentText, "kept"));
    campaigns->Refresh();
    campaigns->Refresh();
    ASSERT_EQ(held.Get(), feed.Get());
    // One reference is the fixture's and one is the game's. Two refreshes have dropped and retaken
    // the game's without leaving an extra one behind.
    EXPECT_EQ(feed->GetReferenceCount(), 2);

    // Takes over from held, which is cleared next. Once the fixture's feed is cleared too, the
    // count goes from three down to this one.
    SmartPtr<TollamerNewsFeed> game = held;
    held = nullptr;
    campaigns.reset();
    items.clear();
    mediaManager.reset();
    feed = nullptr; // the provider's reference
    ASSERT_EQ(game->GetReferenceCount(), 1);
    EXPECT_EQ(game->GetUnreadCount(), 1);
    // The item behind this post is deleted by now, so the read has to change the feed alone and
    // not reach back to the item.
    game->MarkCurrentRead();
    EXPECT_EQ(game->GetUnreadCount(), 0);
    EXPECT_STREQ(game->GetCurrent()->GetText(), "kept");
}

// Through the provider: the peer's media and campaigns reach the feed with
// each sync; the game holds the feed from (0, feed) and drops its reference
// at each (1, null); two refreshes, then the provider's shutdown.
class CampaignsThroughTheProviderTest : public OnlineFixture
{
protected:
    // The peer comes first because the host setting needs its port. The provider is not started
    // here: the test sets the peer's payload before it does so.
    void SetUp() override
    {
        OnlineFixture::SetUp();
        peer = std::make_unique<PelvaneTest::OnlineServicePeer>((root / "peer").string(), kSyncKey, kSyncIv);
        UseHost(peer->GetPort());
        std::filesystem::create_directories(root / "cache");
        cacheMount = new NativeFileSystem;
        cacheMount->SetRoot((root / "cache").c_str(), false);
        // The 9 is the length of "rootCache" and must change along with the text.
        FileSystemRegistry::GetInstance().Mount(cacheMount, HashString("rootCache", 9), 100);
    }

    // The provider stops while the peer and the cache mount it works with still exist; the game's
    // reference to the feed is dropped after that.
    void TearDown() override
    {
        StopProvider();
        held = nullptr;
        peer.reset();
        FileSystemRegistry::GetInstance().Unmount(cacheMount);
        OnlineFixture::TearDown();
    }

public:
    // Public because the test body is a derived class that forms a member pointer through this
    // class's name, which C++ does not allow for a protected member.
    void OnNews(int code, TollamerNewsFeed* newsFeed)
    {
        heard.push_back({code, newsFeed});
        held = newsFeed;
    }

protected:
    // A media section with one news text and a campaign that releases it.
    Json::Value Media() const
    {
        Json::Value section(Json::objectValue);
        Json::Value& entry = section["items"]["N1"];
        entry["contentType"] = "text";
        entry["mediaType"] = "news";
        entry["payloads"]["en"]["payloadLocation"] = peer->MediaUrl("N1");
        entry["payloads"]["en"]["link"] = "";
        Json::Value campaign;
        campaign["campaignId"] = "C1";
        campaign["status"] = "published";
        // Names the item above by its key; without this entry no campaign would take N1 and the
        // feed would stay empty.
        campaign["media"]["Exempt"].append("N1");
        section["campaigns"].append(campaign);
        return section;
    }

    // Runs one sync and waits for its reply. The reply does not mean that the payload has arrived,
    // so the caller pumps again for what the download brings. A failed ASSERT here leaves this
    // helper but not the test that called it.
    void SyncMedia()
    {
        Json::Value product(Json::objectValue);
        product["media"] = Media();
        peer->SetProductData(product);
        // Read before the sync starts, so the wait ends on a new reply and not on one counted
        // earlier.
        const int before = provider->GetSyncRepliesSeen();
        provider->SyncNow();
        ASSERT_TRUE(PumpUntil([&] { return provider->GetSyncRepliesSeen() > before; }));
    }

    std::unique_ptr<PelvaneTest::OnlineServicePeer> peer;
    NativeFileSystem* cacheMount = nullptr;
    SmartPtr<TollamerNewsFeed> held;
    std::vector<Heard> heard;
};

TEST_F(CampaignsThroughTheProviderTest, TheGameHoldsTheFeedThroughRefreshesAndShutdown)
{
    peer->SetPayload("N1", "Fresh fruit!");
    StartProvider();
    manager->SetNewsCallback(SocialNetworkManager::NewsCallback(this, &CampaignsThroughTheProviderTest::OnNews));
    // Not a reference of its own: after the provider's shutdown the feed lives on through held.
    TollamerNewsFeed* feed = provider->GetNewsFeed();
    ASSERT_NE(feed, nullptr);

    SyncMedia();
    // The post appears once the payload is stored and the campaign has released it, which takes
    // more frames than the reply.
    ASSERT_TRUE(PumpUntil([&] { return feed->GetUnreadCount() == 1; }));
    EXPECT_EQ(held.Get(), feed);
    SyncMedia();
    // Still one post after the second sync: the feed was rebuilt, not added to.
    ASSERT_EQ(feed->GetItems().size(), 1u);
    EXPECT_STREQ(feed->GetCurrent()->GetText(), "Fresh fruit!");
    EXPECT_EQ(feed->GetUnreadCount(), 1);
    EXPECT_EQ(heard.back(), (Heard{0, feed}));
    // Shows that a refresh really took place, so the game did drop its reference in between and
    // take it again.
    EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{1, nullptr}), heard.end());
    // Two syncs, one download: the stored payload serves the second sync as well.
    EXPECT_EQ(peer->GetMediaCount("N1"), 1);

    // The game's reference keeps the feed; what is left of it calls no
    // deleted item (ASan).
    ASSERT_EQ(held.Get(), feed);
    StopProvider();
    // The provider has let go, and the game's reference is the last one. The read below therefore
    // runs on a feed whose items and campaigns are gone.
    ASSERT_EQ(held->GetReferenceCount(), 1);
    held->MarkCurrentRead();
    EXPECT_EQ(held->GetUnreadCount(), 0);
}

} // namespace
