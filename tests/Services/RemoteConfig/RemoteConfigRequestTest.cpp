/*
 * Checks the parts under the configuration one at a time: reading envelopes, merging overrides,
 * judging settings, and fetching over HTTP and DNS from loopback peers. A request test first
 * parses settings that name its peers, loads them into a RemoteConfigSettings, and then lets Run
 * call Update until the request reports into an Outcome. The Outcome also answers whether a
 * signature is new, which decides between a full check and an unchanged result. Server turn, HTTP
 * timeout and tick source are shared between requests, so tests that depend on them set them and
 * put changed ones back.
 */
#include "Crypto/SignatureCheck.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/RemoteConfig/RemoteConfigDnsRequest.h"
#include "Services/RemoteConfig/RemoteConfigEnvelope.h"
#include "Services/RemoteConfig/RemoteConfigFixture.h"
#include "Services/RemoteConfig/RemoteConfigHttpRequest.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"
#include "support/LogCapture.h"
#include "support/Peers/ContentServerPeer.h"
#include "support/Peers/LoopbackDnsResolver.h"

#include <json/value.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;
using PelvaneTest::ContentServerPeer;
using PelvaneTest::PollUntil;
using PelvaneTest::RemoteConfigSigner;

namespace
{

// Nested(2) gives "[[]]". The envelope object around it counts as a level too, so Nested(63) makes
// 64 levels and Nested(64) makes 65.
std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// What a request reported.
struct Outcome
{
    // Run waits on this count, since result starts as Failed and could not tell a reported failure
    // from no report at all.
    int calls = 0;
    RemoteConfigResult result = RemoteConfigResult::Failed;
    std::string json;
    std::vector<uint8_t> signature;
    std::vector<uint8_t> data;
    int64_t expiry = 0;

    // Copies what the pointers refer to, so a test can look at it after the request has moved on.
    // Null pointers become empty values. The length belongs to the data alone; a signature is
    // taken to be 128 bytes.
    void OnResult(RemoteConfigResult r, const char*, const char* text, const uint8_t* sig, const uint8_t* bytes,
                  int length, int64_t when)
    {
        ++calls;
        result = r;
        json = text != nullptr ? text : "";
        signature = sig != nullptr ? std::vector<uint8_t>(sig, sig + 128) : std::vector<uint8_t>();
        data = bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>();
        expiry = when;
    }

    std::vector<uint8_t> known; // the signature the owner holds already
    // While known is empty any signature counts as new, because vectors of different sizes are
    // never equal.
    bool IsNew(const uint8_t* sig) { return known != std::vector<uint8_t>(sig, sig + 128); }
};

class RemoteConfigPieces : public PelvaneTest::RemoteConfigTestBase
{
protected:
    // Runs a request to its result.
    void Run(RemoteConfigRequest& request, Outcome& outcome, const char* name = "conf.example.")
    {
        // Both delegates point at outcome, which therefore has to exist until the request has
        // reported.
        request.Start(name, RemoteConfigResultDelegate(&outcome, &Outcome::OnResult),
                      RemoteConfigSignatureTest(&outcome, &Outcome::IsNew));
        // A failed ASSERT_TRUE leaves Run but not the test that called it.
        ASSERT_TRUE(PollUntil([&] { request.Update(); }, [&] { return outcome.calls > 0; }));
        // One more frame after the result shows that a finished request does not report a second
        // time.
        request.Update();
        EXPECT_EQ(outcome.calls, 1);
    }

    // Reads the fixture's settings, so UseSettings has to come first. EXPECT_TRUE is used because
    // ASSERT_TRUE can't stand in a function that returns a value.
    std::unique_ptr<RemoteConfigSettings> Loaded()
    {
        auto loaded = std::make_unique<RemoteConfigSettings>();
        EXPECT_TRUE(loaded->Load(settings));
        return loaded;
    }
};

} // namespace

TEST_F(RemoteConfigPieces, EnvelopesAreBoundedAndTyped)
{
    const auto good = signer->SignDocument("{\"a\": 1}");
    const std::string sig = RemoteConfigSigner::Base64(good.signature);
    const std::string data = RemoteConfigSigner::Base64(good.data);
    // Leaving out the first byte gives 127 bytes, one fewer than a signature has.
    std::vector<uint8_t> shortSignature(good.signature.begin() + 1, good.signature.end());
    struct Case
    {
        std::string text;
        // Tells Read that the envelope must have an "expire" member. Without it the lifetime stays
        // 0.
        bool withExpire;
        bool ok;
        int64_t lifetime;
    };
    // A numeric "expire" is brought into the range 60 to 3600: 600 stays, 5 and -7.5 become 60,
    // and 86400 becomes 3600. The text "600" is refused and not converted. In the size case the
    // padding alone fills 256 KiB, so the other members push the text past the limit.
    const Case cases[] = {
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"expire\": 600}", true, true, 600},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"expire\": 5}", true, true, 60},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"expire\": 86400}", true, true, 3600},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"expire\": -7.5}", true, true, 60},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\"}", false, true, 0},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\"}", true, false, 0},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"expire\": \"600\"}", true, false, 0},
        {"{\"signature\": \"" + RemoteConfigSigner::Base64(shortSignature) + "\", \"data\": \"" + data + "\"}", false,
         false, 0},
        {"{\"signature\": \"" + sig + "\", \"data\": \"\"}", false, false, 0},
        {"{\"signature\": \"" + sig + "\", \"data\": \"@@@@\"}", false, false, 0},
        {"{\"signature\": 12, \"data\": \"" + data + "\"}", false, false, 0},
        {"[\"" + sig + "\"]", false, false, 0},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data, false, false, 0},
        // Nesting: 64 levels are read, 65 are not.
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"x\": " + Nested(63) + "}", false, true, 0},
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"x\": " + Nested(64) + "}", false, false, 0},
        // Brackets inside strings are not nesting.
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"x\": \"" + std::string(100, '[') + "\"}",
         false, true, 0},
        // Size: padding past 256 KiB.
        {"{\"signature\": \"" + sig + "\", \"data\": \"" + data + "\", \"x\": \"" + std::string(256 * 1024, 'x') +
             "\"}",
         false, false, 0},
    };
    PelvaneTest::LogCapture log;
    for (const Case& c : cases)
    {
        RemoteConfigEnvelope envelope;
        const bool ok = envelope.Read(c.text.data(), c.text.size(), c.withExpire, "envelope");
        // The message is cut to 120 characters because one of the cases is longer than 256 KiB.
        EXPECT_EQ(ok, c.ok) << c.text.substr(0, 120);
        // A refused envelope has to end with both members empty, even where the signature was good
        // and only the data or the nesting was at fault.
        if (ok)
        {
            EXPECT_EQ(envelope.signature, good.signature);
            EXPECT_EQ(envelope.data, good.data);
            EXPECT_EQ(envelope.lifetime, c.lifetime);
        }
        else
            EXPECT_TRUE(envelope.signature.empty() && envelope.data.empty());
    }
}

TEST_F(RemoteConfigPieces, MergingAnOverrideMergesObjectsAndReplacesEverythingElse)
{
    auto parse = [](const std::string& text) {
        Json::Value value;
        EXPECT_TRUE(ParseBoundedJson(text.data(), text.size(), value, "test"));
        return value;
    };
    const Json::Value remote = parse(R"({"a": {"x": 0, "y": 2}, "b": [1, 2], "c": "keep", "d": 4})");
    const Json::Value over = parse(R"({"a": {"x": 1}, "c": null, "d": {"z": 1}, "e": {"n": {"m": 1}}})");
    // Works on a copy, so that remote can still be compared with the result. MergeJson takes the
    // override first and changes its second argument.
    Json::Value live = remote;
    ServiceManagerConfig::MergeJson(over, live);
    // Inside "a" the override has x alone, so x goes from 0 to 1 while y keeps its 2.
    EXPECT_EQ(live["a"]["x"].asInt(), 1);
    EXPECT_EQ(live["a"]["y"].asInt(), 2);
    EXPECT_EQ(live["b"], remote["b"]);
    EXPECT_EQ(live["c"].asString(), "keep"); // a null member leaves the value
    EXPECT_EQ(live["d"]["z"].asInt(), 1);    // an object over a number replaces it
    EXPECT_EQ(live["e"]["n"]["m"].asInt(), 1);

    // Arrays are not merged by index: [1, 2] under [9] becomes [9] and not [9, 2].
    ServiceManagerConfig::MergeJson(parse(R"({"b": [9]})"), live);
    ASSERT_EQ(live["b"].size(), 1u);
    EXPECT_EQ(live["b"][0].asInt(), 9);
}

TEST_F(RemoteConfigPieces, SettingsTurnTheRemoteConfigurationOffUnlessComplete)
{
    // Separates the servers once with a space and once with a comma, and leaves the slash off the
    // last one.
    const std::string peers = "https://a.example/c/ https://b.example/c/,http://127.0.0.1:9/c";
    struct Case
    {
        const char* name;
        std::string extra; // appended, so it replaces the good value
        bool enabled;
    };
    const Case cases[] = {
        {"complete", "", true},
        {"no servers", "remote_config_urls = \n", false},
        {"two servers", "remote_config_urls = https://a.example/ https://b.example/\n", false},
        {"four servers", "remote_config_urls = https://a/ https://b/ https://c/ https://d/\n", false},
        {"plain http elsewhere", "remote_config_urls = https://a/ http://b.example/ https://c/\n", false},
        {"user information", "remote_config_urls = https://a/ http://127.0.0.1@b.example/ https://c/\n", false},
        {"another scheme", "remote_config_urls = https://a/ ftp://127.0.0.1/ https://c/\n", false},
        {"lower-case key", "remote_config_key = 0123456789abcdef\n", false},
        {"short IV", "remote_config_iv = 0123456789ABCDE\n", false},
        {"modulus not hex", "remote_config_modulus = xyz\n", false},
        {"small modulus", "remote_config_modulus = C5\n", false},
        {"exponent 3", "remote_config_exponent = 3\n", false},
    };
    for (const Case& c : cases)
    {
        // KeyValueFile answers the first entry of a key: put the change first.
        const std::string text = c.extra + signer->SettingsText(peers);
        settings.Parse(text.c_str());
        // Created after Parse, so the count below covers what Load writes.
        PelvaneTest::LogCapture log;
        RemoteConfigSettings loaded;
        EXPECT_EQ(loaded.Load(settings), c.enabled) << c.name;
        EXPECT_EQ(loaded.IsEnabled(), c.enabled) << c.name;
        if (c.enabled)
        {
            // The third server was given without a slash at its end, and Load added it so that a
            // document name can follow directly.
            EXPECT_EQ(loaded.GetServerUrl(2), "http://127.0.0.1:9/c/");
            continue;
        }
        // One line, naming settings but never their values.
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Error) + log.Count(Pelvane::LogLevel::Info), 1) << c.name;
        EXPECT_FALSE(log.Contains(signer->GetKeyText())) << c.name;
        // The word occurs in many of the server URLs, so its absence shows that those were not
        // written to the log.
        EXPECT_FALSE(log.Contains("example")) << c.name;
    }
    // Loopback covers the whole 127 range, localhost and [::1], with or without a port, and the
    // scheme may be in capitals.
    for (const char* allowed : {"http://127.0.0.1/", "http://127.1.2.3:80/x/", "http://localhost:8080/",
                                "http://[::1]:8/", "HTTPS://host.example/"})
        EXPECT_TRUE(RemoteConfigSettings::IsAllowedServerUrl(allowed)) << allowed;
    for (const char* refused : {"http://128.0.0.1/", "http://127.0.0.1.example/", "http://localhost.example/",
                                "http://127.0.0.256/", "https://", "file:///etc/passwd", ""})
        EXPECT_FALSE(RemoteConfigSettings::IsAllowedServerUrl(refused)) << refused;
}

TEST_F(RemoteConfigPieces, HttpRequestsTakeTheServersInTurnStartingWithTheSecond)
{
    // Different paths and separate counters show which server a request went to.
    ContentServerPeer a(*signer, "/a/"), b(*signer, "/b/"), c(*signer, "/c/");
    for (ContentServerPeer* peer : {&a, &b, &c})
        peer->SetDocument("conf.example", "{\"update\": 1}", 600);
    UseSettings(a.BaseUrl() + " " + b.BaseUrl() + " " + c.BaseUrl());
    const auto loaded = Loaded();
    RemoteConfigHttpRequest::ResetServerTurn();

    std::vector<int> used;
    for (int i = 0; i < 4; ++i)
    {
        // A new request for each round: the turn has to live outside the request object to move on
        // between them.
        RemoteConfigHttpRequest request(*loaded);
        Outcome outcome;
        Run(request, outcome);
        EXPECT_EQ(outcome.result, RemoteConfigResult::Updated);
        EXPECT_EQ(outcome.json, "{\"update\": 1}");
        EXPECT_EQ(outcome.expiry, PelvaneTest::FakeCalendarNow() + 600);
        used.push_back(request.GetServerIndex());
    }
    // Index 1 is the second server. The turn wraps from 2 to 0, and the fourth request is back at
    // 1, which is why b is asked twice.
    EXPECT_EQ(used, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(a.GetRequestCount(), 1);
    EXPECT_EQ(b.GetRequestCount(), 2);
    EXPECT_EQ(c.GetRequestCount(), 1);
    // The dot that ends the request name is gone from the path.
    EXPECT_EQ(b.GetPaths()[0], "/b/conf.example.json");
}

TEST_F(RemoteConfigPieces, AKnownSignatureIsUnchangedWithoutAnyArithmetic)
{
    ContentServerPeer peer(*signer);
    // A lifetime of 5 is raised to 60, which both expiry checks below expect.
    peer.SetDocument("conf.example", "{\"update\": 2}", 5);
    UseSettings(peer.BaseUrl() + " " + peer.BaseUrl() + " " + peer.BaseUrl());
    const auto loaded = Loaded();

    Outcome first;
    RemoteConfigHttpRequest fetch(*loaded);
    Run(fetch, first);
    ASSERT_EQ(first.result, RemoteConfigResult::Updated);
    EXPECT_EQ(first.expiry, PelvaneTest::FakeCalendarNow() + 60);

    Outcome second;
    // The second outcome now claims to hold this signature, so IsNew answers false for the same
    // document.
    second.known = first.signature;
    const uint64_t before = SignatureCheck::GetArithmeticCount();
    RemoteConfigHttpRequest again(*loaded);
    Run(again, second);
    EXPECT_EQ(second.result, RemoteConfigResult::Unchanged);
    EXPECT_EQ(SignatureCheck::GetArithmeticCount(), before);
    EXPECT_EQ(second.expiry, PelvaneTest::FakeCalendarNow() + 60);
    // An unchanged result hands over neither text nor data. What it does bring is a new expiry.
    EXPECT_TRUE(second.json.empty() && second.data.empty());
}

namespace
{
// A tick source that moves 100 µs each time it is read, so that a 500 µs
// slice buys only a few steps of the exponentiation.
uint64_t slowTicks = 0;
uint64_t SlowTicks()
{
    // A tick is a nanosecond here, so 100000 of them are 100 µs and about five reads use up a
    // slice, however fast the machine is.
    slowTicks += 100000;
    return slowTicks;
}
} // namespace

TEST_F(RemoteConfigPieces, ANewSignatureIsCheckedInSlicesOverSeveralFrames)
{
    ContentServerPeer peer(*signer);
    peer.SetDocument("conf.example", "{\"update\": 1}", 600);
    UseSettings(peer.BaseUrl() + " " + peer.BaseUrl() + " " + peer.BaseUrl());
    const auto loaded = Loaded();
    RemoteConfigHttpRequest request(*loaded);
    Outcome outcome;
    const uint64_t before = SignatureCheck::GetArithmeticCount();
    // The tick source is shared, so the old one is kept to be put back. PollUntil measures its
    // deadline with steady_clock and is not affected.
    const TickSource previous = SetTickSource(&SlowTicks);
    request.Start("conf.example.", RemoteConfigResultDelegate(&outcome, &Outcome::OnResult),
                  RemoteConfigSignatureTest(&outcome, &Outcome::IsNew));
    // Waits for the arithmetic to begin, so that frames spent on the network are not counted
    // below.
    ASSERT_TRUE(PollUntil([&] { request.Update(); }, [&] { return SignatureCheck::GetArithmeticCount() != before; }));
    int frames = 0;
    const bool finished = PollUntil([&] { request.Update(); ++frames; }, [&] { return outcome.calls > 0; });
    // Put back before the assertion, which would leave the test at once if it failed.
    SetTickSource(previous);
    ASSERT_TRUE(finished);
    EXPECT_EQ(outcome.result, RemoteConfigResult::Updated);
    // 65537 has 17 bits: a few steps a frame need several frames.
    EXPECT_GE(frames, 3);
}

TEST_F(RemoteConfigPieces, EveryHostileServerFails)
{
    ContentServerPeer peer(*signer);
    peer.SetDocument("conf.example", "{\"update\": 0}", 600);
    UseSettings(peer.BaseUrl() + " " + peer.BaseUrl() + " " + peer.BaseUrl());
    const auto loaded = Loaded();
    // Keeps the slow server from holding the test for long. The value is static and is set back to
    // 0 after the loop.
    RemoteConfigHttpRequest::SetTimeoutSeconds(2);
    PelvaneTest::LogCapture log;
    for (ContentServerPeer::Mode mode :
         {ContentServerPeer::Mode::Slow, ContentServerPeer::Mode::Truncated, ContentServerPeer::Mode::Oversized,
          ContentServerPeer::Mode::Malformed, ContentServerPeer::Mode::ShortSignature,
          ContentServerPeer::Mode::BadSignature, ContentServerPeer::Mode::NotFound})
    {
        peer.SetMode(mode);
        Outcome outcome;
        RemoteConfigHttpRequest request(*loaded);
        Run(request, outcome);
        // Failed is also the starting value of an Outcome, so it is Run's check of the call count
        // that proves the request reported it.
        EXPECT_EQ(outcome.result, RemoteConfigResult::Failed) << static_cast<int>(mode);
        EXPECT_TRUE(outcome.json.empty());
    }
    RemoteConfigHttpRequest::SetTimeoutSeconds(0);
    // The unknown name is not served either.
    peer.SetMode(ContentServerPeer::Mode::Serve);
    Outcome outcome;
    RemoteConfigHttpRequest request(*loaded);
    // The peer works normally again, so the name it has no document for is the one reason left to
    // fail.
    Run(request, outcome, "other.example.");
    EXPECT_EQ(outcome.result, RemoteConfigResult::Failed);
}

namespace
{

// The records of a document split into chunks of at most size characters.
std::vector<Pelvane::LoopbackDnsResolver::TxtEntry> DnsRecords(const RemoteConfigSigner::Signed& document,
                                                                 const std::string& name, size_t size,
                                                                 uint32_t ttl)
{
    // The head record names the owner of the signature and the chunks, so a reader learns it from
    // there. The size must not be 0, or the loop below would not end, and the data must not be
    // empty, as parts[0] is used.
    const std::string owner = "sig." + name;
    const std::string data = RemoteConfigSigner::Base64(document.data);
    std::vector<std::string> parts;
    for (size_t at = 0; at < data.size(); at += size)
        parts.push_back(data.substr(at, size));
    char count[8];
    // The head gives the number of chunks after the first one in hexadecimal: 25 parts are written
    // as "18", which is 24.
    std::snprintf(count, sizeof count, "%zx", parts.size() - 1);
    std::vector<Pelvane::LoopbackDnsResolver::TxtEntry> records;
    // The order matters to the tests that change records by index: 0 is the head, 1 the signature,
    // and the chunks follow from 2.
    records.push_back({name, owner + ";" + count + ";" + parts[0], ttl});
    records.push_back({owner, RemoteConfigSigner::Base64(document.signature), 60});
    // The labels are decimal and start at 0 for the second part, because the first part travels in
    // the head.
    for (size_t i = 1; i < parts.size(); ++i)
        records.push_back({std::to_string(i - 1) + "." + owner, parts[i], 60});
    return records;
}

} // namespace

TEST_F(RemoteConfigPieces, DnsRecordsAssembleIntoTheDocument)
{
    std::string json = "{\"update\": 3, \"buildId\": \"";
    json += std::string(900, 'b') + "\"}";
    const auto document = signer->SignDocument(json);
    Pelvane::LoopbackDnsResolver resolver;
    auto records = DnsRecords(document, "conf.example.", 100, 300);
    ASSERT_GT(records.size(), 12u); // many chunks, answered in any order
    resolver.SetTable(records);
    // The servers are there because the settings are refused without three of them. The port leads
    // the DNS questions to this resolver.
    UseSettings("https://a/ https://b/ https://c/", resolver.GetPort());
    const auto loaded = Loaded();

    RemoteConfigDnsRequest request(*loaded);
    Outcome outcome;
    Run(request, outcome);
    EXPECT_EQ(outcome.result, RemoteConfigResult::Updated);
    EXPECT_EQ(outcome.json, json);
    EXPECT_EQ(outcome.data, document.data);
    // The head lives for 300 seconds and the other records for 60, so the expiry follows the head
    // and not the shortest lifetime.
    EXPECT_EQ(outcome.expiry, PelvaneTest::FakeCalendarNow() + 300);
    // As many questions as records: the request asks for each name once and for nothing else.
    EXPECT_EQ(resolver.GetQuestionCount(), static_cast<int>(records.size()));
}

TEST_F(RemoteConfigPieces, BrokenDnsRecordsFail)
{
    const auto document = signer->SignDocument("{\"update\": 3}");
    // Chunks of ten characters spread even this small document over several records, which gives
    // the cases below something to take away.
    const auto good = DnsRecords(document, "conf.example.", 10, 300);
    const std::string sigText = RemoteConfigSigner::Base64(document.signature);
    struct Case
    {
        const char* name;
        std::vector<Pelvane::LoopbackDnsResolver::TxtEntry> records;
    };
    // Changes the text of one record in a copy, so a case differs from a working set in a single
    // place.
    auto with = [&](size_t index, const std::string& text) {
        auto records = good;
        records[index].text = text;
        return records;
    };
    // Leaves out one record: index 0 is the head, 1 the signature, and 3 the second of the
    // separate chunks.
    auto without = [&](size_t index) {
        auto records = good;
        records.erase(records.begin() + static_cast<long>(index));
        return records;
    };
    const std::string head = good[0].text;
    // The first field of the head, up to its first semicolon, is the owner name. The cases keep it
    // valid so that a failure comes from the fields after it.
    const std::string f0 = head.substr(0, head.find(';'));
    // The count is hexadecimal, so "100" means 256 further chunks. The last case picks a
    // replacement that differs from the good chunk whichever text that has. Its letters are proper
    // Base64, so the alphabet alone does not give the change away.
    const Case cases[] = {
        {"no head", without(0)},
        {"two fields", with(0, f0 + ";2")},
        {"four fields", with(0, head + ";more")},
        {"256 chunks", with(0, f0 + ";100;" + head.substr(head.rfind(';') + 1))},
        {"count not hex", with(0, f0 + ";zz;abc")},
        {"a chunk missing", without(3)},
        {"no signature record", without(1)},
        {"a 127-byte signature",
         with(1, RemoteConfigSigner::Base64(std::vector<uint8_t>(document.signature.begin() + 1,
                                                                 document.signature.end())))},
        {"a chunk changed", with(2, good[2].text == "AAAAAAAAAA" ? "BBBBBBBBBB" : "AAAAAAAAAA")},
    };
    PelvaneTest::LogCapture log;
    for (const Case& c : cases)
    {
        // A new resolver for each case means a new port, so the settings are written and loaded
        // again before the request is made.
        Pelvane::LoopbackDnsResolver resolver;
        resolver.SetTable(c.records);
        UseSettings("https://a/ https://b/ https://c/", resolver.GetPort());
        const auto loaded = Loaded();
        RemoteConfigDnsRequest request(*loaded);
        Outcome outcome;
        Run(request, outcome);
        EXPECT_EQ(outcome.result, RemoteConfigResult::Failed) << c.name;
    }
}
