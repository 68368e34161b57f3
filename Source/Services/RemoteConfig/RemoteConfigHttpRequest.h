// Fetches the remote configuration envelope from one of the three content
// servers: each request of the process takes the next server in turn,
// starting with the second, and asks for GET <server><request name>json (the
// request name ends with ".", so the path ends in "<name>.json").
#pragma once

#include "Services/RemoteConfig/RemoteConfigRequest.h"

#include <memory>

namespace Pelvane
{

class HttpClient;
class HttpRequest;
class HttpResponse;

class RemoteConfigHttpRequest final : public RemoteConfigRequest
{
public:
    static constexpr int kDefaultTimeoutSeconds = 30;

    explicit RemoteConfigHttpRequest(const RemoteConfigSettings& settings);
    ~RemoteConfigHttpRequest() override;

    void Start(const char* requestName, const RemoteConfigResultDelegate& onResult,
               const RemoteConfigSignatureTest& isNewSignature) override;
    void Update() override;

    // The content server the last started request used.
    int GetServerIndex() const { return serverIndex; }

    // The process's turn counter: the next request uses server 1 again.
    static void ResetServerTurn();
    // The time-out of requests started afterwards; 0 or less restores
    // kDefaultTimeoutSeconds.
    static void SetTimeoutSeconds(int seconds);

private:
    void OnResponse(HttpRequest* request, HttpResponse* response);

    std::unique_ptr<HttpClient> client;
    int serverIndex = -1;
};

} // namespace Pelvane
