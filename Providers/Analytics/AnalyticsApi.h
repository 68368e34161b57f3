// The client of the analytics collector: turns a call into a request string
// (a three-letter code, "/?" and URL-encoded key=value pairs joined by '&')
// and sends it as a GET of <uri>/<key>/<request>, or keeps it in a queue
// that survives restarts ("analytics_queue.dat" of the save file system,
// AnalyticsQueueFile.h).
//
// Every request ends with the pair "sq" = run id "." request id: the run id
// is drawn at random for each run, so the collector can tell a request it
// has already applied (an answer lost on the way back) from a new one.
// A request that waited in the queue carries "ts", the calendar time it was
// made at, in front of "sq".
//
// Order: one request is in flight at a time. A new request goes straight
// out only when nothing is queued or in flight; otherwise it joins the back
// of the queue. While the collector answers 200 the queue is sent back to
// back. A request that fails (no answer, 5xx, 408 or 429) goes back to the
// front and sending pauses, 2 s after the first failure, doubling up to
// 5 min; the first 200 resets the pause. Any other 4xx is dropped: the
// collector will never take it.
//
// The queue holds at most 100 requests (the request in flight counts); a
// new one beyond that drops the oldest, with one warning until the queue
// next drains. A request longer than 8 KiB is refused when it is built. The
// file is replaced (temporary file and rename) on every change; one the
// reader refuses is kept aside as ".bad" and never overwritten.
//
// The key is never logged: logged addresses show "<key>" in its place.
// Times come from the engine's clocks (Core/Time/Clock.h): the pause from the
// tick source, "ts" from the calendar source. Main thread only; answers
// arrive through the HTTP client's Update, which the owner runs.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>

namespace Json
{
class Value;
}

namespace Pelvane
{

class HttpClient;
class HttpRequest;
class HttpResponse;

class AnalyticsApi
{
public:
    // Called with the request id and 1 when the collector took the request,
    // 0 when it was queued, failed or dropped.
    using Completion = Delegate2<void, int, int>;

    static constexpr const char* kQueueFile = "analytics_queue.dat";
    static constexpr uint32_t kNoRequest = 0xFFFFFFFFu;
    static constexpr double kFirstPauseSeconds = 2.0;
    static constexpr double kLongestPauseSeconds = 300.0;
    static constexpr int kRequestTimeoutSeconds = 30;

    struct Pair
    {
        const char* key;
        const char* value;
    };

    // The record of the request in flight.
    struct AnalyticsCallback
    {
        Completion completion;
        uint32_t requestId = 0;
        std::string request;
        // The calendar second the request was made at; 0 for one taken
        // from the queue (it carries its "ts" already).
        int64_t timestamp = 0;
        // The queue overflowed while it was out: a failure forgets it.
        bool dropped = false;
    };

    // client: the owner's, not owned. The queue file lives in the file
    // system mounted under fileSystemId; it is read here.
    AnalyticsApi(HttpClient* client, uint32_t fileSystemId);
    virtual ~AnalyticsApi();
    AnalyticsApi(const AnalyticsApi&) = delete;
    AnalyticsApi& operator=(const AnalyticsApi&) = delete;

    // The collector's base address and application key. An address that is
    // neither https nor http to a loopback host is refused (logged): the
    // key would travel in the clear. Requests wait while either is empty.
    void SetApi(const std::string& uri, const std::string& key);
    const std::string& GetUri() const { return uri; }
    bool HasKey() const { return !key.empty(); }

    // The run id of "sq" (random unless set, for tests).
    void SetRunId(const std::string& id) { runId = id; }
    const std::string& GetRunId() const { return runId; }

    // One operation per request code; texts may be null (absent). Each
    // answers the request id, or kNoRequest when the request was refused.
    uint32_t ApplicationAdded(const Completion& completion, const char* userId, const char* uniqueTrackingTag,
                              const char* shortTrackingTag, const Json::Value* data);
    uint32_t PageRequestAndUserLocation(const Completion& completion, const char* userId, const char* pageAddress,
                                        const char* ipAddress, const Json::Value* data);
    uint32_t UserInformation(const Completion& completion, const char* userId, const char* birthYear,
                             const char* gender, const char* country, const char* state, const char* friendCount,
                             const char* os, const char* manufacturer, const char* model, const char* carrierName,
                             const char* productVersion, const Json::Value* data);
    uint32_t CustomEvent(const Completion& completion, const char* userId, const char* eventName, const char* value,
                         const char* level, const char* subtype1, const char* subtype2, const char* subtype3,
                         const Json::Value* data);
    uint32_t RevenueTracking(const Completion& completion, const char* userId, const char* value,
                             const char* transactionType, const char* subtype1, const char* subtype2,
                             const char* subtype3, const Json::Value* data);

    // Builds the request of code from the pairs (absent and empty values
    // leave no trace) and sends or queues it.
    uint32_t Send(const char* code, const Completion& completion, std::initializer_list<Pair> pairs);

    // Sends the front of the queue when nothing is in flight, the address
    // and key are set, the network is reachable and no pause runs.
    void Update();

    // Appends at the back (dropping the oldest beyond 100) and saves.
    void Enqueue(const std::string& request);
    // Takes the oldest queued request out; false when there is none.
    bool Dequeue(std::string& out);
    // Reads the queue file, appending its requests; false when the file was
    // refused (kept aside).
    bool Load();
    // Replaces the queue file: the request in flight first, then the queue.
    bool Save() const;

    const std::deque<std::string>& GetQueue() const { return queue; }
    bool IsSending() const { return inFlight.has_value(); }
    // Seconds of the pause the next failure starts.
    double GetNextPause() const { return pause; }

    // The compact JSON text of the object (keys in ascending order, a line
    // feed at the end) in base64; false for null or an absent object.
    static bool JsonEncode(const Json::Value* data, std::string& out);
    // Appends text URL-encoded: letters, digits, "-._*" stay, a space
    // becomes '+', every other byte %XX.
    static void UrlEncode(std::string& out, const char* text);
    // code "/?" the pairs, then "sq".
    static std::string BuildRequest(const char* code, const Pair* pairs, size_t count, const std::string& sq);
    // The request with "&ts=<seconds>" in front of its "sq"; unchanged when
    // it carries a "ts" already or seconds is 0.
    static std::string WithTimestamp(const std::string& request, int64_t seconds);

private:
    bool CanSend() const;
    void Dispatch(AnalyticsCallback record);
    void OnResponse(HttpRequest* request, HttpResponse* response);
    // Drops the oldest requests beyond the bound.
    void Trim();
    // uri/<key>/request, for the log.
    std::string LoggedUrl(const std::string& request) const;
    bool KeepAside(const uint8_t* data, uint32_t size) const;

    HttpClient* client;
    uint32_t fileSystemId;
    std::string uri;
    std::string key;
    bool loopback = false;
    std::string runId;
    uint32_t nextRequestId = 0;
    std::deque<std::string> queue;
    std::optional<AnalyticsCallback> inFlight;
    // Tick-clock seconds before which nothing is sent, and the pause the
    // next failure starts.
    double nextSendTime = 0.0;
    double pause = kFirstPauseSeconds;
    bool overflowWarned = false;
    // False once a refused file could not be kept aside: it is then never
    // overwritten.
    bool writable = true;
    // Whether the file holds the request in flight.
    mutable bool savedInFlight = false;
};

} // namespace Pelvane
