/*
 * Sends analytics requests as GETs to a collector, one at a time and oldest first, and keeps
 * unsent ones in a queue file across runs. The public event methods build their pairs and pass
 * them to Send, which dispatches at once or queues. Update sends the next queued request, and
 * OnResponse settles it: finished, or back to the front after a growing pause. The queue, the
 * request in flight and the file are kept in step through Save, Trim and savedInFlight.
 */
#include "Providers/Analytics/AnalyticsApi.h"

#include "Core/Log.h"
#include "Core/Time/Clock.h"
#include "Crypto/Base64.h"
#include "IO/Files/File.h"
#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"
#include "Network/LoopbackHost.h"
#include "Network/Reachability.h"
#include "Providers/Analytics/AnalyticsQueueFile.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <json/value.h>
#include <json/writer.h>

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace Pelvane
{

namespace
{

// KeepAside tries the endings .bad, .bad.1 and so on up to .bad.7.
constexpr int kMaxKeptFiles = 8;

double NowSeconds()
{
    // Counts from the start of the program and is used for the pauses between sends; the "ts"
    // stamps use GetTimeSeconds instead.
    return static_cast<double>(MicrosecondsSinceStart()) / 1e6;
}

// Bytes that stay as they are in a request.
constexpr std::array<bool, 256> MakeKeptTable()
{
    std::array<bool, 256> kept{};
    for (int c = 0; c < 256; ++c)
        kept[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '.' || c == '*' || c == '_';
    return kept;
}

// UrlEncode writes by this table and LooksLikeRequest checks saved entries by it. A byte taken out
// of it would make entries saved earlier with that byte be dropped on load.
constexpr std::array<bool, 256> kKept = MakeKeptTable();

// Sixteen hexadecimal digits from the system's random source; the clock and
// the process id when it has none.
std::string NewRunId()
{
    uint64_t value = 0;
    size_t filled = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&value);
    while (filled < sizeof value)
    {
        // The call may return fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on from filled until all eight bytes are there.
        const ssize_t got = ::getrandom(bytes + filled, sizeof value - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // This overwrites any bytes already filled, so the value comes wholly from the times
            // and the process id.
            value = (static_cast<uint64_t>(GetTimeSeconds()) << 20) ^ static_cast<uint64_t>(::getpid()) ^
                    MicrosecondsSinceStart();
            break;
        }
        filled += size_t(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Digits are written from the right, lowest four bits first, and leading zeros stay: 0x2f
    // gives fourteen zeros and then "2f".
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[size_t(i)] = digits[value & 0xF];
    return text;
}

// A request as this client writes them: a code of three lower-case
// letters, "/?" and nothing but encoded bytes.
bool LooksLikeRequest(const std::string& text)
{
    // The shortest text that passes is five characters, such as "evt/?".
    if (text.size() < 5 || text[3] != '/' || text[4] != '?')
        return false;
    for (size_t i = 0; i < 3; ++i)
        if (text[i] < 'a' || text[i] > 'z')
            return false;
    for (size_t i = 5; i < text.size(); ++i)
    {
        // The cast keeps bytes above 127 from becoming negative table indexes where char is
        // signed.
        const auto c = static_cast<uint8_t>(text[i]);
        if (!kKept[c] && c != '%' && c != '+' && c != '&' && c != '=')
            return false;
    }
    return true;
}

// Whether the collector will never take the request: a 4xx other than
// 408 (time-out) and 429 (too many requests).
bool IsRefusal(int status)
{
    // 400 and 404 count as refusals; 408, 429 and 500 do not, so those requests are sent again.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

} // namespace

AnalyticsApi::AnalyticsApi(HttpClient* httpClient, uint32_t fileSystem)
    : client(httpClient), fileSystemId(fileSystem), runId(NewRunId())
{
    // Requests left over from the last run come in first and so go out before new ones.
    Load();
}

AnalyticsApi::~AnalyticsApi()
{
    // Writes the queue and a request still in flight, so that the next run can send them.
    Save();
}

void AnalyticsApi::SetApi(const std::string& newUri, const std::string& newKey)
{
    if (!newUri.empty() && !RemoteConfigSettings::IsAllowedServerUrl(newUri))
    {
        PELVANE_LOG_WARNING("Analytics: refused a collector address that is neither https nor http to this machine");
        // An empty address makes CanSend false: requests are still accepted but wait in the queue
        // until a valid address is set.
        uri.clear();
        key = newKey;
        loopback = false;
        return;
    }
    uri = newUri;
    key = newKey;
    std::string host;
    const size_t authority = uri.find("://");
    // The host begins three characters after the start of "://". A loopback collector can be used
    // even when the system reports no network.
    loopback = authority != std::string::npos && GetUrlHost(uri, authority + 3, host) && IsLoopbackHost(host);
}

uint32_t AnalyticsApi::ApplicationAdded(const Completion& completion, const char* userId,
                                        const char* uniqueTrackingTag, const char* shortTrackingTag,
                                        const Json::Value* data)
{
    // Without data this string stays empty and BuildRequest leaves the pair out. It must live
    // until Send returns, because the pair holds only a pointer to it.
    std::string encoded;
    JsonEncode(data, encoded);
    return Send("apa", completion,
                {{"s", userId}, {"u", uniqueTrackingTag}, {"su", shortTrackingTag}, {"data", encoded.c_str()}});
}

uint32_t AnalyticsApi::PageRequestAndUserLocation(const Completion& completion, const char* userId,
                                                  const char* pageAddress, const char* ipAddress,
                                                  const Json::Value* data)
{
    std::string encoded;
    JsonEncode(data, encoded);
    return Send("pgr", completion, {{"s", userId}, {"u", pageAddress}, {"ip", ipAddress}, {"data", encoded.c_str()}});
}

uint32_t AnalyticsApi::UserInformation(const Completion& completion, const char* userId, const char* birthYear,
                                       const char* gender, const char* country, const char* state,
                                       const char* friendCount, const char* os, const char* manufacturer,
                                       const char* model, const char* carrierName, const char* productVersion,
                                       const Json::Value* data)
{
    std::string encoded;
    JsonEncode(data, encoded);
    return Send("cpu", completion,
                {{"s", userId},
                 {"b", birthYear},
                 {"g", gender},
                 {"lc", country},
                 {"ls", state},
                 {"f", friendCount},
                 {"os", os},
                 {"m", manufacturer},
                 {"d", model},
                 {"c", carrierName},
                 {"v_maj", productVersion},
                 {"data", encoded.c_str()}});
}

uint32_t AnalyticsApi::CustomEvent(const Completion& completion, const char* userId, const char* eventName,
                                   const char* value, const char* level, const char* subtype1, const char* subtype2,
                                   const char* subtype3, const Json::Value* data)
{
    std::string encoded;
    JsonEncode(data, encoded);
    return Send("evt", completion,
                {{"s", userId},
                 {"n", eventName},
                 {"v", value},
                 {"l", level},
                 {"st1", subtype1},
                 {"st2", subtype2},
                 {"st3", subtype3},
                 {"data", encoded.c_str()}});
}

uint32_t AnalyticsApi::RevenueTracking(const Completion& completion, const char* userId, const char* value,
                                       const char* transactionType, const char* subtype1, const char* subtype2,
                                       const char* subtype3, const Json::Value* data)
{
    std::string encoded;
    JsonEncode(data, encoded);
    return Send("mtu", completion,
                {{"s", userId},
                 {"v", value},
                 {"tu", transactionType},
                 {"st1", subtype1},
                 {"st2", subtype2},
                 {"st3", subtype3},
                 {"data", encoded.c_str()}});
}

uint32_t AnalyticsApi::Send(const char* code, const Completion& completion, std::initializer_list<Pair> pairs)
{
    // The id is taken up only once the size check has passed, so a refused request uses none.
    // Together with the run id it forms "sq", which tells requests of different runs apart.
    const uint32_t id = nextRequestId;
    std::string request = BuildRequest(code, pairs.begin(), pairs.size(), runId + "." + std::to_string(id));
    // Room for the "ts" a queued request gains.
    if (request.size() + 24 > AnalyticsQueueFile::kMaxEntryBytes)
    {
        PELVANE_LOG_WARNING("Analytics: refused a \"%s\" request of %zu bytes (at most %u)", code, request.size(),
                            AnalyticsQueueFile::kMaxEntryBytes - 24);
        return kNoRequest;
    }
    ++nextRequestId;
    const int64_t now = GetTimeSeconds();
    // A new request goes straight out only when nothing older is waiting; otherwise it would
    // overtake the queue. It must also respect the pause after a failure.
    if (!inFlight && queue.empty() && CanSend() && NowSeconds() >= nextSendTime)
    {
        AnalyticsCallback record;
        record.completion = completion;
        record.requestId = id;
        record.request = std::move(request);
        record.timestamp = now;
        Dispatch(std::move(record));
    }
    else
    {
        Enqueue(WithTimestamp(request, now));
        // The completion is called with 0 now and is not kept with the queued text, so a later
        // delivery is not reported to the caller.
        completion.Call(static_cast<int>(id), 0);
    }
    return id;
}

void AnalyticsApi::Update()
{
    // One request is in flight at a time; OnResponse calls this again after a success or a
    // refusal, which empties the queue step by step.
    if (inFlight || queue.empty() || !CanSend() || NowSeconds() < nextSendTime)
        return;
    AnalyticsCallback record;
    record.request = std::move(queue.front());
    queue.pop_front();
    // The file is unchanged: a request in flight is saved first.
    savedInFlight = true;
    Dispatch(std::move(record));
}

void AnalyticsApi::Enqueue(const std::string& request)
{
    queue.push_back(request);
    // Trimming comes before saving so that the file does not hold more entries than the limit.
    Trim();
    Save();
}

bool AnalyticsApi::Dequeue(std::string& out)
{
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    Save();
    return true;
}

bool AnalyticsApi::Load()
{
    // No file simply means an empty queue, which counts as success.
    if (!File::Exists(kQueueFile, fileSystemId))
        return true;
    const uint32_t size = File::GetFileSize(kQueueFile, fileSystemId);
    if (size > AnalyticsQueueFile::kMaxFileBytes)
    {
        PELVANE_LOG_WARNING("Analytics: %s refused: %u bytes, more than a full queue; it is left in place", kQueueFile,
                            size);
        // Turns Save off for the life of this object, so the file that was not read is not
        // overwritten.
        writable = false;
        return false;
    }
    File file(kQueueFile, FileModeRead, fileSystemId);
    if (!file.Load())
    {
        PELVANE_LOG_WARNING("Analytics: %s could not be read; it is left in place", kQueueFile);
        writable = false;
        return false;
    }
    std::vector<std::string> entries;
    std::string why;
    if (!AnalyticsQueueFile::Decode(file.GetData(), file.GetSize(), entries, why))
    {
        // Once a copy exists the damaged file may be replaced by the next Save. If the copy fails,
        // writing stays off and the original remains.
        writable = KeepAside(file.GetData(), file.GetSize());
        PELVANE_LOG_WARNING("Analytics: %s refused (%s); %s", kQueueFile, why.c_str(),
                            writable ? "kept aside as .bad" : "it could not be kept aside and is left in place");
        return false;
    }
    size_t skipped = 0;
    for (std::string& entry : entries)
    {
        if (LooksLikeRequest(entry))
            queue.push_back(std::move(entry));
        else
            ++skipped;
    }
    if (skipped > 0)
        PELVANE_LOG_WARNING("Analytics: %zu saved entries were not requests and are dropped", skipped);
    // The file may hold more entries than the limit, so the oldest go here as well.
    Trim();
    return true;
}

bool AnalyticsApi::Save() const
{
    if (!writable)
        return false;
    // A request that Trim gave up on is left out of the file, though its answer may still come.
    const bool withInFlight = inFlight && !inFlight->dropped;
    // OnResponse reads this to learn whether the file still lists the request and has to be
    // rewritten.
    savedInFlight = withInFlight;
    size_t total = 0;
    for (const std::string& entry : queue)
        total += entry.size();
    std::string bytes;
    bytes.reserve(1024 + total + (withInFlight ? inFlight->request.size() + 32 : 0));
    AnalyticsQueueFile::AppendCount(bytes, static_cast<uint32_t>(queue.size() + (withInFlight ? 1 : 0)));
    // The request in flight is the oldest, so it is written first and the next run loads the old
    // order. It gets its stamp here because it may be sent again much later than it was made.
    if (withInFlight)
        AnalyticsQueueFile::AppendEntry(bytes, WithTimestamp(inFlight->request, inFlight->timestamp));
    for (const std::string& entry : queue)
        AnalyticsQueueFile::AppendEntry(bytes, entry);
    File file(kQueueFile, FileModeWriteNew, fileSystemId);
    // Each step runs only if the one before it succeeded, and a failed Close counts as a failed
    // save too.
    if (file.Open() && file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) && file.Close())
        return true;
    PELVANE_LOG_WARNING("Analytics: %s could not be written", kQueueFile);
    return false;
}

bool AnalyticsApi::JsonEncode(const Json::Value* data, std::string& out)
{
    out.clear();
    // Both a null pointer and a JSON null leave out empty, which the event methods rely on to send
    // no "data" pair.
    if (data == nullptr || data->isNull())
        return false;
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer put the document on one line; the line break added
    // below is part of what is encoded.
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, *data) + "\n";
    out.resize(Base64EncodedSize(text.size()));
    Base64Encode(text.data(), text.size(), out.data(), out.size());
    out.resize(out.size() - 1);
    return true;
}

void AnalyticsApi::UrlEncode(std::string& out, const char* text)
{
    // Works byte by byte, so "a b/c" becomes "a+b%2Fc" and a two-byte UTF-8 letter becomes two
    // escapes. The text must not be null.
    static const char hex[] = "0123456789ABCDEF";
    for (const char* at = text; *at != '\0'; ++at)
    {
        const auto c = static_cast<uint8_t>(*at);
        if (kKept[c])
        {
            out += static_cast<char>(c);
        }
        else if (c == ' ')
        {
            out += '+';
        }
        else
        {
            const char escaped[3] = {'%', hex[c >> 4], hex[c & 0xF]};
            out.append(escaped, 3);
        }
    }
}

std::string AnalyticsApi::BuildRequest(const char* code, const Pair* pairs, size_t count, const std::string& sq)
{
    std::string request;
    request.reserve(256);
    request = code;
    // A code that already ends in a slash does not get a second one.
    if (request.empty() || request.back() != '/')
        request += '/';
    request += '?';
    bool first = true;
    auto append = [&](const char* pairKey, const char* value) {
        // Null and empty values are skipped together with their key, so callers can pass whatever
        // they have. With n = "jump" alone, code "evt" gives "evt/?n=jump&sq=..." and no stray
        // "&".
        if (value == nullptr || *value == '\0')
            return;
        if (!first)
            request += '&';
        first = false;
        UrlEncode(request, pairKey);
        request += '=';
        UrlEncode(request, value);
    };
    for (size_t i = 0; i < count; ++i)
        append(pairs[i].key, pairs[i].value);
    // "sq" goes last, where WithTimestamp looks for it from the end.
    append("sq", sq.c_str());
    return request;
}

std::string AnalyticsApi::WithTimestamp(const std::string& request, int64_t seconds)
{
    // An existing stamp stays, so a request sent again keeps its first time. The search cannot hit
    // text inside a value, because UrlEncode turns "&" and "=" into escapes. Zero means there is
    // no time to add.
    if (seconds == 0 || request.find("&ts=") != std::string::npos || request.find("?ts=") != std::string::npos)
        return request;
    const std::string pair = "ts=" + std::to_string(seconds);
    const size_t sq = request.rfind("&sq=");
    // Puts the stamp before "sq": "evt/?s=1&sq=r.7" with 100 becomes "evt/?s=1&ts=100&sq=r.7". The
    // "&" at sq is used twice, once before the stamp and once after it.
    if (sq != std::string::npos)
        return request.substr(0, sq + 1) + pair + request.substr(sq);
    const size_t sqFirst = request.rfind("?sq=");
    // Here "sq" is the only pair: "evt/?sq=r.7" with 100 becomes "evt/?ts=100&sq=r.7".
    if (sqFirst != std::string::npos)
        return request.substr(0, sqFirst + 1) + pair + "&" + request.substr(sqFirst + 1);
    return request + (request.back() == '?' ? "" : "&") + pair;
}

bool AnalyticsApi::CanSend() const
{
    return !uri.empty() && !key.empty() && (loopback || GetNetworkStatus() != NotReachable);
}

void AnalyticsApi::Dispatch(AnalyticsCallback record)
{
    std::string url = uri;
    // The address must not be empty here; both callers make sure of that through CanSend.
    if (url.back() != '/')
        url += '/';
    // The key is encoded too, so that a slash in it does not add a path segment.
    UrlEncode(url, key.c_str());
    url += '/';
    url += record.request;
    HttpRequest request(url.c_str(), HttpRequest::MethodGet);
    request.SetTimeout(kRequestTimeoutSeconds);
    request.SetCompletion(HttpCompletion(this, &AnalyticsApi::OnResponse));
    // Set before the request is handed to the client, because OnResponse ignores an answer when
    // nothing is in flight.
    inFlight = std::move(record);
    client->Send(request);
}

void AnalyticsApi::OnResponse(HttpRequest*, HttpResponse* response)
{
    if (!inFlight)
        return;
    // The record is moved out and the slot cleared first, so that Save, Update and a completion
    // that sends a new request all find the slot free.
    AnalyticsCallback done = std::move(*inFlight);
    inFlight.reset();
    // No response at all counts as status 0, which is no refusal and therefore leads to another
    // try.
    const int status = response != nullptr ? response->GetStatusCode() : 0;
    if (status == 200 || IsRefusal(status))
    {
        if (status == 200)
            pause = kFirstPauseSeconds;
        else
            PELVANE_LOG_WARNING("Analytics: the collector refused %s with %d; it is dropped",
                                LoggedUrl(done.request).c_str(), status);
        // The overflow warning is armed again only when the queue has run empty, so a long outage
        // logs it once.
        if (queue.empty())
            overflowWarned = false;
        // A request that went straight out and was answered before any
        // change was saved never reached the file.
        if (savedInFlight)
            Save();
        done.completion.Call(static_cast<int>(done.requestId), status == 200 ? 1 : 0);
        // The next request follows at once, without a pause. If the completion has already started
        // one, this does nothing.
        Update();
        return;
    }
    // Back to the front because it is older than everything queued. The limit still holds, as Trim
    // counted this request while it was in flight; one that Trim dropped is not put back.
    if (!done.dropped)
        queue.push_front(WithTimestamp(done.request, done.timestamp));
    Save();
    nextSendTime = NowSeconds() + pause;
    PELVANE_LOG_INFO("Analytics: %s failed (%d); sending again in %.0f s", LoggedUrl(done.request).c_str(), status,
                     pause);
    // The pause just set is the old value; the doubled one applies to the next failure. Waits grow
    // as p, 2p, 4p up to the longest pause, and a 200 brings back the first.
    pause = std::min(pause * 2.0, kLongestPauseSeconds);
    done.completion.Call(static_cast<int>(done.requestId), 0);
}

void AnalyticsApi::Trim()
{
    // The request in flight counts towards the limit because Save writes it along with the queue.
    size_t live = inFlight && !inFlight->dropped ? 1 : 0;
    size_t dropped = 0;
    while (queue.size() + live > AnalyticsQueueFile::kMaxEntries)
    {
        // The request in flight is always the oldest.
        if (live != 0)
        {
            // It cannot be called back, so it is only marked: it is no longer saved, nor queued
            // again if it fails. With a full queue and one in flight, this alone brings the total
            // back to the limit.
            inFlight->dropped = true;
            live = 0;
        }
        else
        {
            queue.pop_front();
        }
        ++dropped;
    }
    if (dropped > 0 && !overflowWarned)
    {
        PELVANE_LOG_WARNING("Analytics: the queue is full (%u requests); the oldest are dropped",
                            AnalyticsQueueFile::kMaxEntries);
        overflowWarned = true;
    }
}

std::string AnalyticsApi::LoggedUrl(const std::string& request) const
{
    // The log shows a placeholder where Dispatch puts the key.
    return uri + (!uri.empty() && uri.back() == '/' ? "" : "/") + "<key>/" + request;
}

bool AnalyticsApi::KeepAside(const uint8_t* data, uint32_t size) const
{
    for (int index = 0; index < kMaxKeptFiles; ++index)
    {
        const std::string name =
            std::string(kQueueFile) + ".bad" + (index > 0 ? "." + std::to_string(index) : std::string());
        // A name already taken is passed over, so earlier copies are not overwritten; when all are
        // taken the result is false.
        if (File::Exists(name.c_str(), fileSystemId))
            continue;
        File kept(name.c_str(), FileModeWriteNew, fileSystemId);
        // Only the first free name is tried; if writing to it fails, the function gives up.
        return kept.Open() && kept.Write(data, size) && kept.Close();
    }
    return false;
}

} // namespace Pelvane
