/*
 * Feeds mpv from an HTTP transfer that advances only while mpv is asking for something. mpv's
 * callbacks forward to a MediaStreamCurl; Read and Size drive curl through Step, and curl calls
 * OnHeader and OnData, which fill in the size and the held bytes. A full buffer pauses the
 * transfer until Read has emptied it, and a Seek elsewhere replaces the transfer with a new one
 * starting at that offset.
 */
#include "Media/MediaStreamCurl.h"

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Pelvane::Media
{

namespace
{

int64_t ReadStream(void* cookie, char* buffer, uint64_t count)
{
    return static_cast<MediaStreamCurl*>(cookie)->Read(buffer, count);
}

int64_t SeekStream(void* cookie, int64_t offset)
{
    return static_cast<MediaStreamCurl*>(cookie)->Seek(offset);
}

int64_t SizeOfStream(void* cookie)
{
    return static_cast<MediaStreamCurl*>(cookie)->Size();
}

// mpv owns the stream from OpenStream on and gives it up here.
void CloseStream(void* cookie)
{
    delete static_cast<MediaStreamCurl*>(cookie);
}

// mpv may call this from another thread while a read is waiting.
void CancelStream(void* cookie)
{
    static_cast<MediaStreamCurl*>(cookie)->Cancel();
}

// The address mpv passes is ignored; the one in the source is used. It reports success even when
// the request could not be started, in which case the first Read returns -1.
int OpenStream(void* userData, char*, mpv_stream_cb_info* info)
{
    const auto* source = static_cast<const MediaStreamSource*>(userData);
    auto* stream = new MediaStreamCurl(source->address, source->rule, source->timeoutSeconds);
    info->cookie = stream;
    info->read_fn = &ReadStream;
    info->seek_fn = &SeekStream;
    info->size_fn = &SizeOfStream;
    info->close_fn = &CloseStream;
    info->cancel_fn = &CancelStream;
    return 0;
}

} // namespace

MediaStreamCurl::MediaStreamCurl(std::string url, HttpRedirectCheck::Rule allowed, long timeoutSeconds)
    : address(std::move(url)), rule(std::move(allowed)), timeout(timeoutSeconds)
{
    multi = curl_multi_init();
    if (multi == nullptr || !Start(0))
        failed = true;
}

MediaStreamCurl::~MediaStreamCurl()
{
    // The easy handle has to leave the multi handle before that is cleaned up.
    Stop();
    if (multi != nullptr)
        curl_multi_cleanup(multi);
}

// Also used by Seek, so everything belonging to the previous transfer is dropped first, including
// bytes held from the old offset. If it fails, easy is null and nothing is held, which makes Read
// return -1.
bool MediaStreamCurl::Start(int64_t offset)
{
    Stop();
    easy = curl_easy_init();
    if (easy == nullptr)
        return false;
    redirects = HttpRedirectCheck();
    redirects.SetRule(rule);
    held.clear();
    heldAt = 0;
    paused = false;
    ended = false;
    failed = false;
    startedAt = offset;
    position = offset;
    // An open-ended range: offset 1000 gives "1000-", everything from byte 1000 on. curl copies
    // option strings, so the local may go away.
    const std::string range = std::to_string(offset) + "-";
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // Limits connecting only; a transfer paused on a full buffer may last longer.
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &MediaStreamCurl::OnData) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &MediaStreamCurl::OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK;
    if (ok && offset > 0)
        ok = curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()) == CURLE_OK;
    ok = ok && curl_multi_add_handle(multi, easy) == CURLM_OK;
    if (!ok)
    {
        // Stop is not used here, because the handle was not added to multi.
        curl_easy_cleanup(easy);
        easy = nullptr;
    }
    return ok;
}

void MediaStreamCurl::Stop()
{
    if (easy == nullptr)
        return;
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    easy = nullptr;
}

size_t MediaStreamCurl::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* stream = static_cast<MediaStreamCurl*>(self);
    const size_t bytes = size * count;
    // Returning a count other than the one given makes curl end the transfer with an error, which
    // Step records as failed.
    if (!stream->redirects.OnHeaderLine(stream->easy, data, bytes))
        return 0;
    if (stream->redirects.IsFinalHeadRead())
    {
        // The whole media (200 from the start) or the part asked (206).
        const long status = stream->redirects.GetStatus();
        // After a seek only 206 will do: a 200 would send the media from byte 0, and Read would
        // hand those bytes out as if they came from the offset.
        if (status != (stream->startedAt > 0 ? 206 : 200) && !(status == 206 && stream->startedAt == 0))
            return 0;
        curl_off_t length = -1;
        // The length counts only the part sent: starting at 1000 with 9000 bytes to come, the size
        // is 10000. Without a length, size keeps its earlier value.
        if (curl_easy_getinfo(stream->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            stream->size = stream->startedAt + length;
    }
    return bytes;
}

size_t MediaStreamCurl::OnData(char* data, size_t size, size_t count, void* self)
{
    auto* stream = static_cast<MediaStreamCurl*>(self);
    const size_t bytes = size * count;
    // Checked before the chunk is added, so the buffer can exceed the limit by up to one chunk.
    if (stream->held.size() - stream->heldAt >= kMostBuffered)
    {
        // Handed again once the reader took what is held.
        stream->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (stream->heldAt > 0)
    {
        // Drops what the reader has already taken, so that held does not grow with the whole
        // media.
        stream->held.erase(0, stream->heldAt);
        stream->heldAt = 0;
    }
    stream->held.append(data, bytes);
    return bytes;
}

// Moves the transfer on, then waits up to waitMs for network activity. Returns false once there is
// nothing more to wait for.
bool MediaStreamCurl::Step(int waitMs)
{
    if (easy == nullptr || ended)
        return false;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
    {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
        {
            ended = true;
            failed = message->data.result != CURLE_OK;
        }
    }
    if (!ended && waitMs > 0)
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    return !ended;
}

// Held bytes are handed out first, even after the transfer has ended or failed; only then come 0
// for the end or -1 for an error. May return fewer bytes than asked.
int64_t MediaStreamCurl::Read(char* buffer, uint64_t count)
{
    while (heldAt == held.size())
    {
        if (cancelled || (failed && !ended) || easy == nullptr)
            return -1;
        if (paused)
        {
            // Cleared before resuming, because curl may call OnData from inside curl_easy_pause
            // and pause again.
            paused = false;
            curl_easy_pause(easy, CURLPAUSE_CONT);
        }
        if (ended)
            return failed ? -1 : 0;
        // The short wait lets the loop look at cancelled again.
        Step(100);
    }
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(count, held.size() - heldAt));
    std::memcpy(buffer, held.data() + heldAt, taken);
    heldAt += taken;
    position += static_cast<int64_t>(taken);
    return static_cast<int64_t>(taken);
}

int64_t MediaStreamCurl::Seek(int64_t offset)
{
    if (offset < 0 || (size >= 0 && offset > size))
        return static_cast<int64_t>(MPV_ERROR_GENERIC);
    // position counts bytes handed to the reader, not bytes received, so staying in place keeps
    // the transfer and its held bytes.
    if (offset == position)
        return offset;
    return Start(offset) ? offset : static_cast<int64_t>(MPV_ERROR_GENERIC);
}

// Body bytes that arrive during the wait stay in held for Read. If the answer names no length, the
// loop still ends with the head and the size is reported as unsupported.
int64_t MediaStreamCurl::Size()
{
    // The length comes with the head of the first answer.
    while (size < 0 && !cancelled && !redirects.IsFinalHeadRead() && Step(100))
    {
    }
    return size >= 0 ? size : static_cast<int64_t>(MPV_ERROR_UNSUPPORTED);
}

// mpv keeps the source pointer and passes it to OpenStream at each opening, so the source must
// outlive mpv.
bool MediaStreamCurl::Register(mpv_handle* mpv, const MediaStreamSource* source)
{
    return mpv_stream_cb_add_ro(mpv, kProtocol, const_cast<MediaStreamSource*>(source), &OpenStream) >= 0;
}

} // namespace Pelvane::Media
