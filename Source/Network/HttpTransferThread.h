// The network thread behind every HTTP client: it owns the one libcurl multi
// handle and moves all transfers along, so that the bytes of a download are
// read off the frame, however many arrive.
//
// A request configures its transfer on the main thread and hands it over
// with Start; from then on only the network thread touches it, until it sets
// the transfer's done flag, after which only the request reads it. The
// network thread never calls a completion and never logs: requests report
// from their client's Update, on the main thread.
#pragma once

#include "Network/HttpRedirectCheck.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Pelvane
{

// Counts the transfers of one client that have ended and not yet been
// completed, so that an Update with nothing to hand out returns at once.
using HttpFinishedCount = std::atomic<uint32_t>;

// One transfer and, once it has ended, its outcome.
class HttpTransfer
{
public:
    HttpTransfer(uint64_t maxResponseSize, std::shared_ptr<HttpFinishedCount> finishedCount);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Frees the easy handle and the header list; the handle must not be in
    // a multi handle any more.
    void Release();
    // On the network thread, after the handle has left the multi handle:
    // keeps the outcome, frees the handle and signals the end.
    void Conclude(CURLcode transferResult);

    bool IsDone() const { return done.load(std::memory_order_acquire); }

    // Set up by the request before Start.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<uint8_t> upload;

    // Written on the network thread; read by the request once done.
    std::vector<uint8_t> received;
    bool oversized = false;
    CURLcode result = CURLE_OK;
    long responseCode = 0;
    std::string contentType;
    // Whether a connection was made (and a request sent over it).
    bool connected = false;

    std::atomic<bool> cancelled{false};

    // Where a redirect may lead (its rule set before Start): each is checked
    // as its head arrives, on the network thread, before it is followed.
    HttpRedirectCheck redirects;

    static size_t OnData(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);

private:
    uint64_t maxResponseSize;
    std::shared_ptr<HttpFinishedCount> finishedCount;
    std::atomic<bool> done{false};
};

class HttpTransferThread
{
public:
    // The process-wide network thread, started on first use and stopped at
    // exit once no client holds it. Null when it could not be started.
    static std::shared_ptr<HttpTransferThread> GetShared();

    HttpTransferThread();
    // Stops the thread and frees the transfers still running.
    ~HttpTransferThread();
    HttpTransferThread(const HttpTransferThread&) = delete;
    HttpTransferThread& operator=(const HttpTransferThread&) = delete;

    bool IsRunning() const { return thread.joinable(); }

    // Hands a configured transfer to the network thread.
    void Start(std::shared_ptr<HttpTransfer> transfer);
    // Ends a transfer before it has finished; it never reports. Does not
    // wait: the network thread drops it on its next pass.
    void Cancel(std::shared_ptr<HttpTransfer> transfer);
    // Frees a large spent buffer (a completed response's body) here rather
    // than on the main thread, where giving back megabytes of pages would
    // lengthen the frame. Small buffers are freed by the caller at once.
    void Discard(std::vector<uint8_t>&& bytes);

private:
    static constexpr size_t kDiscardOnThreadBytes = 256 * 1024;

    // How long the thread sleeps when no socket has anything for it; a
    // Start, a Cancel or the stop wakes it at once.
    static constexpr int kIdleWaitMs = 1000;

    void Run();
    void TakeQueued();
    void CollectFinished();

    CURLM* multi;
    std::mutex mutex;
    std::vector<std::shared_ptr<HttpTransfer>> starting;   // under mutex
    std::vector<std::shared_ptr<HttpTransfer>> cancelling; // under mutex
    std::vector<std::vector<uint8_t>> discarded;           // under mutex
    bool stopping = false;                                 // under mutex
    // The transfers in the multi handle; network thread only.
    std::unordered_map<HttpTransfer*, std::shared_ptr<HttpTransfer>> running;
    std::thread thread;
};

} // namespace Pelvane
