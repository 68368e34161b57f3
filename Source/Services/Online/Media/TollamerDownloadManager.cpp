/*
 * Turns URLs into files by moving each one from pending, what is still to be fetched, to
 * completed, what the disk holds. Request answers from completed or queues in pending; Update
 * hands one queued download at a time to the HTTP client; OnComplete writes the body, saves the
 * mapping and only then runs the callbacks. The raw pointer current points into pending and marks
 * the transfer in flight, so it is cleared before its entry goes. Load has to run before the first
 * Request: without it the files of earlier runs are unknown, and the next Save writes a mapping
 * that lacks them.
 */
#include "Services/Online/Media/TollamerDownloadManager.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Crypto/Sha256.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Saving/DurableWrite.h"
#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"
#include "Network/HttpResponse.h"
#include "Network/LoopbackHost.h"
#include "Services/Online/Sync/TollamerDocument.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

namespace Pelvane
{

namespace
{

// Changing kItems or kFileKey makes Load find no usable entry in an existing mapping, and its
// sweep then deletes the payloads already stored.
constexpr const char* kItems = "items";
constexpr const char* kFileKey = "file";
constexpr const char* kSizeKey = "size";

// Zero and negative settings count as unset, so a setting can change a bound but not switch it
// off: "media_max_files" at 0 gives 64.
int64_t SettingOr(const char* key, int64_t fallback)
{
    const int64_t value = Settings::GetInstance().GetInt(key, fallback);
    return value > 0 ? value : fallback;
}

// The size of a regular file; false when there is none at path.
bool RegularFileSize(const std::string& path, uint64_t& size)
{
    struct stat info = {};
    // lstat looks at the name itself, so a symbolic link is not a regular file and counts as
    // missing, wherever it points.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

} // namespace

TollamerDownloadManager::TollamerDownloadManager(std::string folder, std::string mappingPath,
                                                 std::unique_ptr<HttpClient> httpClient)
    : mediaFolder(std::move(folder)), client(std::move(httpClient)),
      document(std::make_unique<TollamerDocument>(mappingPath, !mappingPath.empty()))
{
    // File names are appended directly to mediaFolder, so the slash has to be there. An empty
    // folder stays empty rather than becoming "/", and the other methods test for that.
    if (!mediaFolder.empty() && mediaFolder.back() != '/')
        mediaFolder += '/';
    if (!client)
        client.reset(HttpClient::Create());
    // Only the last level is made; its parent must exist. A failure is just logged here, and later
    // writes fail one by one in WriteFile.
    if (!mediaFolder.empty() && ::mkdir(mediaFolder.c_str(), 0700) != 0 && errno != EEXIST)
        PELVANE_LOG_ERROR("Media downloads: cannot make %s: %s", mediaFolder.c_str(), std::strerror(errno));
}

TollamerDownloadManager::~TollamerDownloadManager()
{
    // Deleting the client first: no completion reaches a download deleted
    // below.
    client.reset();
    current = nullptr;
    pending.clear();
    // A manager that never read the mapping must not write an empty one
    // over it.
    if (loaded)
        Save();
}

std::unique_ptr<TollamerDownloadManager> TollamerDownloadManager::Open(const std::string& sharedFolder)
{
    std::string folder;
    if (!GetCacheMediaFolder(folder))
    {
        PELVANE_LOG_WARNING("Media downloads: no cache root is mounted; nothing is downloaded");
        return nullptr;
    }
    // kFile is appended without a separator, so a non-empty sharedFolder has to end in '/'.
    auto manager = std::make_unique<TollamerDownloadManager>(folder, sharedFolder.empty() ? std::string()
                                                                                          : sharedFolder + kFile);
    manager->Load();
    return manager;
}

bool TollamerDownloadManager::GetCacheMediaFolder(std::string& out)
{
    return GetCacheFolder(kMediaFolder, out);
}

bool TollamerDownloadManager::GetCacheFolder(const char* name, std::string& out)
{
    // The cast gives null both when nothing is mounted under the name and when the mount is not a
    // native file system; the payloads need a real host path for open and rename.
    const auto* cache =
        dynamic_cast<const NativeFileSystem*>(FileSystemRegistry::GetInstance().Find(HashString("rootCache", 9)));
    if (cache == nullptr || cache->GetRoot().IsEmpty())
        return false;
    std::string folder = cache->GetRoot().CStr();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += name;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        PELVANE_LOG_ERROR("Media downloads: cannot make %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    // Set only on success, so a caller's string is unchanged when the answer is false.
    out = folder + "/";
    return true;
}

std::string TollamerDownloadManager::FileName(const std::string& url)
{
    Sha256Context context;
    uint8_t digest[kSha256DigestSize] = {};
    Sha256Begin(&context);
    Sha256Hash(url.data(), url.size(), &context);
    Sha256Final(digest, &context);
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    name.reserve(2 * kSha256DigestSize);
    // Each byte gives its high digit first, so 0xa7 becomes "a7" and the 32-byte digest 64
    // characters. With hex digits only, no slash or dot of a URL can get into a path.
    for (const uint8_t byte : digest)
    {
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return name;
}

bool TollamerDownloadManager::IsAcceptedUrl(const std::string& url)
{
    if (url.empty() || url.size() > kMaxUrlLength)
        return false;
    for (const char c : url)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Leaves 0x21 to 0x7e: anything outside printable ASCII has to arrive percent-encoded.
        if (byte <= 0x20 || byte >= 0x7f)
            return false;
    }
    bool secure = false;
    size_t start = 0;
    if (url.compare(0, 8, "https://") == 0)
    {
        secure = true;
        start = 8;
    }
    else if (url.compare(0, 7, "http://") == 0)
        start = 7;
    else
        return false;
    std::string host;
    if (!GetUrlHost(url, start, host) || host.empty())
        return false;
    return secure || IsLoopbackHost(host);
}

void TollamerDownloadManager::SetClock(Clock newClock)
{
    clock = std::move(newClock);
}

int64_t TollamerDownloadManager::Now() const
{
    return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

std::string TollamerDownloadManager::GetStoredPath(const std::string& url) const
{
    const auto found = completed.find(url);
    return found == completed.end() ? std::string() : mediaFolder + found->second.name;
}

// --- The mapping and the folder

void TollamerDownloadManager::Load()
{
    // Lets the destructor save: from here on completed reflects the mapping, even if that turns
    // out to be empty.
    loaded = true;
    completed.clear();
    bool dropped = false;
    const Json::Value& items = document->GetData()[kItems];
    if (items.isObject())
    {
        for (const std::string& url : items.getMemberNames())
        {
            const Json::Value& entry = items[url];
            const std::string expected = FileName(url);
            std::string name;
            bool sizeKnown = false;
            uint64_t size = 0;
            // An entry is either an object with name and size or just the name as text. Without a
            // usable size any length on disk is accepted, and the next Save records the length
            // found.
            if (entry.isObject() && entry[kFileKey].isString())
            {
                name = entry[kFileKey].asString();
                if (entry[kSizeKey].isIntegral() && entry[kSizeKey].asInt64() >= 0)
                {
                    sizeKnown = true;
                    size = entry[kSizeKey].asUInt64();
                }
            }
            else if (entry.isString())
                name = entry.asString();
            // Only the URL's own name inside the media folder is ever used:
            // whatever else the file holds is never a path to follow.
            if (name == mediaFolder + expected)
                name = expected;
            uint64_t onDisk = 0;
            // The order matters: RegularFileSize fills onDisk before the recorded size is compared
            // with it. A rejected entry is not queued here; its URL is merely absent from
            // completed, so the next Request for it downloads it.
            if (!IsAcceptedUrl(url) || name != expected || mediaFolder.empty() ||
                !RegularFileSize(mediaFolder + name, onDisk) || (sizeKnown && onDisk != size))
            {
                PELVANE_LOG_WARNING("Media downloads: the stored file of %s is missing or damaged; it is fetched again",
                                    url.c_str());
                dropped = true;
                continue;
            }
            completed[url] = Stored{name, onDisk};
        }
    }
    else if (!items.isNull())
        dropped = true;

    // Interrupted downloads and files nothing names any more go.
    if (!mediaFolder.empty())
    {
        // completed is keyed by URL, while the sweep below needs to look up file names.
        std::set<std::string> kept;
        for (const auto& [url, stored] : completed)
            kept.insert(stored.name);
        if (DIR* folder = ::opendir(mediaFolder.c_str()))
        {
            // Names are collected first and deleted after the walk, since POSIX leaves open what
            // readdir returns for entries removed meanwhile.
            std::vector<std::string> doomed;
            while (const dirent* entry = ::readdir(folder))
            {
                const std::string name = entry->d_name;
                if (name == "." || name == ".." || kept.count(name) != 0)
                    continue;
                struct stat info = {};
                // Subfolders stay. A symbolic link is removed itself, not its target.
                if (::lstat((mediaFolder + name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                    doomed.push_back(name);
            }
            ::closedir(folder);
            for (const std::string& name : doomed)
                if (::unlink((mediaFolder + name).c_str()) != 0)
                    PELVANE_LOG_WARNING("Media downloads: cannot delete %s%s: %s", mediaFolder.c_str(), name.c_str(),
                                        std::strerror(errno));
        }
    }
    // Save replaces the "items" value that the loop above reads by reference, so it must wait
    // until that loop is done.
    if (dropped)
        Save();
}

bool TollamerDownloadManager::Save()
{
    // Built anew from completed, so dropped entries vanish from the mapping. Queued downloads are
    // not written: after a restart they have to be requested again.
    Json::Value items(Json::objectValue);
    for (const auto& [url, stored] : completed)
    {
        Json::Value entry(Json::objectValue);
        entry[kFileKey] = stored.name;
        entry[kSizeKey] = static_cast<Json::UInt64>(stored.size);
        items[url] = std::move(entry);
    }
    Json::Value& data = document->GetData();
    // Other top-level members of an object are kept; any other kind of value is replaced, because
    // it cannot take a member by name.
    if (!data.isObject())
        data = Json::Value(Json::objectValue);
    data[kItems] = std::move(items);
    document->MarkChanged(kItems);
    return document->Save();
}

// --- Requests

uint64_t TollamerDownloadManager::Request(const std::string& url, const Callback& callback)
{
    const auto stored = completed.find(url);
    if (stored != completed.end())
    {
        // Runs inside Request, before the caller has its answer, so the caller must be ready for
        // the callback when it asks.
        callback.Call(AsciiString((mediaFolder + stored->second.name).c_str()));
        return 0;
    }
    // A URL already queued skips the checks below: one more requester adds no file, so it may join
    // even when the file bound is reached.
    auto queued = pending.find(url);
    if (queued == pending.end())
    {
        if (!IsAcceptedUrl(url))
        {
            PELVANE_LOG_WARNING("Media downloads: refused a URL that is not https or too long (%zu bytes)",
                                url.size());
            return 0;
        }
        const int64_t maxFiles = SettingOr(kMaxFilesSetting, kDefaultMaxFiles);
        // Stored and queued files count together: with a bound of 64, 60 stored and 4 queued
        // refuse the next new URL. A dropped download frees its place.
        if (static_cast<int64_t>(completed.size() + pending.size()) >= maxFiles)
        {
            if (!fileBoundLogged)
                PELVANE_LOG_WARNING("Media downloads: %lld files kept or queued; no further download",
                                    static_cast<long long>(maxFiles));
            fileBoundLogged = true;
            return 0;
        }
        auto download = std::make_unique<Download>();
        download->url = url;
        queued = pending.emplace(url, std::move(download)).first;
    }
    // Tickets start at 1, which leaves 0 free to mean that there is nothing to cancel.
    const uint64_t ticket = nextTicket++;
    queued->second->callbacks.emplace_back(ticket, callback);
    return ticket;
}

void TollamerDownloadManager::Cancel(uint64_t ticket)
{
    if (ticket == 0)
        return;
    for (auto& [url, download] : pending)
    {
        auto& callbacks = download->callbacks;
        for (auto it = callbacks.begin(); it != callbacks.end(); ++it)
        {
            if (it->first != ticket)
                continue;
            callbacks.erase(it);
            // A transfer in flight finishes and is kept; a queued one
            // nobody waits for is not started.
            if (callbacks.empty() && download.get() != current)
                DropPending(url);
            // The drop may have erased the entry this loop stands on, so the loop must not go on.
            return;
        }
    }
}

void TollamerDownloadManager::DropPending(const std::string& url)
{
    // url may be a reference into the very entry erased below, its key or its Download's url, so
    // it must not be read after the erase.
    const auto found = pending.find(url);
    if (found == pending.end())
        return;
    if (found->second.get() == current)
        current = nullptr;
    pending.erase(found);
}

void TollamerDownloadManager::Update()
{
    // Comes first because a completion clears current, which lets the next download start in this
    // same call.
    if (client)
        client->Update();
    if (current != nullptr || !client)
        return;
    const int64_t now = Now();
    // Goes through URLs in byte order, not in the order of the requests.
    for (auto& [url, download] : pending)
    {
        // A download waiting for its retry is passed over and does not hold up the others. After a
        // failure at 1000 it is skipped at 1119 and due at 1120.
        if (download->failures != 0 &&
            (download->failures >= kMaxFailures || now - download->lastFailure < kRetrySeconds))
            continue;
        // Set before Send, so that a completion coming from within Send would still have the last
        // word and leave current null.
        current = download.get();
        client->SetMaxResponseSize(static_cast<uint64_t>(SettingOr(kMaxBytesSetting, kDefaultMaxBytes)));
        HttpRequest request(url.c_str(), HttpRequest::MethodGet);
        request.SetCompletion(HttpCompletion(this, &TollamerDownloadManager::OnComplete));
        client->Send(request);
        // Leaving at once keeps the loop off a map that OnComplete may have changed.
        return;
    }
}

void TollamerDownloadManager::Failed(Download& download, const char* why)
{
    download.failures += 1;
    download.lastFailure = Now();
    // After the first failure the entry stays in pending with its callbacks, so its requesters
    // keep their tickets and later ones can still join.
    if (download.failures < kMaxFailures)
    {
        PELVANE_LOG_WARNING("Media downloads: %s (%s); tried again later", download.url.c_str(), why);
        return;
    }
    PELVANE_LOG_WARNING("Media downloads: %s (%s) a second time; given up until it is requested again",
                        download.url.c_str(), why);
    // Destroys download, so neither this method nor its caller may touch it afterwards.
    DropPending(download.url);
}

void TollamerDownloadManager::OnComplete(HttpRequest* request, HttpResponse* response)
{
    // Cleared whatever the outcome; if it stayed set, Update would never start another transfer.
    current = nullptr;
    const auto found = request != nullptr ? pending.find(request->GetUrl()) : pending.end();
    if (found == pending.end())
        return;
    Download& download = *found->second;
    // A missing response becomes status 0 and takes the failure path, so response is not null once
    // the status is 200.
    const int status = response != nullptr ? response->GetStatusCode() : 0;
    if (status != 200)
    {
        const std::string why = "status " + std::to_string(status);
        Failed(download, why.c_str());
        return;
    }
    const std::vector<uint8_t> body = response->ReleaseBody();
    // The setting is read again, so a bound lowered while the transfer ran applies to it too.
    if (static_cast<int64_t>(body.size()) > SettingOr(kMaxBytesSetting, kDefaultMaxBytes))
    {
        Failed(download, "payload over the bound");
        return;
    }
    const std::string name = FileName(download.url);
    if (!WriteFile(name, body))
    {
        // Nothing is called; a later request starts afresh.
        DropPending(download.url);
        return;
    }
    // Entered before the callbacks run, so one that requests the same URL gets the path at once
    // instead of a second download.
    completed[download.url] = Stored{name, body.size()};
    // Callbacks may request or cancel: they run once the download left the
    // queue.
    const auto callbacks = std::move(download.callbacks);
    // Destroys the Download behind the reference download; its callbacks were moved out above, and
    // the code below uses only name.
    pending.erase(found);
    // Saved before the callbacks: if the run ended inside one with the file still unmapped, the
    // next Load would delete it.
    Save();
    const AsciiString path((mediaFolder + name).c_str());
    for (const auto& [ticket, callback] : callbacks)
        callback.Call(path);
}

bool TollamerDownloadManager::WriteFile(const std::string& name, const std::vector<uint8_t>& body)
{
    // With an empty folder the path would be relative, and the file would land in the working
    // directory.
    if (mediaFolder.empty())
    {
        PELVANE_LOG_ERROR("Media downloads: no cache folder; %s is not kept", name.c_str());
        return false;
    }
    const std::string path = mediaFolder + name;
    const std::string part = path + kPartSuffix;
    // O_TRUNC discards what an earlier attempt left, and O_NOFOLLOW makes the open fail if the
    // ".part" name is a symbolic link.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        PELVANE_LOG_ERROR("Media downloads: cannot write %s: %s", part.c_str(), std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the final
    // name on an incomplete file.
    bool written = WriteAll(fd, body.data(), body.size()) && SyncDescriptor(fd);
    // Kept now because close may overwrite errno before the message is logged.
    const int error = errno;
    // close stands left of the && so that the descriptor is released even after a failed write.
    written = ::close(fd) == 0 && written;
    if (written && RenameNow(part.c_str(), path.c_str()))
    {
        // The rename is a change to the folder, which needs its own sync to survive a power loss.
        SyncParentFolder(path.c_str());
        return true;
    }
    PELVANE_LOG_ERROR("Media downloads: cannot write %s: %s", path.c_str(), std::strerror(written ? errno : error));
    ::unlink(part.c_str());
    return false;
}

} // namespace Pelvane
