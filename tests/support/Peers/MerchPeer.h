// A merchandise server on 127.0.0.1 and a free port, for tests and for the
// merchpeer program: under "/merch/" it serves the catalogue revision
// ("getProductsRevision.txt"), the catalogue of each revision
// ("<revision>.json"), generated PNG images ("images/<name>"), takes orders
// (POST "/merch/parvelle/redirect.php", form fields recorded) and newsletter
// sign-ups (GET "/newsletter", queries recorded). Catalogue texts may hold
// "{{BASE}}", replaced by BaseUrl() when served.
//
// Hostile modes apply to the catalogue replies, except the revision ones.
#pragma once

#include "support/Peers/LoopbackHttpPeer.h"

#include <map>
#include <string>
#include <vector>

namespace PelvaneTest
{

class MerchPeer : public LoopbackHttpPeer
{
public:
    enum class Mode
    {
        Serve,
        Slow,            // answers after kSlowMilliseconds
        Truncated,       // announces the catalogue's length, sends half, closes
        Oversized,       // a valid catalogue of more than 1 MiB
        Malformed,       // the catalogue cut off inside its JSON
        ServerError,     // 500
        Silent,          // accepts and never answers (until stopped)
        RevisionEscape,  // the revision reply is "../x"
        HostileImages,   // image URLs "file:///etc/passwd" and ".../images/.."
    };
    static constexpr int kSlowMilliseconds = 20000;

    MerchPeer();
    ~MerchPeer();

    // "http://127.0.0.1:<port>/merch/".
    std::string BaseUrl() const;

    // The revision served and the catalogue text of a revision.
    void SetRevision(const std::string& revision);
    void SetCatalogue(const std::string& revision, const std::string& json);
    void SetMode(Mode mode);
    // The status of order replies (200 unless set).
    void SetOrderStatus(int status);

    // Requests by path, and the form fields of each order, in order.
    int GetRequestCount(const std::string& path);
    std::vector<std::multimap<std::string, std::string>> GetOrders();
    std::vector<std::string> GetOrderBodies();
    std::vector<std::string> GetNewsletterQueries();

    // The bytes of the PNG served under an image name.
    static std::string ImageBytes(const std::string& name);

private:
    void AnswerCatalogue(const std::string& revision, httplib::Response& response);
    // Waits up to milliseconds or until Stop; false when stopping.
    bool Wait(int milliseconds);

    Mode mode = Mode::Serve;
    int orderStatus = 200;
    std::string revision;
    std::map<std::string, std::string> catalogues;
    std::map<std::string, int> requests;
    std::vector<std::multimap<std::string, std::string>> orders;
    std::vector<std::string> orderBodies;
    std::vector<std::string> newsletter;
};

} // namespace PelvaneTest
