// A content server of the remote configuration on 127.0.0.1 and a free
// port, for tests: GET <base><name>.json answers the signed envelope of the
// document set for <name>, or misbehaves as its mode says. It counts the
// requests it was sent and keeps their paths.
#pragma once

#include "support/Peers/LoopbackHttpPeer.h"
#include "support/Peers/RemoteConfigSigner.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace PelvaneTest
{

class ContentServerPeer : public LoopbackHttpPeer
{
public:
    enum class Mode
    {
        Serve,          // the envelope
        Slow,           // the envelope, after kSlowMilliseconds
        Truncated,      // announces the envelope's length, sends half, closes
        Oversized,      // a well-signed envelope of more than 256 KiB
        Malformed,      // the envelope cut off inside its JSON
        ShortSignature, // a 127-byte signature
        BadSignature,   // a signature whose result holds only the digest right
        NotFound,       // 404
    };
    static constexpr int kSlowMilliseconds = 10000;

    // base: the path prefix, starting and ending with "/".
    explicit ContentServerPeer(const RemoteConfigSigner& signer, std::string base = "/conf/");
    ~ContentServerPeer();

    // "http://127.0.0.1:<port><base>".
    std::string BaseUrl() const;

    // Signs the document once: every answer until the next call carries the
    // same signature.
    void SetDocument(const std::string& name, const std::string& json, int expire);
    void SetMode(Mode mode);

    int GetRequestCount() const { return requests.load(); }
    std::vector<std::string> GetPaths();

private:
    void Answer(const httplib::Request& request, httplib::Response& response);

    const RemoteConfigSigner& signer;
    std::string base;
    Mode mode = Mode::Serve;
    struct Document
    {
        std::string json;
        RemoteConfigSigner::Signed signedDocument;
        int expire = 0;
    };
    std::map<std::string, Document> documents;
    std::vector<std::string> paths;
    std::atomic<int> requests{0};
};

} // namespace PelvaneTest
