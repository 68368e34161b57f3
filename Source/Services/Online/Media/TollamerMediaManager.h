// The online service's media list: one TollamerMediaItem per media id of the
// replies' "media"/"items", each payload fetched once through the download
// manager, kept in "mediamanager.json" (a TollamerDocument of the shared
// folder) with its read counts.
//
// Payloads are only stored: whatever their content type ("kestUIZip",
// "html", "gameAsset" ...), nothing mounts, parses or runs them. A server
// list is read up to kMaxItems entries.
//
// Owned by the provider's media side; main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Pelvane
{

class TollamerDocument;
class TollamerDownloadManager;
class TollamerMediaItem;

class TollamerMediaManager
{
public:
    static constexpr const char* kFile = "mediamanager.json";
    static constexpr size_t kMaxItems = 256;

    // Told when an item's payload is stored (at once for one stored before).
    using ReadyCallback = Delegate1<void, TollamerMediaItem*>;
    // Told just before an item leaves the list, and when a refresh gives it
    // another payload (whoever points at it lets go; it is ready again once
    // the new payload is stored).
    using RemovedCallback = Delegate1<void, TollamerMediaItem*>;

    // documentPath: the host path of "mediamanager.json" (empty: in memory
    // only); downloads: where payloads are asked for (null: none are, and no
    // item becomes ready).
    TollamerMediaManager(std::string documentPath, TollamerDownloadManager* downloads);
    // Saves the list; every item is deleted (their downloads cancelled).
    ~TollamerMediaManager();
    TollamerMediaManager(const TollamerMediaManager&) = delete;
    TollamerMediaManager& operator=(const TollamerMediaManager&) = delete;

    void SetReadyCallback(const ReadyCallback& callback) { ready = callback; }
    void SetRemovedCallback(const RemovedCallback& callback) { removed = callback; }
    // The language whose payloads are taken ("en" when a media entry has none
    // for it).
    void SetLanguage(const std::string& code) { language = code; }

    // Reads the stored list; each item asks for its payload again.
    void Load();
    // Writes the list (deferred while loading).
    void Save();
    void SaveIfDeferred();
    // A reply's "media" section: {"lastSyncedServerTime", "items", ...}.
    void ApplyServerMedia(const Json::Value& section);

    TollamerMediaItem* Find(const AsciiString& mediaID) const;
    const std::map<AsciiString, std::unique_ptr<TollamerMediaItem>>& GetItems() const { return items; }
    uint32_t GetLastSyncedServerTime() const { return lastSyncedServerTime; }

private:
    friend class TollamerMediaItem;

    // Asks for the payload of an item made or refreshed (its fields are
    // stored); previous: the payload it had (empty for a new item).
    void SetUp(TollamerMediaItem& item, const AsciiString& previous);
    void OnDownloaded(TollamerMediaItem* item, const AsciiString& path);
    void CancelDownload(TollamerMediaItem& item);
    // Enters item under its id; an item held under that id is replaced.
    TollamerMediaItem& Enter(std::unique_ptr<TollamerMediaItem> item);
    // Tells the removed callback, then deletes the item.
    void Remove(std::map<AsciiString, std::unique_ptr<TollamerMediaItem>>::iterator found);

    std::map<AsciiString, std::unique_ptr<TollamerMediaItem>> items;
    std::unique_ptr<TollamerDocument> document;
    TollamerDownloadManager* downloads;
    std::string language = "en";
    ReadyCallback ready;
    RemovedCallback removed;
    uint32_t lastSyncedServerTime = 0;
    bool loading = false;
    bool saveDeferred = false;
    // Load or a server list ran: the list is ours to write.
    bool listRead = false;
};

} // namespace Pelvane
