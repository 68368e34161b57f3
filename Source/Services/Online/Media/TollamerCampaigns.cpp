/*
 * Matches downloaded media items with server campaigns and hands them to the news feed, the
 * interstitials or the game's news and video callbacks. Apply takes a synced section, updates the
 * campaigns and evaluates their filters; OnMediaReady offers an item as it arrives. The ready list
 * holds the items reported so far, and waiting holds items no active campaign has taken, which the
 * next Apply offers again. Items are held by plain pointers, so Forget must be called before one
 * is destroyed.
 */
#include "Services/Online/Media/TollamerCampaigns.h"

#include "Core/Log.h"
#include "Services/Online/Media/TollamerInterstitials.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>

namespace Pelvane
{

using TollamerJson::Member;

namespace
{

std::string_view View(const AsciiString& text)
{
    return std::string_view(text.CStr(), text.Length());
}

// A value of another type is simply unequal, so an absent member matches no text.
bool IsText(const Json::Value& value, const char* text)
{
    return value.isString() && value.asString() == text;
}

// An integer member, as the server writes dates and flags.
bool ReadInteger(const Json::Value& value, int64_t& out)
{
    return TollamerJson::ReadInteger(value, out);
}

// The whole content of a stored payload, read as bytes: a regular file of at
// most limit bytes that reads to its end. Nothing in it is interpreted.
bool ReadWholeText(const char* path, size_t limit, std::string& out)
{
    // O_NONBLOCK keeps the open from hanging on a pipe, and fstat then examines the very file that
    // was opened, not whatever the path names later.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        PELVANE_LOG_WARNING("Campaigns: cannot open the media file %s: %s", path, std::strerror(errno));
        return false;
    }
    struct stat info = {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        PELVANE_LOG_WARNING("Campaigns: the media file %s is not a regular file", path);
    else if (static_cast<uint64_t>(info.st_size) > limit)
    {
        PELVANE_LOG_WARNING("Campaigns: the media file %s holds %lld bytes (at most %zu are read); no post is made",
                            path, static_cast<long long>(info.st_size), limit);
        ok = false;
    }
    if (ok)
    {
        // The size from fstat fixes how much is read: bytes appended later are left out, and a
        // file cut short meanwhile ends the loop early and fails.
        out.assign(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < out.size())
        {
            const ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        if (done != out.size())
        {
            PELVANE_LOG_WARNING("Campaigns: the media file %s ended after %zu of %zu bytes", path, done, out.size());
            ok = false;
        }
    }
    close(fd);
    // No partial text reaches the caller. An empty file succeeds with an empty text, which the
    // callers judge themselves.
    if (!ok)
        out.clear();
    return ok;
}

// The texts of an "Exempt" array, up to TollamerCampaigns::kMaxMediaIds.
template <typename Visit>
void ForEachExemptText(const Json::Value& exempt, const char* what, Visit visit)
{
    if (!exempt.isArray())
        return;
    size_t seen = 0;
    // visit returns true to stop the walk. Elements that are not texts are skipped but count
    // towards the limit, and the warning needs an element beyond it.
    for (const Json::Value& element : exempt)
    {
        if (seen == TollamerCampaigns::kMaxMediaIds)
        {
            PELVANE_LOG_WARNING("Campaigns: %s lists %u texts; only the first %zu are read", what, exempt.size(),
                                TollamerCampaigns::kMaxMediaIds);
            return;
        }
        ++seen;
        if (element.isString())
        {
            const char* begin = nullptr;
            const char* end = nullptr;
            // Both ends are taken so that embedded zeros survive. The view points into the Json
            // value and must be copied to outlive it.
            element.getString(&begin, &end);
            if (visit(std::string_view(begin, static_cast<size_t>(end - begin))))
                return;
        }
    }
}

} // namespace

// Compares byte by byte with no regard to numbers or locale: "a10" sorts before "a2", and a prefix
// before the longer text.
bool TollamerIdOrder::operator()(const AsciiString& a, const AsciiString& b) const
{
    return View(a) < View(b);
}

// --- TollamerCampaign

void TollamerCampaign::Update(const Json::Value& newDefinition, TollamerProvider& provider, int64_t now)
{
    definition = newDefinition;
    const Json::Value& exempt = Member(Member(definition, "media"), "Exempt");
    // A missing list goes on and clears the ids, so the campaign then takes no item; one of the
    // wrong type keeps the earlier ids and active state.
    if (!exempt.isArray() && !exempt.isNull())
        return;
    mediaIds.clear();
    ForEachExemptText(exempt, "a campaign's media", [&](std::string_view id) {
        mediaIds.emplace_back(id.data(), static_cast<unsigned>(id.size()));
        return false;
    });
    // The result is stored, so the filters are not run again for each item offered.
    active = EvaluateFilters(provider, now);
}

// With Default "exclude" only listed values pass, otherwise only unlisted ones. For Exempt ["US"]
// and "exclude", "US" passes (true == true) and "GB" fails; without "exclude" it is the other way
// round. A null value counts as unlisted, and a missing filter lets everything through.
bool TollamerCampaign::PassesListFilter(const Json::Value& filter, const char* value)
{
    if (filter.isNull())
        return true;
    const Json::Value& exempt = Member(filter, "Exempt");
    if (!exempt.isArray() && !exempt.isNull())
        return true;
    const bool exclude = IsText(Member(filter, "Default"), "exclude");
    bool listed = false;
    if (value != nullptr)
    {
        const std::string_view wanted(value);
        ForEachExemptText(exempt, "a campaign filter", [&](std::string_view text) {
            listed = text == wanted;
            return listed;
        });
    }
    return listed == exclude;
}

bool TollamerCampaign::EvaluateFilters(TollamerProvider& provider, int64_t now) const
{
    if (!definition.isObject())
        return false;

    // Both dates are inclusive: with endDate 2000 the campaign holds at 2000 and ends at 2001. A
    // date that cannot be read sets no limit.
    int64_t date = 0;
    if (ReadInteger(definition["endDate"], date) && now > date)
        return false;
    if (ReadInteger(definition["startDate"], date) && now < date)
        return false;

    // Only a text is judged, so a definition without a status passes.
    const Json::Value& status = definition["status"];
    if (status.isString() && !IsText(status, "published") && !IsText(status, "testing"))
        return false;

    int64_t membersOnly = 0;
    if (ReadInteger(definition["membersOnly"], membersOnly) && membersOnly >= 1)
    {
        const TollamerAccount* account = provider.GetCurrentAccount();
        if (account == nullptr || !account->IsMember())
            return false;
    }

    // The two build checks apply only when the device states its flag and the definition gives a
    // text other than "both". With liteBuild true, "paid" fails and "free" passes.
    const Json::Value& device = provider.Device().GetData();
    const Json::Value& liteBuild = Member(device, "liteBuild");
    const Json::Value& freePaid = definition["freePaidBoth"];
    if (liteBuild.isBool() && freePaid.isString() && !IsText(freePaid, "both"))
    {
        if (IsText(freePaid, "free") && !liteBuild.asBool())
            return false;
        if (IsText(freePaid, "paid") && liteBuild.asBool())
            return false;
    }
    const Json::Value& hdBuild = Member(device, "hdBuild");
    const Json::Value& sdhd = definition["sdhdBoth"];
    if (hdBuild.isBool() && sdhd.isString() && !IsText(sdhd, "both"))
    {
        if (IsText(sdhd, "sd") && hdBuild.asBool())
            return false;
        if (IsText(sdhd, "hd") && !hdBuild.asBool())
            return false;
    }

    const Json::Value& filters = definition["filters"];
    if (!PassesListFilter(Member(filters, "Games"), provider.GetSetting("PRODUCT_ID")))
        return false;
    // An unknown market skips its filter, whereas an unknown platform below is tested as an
    // unlisted value and fails a filter whose Default is "exclude".
    const Json::Value& market = Member(device, "market");
    if (market.isString() && !PassesListFilter(Member(filters, "Markets"), market.asCString()))
        return false;
    const Json::Value& platform = Member(device, "platform");
    if (!PassesListFilter(Member(filters, "OS"), platform.isString() ? platform.asCString() : nullptr))
        return false;
    if (!PassesListFilter(Member(filters, "Languages"), provider.GetLanguageCode()))
        return false;
    if (!PassesListFilter(Member(filters, "Countries"), provider.GetCountry()))
        return false;
    return true;
}

bool TollamerCampaign::Offer(TollamerMediaItem* item, TollamerProvider& provider, TollamerNewsFeed* feed,
                             TollamerInterstitials* interstitials)
{
    // False lets the caller try the next campaign. Past this point the item counts as taken, even
    // if its file cannot be read or no branch below fits.
    if (item == nullptr || std::find(mediaIds.begin(), mediaIds.end(), item->mediaID) == mediaIds.end())
        return false;
    media[item->mediaID] = item;

    if (item->mediaType == kMediaNews && item->contentType == kContentText && feed != nullptr)
    {
        std::string text;
        if (!item->localFile.IsEmpty() &&
            ReadWholeText(item->localFile.CStr(), TollamerCampaigns::kMaxTextBytes, text) && !text.empty())
        {
            // The post is marked new while the item is unread. Its delegate is bound to the item's
            // address, which is why Forget also turns to the feed.
            auto post = std::make_unique<TollamerNewsItem>(std::move(text), item->readCount == 0,
                                                           Delegate0<void>(item, &TollamerMediaItem::MarkRead));
            post->SetSource(item);
            feed->AddItem(std::move(post));
            provider.GetManager().GetNewsCallback().Call(0, feed);
        }
    }
    else if (item->mediaType == kMediaNews && item->contentType == kContentVideo && feed != nullptr)
    {
        std::string text;
        if (!item->localFile.IsEmpty() && ReadWholeText(item->localFile.CStr(), TollamerCampaigns::kMaxTextBytes, text))
        {
            // Taken before MarkRead, which may change readCount, so that the game still learns of
            // a first showing. A video is marked read on delivery, a text post only through its
            // delegate.
            const bool first = item->readCount == 0;
            // The link is copied: a read may change the item's list.
            const std::string link = item->link.CStr();
            if (first)
                item->MarkRead();
            provider.GetManager().GetVideoCallback().Call(first, text.c_str(), link.c_str());
        }
    }
    else if (item->mediaType == kMediaInterstitial && item->contentType == kContentImage &&
             !item->localFile.IsEmpty() && interstitials != nullptr)
    {
        interstitials->AddItem(item);
    }
    return true;
}

// Matches the pointer and not the id, because a later item with the same mediaID may have taken
// over the entry.
void TollamerCampaign::Forget(TollamerMediaItem* item)
{
    for (auto it = media.begin(); it != media.end();)
        it = it->second == item ? media.erase(it) : std::next(it);
}

// --- TollamerCampaigns

TollamerCampaigns::TollamerCampaigns(TollamerProvider& p, TollamerNewsFeed* f, TollamerInterstitials* i)
    : provider(p), feed(f), interstitials(i)
{
}

TollamerCampaigns::~TollamerCampaigns()
{
    // Posts in the feed may still carry delegates bound to media items when this object goes.
    if (feed != nullptr)
        feed->ForgetReadCallbacks(nullptr);
}

void TollamerCampaigns::Apply(const Json::Value& section)
{
    int64_t serverTime = 0;
    // An older section is dropped and one with an equal time is applied again: after 1000, 999 is
    // ignored and 1000 accepted. The upper limit protects the narrowing to 32 bits below.
    if (!ReadInteger(Member(section, "lastSyncedServerTime"), serverTime) || serverTime < lastSyncedServerTime ||
        serverTime > std::numeric_limits<uint32_t>::max())
        return;
    lastSyncedServerTime = static_cast<uint32_t>(serverTime);

    // The list is looked for at the top of the section first, then under "media".
    const Json::Value* list = &Member(section, "campaigns");
    if (list->isNull())
        list = &Member(Member(section, "media"), "campaigns");
    if (list->isNull())
        return;
    if (!list->isArray() && !list->isObject())
    {
        PELVANE_LOG_WARNING("Campaigns: the campaign list is neither an array nor an object; it is ignored");
        return;
    }

    const int64_t now = Now();
    std::vector<AsciiString> seen;
    for (const Json::Value& definition : *list)
    {
        const Json::Value& id = Member(definition, "campaignId");
        if (!id.isString() || id.asString().empty())
            continue;
        // Entries without an id were skipped above and do not use up the limit. A repeated id
        // does, and its last definition wins.
        if (seen.size() == kMaxCampaigns)
        {
            PELVANE_LOG_WARNING("Campaigns: the list holds more than %zu campaigns; the rest are ignored",
                                kMaxCampaigns);
            break;
        }
        const std::string idText = id.asString();
        const AsciiString key(idText.data(), static_cast<unsigned>(idText.size()));
        // A campaign already known is updated in place and so keeps its media map; operator[]
        // leaves a null pointer only for a new id.
        std::unique_ptr<TollamerCampaign>& campaign = campaigns[key];
        if (campaign == nullptr)
            campaign = std::make_unique<TollamerCampaign>();
        campaign->Update(definition, provider, now);
        seen.push_back(key);
    }

    // Campaigns the section no longer names are removed, so an empty list removes them all.
    for (auto it = campaigns.begin(); it != campaigns.end();)
    {
        const bool kept = std::find(seen.begin(), seen.end(), it->first) != seen.end();
        it = kept ? std::next(it) : campaigns.erase(it);
    }

    // Offering may reach the game (news and video callbacks): the list is
    // walked over a copy.
    const std::list<TollamerMediaItem*> offered = waiting;
    for (TollamerMediaItem* item : offered)
    {
        // A callback from an earlier offer may have led to Forget for this item, so the copied
        // pointer is used only while the live list still holds it.
        if (std::find(waiting.begin(), waiting.end(), item) != waiting.end() && OfferToCampaigns(item))
            waiting.remove(item);
    }
}

// Clearing comes before offering, or the items already shown would appear twice. The game hears of
// the emptied feed before the calls that Offer makes for the new posts.
void TollamerCampaigns::Refresh()
{
    if (feed != nullptr)
        feed->Clear();
    if (interstitials != nullptr)
        interstitials->Clear();
    provider.GetManager().GetNewsCallback().Call(1, nullptr);
    const std::list<TollamerMediaItem*> offered = ready;
    for (TollamerMediaItem* item : offered)
    {
        if (std::find(ready.begin(), ready.end(), item) != ready.end() && OfferToCampaigns(item))
            waiting.remove(item);
    }
}

void TollamerCampaigns::OnMediaReady(TollamerMediaItem* item)
{
    if (item == nullptr)
        return;
    // An item reported again is not listed twice, but it is offered again.
    const bool known = std::find(ready.begin(), ready.end(), item) != ready.end();
    if (!known)
        ready.push_back(item);
    if (!OfferToCampaigns(item))
    {
        if (std::find(waiting.begin(), waiting.end(), item) == waiting.end())
            waiting.push_back(item);
    }
    else
        waiting.remove(item);
}

// The first active campaign that lists the item takes it and ends the search, so an item named by
// two campaigns is delivered once per offer.
bool TollamerCampaigns::OfferToCampaigns(TollamerMediaItem* item)
{
    for (auto& [id, campaign] : campaigns)
    {
        if (campaign->IsActive() && campaign->Offer(item, provider, feed, interstitials))
            return true;
    }
    return false;
}

void TollamerCampaigns::Forget(TollamerMediaItem* item)
{
    if (item == nullptr)
        return;
    for (auto& [id, campaign] : campaigns)
        campaign->Forget(item);
    // Removing the item here is also what makes a walk in progress in Apply or Refresh pass over
    // it.
    waiting.remove(item);
    ready.remove(item);
    if (feed != nullptr)
        feed->ForgetReadCallbacks(item);
}

// An empty clock brings back the system time. The clock must count in the unit of the campaign
// dates, and a change shows with the next Apply, where the filters run.
void TollamerCampaigns::SetClock(Clock c)
{
    clock = std::move(c);
}

int64_t TollamerCampaigns::Now() const
{
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace Pelvane
