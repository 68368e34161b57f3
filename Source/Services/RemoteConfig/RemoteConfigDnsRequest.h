// Fetches the remote configuration through DNS TXT records, with a client of
// its own on the resolver the settings name:
//   <name>          "F0;F1;F2": the signature record's owner name F0, the
//                   count N of data chunks in hexadecimal (below 256), and
//                   the first part of the base64 data; its TTL is the
//                   document's lifetime
//   F0              the base64 signature
//   <i>.F0          chunk i (0 .. N-1) of the base64 data
// The data is F2 followed by the chunks in order.
#pragma once

#include "Network/DnsClient.h"
#include "Services/RemoteConfig/RemoteConfigRequest.h"

#include <map>
#include <string>

namespace Pelvane
{

class DnsMessage;

class RemoteConfigDnsRequest final : public RemoteConfigRequest
{
public:
    static constexpr unsigned kMaxChunks = 255;

    explicit RemoteConfigDnsRequest(const RemoteConfigSettings& settings);
    ~RemoteConfigDnsRequest() override;

    void Start(const char* requestName, const RemoteConfigResultDelegate& onResult,
               const RemoteConfigSignatureTest& isNewSignature) override;
    void Update() override;

private:
    void Ask(const std::string& owner, void (RemoteConfigDnsRequest::*handler)(DnsMessage*));
    void OnHead(DnsMessage* reply);
    void OnRecord(DnsMessage* reply);
    void Assemble();

    DnsClient client;
    std::string signatureOwner;
    std::string firstPart;
    unsigned chunkCount = 0;
    unsigned answered = 0;
    bool missingRecord = false;
    int64_t expiry = 0;
    // First TXT texts by owner name (lower case, ending with ".").
    std::map<std::string, std::string> texts;
};

} // namespace Pelvane
