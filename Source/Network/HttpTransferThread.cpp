/*
 * Drives the transfers on one thread through one libcurl multi handle. Callers put transfers to
 * start, transfers to cancel and buffers to free into lists guarded by the mutex, then wake the
 * thread; Run empties the lists, moves data, concludes what has ended and sleeps again. The
 * running map is used without the lock, since only the thread touches it until the destructor has
 * joined it. Conclude publishes an outcome by setting done last, after which the request may read
 * the transfer.
 */
#include "Network/HttpTransferThread.h"

#include "Core/Log.h"
#include "Network/CurlLibrary.h"

#include <system_error>

namespace Pelvane
{

// ---------------------------------------------------------------------------
// HttpTransfer

HttpTransfer::HttpTransfer(uint64_t maxSize, std::shared_ptr<HttpFinishedCount> count)
    : maxResponseSize(maxSize), finishedCount(std::move(count))
{
}

HttpTransfer::~HttpTransfer()
{
    Release();
}

void HttpTransfer::Release()
{
    // The handle goes first because it still points at the header list and the upload. Cleared
    // pointers make a repeated call do nothing, and the received body is kept for Finish.
    if (easy != nullptr)
    {
        Curl().easy_cleanup(easy);
        easy = nullptr;
    }
    if (headerList != nullptr)
    {
        Curl().slist_free_all(headerList);
        headerList = nullptr;
    }
    upload.clear();
    upload.shrink_to_fit();
}

void HttpTransfer::Conclude(CURLcode transferResult)
{
    result = transferResult;
    if (easy != nullptr)
    {
        long connects = 0;
        long requestBytes = 0;
        char* type = nullptr;
        // Everything wanted from the handle must be read before Release; the content type in
        // particular is memory owned by the handle, hence the copy.
        Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
        Curl().easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
        Curl().easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
        // A reused connection counts no new connect, but the request went out.
        connected = connects > 0 || requestBytes > 0;
        if (Curl().easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
        {
            contentType = type;
        }
    }
    Release();
    // The count goes up before the flag, so that it never falls below the
    // number of transfers an Update finds done.
    finishedCount->fetch_add(1, std::memory_order_relaxed);
    done.store(true, std::memory_order_release);
}

size_t HttpTransfer::OnData(char* data, size_t size, size_t count, void* self)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(self);
    const size_t bytes = size * count;
    const uint64_t total = static_cast<uint64_t>(transfer->received.size()) + bytes;
    // With a limit of 1000 and 900 bytes held, a piece of 200 makes 1100 and is refused whole. The
    // 32-bit bound keeps the size within what GetBodySize can return.
    if (total > transfer->maxResponseSize || total > UINT32_MAX)
    {
        transfer->oversized = true;
        return 0; // aborts the transfer
    }
    if (transfer->received.empty())
    {
        // Room for the announced length at once, rather than growing (and
        // copying) the body over and over; a redirect's body was small.
        curl_off_t announced = -1;
        // An unknown length is reported as -1 and reserves nothing; a length above the limit is
        // not reserved either.
        if (Curl().easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0 && static_cast<uint64_t>(announced) <= transfer->maxResponseSize)
        {
            transfer->received.reserve(static_cast<size_t>(announced));
        }
    }
    transfer->received.insert(transfer->received.end(), data, data + bytes);
    return bytes;
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(self);
    const size_t bytes = size * count;
    // Returning 0 for a header line, which is never empty here by libcurl's count, makes libcurl
    // abort before it follows the redirect.
    return transfer->redirects.OnHeaderLine(transfer->easy, data, bytes) ? bytes : 0;
}

// ---------------------------------------------------------------------------
// HttpTransferThread

std::shared_ptr<HttpTransferThread> HttpTransferThread::GetShared()
{
    // The initialiser runs once, even with several callers. If the thread did not start, null is
    // kept and there is no second try, so requests fail at Submit.
    static const std::shared_ptr<HttpTransferThread> shared = [] {
        std::shared_ptr<HttpTransferThread> made = std::make_shared<HttpTransferThread>();
        return made->IsRunning() ? made : nullptr;
    }();
    return shared;
}

HttpTransferThread::HttpTransferThread() : multi(nullptr)
{
    // The transfer library is loaded here, with the first request's thread.
    if (CurlLibrary::Load() == nullptr)
    {
        return;
    }
    multi = Curl().multi_init();
    if (multi == nullptr)
    {
        PELVANE_LOG_ERROR("HTTP: no transfer handle; requests will fail with status 0");
        return;
    }
    try
    {
        // Started last, when multi is ready for Run to use. If this throws, thread stays
        // unjoinable and the destructor skips the join.
        thread = std::thread([this] { Run(); });
    }
    catch (const std::system_error& error)
    {
        PELVANE_LOG_ERROR("HTTP: the network thread could not be started (%s); requests will fail with status 0",
                          error.what());
    }
}

HttpTransferThread::~HttpTransferThread()
{
    if (thread.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        Curl().multi_wakeup(multi);
        // After the join no other thread uses running or multi, so the rest needs no lock.
        thread.join();
    }
    for (auto& entry : running)
    {
        // Handles must leave multi before they or multi are cleaned up. These transfers are
        // released without Conclude, so they never count as finished.
        Curl().multi_remove_handle(multi, entry.first->easy);
        entry.first->Release();
    }
    running.clear();
    if (multi != nullptr)
    {
        Curl().multi_cleanup(multi);
    }
}

void HttpTransferThread::Start(std::shared_ptr<HttpTransfer> transfer)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        starting.push_back(std::move(transfer));
    }
    Curl().multi_wakeup(multi);
}

void HttpTransferThread::Cancel(std::shared_ptr<HttpTransfer> transfer)
{
    // If the transfer ends just after this check, TakeQueued no longer finds it in running and
    // ignores the request.
    if (transfer->IsDone())
    {
        return;
    }
    // The flag covers a transfer that is not yet in running: TakeQueued tests it before adding the
    // handle.
    transfer->cancelled.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex);
        cancelling.push_back(std::move(transfer));
    }
    Curl().multi_wakeup(multi);
}

void HttpTransferThread::Discard(std::vector<uint8_t>&& bytes)
{
    // Small buffers are not worth a lock and a wake-up.
    if (bytes.capacity() < kDiscardOnThreadBytes)
    {
        return; // freed by the caller when bytes goes
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        discarded.push_back(std::move(bytes));
    }
    Curl().multi_wakeup(multi);
}

void HttpTransferThread::TakeQueued()
{
    std::vector<std::shared_ptr<HttpTransfer>> toStart;
    std::vector<std::shared_ptr<HttpTransfer>> toCancel;
    std::vector<std::vector<uint8_t>> toFree;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The lists are swapped out under the lock and worked off outside it, so callers do not
        // wait for libcurl or for large buffers to be freed.
        toStart.swap(starting);
        toCancel.swap(cancelling);
        toFree.swap(discarded);
    }
    toFree.clear();
    // Cancellations first: a transfer started and cancelled in the same
    // batch is then never added.
    for (const std::shared_ptr<HttpTransfer>& transfer : toCancel)
    {
        auto found = running.find(transfer.get());
        if (found != running.end())
        {
            Curl().multi_remove_handle(multi, transfer->easy);
            // A cancelled transfer is released without Conclude: its request is gone, and counting
            // it would leave the finished count too high.
            transfer->Release();
            running.erase(found);
        }
    }
    for (std::shared_ptr<HttpTransfer>& transfer : toStart)
    {
        if (transfer->cancelled.load(std::memory_order_acquire))
        {
            continue;
        }
        if (Curl().multi_add_handle(multi, transfer->easy) != CURLM_OK)
        {
            // The failure still has to be concluded, or its request would stay pending; with no
            // connection made, Finish reports status 0.
            transfer->Conclude(CURLE_FAILED_INIT);
            continue;
        }
        // The key is read before the move, which leaves transfer null.
        HttpTransfer* key = transfer.get();
        running.emplace(key, std::move(transfer));
    }
}

void HttpTransferThread::CollectFinished()
{
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(multi, &queued))
    {
        if (message->msg != CURLMSG_DONE)
        {
            continue;
        }
        // Taking the handle out invalidates message.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        Curl().multi_remove_handle(multi, easy);
        HttpTransfer* key = nullptr;
        // This is the pointer Configure stored with CURLOPT_PRIVATE.
        Curl().easy_getinfo(easy, CURLINFO_PRIVATE, &key);
        auto found = running.find(key);
        if (found == running.end())
        {
            continue;
        }
        // Keeps the transfer alive past the erase, which may drop the only other reference, until
        // Conclude is done.
        const std::shared_ptr<HttpTransfer> transfer = std::move(found->second);
        running.erase(found);
        transfer->Conclude(result);
    }
}

void HttpTransferThread::Run()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
            {
                return;
            }
        }
        TakeQueued();
        int active = 0;
        // Does not wait for the network; OnData and OnHeader are called from inside it, on this
        // thread.
        Curl().multi_perform(multi, &active);
        CollectFinished();
        // Sleeps until there is network activity, a wake-up or the time limit. A wake-up sent
        // while the thread was busy is remembered and ends this wait at once, so work queued after
        // TakeQueued is not held up.
        Curl().multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
    }
}

} // namespace Pelvane
