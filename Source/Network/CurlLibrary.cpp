/*
 * Binds libcurl at run time through a table of function pointers, filled on first use. Load and
 * Curl both go through Loaded, which runs Opened once and keeps its result, so a failure is final
 * for the process and is not retried.
 */
#include "Network/CurlLibrary.h"

#include "Core/Log.h"
#include "Core/SystemLibrary.h"

namespace Pelvane
{

namespace
{

constexpr const char* kSoname = "libcurl.so.4";
constexpr const char* kConsequence = "HTTP requests fail with status 0";

CurlLibrary* Opened()
{
    // Static, because the returned pointer refers to this table after the function ends.
    static CurlLibrary functions;
    static SystemLibrary library;
    if (!library.Open(kSoname, kConsequence))
        return nullptr;
    // Every function is looked for, so that the log names each one missing.
    bool found = true;
// Find stands left of && so that it still runs once found is false. The member easy_init is looked
// up as "curl_easy_init".
#define PELVANE_CURL_FIND(member) found = library.Find(functions.member, "curl_" #member) && found
    PELVANE_CURL_FIND(global_init);
    PELVANE_CURL_FIND(easy_init);
    PELVANE_CURL_FIND(easy_setopt);
    PELVANE_CURL_FIND(easy_getinfo);
    PELVANE_CURL_FIND(easy_cleanup);
    PELVANE_CURL_FIND(easy_strerror);
    PELVANE_CURL_FIND(slist_append);
    PELVANE_CURL_FIND(slist_free_all);
    PELVANE_CURL_FIND(multi_init);
    PELVANE_CURL_FIND(multi_add_handle);
    PELVANE_CURL_FIND(multi_remove_handle);
    PELVANE_CURL_FIND(multi_perform);
    PELVANE_CURL_FIND(multi_poll);
    PELVANE_CURL_FIND(multi_wakeup);
    PELVANE_CURL_FIND(multi_info_read);
    PELVANE_CURL_FIND(multi_cleanup);
    PELVANE_CURL_FIND(url);
    PELVANE_CURL_FIND(url_set);
    PELVANE_CURL_FIND(url_get);
    PELVANE_CURL_FIND(url_cleanup);
    PELVANE_CURL_FIND(free);
#undef PELVANE_CURL_FIND
    if (!found)
        return nullptr;
    // Once, before the first handle.
    if (functions.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    {
        PELVANE_LOG_ERROR("HTTP: the transfer library could not be initialised; %s", kConsequence);
        return nullptr;
    }
    return &functions;
}

const CurlLibrary* const& Loaded()
{
    static const CurlLibrary* const loaded = Opened();
    return loaded;
}

} // namespace

const CurlLibrary* CurlLibrary::Load()
{
    return Loaded();
}

const CurlLibrary& Curl()
{
    // Dereferenced without a check: call this only after Load has returned non-null.
    return *Loaded();
}

} // namespace Pelvane
