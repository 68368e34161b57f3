/*
 * Sends JSON requests to one partner's server, signed if a key-store item is named, and hands each
 * answer to its handler as a PartnerReply. Send builds the request and files a Call under a
 * ticket; when the HTTP client completes it, Complete finds the Call, lets Judge sort the answer
 * and then runs the handler. Server trouble starts a growing pause during which Send refuses, and
 * a good answer ends it. Update must be called regularly to keep the HTTP client going.
 */
#include "Providers/Partners/PartnerLink.h"

#include "Core/Log.h"
#include "Crypto/PartnerSignature.h"
#include "IO/Documents/JsonParse.h"
#include "IO/Documents/Settings.h"
#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"
#include "Network/HttpResponse.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"
#include "Services/Users/KeyStore.h"

#include <json/writer.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace Pelvane
{

namespace
{

// The path of an address ("/a/b" of "https://host:1/a/b"), without a
// trailing slash; empty when it has none.
std::string PathOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string() : url.substr(slash);
}

std::string WithoutTrailingSlashes(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

// Whether a reply that was not taken tells of a server in trouble (no
// answer, 5xx, "too many", a 2xx that is no reply of ours) rather than of a
// request it refused on its merits (any other 4xx), which the caller judges.
bool IsServerFailure(int status)
{
    // For example, 503 and a 200 with a broken body count as trouble and start a pause; 404 does
    // not, and neither does a redirect such as 302.
    return status < 300 || status == 408 || status == 429 || status >= 500;
}

} // namespace

PartnerLink::PartnerLink(const char* roleName, HttpClient* client)
    : role(roleName != nullptr ? roleName : ""), http(client)
{
    // The role picks the setting: "offers" reads "offers_url".
    const std::string setting = role + "_url";
    const std::string url = WithoutTrailingSlashes(Settings::GetInstance().GetString(setting.c_str()).CStr());
    if (url.empty())
    {
        PELVANE_LOG_INFO("Partners: %s is off (%s is empty)", role.c_str(), setting.c_str());
        return;
    }
    // Targets are added to the end of the address, so behind a "?" or "#" they would become part
    // of the query or fragment instead of the path.
    if (!RemoteConfigSettings::IsAllowedServerUrl(url) || url.find_first_of("?#") != std::string::npos)
    {
        PELVANE_LOG_WARNING("Partners: %s is off (%s must be an https address, or http to this machine, without a "
                            "query)",
                            role.c_str(), setting.c_str());
        return;
    }
    baseUrl = url;
    basePath = PathOf(url);
    if (!http)
        http.reset(HttpClient::Create());
    http->SetMaxResponseSize(kMaxBody);
    http->SetDefaultTimeout(kTimeoutSeconds);
}

PartnerLink::~PartnerLink() = default;

void PartnerLink::SignWithKeyStoreItem(const char* item)
{
    // A null or empty item turns signing off, and requests then go out without the signature
    // headers. The warning flag is reset so that a new item gets a warning of its own.
    signingItem = item != nullptr ? item : "";
    signingWarned = false;
}

bool PartnerLink::Get(const std::string& target, Handler handler)
{
    return Send(HttpRequest::MethodGet, target, std::string(), std::move(handler));
}

bool PartnerLink::Post(const std::string& target, const Json::Value& body, Handler handler)
{
    Json::StreamWriterBuilder writer;
    // No indentation gives compact text. It is written once, so the bytes that are signed are the
    // bytes that are sent.
    writer["indentation"] = "";
    return Send(HttpRequest::MethodPost, target, Json::writeString(writer, body), std::move(handler));
}

bool PartnerLink::IsBackingOff() const
{
    // The first test lets a link without failures send whatever the clock shows. At exactly
    // backOffUntil sending is allowed again.
    return backOffMs > 0 && Now() < backOffUntil;
}

bool PartnerLink::Send(int method, const std::string& target, const std::string& body, Handler handler)
{
    // False means that nothing was sent and that the handler is dropped without being run.
    if (!IsOn() || IsBackingOff())
        return false;
    const std::string path = target.empty() || target[0] == '/' ? target : "/" + target;
    HttpRequest request((baseUrl + path).c_str(), method);
    request.SetTimeout(kTimeoutSeconds);
    request.AddHeader("Accept: application/json");
    if (method == HttpRequest::MethodPost)
    {
        request.AddHeader("Content-Type: application/json");
        request.AppendBody(body.data(), static_cast<uint32_t>(body.size()));
    }
    if (!signingItem.empty())
    {
        AsciiString key;
        // The key is read anew for each request, so a changed key counts from the next one on.
        if (!KeyStore::GetInstance().Read(signingItem.c_str(), key) || key.IsEmpty())
        {
            if (!signingWarned)
                PELVANE_LOG_WARNING("Partners: %s sends nothing: the key-store item %s is missing", role.c_str(),
                                    signingItem.c_str());
            signingWarned = true;
            // The handler runs inside this call, and true is still returned. No pause begins,
            // since the server has done nothing wrong.
            PartnerReply refused;
            refused.error = "no signing key";
            if (handler)
                handler(refused);
            return true;
        }
        // Wall-clock seconds, not Now(): a steady clock's count means nothing on another machine.
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        const std::string nonce = NewPartnerNonce();
        const char* methodName = method == HttpRequest::MethodPost ? "POST" : "GET";
        const std::string signature =
            PartnerSignature(std::string_view(key.CStr(), key.Length()), methodName, basePath + path, now, nonce, body);
        request.AddHeader((std::string(kPartnerTimeHeader) + ": " + std::to_string(now)).c_str());
        request.AddHeader((std::string(kPartnerNonceHeader) + ": " + nonce).c_str());
        request.AddHeader((std::string(kPartnerSignatureHeader) + ": " + signature).c_str());
    }
    auto call = std::make_unique<Call>();
    call->link = this;
    call->ticket = nextTicket++;
    call->handler = std::move(handler);
    // The completion holds a raw pointer to the Call. The map owns the Call through a unique_ptr,
    // so its address stays the same while other requests come and go. It is filed before Send, so
    // Complete can find it however early the answer comes.
    request.SetCompletion(HttpCompletion(call.get(), &Call::OnComplete));
    calls.emplace(call->ticket, std::move(call));
    http->Send(request);
    return true;
}

void PartnerLink::Call::OnComplete(HttpRequest*, HttpResponse* response)
{
    link->Complete(ticket, response);
}

void PartnerLink::Complete(uint64_t ticket, HttpResponse* response)
{
    auto found = calls.find(ticket);
    if (found == calls.end())
        return;
    // Taken out of the map before the handler runs, so the handler may send new requests. The
    // local pointer also keeps alive the Call whose OnComplete is still running.
    std::unique_ptr<Call> call = std::move(found->second);
    calls.erase(found);
    const PartnerReply reply = Judge(response);
    if (reply.ok)
    {
        // The pause is updated before the handler is called, so a request sent from there already
        // meets the new state. A refusal, the last case below, neither starts a pause nor ends
        // one.
        backOffMs = 0;
        backOffUntil = 0;
    }
    else if (IsServerFailure(reply.status))
    {
        Failed(reply.error);
    }
    else
    {
        PELVANE_LOG_WARNING("Partners: %s refused a request (%s)", role.c_str(), reply.error.c_str());
    }
    if (call->handler)
        call->handler(reply);
}

PartnerReply PartnerLink::Judge(HttpResponse* response) const
{
    PartnerReply reply;
    if (response == nullptr || !response->IsReceived())
    {
        reply.error = "no answer";
        return reply;
    }
    reply.status = response->GetStatusCode();
    if (reply.status < 200 || reply.status > 299)
    {
        reply.error = "status " + std::to_string(reply.status);
        return reply;
    }
    if (reply.status == 204)
    {
        // Success without content: the body stays null, so handlers must check its type before
        // looking for members.
        reply.ok = true;
        return reply;
    }
    // Checked before the body is copied and parsed. The status stays in the 200s while ok is
    // false, which Complete treats as server trouble.
    if (response->GetBodySize() > kMaxBody)
    {
        reply.error = "a body of " + std::to_string(response->GetBodySize()) + " bytes";
        return reply;
    }
    std::string text;
    response->GetBodyAsString(text);
    Json::Value parsed;
    std::string why;
    if (!ParseJsonBounded(text, kMaxJsonDepth, parsed, why))
    {
        reply.error = "no JSON: " + why;
        return reply;
    }
    // An array or a bare value is refused, so a reply that has a body has an object with named
    // members.
    if (!parsed.isObject())
    {
        reply.error = "not a JSON object";
        return reply;
    }
    reply.ok = true;
    reply.body = std::move(parsed);
    return reply;
}

void PartnerLink::Failed(const std::string& why)
{
    // The first failure pauses for kFirstBackOffMs, the second for twice that, the third for four
    // times, up to kMaxBackOffMs. Requests already under way are not stopped, and each that fails
    // lengthens the pause again.
    backOffMs = backOffMs == 0 ? kFirstBackOffMs : std::min(backOffMs * 2, kMaxBackOffMs);
    backOffUntil = Now() + backOffMs;
    PELVANE_LOG_WARNING("Partners: %s failed (%s); nothing is sent for %lld s", role.c_str(), why.c_str(),
                        static_cast<long long>(backOffMs / 1000));
}

void PartnerLink::Update()
{
    // A link that is off may have no HTTP client.
    if (http)
        http->Update();
}

int64_t PartnerLink::Now() const
{
    if (clock)
        return clock();
    // Steady time, so setting the system clock neither shortens nor stretches a pause.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Pelvane
