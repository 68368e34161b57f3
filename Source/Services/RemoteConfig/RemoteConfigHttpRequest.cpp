/*
 * Fetches a signed envelope over HTTP, taking the configured servers in turn. Start picks the
 * server and sends, Update drives the client and then the verification, and OnResponse reads the
 * envelope and passes it to Verify. The turn and the timeout are shared by all requests, while
 * each request has a client of its own.
 */
#include "Services/RemoteConfig/RemoteConfigHttpRequest.h"

#include "Core/Time/Clock.h"
#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"
#include "Network/HttpResponse.h"
#include "Services/RemoteConfig/RemoteConfigEnvelope.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <string>

namespace Pelvane
{

namespace
{
int serverTurn = 0;
int timeoutSeconds = RemoteConfigHttpRequest::kDefaultTimeoutSeconds;
} // namespace

void RemoteConfigHttpRequest::ResetServerTurn()
{
    serverTurn = 0;
}

void RemoteConfigHttpRequest::SetTimeoutSeconds(int seconds)
{
    // Zero or less brings the default back. Requests already sent keep the timeout they were
    // given.
    timeoutSeconds = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

RemoteConfigHttpRequest::RemoteConfigHttpRequest(const RemoteConfigSettings& remoteSettings)
    : RemoteConfigRequest(remoteSettings)
{
}

RemoteConfigHttpRequest::~RemoteConfigHttpRequest() = default;

void RemoteConfigHttpRequest::Start(const char* requestName, const RemoteConfigResultDelegate& onResult,
                                    const RemoteConfigSignatureTest& isNewSignature)
{
    Begin(requestName, onResult, isNewSignature);
    // The turn moves before it is used, even when the configuration is off: with three servers,
    // the order after a reset is 1, 2, 0.
    serverTurn = (serverTurn + 1) % RemoteConfigSettings::kServerCount;
    serverIndex = serverTurn;
    if (!settings.IsEnabled())
    {
        Fail("remote configuration is off");
        return;
    }
    const std::string url = settings.GetServerUrl(serverIndex) + name + "json";
    client.reset(HttpClient::Create());
    // Anything larger is no envelope of ours: the transfer stops there.
    client->SetMaxResponseSize(RemoteConfigLimits::kMaxTextSize);
    HttpRequest request(url.c_str(), HttpRequest::MethodGet);
    request.SetTimeout(timeoutSeconds);
    request.SetCompletion(HttpCompletion(this, &RemoteConfigHttpRequest::OnResponse));
    client->Send(request);
}

void RemoteConfigHttpRequest::Update()
{
    if (IsFinished())
        return;
    // There is no client before Start, nor when Start failed because the configuration is off.
    if (client)
        client->Update();
    UpdateVerification();
}

void RemoteConfigHttpRequest::OnResponse(HttpRequest*, HttpResponse* response)
{
    // A further response during verification is dropped, so Verify is not started twice.
    if (IsFinished() || IsVerifying())
        return;
    if (response == nullptr || response->GetStatusCode() != 200)
    {
        // A status of 0 or less is reported as no answer, like a null response.
        Fail(response != nullptr && response->GetStatusCode() > 0 ? "the server did not answer 200"
                                                                     : "no answer from the server");
        return;
    }
    const std::vector<uint8_t> body = response->ReleaseBody();
    RemoteConfigEnvelope envelope;
    if (!envelope.Read(reinterpret_cast<const char*>(body.data()), body.size(), true, "fetched envelope"))
    {
        Fail("the answer is not a signed envelope");
        return;
    }
    // The lifetime counts from the arrival of the answer: 60 seconds read at second 1000 expire at
    // 1060.
    Verify(std::move(envelope.signature), std::move(envelope.data), GetTimeSeconds() + envelope.lifetime);
}

} // namespace Pelvane
