/*
 * Serves JSON documents by name, each wrapped in a signed envelope, over loopback HTTP.
 * SetDocument signs and stores a text; Answer looks it up by the name in the path, then spoils the
 * envelope or its delivery as the mode asks. Documents, mode and recorded paths are shared with
 * the server's threads under the mutex.
 */
#include "support/Peers/ContentServerPeer.h"

#include <chrono>

namespace PelvaneTest
{

ContentServerPeer::ContentServerPeer(const RemoteConfigSigner& keys, std::string prefix)
    : signer(keys), base(std::move(prefix))
{
    server.new_task_queue = [] { return new httplib::ThreadPool(4); };
    // The prefix becomes part of a regular expression, so special characters in it act as pattern.
    // The group captures the name without ".json", slashes included. The route must be in place
    // before StartServing.
    server.Get(base + "(.+)\\.json", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
    StartServing();
}

ContentServerPeer::~ContentServerPeer()
{
    Stop();
}

std::string ContentServerPeer::BaseUrl() const
{
    return Url(base);
}

void ContentServerPeer::SetDocument(const std::string& name, const std::string& json, int expire)
{
    Document document;
    document.json = json;
    // Signed before the lock is taken, so answers are not held up by it. An existing document of
    // the same name is replaced.
    document.signedDocument = signer.SignDocument(json);
    document.expire = expire;
    std::lock_guard<std::mutex> lock(mutex);
    documents[name] = std::move(document);
}

void ContentServerPeer::SetMode(Mode newMode)
{
    std::lock_guard<std::mutex> lock(mutex);
    mode = newMode;
}

std::vector<std::string> ContentServerPeer::GetPaths()
{
    std::lock_guard<std::mutex> lock(mutex);
    return paths;
}

void ContentServerPeer::Answer(const httplib::Request& request, httplib::Response& response)
{
    ++requests;
    std::unique_lock<std::mutex> lock(mutex);
    paths.push_back(request.path);
    const auto found = documents.find(request.matches[1].str());
    // An unknown name gets 404 in every mode, without the Slow delay; its path is already
    // recorded.
    if (found == documents.end() || mode == Mode::NotFound)
    {
        response.status = 404;
        response.set_content("not here", "text/plain");
        return;
    }
    // A copy, since SetDocument may replace the entry once the lock is released.
    const Document document = found->second;
    const Mode answerMode = mode;
    if (answerMode == Mode::Slow)
    {
        if (!WaitUnlessStopped(lock, std::chrono::milliseconds(kSlowMilliseconds)))
            return;
    }
    lock.unlock();

    RemoteConfigSigner::Signed served = document.signedDocument;
    std::string body;
    switch (answerMode)
    {
    case Mode::Oversized:
    {
        // Valid in every way but its size.
        std::string json = document.json;
        const size_t brace = json.rfind('}');
        // Inserts before the last brace, with a comma only if a member exists: {"a": 1} becomes
        // {"a": 1, "padding": "pp..."}, while {} gets no comma.
        json.insert(brace, std::string(json.find(':') != std::string::npos ? ", " : "") + "\"padding\": \"" +
                               std::string(300 * 1024, 'p') + "\"");
        served = signer.SignDocument(json);
        break;
    }
    case Mode::ShortSignature:
        served.signature.erase(served.signature.begin());
        break;
    case Mode::BadSignature:
        served.signature = signer.ForgeDigestOnly(served.data);
        break;
    default:
        break;
    }
    body = RemoteConfigSigner::Envelope(served, document.expire);
    // Cut before the length is taken, so the HTTP response is complete but its JSON is half an
    // envelope.
    if (answerMode == Mode::Malformed)
        body.resize(body.size() / 2);

    if (answerMode == Mode::Truncated)
    {
        const size_t announced = body.size();
        response.set_content_provider(announced, "application/json",
                                      [body](size_t offset, size_t, httplib::DataSink& sink) {
                                          // The first call, at offset 0, sends half; the next one
                                          // aborts. Of 100 announced bytes 50 arrive. The body is
                                          // captured by value because the provider runs after
                                          // Answer returns.
                                          if (offset > 0)
                                              return false;
                                          sink.write(body.data(), body.size() / 2);
                                          return true;
                                      });
        return;
    }
    response.set_content(body, "application/json");
}

} // namespace PelvaneTest
