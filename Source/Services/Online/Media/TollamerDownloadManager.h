// Fetches the online service's media payloads once and keeps them as files.
//
// Requests are queued by URL; one HTTP GET runs at a time. Each payload is
// stored in the "media/" folder of the cache root under the SHA-256 hex of
// its exact URL: the body goes to "<name>.part", is flushed to disk and
// renamed over the final name, so a file under a final name is always whole.
// A download that fails starts again from its first byte.
//
// The URL-to-file mapping lives in "downloadmanager.json" (a TollamerDocument
// of the shared folder): {"items": {URL: {"file": name, "size": bytes}}}.
// Loading keeps only names that are the hash of their URL, inside the media
// folder, whose file is there at the recorded length; every other file of
// the folder (".part" files of an interrupted run among them) is deleted.
//
// Bounds: the URL is https (http only to a loopback host) and at most
// kMaxUrlLength bytes; a payload at most "media_max_bytes" (the client's
// response limit, set before each GET); at most "media_max_files" files
// stored or queued (beyond, the request is refused with one log line).
//
// Each requester of a URL gets a ticket; all of them are called when the
// file is written, none whose ticket was cancelled. A GET that fails (no
// answer, a status other than 200, an oversized body) is retried no sooner
// than kRetrySeconds later; the second failure drops the download without a
// callback, and the URL is asked again when requested anew (the next run).
// A file that cannot be written drops the download at once.
//
// Main thread only; completions arrive through Update.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"
#include "Network/HttpClient.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Pelvane
{

class TollamerDocument;

class TollamerDownloadManager
{
public:
    static constexpr const char* kFile = "downloadmanager.json";
    static constexpr const char* kMediaFolder = "media";
    static constexpr const char* kPartSuffix = ".part";
    static constexpr const char* kMaxBytesSetting = "media_max_bytes";
    static constexpr const char* kMaxFilesSetting = "media_max_files";
    static constexpr int64_t kDefaultMaxBytes = 4 << 20;
    static constexpr int64_t kDefaultMaxFiles = 64;
    static constexpr size_t kMaxUrlLength = 2048;
    static constexpr int64_t kRetrySeconds = 120;
    static constexpr int kMaxFailures = 2;

    // Called with the stored file's host path.
    using Callback = Delegate1<void, const AsciiString&>;
    // Seconds since 1970.
    using Clock = std::function<int64_t()>;

    // mediaFolder: the host folder of the payloads (ending in '/'; made when
    // missing); mappingPath: the host path of "downloadmanager.json" (empty:
    // kept in memory only); client: the transfer client (null: a new one).
    TollamerDownloadManager(std::string mediaFolder, std::string mappingPath,
                            std::unique_ptr<HttpClient> client = nullptr);
    // Cancels what is in flight (no callback runs) and saves the mapping
    // (when it was loaded).
    ~TollamerDownloadManager();
    TollamerDownloadManager(const TollamerDownloadManager&) = delete;
    TollamerDownloadManager& operator=(const TollamerDownloadManager&) = delete;

    // The manager of the game: over "media/" of the cache root, its mapping in
    // sharedFolder (empty: kept in memory), loaded. Null when no cache root
    // is mounted.
    static std::unique_ptr<TollamerDownloadManager> Open(const std::string& sharedFolder);
    // "media/" of the file system mounted as "rootCache", made when missing;
    // false when none is mounted or the folder cannot be made.
    static bool GetCacheMediaFolder(std::string& out);
    // The folder name of the cache root (ending in '/'), made when missing.
    // A manager tidies its folder of every file its mapping does not name:
    // each manager needs a folder of its own.
    static bool GetCacheFolder(const char* name, std::string& out);
    // The stored name of a URL: the lower-case hex of its SHA-256.
    static std::string FileName(const std::string& url);
    // https, or http to a loopback host; no longer than kMaxUrlLength; no
    // user part, spaces or control bytes.
    static bool IsAcceptedUrl(const std::string& url);

    // Reads the mapping and tidies the media folder (see above).
    void Load();
    bool Save();

    // A URL stored already calls back at once (answer 0). Otherwise the
    // callback joins the URL's download, queued when new; the answer is its
    // ticket. 0 without a callback when the URL or the file bound refuses it.
    uint64_t Request(const std::string& url, const Callback& callback);
    // The requester of ticket is never called; a queued download nobody waits
    // for any more is dropped.
    void Cancel(uint64_t ticket);

    // Completes finished transfers, then starts the next due download.
    void Update();

    bool IsStored(const std::string& url) const { return completed.count(url) != 0; }
    bool IsQueued(const std::string& url) const { return pending.count(url) != 0; }
    bool IsBusy() const { return current != nullptr; }
    // The host path a stored URL's file has (empty when not stored).
    std::string GetStoredPath(const std::string& url) const;
    const std::string& GetMediaFolder() const { return mediaFolder; }

    void SetClock(Clock clock);

private:
    struct Download
    {
        std::string url;
        std::vector<std::pair<uint64_t, Callback>> callbacks;
        int64_t lastFailure = 0;
        int failures = 0;
    };
    struct Stored
    {
        std::string name;
        uint64_t size = 0;
    };

    void OnComplete(HttpRequest* request, HttpResponse* response);
    // The failure of a GET: counted, and the second drops the download.
    void Failed(Download& download, const char* why);
    // Writes body to the final name through "<name>.part"; false (nothing
    // under either name) on an error.
    bool WriteFile(const std::string& name, const std::vector<uint8_t>& body);
    void DropPending(const std::string& url);
    int64_t Now() const;

    std::string mediaFolder;
    std::unique_ptr<HttpClient> client;
    std::unique_ptr<TollamerDocument> document;
    Clock clock;

    Download* current = nullptr;
    std::map<std::string, std::unique_ptr<Download>> pending;
    std::map<std::string, Stored> completed;
    uint64_t nextTicket = 1;
    bool fileBoundLogged = false;
    bool loaded = false;
};

} // namespace Pelvane
