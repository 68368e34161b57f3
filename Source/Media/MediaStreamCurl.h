// The video player's media, read through a stream of ours rather than the
// player's own network code, so that every address it reaches, each
// redirect included, is held to the player's rule: mpv opens a name of the
// protocol registered here and reads, seeks and asks the size through
// these callbacks, on threads of its own. The bytes come from libcurl: one
// GET from the offset asked (a range past 0), at most kMostBuffered bytes
// held, each redirect checked before it is followed.
#pragma once

#include "Network/HttpRedirectCheck.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>

struct mpv_handle;

namespace Pelvane::Media
{

// What the streams of one player read: the address, the rule its redirects
// are held to and the time-out of a connection. It must outlive the mpv it
// is registered with.
struct MediaStreamSource
{
    std::string address;
    HttpRedirectCheck::Rule rule;
    long timeoutSeconds = 10;
};

class MediaStreamCurl
{
public:
    static constexpr size_t kMostBuffered = 1u << 20;
    // The protocol mpv is given: "pelvanemedia://".
    static constexpr const char* kProtocol = "pelvanemedia";

    MediaStreamCurl(std::string address, HttpRedirectCheck::Rule rule, long timeoutSeconds);
    ~MediaStreamCurl();
    MediaStreamCurl(const MediaStreamCurl&) = delete;
    MediaStreamCurl& operator=(const MediaStreamCurl&) = delete;

    // Up to count bytes from the position; 0 at the end, -1 on a failure
    // (a refused redirect, an error status, a broken transfer, a cancel).
    int64_t Read(char* buffer, uint64_t count);
    // The new position, or a negative mpv error.
    int64_t Seek(int64_t offset);
    // The media's length, or a negative mpv error when it is not known.
    int64_t Size();
    // Ends a read under way (from another thread).
    void Cancel() { cancelled = true; }
    bool WasRedirectRefused() const { return redirects.IsRefused(); }

    // Registers the protocol on mpv: opening "pelvanemedia://..." reads the
    // source's address under its rule.
    static bool Register(mpv_handle* mpv, const MediaStreamSource* source);

private:
    bool Start(int64_t offset);
    void Stop();
    // Moves the transfer on once, waiting at most waitMs; false once it ended.
    bool Step(int waitMs);
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);

    std::string address;
    HttpRedirectCheck::Rule rule;
    long timeout;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    HttpRedirectCheck redirects;
    std::string held;
    size_t heldAt = 0;
    bool paused = false;
    bool ended = false;
    bool failed = false;
    int64_t startedAt = 0;
    int64_t position = 0;
    int64_t size = -1;
    std::atomic<bool> cancelled{false};
};

} // namespace Pelvane::Media
