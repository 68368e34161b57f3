#include "LoopbackHttpServer.h"

#include "Network/HttpClient.h"
#include "Network/HttpRequestCurl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace Pelvane
{
namespace
{

// What one completion saw.
struct Completed
{
    std::string url;
    int status = -1000;
    bool received = false;
    std::string contentType;
    std::string body;
    uint32_t requestBodyLeft = 0;
};

struct CompletionRecorder
{
    std::vector<Completed> done;
    bool insideUpdate = false;
    bool calledOutsideUpdate = false;

    void OnDone(HttpRequest* request, HttpResponse* response)
    {
        calledOutsideUpdate = calledOutsideUpdate || !insideUpdate;
        Completed c;
        c.url = request->GetUrl();
        c.status = response->GetStatusCode();
        c.received = response->IsReceived();
        c.contentType = response->GetContentType().CStr();
        c.requestBodyLeft = request->GetBodySize();
        std::vector<char> bytes(response->GetBodySize());
        response->ReadBody(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
        c.body.assign(bytes.begin(), bytes.end());
        done.push_back(c);
    }

    HttpCompletion Delegate() { return HttpCompletion(this, &CompletionRecorder::OnDone); }
};

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override { client.reset(HttpClient::Create()); }

    void Update()
    {
        recorder.insideUpdate = true;
        client->Update();
        recorder.insideUpdate = false;
    }

    void RunUntilIdle()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (client->HasPending() && std::chrono::steady_clock::now() < limit)
        {
            Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(client->HasPending());
        EXPECT_FALSE(recorder.calledOutsideUpdate);
    }

    Completed SendAndWait(HttpRequest& request)
    {
        request.SetCompletion(recorder.Delegate());
        client->Send(request);
        EXPECT_TRUE(recorder.done.empty()); // never from Send itself
        RunUntilIdle();
        EXPECT_EQ(recorder.done.size(), 1u);
        return recorder.done.empty() ? Completed() : recorder.done.back();
    }

    LoopbackHttpServer server;
    std::unique_ptr<HttpClient> client;
    CompletionRecorder recorder;
};

TEST_F(HttpClientTest, EveryMethodReachesTheServerAndOnlyPostAndPutSendTheBody)
{
    const struct
    {
        int method;
        const char* name;
        bool sendsBody;
    } cases[] = {
        {HttpRequest::MethodGet, "GET", false},
        {HttpRequest::MethodPost, "POST", true},
        {HttpRequest::MethodPut, "PUT", true},
        {HttpRequest::MethodDelete, "DELETE", false},
        {7, "GET", false}, // unknown methods go as GET
    };
    for (const auto& c : cases)
    {
        recorder.done.clear();
        HttpRequest request(server.Url("/echo").c_str(), c.method);
        request.AppendBody("payload", 7);
        const Completed done = SendAndWait(request);
        EXPECT_EQ(done.status, 200) << c.name;
        EXPECT_TRUE(done.received);
        EXPECT_EQ(done.contentType, "text/plain");
        EXPECT_EQ(done.body, std::string(c.name) + ":" + (c.sendsBody ? "payload" : "")) << c.name;
        EXPECT_EQ(done.requestBodyLeft, c.sendsBody ? 0u : 7u) << c.name;
        EXPECT_EQ(server.GetLastRequest().method, c.name);
        EXPECT_EQ(request.GetBodySize(), 7u); // the caller's request is untouched
    }
}

TEST_F(HttpClientTest, HeaderLinesSplitAtTheFirstColonAndCookiesJoin)
{
    client->AddCookie("a=1");
    client->AddCookie("b=2");
    HttpRequest request(server.Url("/echo").c_str(), HttpRequest::MethodGet);
    request.AddHeader("Accept:text/plain");
    request.AddHeader("X-Time: 12:00");
    request.AddHeader("X-Padded \t:  spaced value  ");
    request.AddHeader("NoColonHere");
    request.AddHeader("X-Injected: a\r\nX-Evil: 1");
    const Completed done = SendAndWait(request);
    ASSERT_EQ(done.status, 200);

    const httplib::Headers headers = server.GetLastRequest().headers;
    auto value = [&headers](const char* name) {
        auto it = headers.find(name);
        return it == headers.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(value("Accept"), "text/plain");
    EXPECT_EQ(value("X-Time"), "12:00");
    EXPECT_EQ(value("X-Padded"), "spaced value");
    EXPECT_EQ(value("Cookie"), "a=1;b=2");
    EXPECT_EQ(value("NoColonHere"), "<none>");
    EXPECT_EQ(value("X-Injected"), "<none>");
    EXPECT_EQ(value("X-Evil"), "<none>");
}

TEST_F(HttpClientTest, CookiesAreAddedOnlyToRequestsSentAfterwards)
{
    HttpRequest request(server.Url("/echo").c_str(), HttpRequest::MethodGet);
    SendAndWait(request);
    EXPECT_EQ(server.GetLastRequest().headers.count("Cookie"), 0u);
    client->AddCookie("session=xyz");
    recorder.done.clear();
    SendAndWait(request);
    EXPECT_EQ(server.GetLastRequest().headers.find("Cookie")->second, "session=xyz");
}

// Transfers that finish between two Updates complete in the order they were
// sent, even when a later one finished first.
TEST_F(HttpClientTest, FinishedRequestsCompleteInSendOrder)
{
    const char* paths[] = {"/delay?ms=450", "/delay?ms=300", "/delay?ms=150"};
    for (const char* path : paths)
    {
        HttpRequest request(server.Url(path).c_str(), HttpRequest::MethodGet);
        request.SetCompletion(recorder.Delegate());
        client->Send(request);
    }
    // Let the transfers start, then stay away until all answers are in.
    for (int i = 0; i < 50; ++i)
    {
        Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(recorder.done.empty());
    // Far more than the slowest answer needs, so that a loaded machine still
    // has all three finished before the one Update that completes them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    Update();
    ASSERT_EQ(recorder.done.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(recorder.done[i].url, server.Url(paths[i]));
        EXPECT_EQ(recorder.done[i].body, "delayed");
    }
    EXPECT_FALSE(client->HasPending());
}

TEST_F(HttpClientTest, ServerThatNeverAnswersTimesOutAtTheRequestTimeOut)
{
    SilentTcpServer silent;
    HttpRequest request(("http://127.0.0.1:" + std::to_string(silent.GetPort()) + "/").c_str(), HttpRequest::MethodGet);
    request.SetTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    const Completed done = SendAndWait(request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(done.status, -static_cast<int>(CURLE_OPERATION_TIMEDOUT));
    EXPECT_TRUE(done.received);
    EXPECT_TRUE(done.body.empty());
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 5.0);
}

TEST_F(HttpClientTest, NoConnectionGivesStatusZero)
{
    const std::string urls[] = {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/", "not a url",
                                "ftp://127.0.0.1/file"};
    for (const std::string& url : urls)
    {
        recorder.done.clear();
        HttpRequest request(url.c_str(), HttpRequest::MethodGet);
        const Completed done = SendAndWait(request);
        EXPECT_EQ(done.status, 0) << url;
        EXPECT_TRUE(done.received) << url;
    }
}

TEST_F(HttpClientTest, RedirectIsFollowed)
{
    HttpRequest request(server.Url("/redirect").c_str(), HttpRequest::MethodGet);
    const Completed done = SendAndWait(request);
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body, "GET:");
    EXPECT_EQ(done.contentType, "text/plain");
}

TEST_F(HttpClientTest, ErrorStatusKeepsItsBody)
{
    HttpRequest request(server.Url("/missing").c_str(), HttpRequest::MethodGet);
    const Completed done = SendAndWait(request);
    EXPECT_EQ(done.status, 404);
    EXPECT_EQ(done.body, "missing");
}

TEST_F(HttpClientTest, OneMegabyteBodyArrivesWhole)
{
    for (const char* path : {"/big", "/big-chunked"})
    {
        recorder.done.clear();
        HttpRequest request(server.Url(path).c_str(), HttpRequest::MethodGet);
        const Completed done = SendAndWait(request);
        EXPECT_EQ(done.status, 200) << path;
        EXPECT_EQ(done.body.size(), LoopbackHttpServer::kBigSize) << path;
        EXPECT_TRUE(done.body == LoopbackHttpServer::BigBody()) << path;
    }
}

TEST_F(HttpClientTest, ResponseOverTheCapFailsCleanly)
{
    EXPECT_EQ(client->GetMaxResponseSize(), HttpClient::kDefaultMaxResponseSize);
    client->SetMaxResponseSize(1000);
    for (const char* path : {"/big", "/big-chunked"})
    {
        recorder.done.clear();
        HttpRequest request(server.Url(path).c_str(), HttpRequest::MethodGet);
        const Completed done = SendAndWait(request);
        EXPECT_EQ(done.status, -static_cast<int>(CURLE_FILESIZE_EXCEEDED)) << path;
        EXPECT_TRUE(done.received);
        EXPECT_TRUE(done.body.empty()) << path;
    }
    // A body of exactly the cap is still accepted.
    client->SetMaxResponseSize(4);
    recorder.done.clear();
    HttpRequest small(server.Url("/echo").c_str(), HttpRequest::MethodGet);
    EXPECT_EQ(SendAndWait(small).body, "GET:");
}

// Deleting a client with transfers in flight frees them (the sanitizer
// build checks for leaks and stale handles) and calls no completion.
TEST_F(HttpClientTest, DeletingTheClientCancelsTransfersWithoutCompletions)
{
    for (int i = 0; i < 3; ++i)
    {
        HttpRequest request(server.Url("/delay?ms=1000").c_str(), HttpRequest::MethodGet);
        request.SetCompletion(recorder.Delegate());
        client->Send(request);
    }
    for (int i = 0; i < 20; ++i)
    {
        Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(client->HasPending());
    client.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(recorder.done.empty());
}

// A completion that updates its own client (to wait for a follow-up, say)
// must not see the requests that are already being completed again.
TEST_F(HttpClientTest, CompletionThatUpdatesTheClientCompletesEachRequestOnce)
{
    struct Reentrant
    {
        HttpClient* client = nullptr;
        std::vector<std::string> urls;
        void OnDone(HttpRequest* request, HttpResponse*)
        {
            urls.push_back(request->GetUrl());
            client->Update();
        }
    } reentrant;
    reentrant.client = client.get();
    const char* paths[] = {"/echo?a", "/echo?b"};
    for (const char* path : paths)
    {
        HttpRequest request(server.Url(path).c_str(), HttpRequest::MethodGet);
        request.SetCompletion(HttpCompletion(&reentrant, &Reentrant::OnDone));
        client->Send(request);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client->HasPending() && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        client->Update();
    }
    // Each request once; their order depends on which transfer finished
    // first, which the send-order test covers.
    std::sort(reentrant.urls.begin(), reentrant.urls.end());
    ASSERT_EQ(reentrant.urls.size(), 2u);
    EXPECT_EQ(reentrant.urls[0], server.Url(paths[0]));
    EXPECT_EQ(reentrant.urls[1], server.Url(paths[1]));
    EXPECT_FALSE(client->HasPending());
}

TEST_F(HttpClientTest, CompletionThatDeletesTheClientEndsTheOtherCompletions)
{
    struct Deleting
    {
        std::unique_ptr<HttpClient>* client = nullptr;
        int calls = 0;
        void OnDone(HttpRequest*, HttpResponse*)
        {
            ++calls;
            client->reset();
        }
    } deleting;
    deleting.client = &client;
    for (const char* path : {"/echo?a", "/echo?b"})
    {
        HttpRequest request(server.Url(path).c_str(), HttpRequest::MethodGet);
        request.SetCompletion(HttpCompletion(&deleting, &Deleting::OnDone));
        client->Send(request);
    }
    // Give both time to finish, so that one Update holds both.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client && std::chrono::steady_clock::now() < limit)
    {
        client->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(deleting.calls, 1);
}

TEST(HttpResponse, StatusIsZeroUntilReceivedAndBodyReads)
{
    HttpResponse response;
    EXPECT_EQ(response.GetStatusCode(), 0);
    EXPECT_FALSE(response.IsReceived());

    std::string text;
    EXPECT_FALSE(response.GetBodyAsString(text));
    response.AppendBody("abc", 3);
    ASSERT_TRUE(response.GetBodyAsString(text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(response.GetBodySize(), 0u);
    EXPECT_FALSE(response.GetBodyAsString(text));

    response.AppendBody("ab\0cd", 5);
    ASSERT_TRUE(response.GetBodyAsString(text));
    EXPECT_EQ(text, "ab");
}

TEST(HttpRequest, BodyReadsConsumeFromTheFrontAndCopiesDropCookies)
{
    HttpRequest request("http://x/", HttpRequest::MethodPost);
    EXPECT_EQ(request.GetTimeout(), 60);
    request.SetTimeout(-5);
    EXPECT_EQ(request.GetTimeout(), 0);
    request.AppendBody("hello", 5);
    char out[8] = {};
    EXPECT_EQ(request.ReadBody(out, 2, false), 2u);
    EXPECT_EQ(request.ReadBody(out, 2, true), 2u);
    EXPECT_EQ(std::string(out, 2), "he");
    EXPECT_EQ(request.ReadBody(out, 8, true), 3u);
    EXPECT_EQ(std::string(out, 3), "llo");
    EXPECT_EQ(request.ReadBody(out, 8, true), 0u);

    request.AddCookie("a=1");
    request.AddHeader("A: b");
    const HttpRequest copy(request);
    EXPECT_TRUE(copy.GetCookies().empty());
    EXPECT_EQ(copy.GetHeaders().size(), 1u);
    EXPECT_EQ(copy.GetTimeout(), 0);
    EXPECT_EQ(copy.GetUrl(), "http://x/");
}

} // namespace
} // namespace Pelvane
