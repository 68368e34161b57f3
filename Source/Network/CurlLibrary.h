// The functions of libcurl that the HTTP transfers call, found in the
// library when the network thread first starts (HttpTransferThread) rather
// than when the program does: a run that sends no request never loads
// libcurl and the thirty-odd libraries it brings. Its header is read as
// usual, for its types and constants.
#pragma once

#include <curl/curl.h>

namespace Pelvane
{

struct CurlLibrary
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;

    // Opens libcurl.so.4 and sets it up, once per process (from any
    // thread); later calls give the same answer. Null, the cause logged
    // once, when it is missing, lacks a function or cannot be set up.
    static const CurlLibrary* Load();
};

// The loaded library: only where Load has answered with it, as everywhere a
// transfer exists.
const CurlLibrary& Curl();

} // namespace Pelvane
