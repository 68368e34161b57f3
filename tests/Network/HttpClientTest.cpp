/*
 * Sends real requests to loopback servers and checks what the completions report. The fixture owns
 * a server, a fresh client and a recorder; SendAndWait hooks the recorder to a request, sends it
 * and updates the client until nothing is pending. Transfers move along without Updates, but
 * completions are delivered inside Update, so a test decides when results appear by choosing when
 * to call it. Later tests cover order, deletion and re-entry, and the last two check the response
 * and request types without a network.
 */
#include "LoopbackHttpServer.h"

#include "Network/HttpClient.h"
#include "Network/HttpClientCurl.h"
#include "Network/HttpRequestCurl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace Pelvane
{
namespace
{

// What one completion saw.
struct Completed
{
    std::string url;
    // Differs from 0, which is a genuine result here (no connection), so the empty Completed that
    // SendAndWait returns when nothing completed cannot pass for one.
    int status = -1000;
    bool received = false;
    std::string contentType;
    std::string body;
    // Bytes of request body the transfer left unread: 7 after a GET given "payload", 0 after a
    // POST.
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
        // Taken by length, so NUL bytes stay in the copy; GetBodyAsString would cut the text at
        // the first one, as the HttpResponse test shows.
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

    // Tests that use the recorder must update through here: a bare client->Update() would leave
    // insideUpdate false and count the completions as misplaced.
    void Update()
    {
        recorder.insideUpdate = true;
        client->Update();
        recorder.insideUpdate = false;
    }

    void RunUntilIdle()
    {
        // Bounds the wait, so a transfer that hangs shows up as the HasPending failure below
        // instead of blocking the run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (client->HasPending() && std::chrono::steady_clock::now() < limit)
        {
            Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(client->HasPending());
        EXPECT_FALSE(recorder.calledOutsideUpdate);
    }

    // Waits, without updating the client, until count transfers have
    // finished and wait for the next Update.
    void WaitUntilFinished(uint32_t count)
    {
        // The cast relies on HttpClient::Create returning an HttpClientCurl. If the wait runs out,
        // the ASSERT leaves just this helper; the calling test carries on with its next line.
        HttpClientCurl* curl = static_cast<HttpClientCurl*>(client.get());
        ASSERT_TRUE(WaitUntil([curl, count] { return curl->GetFinishedCount() >= count; }));
    }

    // Expects recorder.done to be empty on entry. A test that sends a second request has to clear
    // it first, or both the check after Send and the count of 1 fail.
    Completed SendAndWait(HttpRequest& request)
    {
        request.SetCompletion(recorder.Delegate());
        client->Send(request);
        EXPECT_TRUE(recorder.done.empty()); // never from Send itself
        RunUntilIdle();
        EXPECT_EQ(recorder.done.size(), 1u);
        return recorder.done.empty() ? Completed() : recorder.done.back();
    }

    // Members are destroyed in reverse order, so the client and its transfers end before the
    // server stops. The recorder goes before the client, which relies on a deleted client calling
    // no completions.
    LoopbackHttpServer server;
    std::unique_ptr<HttpClient> client;
    CompletionRecorder recorder;
};

TEST_F(HttpClientTest, EveryMethodReachesTheServerAndOnlyPostAndPutSendTheBody)
{
    // sendsBody sets both expectations: a POST must echo "POST:payload" and leave 0 of the 7
    // bytes, a DELETE must echo "DELETE:" and leave all 7.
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
    // Cutting at the last colon would give the name "X-Time: 12"; the first gives "X-Time" and
    // "12:00".
    request.AddHeader("X-Time: 12:00");
    request.AddHeader("X-Padded \t:  spaced value  ");
    // A line without a colon has no name and value to send, and one holding CR LF could end its
    // header early and start another. Both must be dropped whole, so even X-Injected is missing at
    // the server.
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

// Sends the same request object twice. The second arrives with the cookie although the request was
// not changed, so the client's cookies are applied at Send.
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
    // The longest delay goes first, so the transfers, running side by side, finish in the reverse
    // of send order.
    const char* paths[] = {"/delay?ms=450", "/delay?ms=300", "/delay?ms=150"};
    for (const char* path : paths)
    {
        // Each request object dies at the end of its turn while its transfer is still running, so
        // Send must keep its own copy of what it needs.
        HttpRequest request(server.Url(path).c_str(), HttpRequest::MethodGet);
        request.SetCompletion(recorder.Delegate());
        client->Send(request);
    }
    // The transfers run without Updates; nothing completes until one comes.
    WaitUntilFinished(3);
    EXPECT_TRUE(recorder.done.empty());
    Update();
    ASSERT_EQ(recorder.done.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(recorder.done[i].url, server.Url(paths[i]));
        EXPECT_EQ(recorder.done[i].body, "delayed");
    }
    EXPECT_FALSE(client->HasPending());
}

// A request's own time-out holds; one of 0 or less sends with the client's
// default time-out (60 s unless set), never with none.
TEST_F(HttpClientTest, SilentServerTimesOutAtTheRequestOrDefaultTimeOut)
{
    EXPECT_EQ(client->GetDefaultTimeout(), HttpRequest::kDefaultTimeout);
    client->SetDefaultTimeout(0);
    EXPECT_EQ(client->GetDefaultTimeout(), HttpRequest::kDefaultTimeout);

    RawTcpServer silent(RawTcpServer::Silent);
    const struct
    {
        int requestTimeout;
        // The first case must end after its own 1 s, not the client's 60; the other two must fall
        // back to the client's 1 s. Using 60 s by mistake would overrun the 20 s limit in
        // RunUntilIdle.
        int clientDefault;
    } cases[] = {{1, 60}, {0, 1}, {-5, 1}};
    for (const auto& c : cases)
    {
        recorder.done.clear();
        client->SetDefaultTimeout(c.clientDefault);
        HttpRequest request(silent.Url().c_str(), HttpRequest::MethodGet);
        request.SetTimeout(c.requestTimeout);
        const auto start = std::chrono::steady_clock::now();
        const Completed done = SendAndWait(request); // fails after its 20 s limit
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // curl result codes are reported negated, here 28 as -28, which keeps them apart from HTTP
        // statuses and from 0.
        EXPECT_EQ(done.status, -static_cast<int>(CURLE_OPERATION_TIMEDOUT)) << c.requestTimeout;
        EXPECT_TRUE(done.received);
        EXPECT_TRUE(done.body.empty());
        EXPECT_GE(seconds, 0.9) << c.requestTimeout;
    }
}

// Once a connection was made, a peer that does not speak HTTP gives a failed
// response (a negative status), not the "no connection" status 0.
TEST_F(HttpClientTest, ReplyThatIsNotHttpIsAFailureNotNoConnection)
{
    // Garbage keeps the connection open after its reply, so the client has to reject the bytes
    // themselves. The other two close, one after sending the same text and one after sending
    // nothing.
    const struct
    {
        RawTcpServer::Reply reply;
        int status;
    } cases[] = {
        {RawTcpServer::Garbage, -static_cast<int>(CURLE_WEIRD_SERVER_REPLY)},
        {RawTcpServer::GarbageAndClose, -static_cast<int>(CURLE_WEIRD_SERVER_REPLY)},
        {RawTcpServer::CloseUnanswered, -static_cast<int>(CURLE_GOT_NOTHING)},
    };
    for (const auto& c : cases)
    {
        recorder.done.clear();
        RawTcpServer peer(c.reply);
        HttpRequest request(peer.Url().c_str(), HttpRequest::MethodGet);
        // Longer than the 20 s wait in RunUntilIdle, so a client that just sat until its time-out
        // would fail the test.
        request.SetTimeout(30);
        const Completed done = SendAndWait(request);
        EXPECT_EQ(done.status, c.status) << c.reply;
        EXPECT_TRUE(done.received);
        EXPECT_TRUE(done.body.empty());
        EXPECT_GE(peer.GetAccepted(), 1);
    }
}

TEST_F(HttpClientTest, NoConnectionGivesStatusZero)
{
    // A refused port, an address that does not parse and a scheme that is not HTTP all end alike.
    // IsReceived is true for each, which tells this 0 from the 0 of a response that has not
    // arrived yet.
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

// Every redirect is held to the client's rule before it is followed: off
// the rule, the request fails and the address is never reached. The
// default rule is https, or http to a loopback host.
TEST_F(HttpClientTest, EachRedirectIsHeldToTheClientsRule)
{
    // The trailing slash matters to the prefix test in the rule: without it, an allowed port 1234
    // would also let 12345 through.
    const std::string here = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/";
    const std::string port = std::to_string(server.GetPort());
    struct Case
    {
        const char* what;
        bool onlyHere; // the rule: only this server's own address
        std::string to;
        int status;
    };
    const Case cases[] = {
        {"relative, on the rule", true, "/echo", 200},
        {"absolute, on the rule", true, here + "echo", 200},
        {"another loopback name off the rule", true, "http://localhost:" + port + "/echo",
         HttpClient::kRedirectRefused},
        {"plain http elsewhere, by default", false, "http://192.0.2.1:" + port + "/echo",
         HttpClient::kRedirectRefused},
        {"another scheme, by default", false, "ftp://127.0.0.1:" + port + "/echo", HttpClient::kRedirectRefused},
        {"loopback http, by default", false, "http://localhost:" + port + "/echo", 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        recorder.done.clear();
        // A rule set in one case would otherwise stay on the client and hide the default that
        // later cases test.
        client.reset(HttpClient::Create());
        if (c.onlyHere)
            client->SetRedirectRule([here](const std::string& url) { return url.rfind(here, 0) == 0; });
        // The status alone would not show whether a refused target had been contacted first; this
        // count does.
        const int before = server.GetEchoCount();
        HttpRequest request((here + "redirect-to?to=" + httplib::detail::encode_query_param(c.to)).c_str(),
                            HttpRequest::MethodGet);
        const Completed done = SendAndWait(request);
        EXPECT_EQ(done.status, c.status);
        EXPECT_EQ(server.GetEchoCount(), before + (c.status == 200 ? 1 : 0));
    }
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
    // For /big the announced length already exceeds 1000; for /big-chunked no total is announced,
    // so the excess can be found only as bytes arrive. Both must give the same status and hand
    // over no partial body.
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
    // "GET:" is 4 bytes, equal to the cap, so the limit is inclusive.
    EXPECT_EQ(SendAndWait(small).body, "GET:");
}

// Deleting a client with transfers in flight ends them at once, well before
// their time-out (the sanitizer build checks for leaks and stale handles),
// and calls no completion.
TEST_F(HttpClientTest, DeletingTheClientEndsItsTransfersWithoutCompletions)
{
    RawTcpServer silent(RawTcpServer::Silent);
    for (int i = 0; i < 3; ++i)
    {
        HttpRequest request(silent.Url().c_str(), HttpRequest::MethodGet);
        request.SetCompletion(recorder.Delegate());
        client->Send(request);
    }
    // Deletion must hit live connections, so wait until the server has accepted all three;
    // otherwise the count of closed ones below could fall short.
    ASSERT_TRUE(WaitUntil([&silent] { return silent.GetAccepted() == 3; }));
    Update();
    EXPECT_TRUE(client->HasPending());
    client.reset();
    EXPECT_TRUE(WaitUntil([&silent] { return silent.GetClosedByClient() == 3; }));
    EXPECT_TRUE(recorder.done.empty());
}

// A completion that updates its own client (to wait for a follow-up, say)
// must not see the requests that are already being completed again.
TEST_F(HttpClientTest, CompletionThatUpdatesTheClientCompletesEachRequestOnce)
{
    // Update is entered again from within a completion. If the outer call left the requests it is
    // handling in the client's list, the inner call would complete them again and urls would hold
    // more than two entries.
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
        // The long pause gives both transfers time to finish, so one Update usually has two
        // completions in hand when the first re-enters it.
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
    // Holds the fixture's unique_ptr itself, so OnDone destroys the client while that client's
    // Update is still on the stack. Update must then return without using its members or calling
    // the second completion.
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
    // Both finish before the one Update that completes them.
    WaitUntilFinished(2);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client && std::chrono::steady_clock::now() < limit)
    {
        client->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(deleting.calls, 1);
}

// Many clients send, complete and are deleted on the main thread while the
// network thread moves their transfers along (the ThreadSanitizer build runs
// this one). Every request of a client that lives completes exactly once,
// with its own reply, and each Update hands its completions out in send
// order; the requests of deleted clients never complete.
TEST_F(HttpClientTest, ConcurrentClientsSendCompleteAndDeleteWhileTransfersRun)
{
    // Needs no lock: OnDone runs inside Update, on the test's own thread.
    struct Tracker
    {
        // Number of the current pass over the clients; entries of order that share it were
        // delivered in the same pass.
        int update = 0;
        std::map<std::string, int> completions;
        std::vector<std::pair<int, int>> order; // (update, send number)
        int wrong = 0;
        void OnDone(HttpRequest* request, HttpResponse* response)
        {
            const std::string& url = request->GetUrl();
            ++completions[url];
            order.emplace_back(update, std::stoi(url.substr(url.rfind('=') + 1)));
            const bool big = url.find("/big") != std::string::npos;
            std::string body;
            response->GetBodyAsString(body);
            if (response->GetStatusCode() != 200 || (big ? body != LoopbackHttpServer::BigBody() : body != "GET:"))
            {
                ++wrong;
            }
        }
    };
    constexpr int kClients = 4;
    constexpr int kRounds = 5;
    // 5 rounds of 4 clients with 12 requests make 240 sends: 60 from the deleted clients, 180 that
    // must complete.
    constexpr int kPerRound = 12;
    RawTcpServer plain(RawTcpServer::PlainHttp);
    const std::string base = plain.Url();
    Tracker tracker;
    std::set<std::string> expected;
    std::set<std::string> abandoned;
    int sent = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::unique_ptr<HttpClient>> clients;
        for (int c = 0; c < kClients; ++c)
        {
            clients.emplace_back(HttpClient::Create());
            for (int i = 0; i < kPerRound; ++i)
            {
                const char* path = i % 4 == 0 ? "big?n=" : "echo?n=";
                const std::string url = base + path + std::to_string(sent++);
                HttpRequest request(url.c_str(), HttpRequest::MethodGet);
                request.SetCompletion(HttpCompletion(&tracker, &Tracker::OnDone));
                clients.back()->Send(request);
                (c == round % kClients ? abandoned : expected).insert(url);
            }
        }
        // One client of each round goes while its transfers run; the others
        // are updated until they are idle.
        for (int frame = 0; frame < 3; ++frame)
        {
            ++tracker.update;
            for (size_t c = 0; c < clients.size(); ++c)
            {
                // The client to be deleted (0, 1, 2, 3, 0 over the rounds) is left without an
                // Update, so none of its finished transfers can complete before it goes.
                if (static_cast<int>(c) != round % kClients)
                {
                    clients[c]->Update();
                }
            }
        }
        clients[round % kClients].reset();
        // The condition does the work here: WaitUntil calls it again and again, and each call
        // updates every remaining client, even once one is known to be pending.
        const bool idle = WaitUntil([&clients, &tracker] {
            ++tracker.update;
            bool pending = false;
            for (std::unique_ptr<HttpClient>& client : clients)
            {
                if (client)
                {
                    client->Update();
                    pending = pending || client->HasPending();
                }
            }
            return !pending;
        });
        ASSERT_TRUE(idle) << "round " << round;
    }
    EXPECT_EQ(tracker.wrong, 0);
    for (const std::string& url : expected)
    {
        // operator[] gives 0 for a URL that did not complete, which fails the check.
        EXPECT_EQ(tracker.completions[url], 1) << url;
    }
    for (const std::string& url : abandoned)
    {
        EXPECT_EQ(tracker.completions.count(url), 0u) << url;
    }
    // Order is compared within a pass: (7, 3) and (7, 5) are checked, (7, 5) and (8, 4) are not,
    // since send 4 may simply have finished later.
    for (size_t i = 1; i < tracker.order.size(); ++i)
    {
        if (tracker.order[i].first == tracker.order[i - 1].first)
        {
            // Within one client's Update; the clients of a round were given
            // increasing send numbers in turn, so one Update of all of them
            // still hands them out in increasing order.
            EXPECT_LT(tracker.order[i - 1].second, tracker.order[i].second);
        }
    }
}

TEST(HttpResponse, StatusIsZeroUntilReceivedAndBodyReads)
{
    HttpResponse response;
    EXPECT_EQ(response.GetStatusCode(), 0);
    EXPECT_FALSE(response.IsReceived());

    std::string text;
    // An empty body gives false; a successful read takes the body out, so the next one gives false
    // again.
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
    // Negative values are clamped to 0, the value that selects the client's default time-out.
    request.SetTimeout(-5);
    EXPECT_EQ(request.GetTimeout(), 0);
    request.AppendBody("hello", 5);
    char out[8] = {};
    // false peeks, true consumes: the first two reads both see "he", then asking for 8 returns the
    // 3 bytes left, and an empty body returns 0.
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
