// The analytics client: request strings, the user number's CRC, the queue
// file, and the order of sending against the loopback collector (pauses,
// refusals, requests lost after the collector applied them).
#include "Network/HttpClient.h"
#include "Providers/Analytics/AnalyticsApi.h"
#include "Providers/Analytics/AnalyticsQueueFile.h"
#include "Providers/Analytics/Crc64.h"
#include "support/Peers/AnalyticsPeer.h"
#include "support/LogCapture.h"
#include "AnalyticsTestRig.h"

#include <json/value.h>

#include <algorithm>
#include <memory>

using namespace Pelvane;
using namespace AnalyticsTesting;
using PelvaneTest::AnalyticsPeer;

namespace
{

// Gives the four bytes with the highest first, as the queue file stores its numbers: U32(100) is
// 00 00 00 64.
std::string U32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

class AnalyticsApiTest : public AnalyticsTestBase
{
protected:
    void SetUp() override
    {
        AnalyticsTestBase::SetUp();
        http.reset(HttpClient::Create());
    }

    void TearDown() override
    {
        // The client holds a raw pointer to the HTTP client, so it has to go first.
        api.reset();
        http.reset();
        AnalyticsTestBase::TearDown();
    }

    AnalyticsApi& MakeApi(const std::string& key = "app-key", const std::string& runId = "run")
    {
        // The new client is built before the assignment destroys the old one. Tests that check
        // what a restart reads back call api.reset() first, so that the two never share the queue
        // file.
        api = std::make_unique<AnalyticsApi>(http.get(), kSave);
        // The run id is the front part of each sq: with "run" the first event gets run.0 and the
        // next run.1.
        api->SetRunId(runId);
        api->SetApi(peer.BaseUrl(), key);
        return *api;
    }

    uint32_t Event(const char* name)
    {
        // The null arguments leave no pairs, so Event("first") becomes evt/?s=42&n=first with just
        // ts and sq added.
        return api->CustomEvent({}, "42", name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void Pump()
    {
        http->Update();
        api->Update();
    }

    // Until no request is in flight.
    bool Settle()
    {
        // The test's clock does not move here. A request that fails is left in the queue, and its
        // retry waits until the test calls Advance.
        return PumpUntil([this] { Pump(); }, [this] { return !api->IsSending(); });
    }

    AnalyticsPeer peer;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AnalyticsApi> api;
};

} // namespace

TEST(AnalyticsCrc, IsTheXzVariantAndTheUserNumberKeepsBelowTwoToThe63)
{
    // This is the published check value of CRC-64/XZ. Its top byte 0x99 is 10011001 in binary, so
    // clearing the highest bit for the user number gives 0x19.
    EXPECT_EQ(_crc64("123456789", 9), 0x995DC9BBDF1939FAull);
    EXPECT_EQ(_crc64("", 0), 0u);
    // A length of zero reads nothing, and a null pointer gives 0 whatever length comes with it.
    EXPECT_EQ(_crc64("abc", 0), 0u);
    EXPECT_EQ(_crc64(nullptr, 5), 0u);
    // "123456789"'s CRC has its top bit set: the user number clears it.
    EXPECT_EQ(_crc64("123456789", 9) & 0x7FFFFFFFFFFFFFFFull, 0x195DC9BBDF1939FAull);
}

TEST(AnalyticsRequest, PairsAreEncodedInOrderAndEmptyOnesLeaveNoTrace)
{
    using Pair = AnalyticsApi::Pair;
    // Spaces become + and other reserved characters %XX, byte by byte, so a two-byte UTF-8 letter
    // gives two escapes. The tilde is escaped while - . * _ stay. Keys are encoded like values,
    // and pairs with an empty or null value vanish.
    const struct
    {
        std::vector<Pair> pairs;
        std::string expected;
    } cases[] = {
        {{{"s", "42"}, {"n", "level_up"}}, "evt/?s=42&n=level_up&sq=r.7"},
        {{{"s", "42"}, {"n", "a&b=c"}}, "evt/?s=42&n=a%26b%3Dc&sq=r.7"},
        {{{"s", "42"}, {"n", "two words/x"}, {"v", ""}, {"l", nullptr}}, "evt/?s=42&n=two+words%2Fx&sq=r.7"},
        {{{"s", "42"}, {"n", "-.*_~\xC3\xA9"}}, "evt/?s=42&n=-.*_%7E%C3%A9&sq=r.7"},
        {{{"k&=", "v"}}, "evt/?k%26%3D=v&sq=r.7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnalyticsApi::BuildRequest("evt", c.pairs.data(), c.pairs.size(), "r.7"), c.expected);

    std::string data;
    EXPECT_FALSE(AnalyticsApi::JsonEncode(nullptr, data));
    Json::Value null;
    EXPECT_FALSE(AnalyticsApi::JsonEncode(&null, data));
    Json::Value object(Json::objectValue);
    // The keys are added as b, then a, but come out sorted. With the newline the text is 18 bytes,
    // which makes 24 base64 characters without padding.
    object["b"] = 1;
    object["a"] = "x y";
    ASSERT_TRUE(AnalyticsApi::JsonEncode(&object, data));
    // {"a":"x y","b":1}\n
    EXPECT_EQ(data, "eyJhIjoieCB5IiwiYiI6MX0K");

    // The timestamp goes in before sq, which has to stay last. A request that already has one
    // keeps it, and a time of 0 adds nothing.
    EXPECT_EQ(AnalyticsApi::WithTimestamp("evt/?s=1&sq=r.0", 99), "evt/?s=1&ts=99&sq=r.0");
    EXPECT_EQ(AnalyticsApi::WithTimestamp("evt/?s=1&ts=5&sq=r.0", 99), "evt/?s=1&ts=5&sq=r.0");
    EXPECT_EQ(AnalyticsApi::WithTimestamp("evt/?s=1&sq=r.0", 0), "evt/?s=1&sq=r.0");
}

TEST_F(AnalyticsApiTest, FailuresGoBackToTheFrontAndPauseDoublingUntilTheCollectorAnswers)
{
    peer.SetMode(AnalyticsPeer::Mode::ServerError);
    MakeApi();
    Event("first");
    EXPECT_TRUE(api->IsSending()) << "nothing queued: straight out";
    ASSERT_TRUE(Settle());
    // The failed request returns with its timestamp and sq already in the string, so a retry
    // repeats it exactly and the collector can recognise it.
    ASSERT_EQ(api->GetQueue().size(), 1u);
    EXPECT_EQ(api->GetQueue().front(), "evt/?s=42&n=first&ts=1700000000&sq=run.0");

    Event("second");
    EXPECT_FALSE(api->IsSending()) << "something queued: it joins the back";
    ASSERT_EQ(api->GetQueue().size(), 2u);
    // 1.9 s is just short of the 2 s pause, and the 0.2 s added below takes it to 2.1 s.
    Advance(1.9);
    Pump();
    EXPECT_FALSE(api->IsSending()) << "the first pause is 2 s";
    Advance(0.2);
    Pump();
    ASSERT_TRUE(api->IsSending());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(peer.GetRequestCount(), 2u);
    // This value is the wait after the next failure, not the one running now. The first failure
    // started 2 s and set 4, the second started 4 s and set 8.
    EXPECT_EQ(api->GetNextPause(), 8.0);
    Advance(3.9);
    Pump();
    EXPECT_FALSE(api->IsSending()) << "the second pause is 4 s";

    peer.SetMode(AnalyticsPeer::Mode::Serve);
    Advance(0.2);
    // Nothing advances the clock inside this wait, so both requests must go out without another
    // pause between them.
    ASSERT_TRUE(PumpUntil([this] { Pump(); }, [this] { return api->GetQueue().empty() && !api->IsSending(); }))
        << "back to back while the collector answers 200";
    EXPECT_EQ(api->GetNextPause(), 2.0);
    const auto applied = peer.GetApplied();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].Value("n"), "first");
    EXPECT_EQ(applied[1].Value("n"), "second");
    EXPECT_EQ(applied[0].key, "app-key");
    EXPECT_EQ(applied[0].pairs.back().first, "sq") << "sq is the last pair";
    EXPECT_EQ(applied[0].Value("ts"), "1700000000");
    // Four requests arrived: "first" failed twice and then succeeded, each time as run.0, and
    // "second" went out once as run.1.
    const auto all = peer.GetRequests();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].sq, "run.0");
    EXPECT_EQ(all[1].sq, "run.0");
    EXPECT_EQ(all[2].sq, "run.0");
    EXPECT_EQ(all[3].sq, "run.1");

    // The pause was reset: a failure now waits 2 s again.
    peer.SetMode(AnalyticsPeer::Mode::ServerError);
    Event("third");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(api->GetNextPause(), 4.0);
}

TEST_F(AnalyticsApiTest, RefusalsAreDroppedWhileTimeOutsThrottlingAndBrokenAnswersAreKept)
{
    const struct
    {
        AnalyticsPeer::Mode mode;
        bool kept;
    } cases[] = {
        {AnalyticsPeer::Mode::NotFound, false},   {AnalyticsPeer::Mode::TooMany, true},
        {AnalyticsPeer::Mode::ServerError, true}, {AnalyticsPeer::Mode::Truncated, true},
        {AnalyticsPeer::Mode::Lost, true},
    };
    for (const auto& c : cases)
    {
        // A new client reads this file when it starts, so what an earlier case left behind must
        // not reach the next one.
        std::filesystem::remove(SavePath(AnalyticsApi::kQueueFile));
        peer.SetMode(c.mode);
        // The mode's number in the run id makes each case's sq unique. The peer tells duplicates
        // apart by sq, and the counts at the end look the cases up by it.
        MakeApi("app-key", "case" + std::to_string(static_cast<int>(c.mode)));
        Event("one");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(api->GetQueue().size(), c.kept ? 1u : 0u) << static_cast<int>(c.mode);
        peer.SetMode(AnalyticsPeer::Mode::Serve);
        Event("two");
        // A kept "one" is still in the queue, so "two" has to line up behind it.
        EXPECT_EQ(api->IsSending(), !c.kept) << "after a refusal the next goes straight out";
        // Just past the first pause of 2 s, which the kept requests are waiting out.
        Advance(2.1);
        ASSERT_TRUE(PumpUntil([this] { Pump(); }, [this] { return api->GetQueue().empty() && !api->IsSending(); }));
    }
    // The lost answer: the collector applied "one" and saw it again; by
    // "sq" it applies it once.
    const std::string lost = "case" + std::to_string(static_cast<int>(AnalyticsPeer::Mode::Lost)) + ".0";
    const auto all = peer.GetRequests();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.sq == lost; }), 2);
    const auto applied = peer.GetApplied();
    EXPECT_EQ(std::count_if(applied.begin(), applied.end(), [&](const auto& r) { return r.sq == lost; }), 1);
    // The refused one never comes back.
    const std::string refused = "case" + std::to_string(static_cast<int>(AnalyticsPeer::Mode::NotFound)) + ".0";
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.sq == refused; }), 1);
}

TEST_F(AnalyticsApiTest, WithoutAKeyRequestsWaitInABoundedQueueFileThatRoundTrips)
{
    PelvaneTest::LogCapture log;
    MakeApi("");
    for (int i = 0; i < 150; ++i)
        Event(("e" + std::to_string(i)).c_str());
    EXPECT_EQ(peer.GetRequestCount(), 0u);
    // Of e0 to e149 the oldest fifty are dropped, so the front is e50. Its sq is run.50, as
    // dropped requests have used up their numbers.
    ASSERT_EQ(api->GetQueue().size(), 100u);
    EXPECT_EQ(api->GetQueue().front(), "evt/?s=42&n=e50&ts=1700000000&sq=run.50") << "the newest 100 stay";
    int warnings = 0;
    for (const std::string& line : log.GetLines())
        warnings += line.find("queue is full") != std::string::npos;
    // Fifty requests were dropped, but the warning is given once and not for each of them.
    EXPECT_EQ(warnings, 1);

    // Big-endian count and lengths, no marker, oldest first.
    const std::string bytes = ReadBytes(SavePath(AnalyticsApi::kQueueFile));
    std::string expected = U32(100);
    for (const std::string& entry : api->GetQueue())
        expected += U32(static_cast<uint32_t>(entry.size())) + entry;
    EXPECT_EQ(bytes, expected);

    const std::deque<std::string> saved = api->GetQueue();
    api->SetApi(peer.BaseUrl(), "app-key");
    // The old client is gone before the new one starts, so the queue compared next can only have
    // come from the file.
    api.reset();
    MakeApi();
    EXPECT_EQ(api->GetQueue(), saved) << "read back at start";
    ASSERT_TRUE(PumpUntil([this] { Pump(); }, [this] { return api->GetQueue().empty() && !api->IsSending(); }));
    const auto applied = peer.GetApplied();
    ASSERT_EQ(applied.size(), 100u);
    for (size_t i = 0; i < applied.size(); ++i)
        EXPECT_EQ(applied[i].Value("n"), "e" + std::to_string(50 + i));
    // An empty queue is still written, as a count of zero with no entries: four bytes.
    EXPECT_EQ(std::filesystem::file_size(SavePath(AnalyticsApi::kQueueFile)), 4u);
}

TEST_F(AnalyticsApiTest, AHostileQueueFileIsKeptAsideAndNothingQueuedIsLost)
{
    for (const char* name : {"queue_short.dat", "queue_long.dat", "queue_101.dat"})
    {
        // Clearing the folder removes the .bad copy of the previous fixture, which could otherwise
        // hide that this one was not set aside.
        std::filesystem::remove_all(root / "save");
        const std::string hostile = Fixture(name);
        WriteBytes(SavePath(AnalyticsApi::kQueueFile), hostile);
        PelvaneTest::LogCapture log;
        MakeApi("");
        EXPECT_TRUE(api->GetQueue().empty()) << name;
        EXPECT_TRUE(log.Contains("analytics_queue.dat refused")) << name;
        EXPECT_EQ(ReadBytes(SavePath(std::string(AnalyticsApi::kQueueFile) + ".bad")), hostile) << name;
        // A new queue file has to work after the refusal. The restart reads its one entry back and
        // must leave the .bad copy as it was.
        Event("after");
        api.reset();
        MakeApi("");
        ASSERT_EQ(api->GetQueue().size(), 1u) << name;
        EXPECT_EQ(ReadBytes(SavePath(std::string(AnalyticsApi::kQueueFile) + ".bad")), hostile) << name;
    }

    // Well-formed entries that are no request of ours are dropped one by one;
    // empty ones are skipped.
    std::filesystem::remove_all(root / "save");
    const std::string good = "evt/?s=1&n=a&ts=5&sq=r.0";
    // Three entries: an 18-byte address that is no request, an empty one and a good one. The
    // lengths all add up, so the file as a whole is accepted and no .bad copy is made.
    WriteBytes(SavePath(AnalyticsApi::kQueueFile), U32(3) + U32(18) + "http://elsewhere/x" + U32(0) +
                                                       U32(static_cast<uint32_t>(good.size())) + good);
    MakeApi("");
    EXPECT_EQ(api->GetQueue(), std::deque<std::string>{good});
    EXPECT_FALSE(std::filesystem::exists(SavePath(std::string(AnalyticsApi::kQueueFile) + ".bad")));
}

TEST_F(AnalyticsApiTest, TheKeyStaysOutOfTheLogAndOffPlainHttpToOtherHosts)
{
    PelvaneTest::LogCapture log;
    peer.SetMode(AnalyticsPeer::Mode::ServerError);
    MakeApi("s3cret-app-key");
    Event("one");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(log.Contains("<key>"));
    // Searching for a part of the key also catches a line that shows it cut short.
    for (const std::string& line : log.GetLines())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    api->SetApi("http://collector.example/", "s3cret-app-key");
    EXPECT_TRUE(api->GetUri().empty());
    api->SetApi("https://collector.example/", "s3cret-app-key");
    EXPECT_EQ(api->GetUri(), "https://collector.example/");
}
