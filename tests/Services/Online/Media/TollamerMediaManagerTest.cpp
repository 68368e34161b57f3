// The media list: the server's items by language with their defaults and
// server times, the stored list read whatever it holds, reads counted and
// queued, and payloads fetched through a real download manager from the test
// peer, never calling back an item that is gone.
#include "Services/Online/OnlineFixture.h"

#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerMediaManager.h"
#include "Services/Online/Scores/TollamerStatistics.h"
#include "support/LogCapture.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Pelvane::AsciiString;
using Pelvane::TollamerDownloadManager;
using Pelvane::TollamerMediaItem;
using Pelvane::TollamerMediaManager;
using Pelvane::TollamerStatistics;
using PelvaneTest::OnlineServicePeer;

// What the list's callbacks told, by media id.
struct Told
{
    // Ids are kept in call order and never merged, so a test comparing a whole vector also catches
    // a second call for the same item. Each id is copied to a std::string, because an item told as
    // removed may not outlive its callback.
    std::vector<std::string> ready;
    std::vector<std::string> removed;
    void OnReady(TollamerMediaItem* item) { ready.emplace_back(item->mediaID.CStr()); }
    void OnRemoved(TollamerMediaItem* item) { removed.emplace_back(item->mediaID.CStr()); }
};

// A server entry with one payload per language given.
Json::Value Entry(const std::map<std::string, std::string>& payloads, const char* contentType = "text",
                  const char* mediaType = "news")
{
    // The defaults give an entry with both codes known. Tests break single fields afterwards by
    // removing or overwriting members of the returned value.
    Json::Value entry(Json::objectValue);
    entry["contentType"] = contentType;
    entry["mediaType"] = mediaType;
    for (const auto& [language, url] : payloads)
    {
        entry["payloads"][language]["payloadLocation"] = url;
        entry["payloads"][language]["link"] = "link-" + language;
    }
    return entry;
}

// Wraps items unchanged, so a test can pass an object, an empty object or an array to
// ApplyServerMedia. The time is signed and written as a JSON integer.
Json::Value Section(int64_t time, const Json::Value& items)
{
    Json::Value section(Json::objectValue);
    section["lastSyncedServerTime"] = Json::Int64(time);
    section["items"] = items;
    return section;
}

class MediaManagerTest : public OnlineTest::OnlineFixture
{
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        std::filesystem::create_directories(root / "shared");
        std::filesystem::create_directories(root / "cache");
        TollamerStatistics::GetInstance().Open((root / "shared" / TollamerStatistics::kFile).string());
    }

    // The list goes before the download manager, because it was given a raw pointer to it. The
    // statistics are a process-wide singleton and must be closed here, or the next test would find
    // them still open on this test's file.
    void TearDown() override
    {
        media.reset();
        downloads.reset();
        peer.reset();
        TollamerStatistics::GetInstance().Close();
        OnlineFixture::TearDown();
    }

    std::string ListPath() const { return (root / "shared" / TollamerMediaManager::kFile).string(); }

    // A new run of the program: a list (and downloads, when asked) over the
    // same files, loaded.
    TollamerMediaManager& Restart(bool withDownloads = false, const std::string& language = "fr")
    {
        // The old list is destroyed before the downloads it points to, and told is cleared only
        // once both are gone, so it holds nothing but the new run's calls. References from an
        // earlier Restart, and the items found through them, dangle from here on.
        media.reset();
        downloads.reset();
        told = Told();
        if (withDownloads)
            downloads = std::make_unique<TollamerDownloadManager>(
                (root / "cache" / "media").string() + "/",
                (root / "shared" / TollamerDownloadManager::kFile).string());
        // The stored downloads have to be known before the list loads: a payload already on disk
        // makes its item ready during media->Load(), with no Update in between.
        if (downloads)
            downloads->Load();
        media = std::make_unique<TollamerMediaManager>(ListPath(), downloads.get());
        media->SetLanguage(language);
        // Both callbacks are set before Load because loading calls them: ready for payloads
        // already stored, removed when a repeated id replaces an earlier entry. Set later, those
        // calls would be missed.
        media->SetReadyCallback(TollamerMediaManager::ReadyCallback(&told, &Told::OnReady));
        media->SetRemovedCallback(TollamerMediaManager::RemovedCallback(&told, &Told::OnRemoved));
        media->Load();
        return *media;
    }

    // The peer is started on first use, so tests without downloads run without one. Restart leaves
    // it alone, which lets its GET counts add up over several runs of the program.
    OnlineServicePeer& Peer()
    {
        if (!peer)
            peer = std::make_unique<OnlineServicePeer>((root / "peer").string(), OnlineTest::kSyncKey,
                                                       OnlineTest::kSyncIv);
        return *peer;
    }

    // Download frames until done holds (false at the deadline).
    bool PumpDownloads(const std::function<bool()>& done)
    {
        // The condition is checked before the deadline and before each Update, so one that already
        // holds returns true without another download frame. The steady clock keeps the 30 seconds
        // independent of changes to the system time. Needs Restart(true) first, as downloads is
        // used unchecked.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            downloads->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    const TollamerMediaItem& Item(const char* id) const
    {
        const TollamerMediaItem* item = media->Find(id);
        EXPECT_NE(item, nullptr) << id;
        return item != nullptr ? *item : none;
    }

    std::unique_ptr<OnlineServicePeer> peer;
    std::unique_ptr<TollamerDownloadManager> downloads;
    std::unique_ptr<TollamerMediaManager> media;
    // The list's callbacks hold this member's address. It is declared after media and so destroyed
    // before it, which is why TearDown has to reset media explicitly.
    Told told;
    // What Item answers for a missing id.
    TollamerMediaManager spare{std::string(), nullptr};
    // An item is built from a manager, so spare must be declared before none. spare never receives
    // any media.
    TollamerMediaItem none{spare};
};

TEST_F(MediaManagerTest, ServerEntriesTakeThePlayersLanguageOrEnglishAndTheDefaults)
{
    TollamerMediaManager& list = Restart(false, "fr");
    Json::Value items(Json::objectValue);
    items["EnglishOnly"] = Entry({{"en", "https://m.example/en"}});
    items["Both"] = Entry({{"en", "https://m.example/en"}, {"fr", "https://m.example/fr"}}, "image", "interstitial");
    items["Both"]["weight"] = 3;
    // An explicit 0 must survive: an entry without suppressCount gets 1, so this tells a sent zero
    // from a missing value.
    items["Both"]["suppressCount"] = 0;
    items["Both"]["maxViewCount"] = 5;
    items["GermanOnly"] = Entry({{"de", "https://m.example/de"}});
    items["NoLink"] = Entry({{"en", "https://m.example/en"}});
    items["NoLink"]["payloads"]["en"].removeMember("link");
    // Counts of the wrong type take the defaults.
    items["WrongTypes"] = Entry({{"en", "https://m.example/w"}}, "video", "ad");
    // The text "3" is not converted and 2.5 is not cut to 2: the checks below expect weight 1 and
    // maxRead 0, the same as when the fields are absent.
    items["WrongTypes"]["weight"] = "3";
    items["WrongTypes"]["maxViewCount"] = 2.5;
    list.ApplyServerMedia(Section(100, items));

    // Five entries go in and three stay. GermanOnly has neither French nor English, and NoLink has
    // a payload location but no link, which is enough to drop it.
    EXPECT_EQ(list.GetItems().size(), 3u);
    EXPECT_EQ(list.Find("GermanOnly"), nullptr);
    EXPECT_EQ(list.Find("NoLink"), nullptr);
    EXPECT_EQ(list.GetLastSyncedServerTime(), 100u);

    const TollamerMediaItem& english = Item("EnglishOnly");
    EXPECT_STREQ(english.payload.CStr(), "https://m.example/en");
    EXPECT_STREQ(english.link.CStr(), "link-en");
    EXPECT_EQ(english.weight, 1);
    EXPECT_EQ(english.suppressCount, 1);
    EXPECT_EQ(english.maxRead, 0);
    EXPECT_EQ(english.readCount, 0);
    EXPECT_EQ(english.contentType, Pelvane::kContentText);
    EXPECT_EQ(english.mediaType, Pelvane::kMediaNews);

    const TollamerMediaItem& both = Item("Both");
    // Both offers the two languages, and the player's French wins over the English one.
    // EnglishOnly above shows the fallback.
    EXPECT_STREQ(both.payload.CStr(), "https://m.example/fr");
    EXPECT_EQ(both.weight, 3);
    EXPECT_EQ(both.suppressCount, 0);
    EXPECT_EQ(both.maxRead, 5);
    EXPECT_EQ(both.contentType, Pelvane::kContentImage);
    EXPECT_EQ(both.mediaType, Pelvane::kMediaInterstitial);

    const TollamerMediaItem& wrong = Item("WrongTypes");
    EXPECT_EQ(wrong.weight, 1);
    EXPECT_EQ(wrong.maxRead, 0);
    // Nothing downloads without a download manager, so nothing is ready.
    EXPECT_TRUE(told.ready.empty());
}

TEST(MediaTypeCodes, FollowTheServerTexts)
{
    // Each text is sent as contentType and as mediaType of the same entry, so one row checks both
    // mappings: "image" is a known content type but an unknown media type, and "news" the reverse.
    // "Image" shows that case matters, and "ad" and "banner" share one code.
    const struct
    {
        const char* text;
        int32_t content;
        int32_t media;
    } cases[] = {
        {"image", Pelvane::kContentImage, Pelvane::kMediaOther},
        {"kestUIZip", Pelvane::kContentUIZip, Pelvane::kMediaOther},
        {"text", Pelvane::kContentText, Pelvane::kMediaOther},
        {"html", Pelvane::kContentHtml, Pelvane::kMediaOther},
        {"video", Pelvane::kContentVideo, Pelvane::kMediaOther},
        {"news", Pelvane::kContentOther, Pelvane::kMediaNews},
        {"interstitial", Pelvane::kContentOther, Pelvane::kMediaInterstitial},
        {"banner", Pelvane::kContentOther, Pelvane::kMediaBanner},
        {"ad", Pelvane::kContentOther, Pelvane::kMediaBanner},
        {"gameAsset", Pelvane::kContentOther, Pelvane::kMediaGameAsset},
        {"Image", Pelvane::kContentOther, Pelvane::kMediaOther},
        {"", Pelvane::kContentOther, Pelvane::kMediaOther},
    };
    TollamerMediaManager list("", nullptr);
    Json::Value items(Json::objectValue);
    // The rows become ids M0 to M11. n is reset before the second loop so that each row finds the
    // entry made from it.
    int n = 0;
    for (const auto& c : cases)
        items["M" + std::to_string(n++)] = Entry({{"en", "https://m.example/x"}}, c.text, c.text);
    // Here the two members are absent altogether, not just unknown texts. The entry must still be
    // listed, with both codes falling to the "other" values.
    items["Missing"] = Entry({{"en", "https://m.example/x"}});
    items["Missing"].removeMember("contentType");
    items["Missing"].removeMember("mediaType");
    list.ApplyServerMedia(Section(1, items));
    n = 0;
    for (const auto& c : cases)
    {
        const TollamerMediaItem* item = list.Find(("M" + std::to_string(n++)).c_str());
        // This one must stop the test, since the next lines dereference the item.
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_EQ(item->contentType, c.content) << c.text;
        EXPECT_EQ(item->mediaType, c.media) << c.text;
    }
    ASSERT_NE(list.Find("Missing"), nullptr);
    EXPECT_EQ(list.Find("Missing")->contentType, Pelvane::kContentOther);
    EXPECT_EQ(list.Find("Missing")->mediaType, Pelvane::kMediaOther);
}

TEST_F(MediaManagerTest, TheServerTimeDecidesAndARefreshKeepsTheReads)
{
    TollamerMediaManager& list = Restart();
    Json::Value items(Json::objectValue);
    items["A"] = Entry({{"en", "https://m.example/a"}});
    items["B"] = Entry({{"en", "https://m.example/b"}});
    list.ApplyServerMedia(Section(100, items));
    // Two reads are counted before the refresh. The server entry carries no read count, so the 2
    // expected later can only come from the item the list already held.
    list.Find("A")->CountRead();
    list.Find("A")->CountRead();

    // The same time again is applied: A is refreshed, B leaves (its removal
    // is told while it still lives).
    items.removeMember("B");
    items["A"]["weight"] = 4;
    list.ApplyServerMedia(Section(100, items));
    EXPECT_EQ(told.removed, std::vector<std::string>{"B"});
    EXPECT_EQ(list.Find("B"), nullptr);
    EXPECT_EQ(Item("A").weight, 4);
    EXPECT_EQ(Item("A").readCount, 2);

    // An older list, a negative time, a time of the wrong type or none: ignored.
    for (const Json::Value& time : {Json::Value(99), Json::Value(-1), Json::Value("200"), Json::Value(200.0),
                                    Json::Value()})
    {
        // The section lists no items, so applying it would remove A. Finding A afterwards
        // therefore proves it was ignored. "200" and 200.0 would both be newer than 100 by value;
        // only their type rules them out.
        Json::Value section = Section(0, Json::Value(Json::objectValue));
        section["lastSyncedServerTime"] = time;
        list.ApplyServerMedia(section);
        EXPECT_NE(list.Find("A"), nullptr) << time.toStyledString();
    }
    EXPECT_EQ(list.GetLastSyncedServerTime(), 100u);

    // The next run reads it all back.
    TollamerMediaManager& again = Restart();
    // The former list is gone, so only again may be used from here. told was cleared too, which is
    // why the last check sees A alone and not the earlier B.
    EXPECT_EQ(again.GetLastSyncedServerTime(), 100u);
    ASSERT_EQ(again.GetItems().size(), 1u);
    EXPECT_EQ(Item("A").readCount, 2);
    EXPECT_EQ(Item("A").weight, 4);
    EXPECT_STREQ(Item("A").link.CStr(), "link-en");
    EXPECT_STREQ(Item("A").payload.CStr(), "https://m.example/a");

    // An empty list (an empty array, as some servers write an empty map)
    // empties it.
    again.ApplyServerMedia(Section(101, Json::Value(Json::arrayValue)));
    EXPECT_TRUE(again.GetItems().empty());
    EXPECT_EQ(told.removed, std::vector<std::string>{"A"});
}

TEST_F(MediaManagerTest, ServerListsAreCappedWithOneLogLine)
{
    TollamerMediaManager& list = Restart();
    Json::Value items(Json::objectValue);
    // 44 entries over the cap. With the cap at 256, as the checks on M255 and M256 imply, 300 are
    // sent.
    constexpr size_t kListed = TollamerMediaManager::kMaxItems + 44;
    for (size_t i = 0; i < kListed; ++i)
    {
        char id[8];
        // Zero padding to three digits makes byte order equal number order. Without it M10 would
        // sort before M2, and the ids kept would not be the lowest numbers.
        std::snprintf(id, sizeof id, "M%03zu", i);
        items[id] = Entry({{"en", "https://m.example/" + std::string(id)}});
    }
    // Capturing starts after Restart, so only warnings from applying the list are counted: one for
    // the whole surplus, not one per dropped entry.
    PelvaneTest::LogCapture log;
    list.ApplyServerMedia(Section(1, items));
    EXPECT_EQ(list.GetItems().size(), TollamerMediaManager::kMaxItems);
    // The first ids in byte order are the ones kept.
    EXPECT_NE(list.Find("M255"), nullptr);
    EXPECT_EQ(list.Find("M256"), nullptr);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
}

TEST_F(MediaManagerTest, AStoredListReadsWhatItCanAndARepeatedIdReplacesTheFirst)
{
    // Writes a list file for the next Restart to read. It destroys the current list, so references
    // to it or its items must not be used after a call.
    const auto store = [this](const Json::Value& data) {
        // The former run ends (saving its list) before the file is written.
        media.reset();
        Pelvane::TollamerDocument document(ListPath(), true);
        document.Replace(data);
        // An ASSERT inside a lambda leaves only the lambda. A failed save marks the test as
        // failed, but the caller carries on.
        ASSERT_TRUE(document.Save());
    };
    Json::Value data(Json::objectValue);
    data["lastSyncedServerTime"] = 50;
    Json::Value& stored = data["items"];
    // A number, a text and an array stand where objects belong. Each is skipped without ending the
    // read, and the text "M1" is not taken for an id.
    stored.append(Json::Value(5));
    stored.append(Json::Value("M1"));
    stored.append(Json::Value(Json::arrayValue));
    Json::Value first(Json::objectValue);
    first["mediaID"] = "M1";
    first["readCount"] = 1;
    first["link"] = "first";
    first["payload"] = "https://m.example/first";
    stored.append(first);
    // An entry without a mediaID has nothing to be found by and is skipped, whatever else it
    // holds.
    Json::Value noId(Json::objectValue);
    noId["readCount"] = 3;
    stored.append(noId);
    // The second M1 deliberately has no payload. Were the two entries merged, the first one's
    // payload would remain; the empty payload expected below shows a full replacement.
    Json::Value second(Json::objectValue);
    second["mediaID"] = "M1";
    second["readCount"] = 7;
    second["link"] = "second";
    stored.append(second);
    Json::Value odd(Json::objectValue);
    odd["mediaID"] = "M2";
    odd["weight"] = "heavy";
    // 2 to the power of 40 does not fit the 32-bit count. It is held at INT32_MAX rather than cut
    // to its low 32 bits, which would give 0.
    odd["readCount"] = Json::Int64(1) << 40;
    stored.append(odd);
    store(data);

    TollamerMediaManager& list = Restart();
    EXPECT_EQ(list.GetLastSyncedServerTime(), 50u);
    // Seven entries are stored and two items result: three are not objects, one has no id, and the
    // two M1 entries become one.
    ASSERT_EQ(list.GetItems().size(), 2u);
    EXPECT_EQ(Item("M1").readCount, 7);
    EXPECT_STREQ(Item("M1").link.CStr(), "second");
    EXPECT_TRUE(Item("M1").payload.IsEmpty());
    // An unreadable stored weight reads as 0, unlike a server entry, where a weight of the wrong
    // type becomes 1.
    EXPECT_EQ(Item("M2").weight, 0);
    EXPECT_EQ(Item("M2").readCount, INT32_MAX);
    EXPECT_EQ(told.removed, std::vector<std::string>{"M1"});

    // "items" of another type: nothing is read, nothing breaks.
    for (const Json::Value& items : {Json::Value(Json::objectValue), Json::Value("items"), Json::Value(3)})
    {
        data["items"] = items;
        // The object form gets a well-formed entry, so an empty result shows that a map of items
        // is not read from the file, even though the server sends one.
        if (items.isObject())
            data["items"]["M1"] = first;
        store(data);
        EXPECT_TRUE(Restart().GetItems().empty()) << items.toStyledString();
    }
}

TEST_F(MediaManagerTest, MarkReadQueuesOneEventPerReadAndCountReadNone)
{
    TollamerMediaManager& list = Restart();
    Json::Value items(Json::objectValue);
    items["M1"] = Entry({{"en", "https://m.example/1"}});
    items["M2"] = Entry({{"en", "https://m.example/2"}});
    list.ApplyServerMedia(Section(1, items));
    // Three reads in all, but only the two through MarkRead queue events. CountRead raises M2's
    // count without telling the statistics.
    list.Find("M1")->MarkRead();
    list.Find("M1")->MarkRead();
    list.Find("M2")->CountRead();

    const Json::Value& events = TollamerStatistics::GetInstance().GetEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const Json::Value& event : events)
    {
        EXPECT_EQ(event["id"].asString(), "MEDIA_M1");
        EXPECT_EQ(event["eventId"].asInt(), TollamerStatistics::kMediaRead);
    }
    // Each read is on disk at once.
    const Json::Value onDisk = ReadDocument(ListPath());
    // The list is still alive here, so the counts in the file come from the reads themselves and
    // not from the save made when a list ends.
    ASSERT_EQ(onDisk["items"].size(), 2u);
    EXPECT_EQ(onDisk["items"][0]["mediaID"], "M1");
    EXPECT_EQ(onDisk["items"][0]["readCount"], 2);
    EXPECT_EQ(onDisk["items"][1]["readCount"], 1);
}

// --- Payloads from the peer

TEST_F(MediaManagerTest, APeerPayloadMakesItsItemReadyWithOneGetAndTheNextRunAtOnce)
{
    OnlineServicePeer& server = Peer();
    const std::string text = "Fresh news\n";
    // A zipped UI package is kept as bytes like any other payload.
    const std::string package("PK\x03\x04\0\0garbage", 14);
    server.SetPayload("M1", text);
    // The package holds zero bytes, so its length is given explicitly; built from the literal
    // alone it would stop after 4 bytes. Comparing the stored file with it shows that nothing is
    // cut or unpacked.
    server.SetPayload("M2", package);
    TollamerMediaManager& list = Restart(true);
    Json::Value items(Json::objectValue);
    items["M1"] = Entry({{"en", server.MediaUrl("M1")}});
    items["M2"] = Entry({{"en", server.MediaUrl("M2")}}, "kestUIZip", "gameAsset");
    list.ApplyServerMedia(Section(1, items));
    ASSERT_TRUE(PumpDownloads([&] { return told.ready.size() == 2; }));
    EXPECT_EQ(ReadBytes(Item("M1").localFile.CStr()), text);
    EXPECT_EQ(ReadBytes(Item("M2").localFile.CStr()), package);
    EXPECT_EQ(server.GetMediaCount("M1"), 1);
    EXPECT_EQ(server.GetMediaCount("M2"), 1);

    // The same list again tells nobody anew.
    list.ApplyServerMedia(Section(2, items));
    // The time is newer but the payload addresses are the same, so the items stay ready and the
    // callback is not made again.
    EXPECT_EQ(told.ready.size(), 2u);

    // The next run: both are ready while the list loads, without a GET.
    Restart(true);
    // Restart cleared told, so these two calls were made while loading, with no download frame
    // pumped. The peer's total staying at 2 confirms that the files came from disk.
    EXPECT_EQ(told.ready, (std::vector<std::string>{"M1", "M2"}));
    EXPECT_EQ(ReadBytes(Item("M1").localFile.CStr()), text);
    EXPECT_EQ(server.GetMediaCount(), 2);
}

TEST_F(MediaManagerTest, AnItemThatLeavesBeforeItsDownloadEndsIsNeverCalledBack)
{
    OnlineServicePeer& server = Peer();
    server.SetPayload("M1", "one");
    server.SetPayload("M2", "two");
    TollamerMediaManager& list = Restart(true);
    Json::Value items(Json::objectValue);
    items["M1"] = Entry({{"en", server.MediaUrl("M1")}});
    items["M2"] = Entry({{"en", server.MediaUrl("M2")}});
    list.ApplyServerMedia(Section(1, items));
    // M1's GET is on its way; M2 still queued. Both leave the list.
    downloads->Update();
    // The test means something only if a transfer is really in flight when the items leave, so it
    // stops here otherwise.
    ASSERT_TRUE(downloads->IsBusy());
    list.ApplyServerMedia(Section(2, Json::Value(Json::objectValue)));
    EXPECT_EQ(told.removed, (std::vector<std::string>{"M1", "M2"}));

    // The transfer in flight ends (and is kept); nobody hears of it, and the
    // queued one is never fetched.
    ASSERT_TRUE(PumpDownloads([&] { return downloads->IsStored(server.MediaUrl("M1")); }));
    // One more frame after M1 is stored gives the queue its chance to start M2. Only then do the
    // idle state and M2's GET count of 0 show that its request was dropped.
    downloads->Update();
    EXPECT_FALSE(downloads->IsBusy());
    EXPECT_FALSE(downloads->IsQueued(server.MediaUrl("M2")));
    EXPECT_TRUE(told.ready.empty());
    EXPECT_EQ(server.GetMediaCount("M2"), 0);
}

TEST_F(MediaManagerTest, AnotherPayloadWithdrawsTheItemUntilTheNewOneIsStored)
{
    OnlineServicePeer& server = Peer();
    // "old" and "new" name payloads on the peer, not media ids. The item is M1 throughout, and
    // only its payload address changes.
    server.SetPayload("old", "old text");
    server.SetPayload("new", "new text");
    TollamerMediaManager& list = Restart(true);
    Json::Value items(Json::objectValue);
    items["M1"] = Entry({{"en", server.MediaUrl("old")}});
    list.ApplyServerMedia(Section(1, items));
    ASSERT_TRUE(PumpDownloads([&] { return told.ready.size() == 1; }));
    // Counted while the old content is in place. The final check expects this 1 to survive the
    // change of payload, although the item was told as removed in between.
    list.Find("M1")->CountRead();

    items["M1"] = Entry({{"en", server.MediaUrl("new")}});
    list.ApplyServerMedia(Section(2, items));
    // Whoever took the old content lets it go; the item waits for the new.
    EXPECT_EQ(told.removed, std::vector<std::string>{"M1"});
    // The item stays in the list, but its local file is cleared at once, so the old content cannot
    // be taken for the new while the download runs.
    EXPECT_TRUE(Item("M1").localFile.IsEmpty());
    ASSERT_TRUE(PumpDownloads([&] { return told.ready.size() == 2; }));
    EXPECT_EQ(ReadBytes(Item("M1").localFile.CStr()), "new text");
    EXPECT_EQ(Item("M1").readCount, 1);
}

} // namespace
