/*
 * Keeps a map of media items by id in step with two sources, the stored document and the server's
 * replies, and has their payloads downloaded. Load and ApplyServerMedia both fill in items and
 * pass them to SetUp, which asks for the payload; OnDownloaded then records the path and fires
 * ready. Remove fires removed before an item is deleted. Callbacks belong in place before Load,
 * since a payload stored earlier may be reported during it. Load has to run before
 * ApplyServerMedia, or the save ending an accepted reply replaces the stored read counts with new
 * ones.
 */
#include "Services/Online/Media/TollamerMediaManager.h"

#include "Core/Log.h"
#include "Image/Texture2D.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Pelvane
{

namespace
{

using TollamerJson::Member;

constexpr const char* kItems = "items";
constexpr const char* kFallbackLanguage = "en";

// An integer member (not a fraction, text or boolean), held to 32 bits.
bool ReadInt32(const Json::Value& value, int32_t& out)
{
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    // type() is tested because isInt() would also accept a real such as 3.0. The unsigned branch
    // reads the full 64 bits before limiting, so 4294967295 becomes 2147483647.
    if (value.type() == Json::intValue)
        out = static_cast<int32_t>(std::clamp<int64_t>(value.asInt64(), kLow, kHigh));
    else if (value.type() == Json::uintValue)
        out = static_cast<int32_t>(std::min<uint64_t>(value.asUInt64(), kHigh));
    else
        return false;
    return true;
}

int32_t Int32Or(const Json::Value& value, int32_t fallback)
{
    int32_t out = fallback;
    return ReadInt32(value, out) ? out : fallback;
}

// A server time: an integer of 32 unsigned bits.
bool ReadServerTime(const Json::Value& value, uint32_t& out)
{
    // Out of range is refused here rather than limited as in ReadInt32, because the time decides
    // which reply is newer: -1 and 4294967296 both fail and leave out untouched.
    if ((value.type() != Json::intValue && value.type() != Json::uintValue) || !value.isUInt())
        return false;
    out = value.asUInt();
    return true;
}

AsciiString TextOf(const Json::Value& value)
{
    if (!value.isString())
        return AsciiString();
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    return AsciiString(begin, static_cast<unsigned>(end - begin));
}

std::string StringOf(const AsciiString& text)
{
    return std::string(text.CStr(), text.Length());
}

int32_t ContentTypeCode(const Json::Value& text)
{
    static const std::pair<const char*, int32_t> kCodes[] = {
        {"image", kContentImage}, {"kestUIZip", kContentUIZip}, {"text", kContentText},
        {"html", kContentHtml},   {"video", kContentVideo},
    };
    // Names match exactly, case included; unknown text and non-strings become kContentOther.
    if (text.isString())
        for (const auto& [name, code] : kCodes)
            if (text.asString() == name)
                return code;
    return kContentOther;
}

int32_t MediaTypeCode(const Json::Value& text)
{
    static const std::pair<const char*, int32_t> kCodes[] = {
        {"news", kMediaNews},  {"interstitial", kMediaInterstitial}, {"banner", kMediaBanner},
        {"ad", kMediaBanner},  {"gameAsset", kMediaGameAsset},
    };
    if (text.isString())
        for (const auto& [name, code] : kCodes)
            if (text.asString() == name)
                return code;
    return kMediaOther;
}

} // namespace

TollamerMediaManager::TollamerMediaManager(std::string documentPath, TollamerDownloadManager* d)
    : document(std::make_unique<TollamerDocument>(documentPath, !documentPath.empty())), downloads(d)
{
}

TollamerMediaManager::~TollamerMediaManager()
{
    // A list that was never read must not be written empty over the stored
    // one.
    if (listRead)
    {
        // With loading still set, Save would only note the request and the last counts would be
        // lost.
        saveDeferred = false;
        loading = false;
        Save();
    }
    // Whoever points at an item lets go of it before it is deleted (and its
    // download is cancelled).
    while (!items.empty())
        Remove(items.begin());
}

// --- The stored list

void TollamerMediaManager::Load()
{
    // Held until the loop ends: SetUp can run the ready callback at once, and a Save from there
    // would write half a list and replace the array being iterated.
    loading = true;
    listRead = true;
    const Json::Value& data = document->GetData();
    uint32_t time = 0;
    if (ReadServerTime(Member(data, TollamerDocument::kServerTime), time))
        lastSyncedServerTime = time;
    const Json::Value& stored = Member(data, kItems);
    if (!stored.isNull() && !stored.isArray())
        PELVANE_LOG_WARNING("Media: the stored list's items are no list; none is read");
    if (stored.isArray())
    {
        bool boundLogged = false;
        for (const Json::Value& entry : stored)
        {
            const Json::Value& id = Member(entry, "mediaID");
            if (!id.isString())
                continue;
            const AsciiString mediaID = TextOf(id);
            // A repeated id passes even when the list is full, since Enter replaces the item held
            // and the size stays at kMaxItems.
            if (items.size() >= kMaxItems && items.count(mediaID) == 0)
            {
                if (!boundLogged)
                    PELVANE_LOG_WARNING("Media: the stored list holds more than %zu items; the rest are dropped",
                                        kMaxItems);
                boundLogged = true;
                continue;
            }
            auto item = std::make_unique<TollamerMediaItem>(*this);
            item->mediaType = Int32Or(Member(entry, "mediaType"), 0);
            item->contentType = Int32Or(Member(entry, "contentType"), 0);
            item->mediaID = mediaID;
            item->link = TextOf(Member(entry, "link"));
            item->payload = TextOf(Member(entry, "payload"));
            item->readCount = Int32Or(Member(entry, "readCount"), 0);
            item->weight = Int32Or(Member(entry, "weight"), 0);
            item->maxRead = Int32Or(Member(entry, "maxRead"), 0);
            item->linkedCount = Int32Or(Member(entry, "linkedCount"), 0);
            item->suppressCount = Int32Or(Member(entry, "suppressCount"), 0);
            // localFile isn't stored, so the empty previous payload makes SetUp ask again for each
            // entry.
            SetUp(Enter(std::move(item)), AsciiString());
        }
    }
    loading = false;
}

void TollamerMediaManager::Save()
{
    if (loading)
    {
        // Only noted while loading; Load doesn't write it itself, so SaveIfDeferred or a later
        // Save has to.
        saveDeferred = true;
        return;
    }
    saveDeferred = false;
    Json::Value list(Json::arrayValue);
    for (const auto& [id, item] : items)
    {
        Json::Value entry(Json::objectValue);
        entry["mediaType"] = item->mediaType;
        entry["contentType"] = item->contentType;
        entry["mediaID"] = StringOf(item->mediaID);
        entry["link"] = StringOf(item->link);
        entry["payload"] = StringOf(item->payload);
        entry["readCount"] = item->readCount;
        entry["weight"] = item->weight;
        entry["maxRead"] = item->maxRead;
        entry["linkedCount"] = item->linkedCount;
        entry["suppressCount"] = item->suppressCount;
        list.append(std::move(entry));
    }
    Json::Value& data = document->GetData();
    // JsonCpp doesn't take a string key on an array or scalar, so data of another type is replaced
    // first.
    if (!data.isObject())
        data = Json::Value(Json::objectValue);
    data[kItems] = std::move(list);
    data[TollamerDocument::kServerTime] = Json::UInt(lastSyncedServerTime);
    document->MarkChanged(kItems);
    document->MarkChanged(TollamerDocument::kServerTime);
    document->Save();
}

void TollamerMediaManager::SaveIfDeferred()
{
    if (saveDeferred)
        Save();
}

// --- The server's list

void TollamerMediaManager::ApplyServerMedia(const Json::Value& section)
{
    uint32_t time = 0;
    // An equal time still passes, so the same reply can be applied again; a missing or older one
    // leaves the list as it is.
    if (!ReadServerTime(Member(section, TollamerDocument::kServerTime), time) || time < lastSyncedServerTime)
        return;
    listRead = true;
    lastSyncedServerTime = time;

    const Json::Value& entries = Member(section, kItems);
    std::vector<std::string> ids;
    // If items is no object, ids stays empty and the loop at the end removes every item held.
    if (entries.isObject())
        ids = entries.getMemberNames();
    // A fixed order means that, beyond kMaxItems, the same entries are kept for each reply with
    // the same ids.
    std::sort(ids.begin(), ids.end());

    std::set<AsciiString> seen;
    size_t beyondBound = 0;
    for (const std::string& id : ids)
    {
        const Json::Value& entry = entries[id];
        const Json::Value& payloads = Member(entry, "payloads");
        // A pointer, since a reference couldn't be switched to the fallback. The fallback steps in
        // only when the language has no entry at all; one that lacks a location or link drops the
        // item.
        const Json::Value* chosen = &Member(payloads, language);
        if (chosen->isNull())
            chosen = &Member(payloads, kFallbackLanguage);
        const Json::Value& location = Member(*chosen, "payloadLocation");
        const Json::Value& link = Member(*chosen, "link");
        if (!location.isString() || !link.isString())
            continue;
        if (seen.size() >= kMaxItems)
        {
            ++beyondBound;
            continue;
        }

        const AsciiString mediaID(id.data(), static_cast<unsigned>(id.size()));
        const auto found = items.find(mediaID);
        TollamerMediaItem* item = found != items.end() ? found->second.get() : nullptr;
        // The old payload is kept before it is overwritten below, as SetUp compares the two; a new
        // item leaves it empty.
        AsciiString previous;
        if (item == nullptr)
        {
            auto made = std::make_unique<TollamerMediaItem>(*this);
            made->mediaID = mediaID;
            item = &Enter(std::move(made));
        }
        else
            previous = item->payload;
        // The payload is only ever stored as a file. Whatever its content
        // ("kestUIZip", "html", a "gameAsset", ...), nothing here or
        // downstream mounts, parses or runs it: the campaigns read texts and
        // the interstitials open PNG pictures, nothing else.
        item->contentType = ContentTypeCode(Member(entry, "contentType"));
        item->mediaType = MediaTypeCode(Member(entry, "mediaType"));
        item->link = TextOf(link);
        item->payload = TextOf(location);
        item->weight = Int32Or(Member(entry, "weight"), 1);
        // readCount and linkedCount aren't touched, so they carry over from reply to reply. With
        // suppressCount missing, 1 applies and a new interstitial's first choice is only counted.
        item->suppressCount = Int32Or(Member(entry, "suppressCount"), 1);
        item->maxRead = Int32Or(Member(entry, "maxViewCount"), 0);
        seen.insert(mediaID);
        SetUp(*item, previous);
    }
    if (beyondBound != 0)
        PELVANE_LOG_WARNING("Media: the server lists %zu items more than the %zu kept; they are ignored",
                            beyondBound, kMaxItems);

    for (auto it = items.begin(); it != items.end();)
    {
        // Taken before Remove, which erases the entry and so leaves its iterator unusable for
        // stepping on.
        const auto next = std::next(it);
        if (seen.count(it->first) == 0)
            Remove(it);
        it = next;
    }
    Save();
}

TollamerMediaItem* TollamerMediaManager::Find(const AsciiString& mediaID) const
{
    const auto found = items.find(mediaID);
    return found == items.end() ? nullptr : found->second.get();
}

// --- Items and their payloads

TollamerMediaItem& TollamerMediaManager::Enter(std::unique_ptr<TollamerMediaItem> item)
{
    const auto found = items.find(item->mediaID);
    if (found != items.end())
    {
        PELVANE_LOG_WARNING("Media: the item %s is listed twice; the later one is kept", found->first.CStr());
        Remove(found);
    }
    TollamerMediaItem& entered = *item;
    items.emplace(entered.mediaID, std::move(item));
    return entered;
}

void TollamerMediaManager::Remove(std::map<AsciiString, std::unique_ptr<TollamerMediaItem>>::iterator found)
{
    // Taken out of the map first: the callback finds no item that is going.
    std::unique_ptr<TollamerMediaItem> item = std::move(found->second);
    items.erase(found);
    // The item still exists during the call and is deleted when this function returns, so pointers
    // to it have to be dropped within the callback.
    removed.Call(item.get());
}

void TollamerMediaManager::SetUp(TollamerMediaItem& item, const AsciiString& previous)
{
    // No previous payload goes straight to the request. From a to a, a waiting ticket or a stored
    // file ends it here, and without either the payload is asked for again; from a to b, the old
    // file and picture go first.
    if (!previous.IsEmpty() && previous == item.payload)
    {
        // The same payload: stored already or still awaited.
        if (item.downloadTicket != 0 || !item.localFile.IsEmpty())
            return;
    }
    else if (!previous.IsEmpty())
    {
        // Another payload: what was made of the former one goes, and the
        // item is ready again once the new one is stored.
        CancelDownload(item);
        // Only an item with a file had been announced as ready, so only then is there something to
        // take back.
        if (!item.localFile.IsEmpty())
            removed.Call(&item);
        item.localFile = AsciiString();
        item.image = nullptr;
    }
    if (downloads == nullptr)
        return;
    // The download manager may call back at once (a payload stored before).
    const uint64_t ticket = downloads->Request(
        StringOf(item.payload),
        TollamerDownloadManager::Callback(&item, &TollamerMediaItem::OnDownloaded));
    item.downloadTicket = ticket;
}

void TollamerMediaManager::OnDownloaded(TollamerMediaItem* item, const AsciiString& path)
{
    // A path already recorded isn't announced twice. A new one is set before ready fires, so the
    // callback can read localFile.
    if (path == item->localFile)
        return;
    item->localFile = path;
    ready.Call(item);
}

void TollamerMediaManager::CancelDownload(TollamerMediaItem& item)
{
    if (item.downloadTicket != 0 && downloads != nullptr)
        downloads->Cancel(item.downloadTicket);
    // Zeroing the ticket makes a second call do nothing, such as the one from the item's
    // destructor after SetUp has cancelled.
    item.downloadTicket = 0;
}

} // namespace Pelvane
