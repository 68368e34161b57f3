/*
 * Drives a complete ServiceManagerConfig against a loopback content server and DNS resolver, with
 * real folders on disk and a clock the tests move by hand. The fixture first lays out folders,
 * mounts, key store and settings; a test then calls MakeConfig, and Fetch moves the clock and runs
 * frames until the log names a result. Outcomes are judged by the config's values, the saved
 * files, the peers' request counts and the count of signature arithmetic. Mounts, key store
 * instance and server turn are shared by the whole process, so SetUp puts them in a known state
 * before a config exists.
 */
#include "Core/Strings/StringHash.h"
#include "Crypto/SignatureCheck.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/RemoteConfig/RemoteConfigFixture.h"
#include "Services/RemoteConfig/RemoteConfigHttpRequest.h"
#include "Services/Users/KeyStore.h"
#include "support/LogCapture.h"
#include "support/Peers/ContentServerPeer.h"
#include "support/Peers/LoopbackDnsResolver.h"

#include <json/value.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;
using PelvaneTest::ContentServerPeer;
using PelvaneTest::FakeCalendarNow;
using PelvaneTest::PollUntil;
using PelvaneTest::RemoteConfigSigner;

namespace
{

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, because the iterators of a failed stream
// are equal at once. Binary mode keeps the bytes as they are, which the comparisons with signed
// data rely on.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A configuration folder naming the document "conf.example", a save folder
// mounted as "save", a key store of the test's own, and a content server.
class RemoteConfigManager : public PelvaneTest::RemoteConfigTestBase
{
protected:
    void SetUp() override
    {
        RemoteConfigTestBase::SetUp();
        static int counter = 0;
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for the tests within one process.
        root = fs::temp_directory_path() /
               ("remote-config-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root / "data/Config/Services");
        fs::create_directories(root / "save");
        std::ofstream(root / "data/Config/Services/ServiceManager.xml")
            << "<serviceManager><remoteConfig value=\"conf.example\"/></serviceManager>\n";
        FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
        // The registry outlives a test, so mounts left by an earlier one go before the new folders
        // are added.
        registry.UnmountAll();
        auto* data = new NativeFileSystem;
        data->SetRoot((root / "data").c_str(), false);
        registry.Mount(data, 0, 0);
        auto* save = new NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        registry.Mount(save, HashString("save", 4), 1);
        // The key store is given the same hash that the save folder is mounted under.
        keyStore = std::make_unique<KeyStore>((root / "keys").c_str(), "test.group", HashString("save", 4));
        KeyStore::SetInstance(keyStore.get());

        peer = std::make_unique<ContentServerPeer>(*signer);
        // The peer signs with the fixture's signer, whose key UseSettings puts into the settings,
        // so this document passes its check. Its lifetime is 600 seconds, the number the clock
        // steps in the tests are built on.
        peer->SetDocument("conf.example", R"({"update": 2, "buildId": "b1", "push": {"uri": "u"}})", 600);
        resolver = std::make_unique<LoopbackDnsResolver>();
        // With an empty table a fetch through DNS finds no records and fails, until a test
        // supplies some.
        resolver->SetTable({});
        // The settings need exactly three servers. Naming one peer three times means it answers
        // whichever server has its turn, and its request count covers the HTTP traffic of the
        // test.
        UseSettings(peer->BaseUrl() + " " + peer->BaseUrl() + " " + peer->BaseUrl(), resolver->GetPort());
        // The turn is static and would otherwise carry over from the previous test.
        RemoteConfigHttpRequest::ResetServerTurn();
    }

    // The config goes first, while the peers, key store, mounts and settings it works with still
    // exist. The base class comes last because it takes away the settings instance and the
    // calendar source.
    void TearDown() override
    {
        config.reset();
        peer.reset();
        resolver.reset();
        KeyStore::SetInstance(nullptr);
        keyStore.reset();
        FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        // One test takes the write permission from the save folder, and without it the files
        // inside could not be removed. The error code overloads keep a failed cleanup from
        // throwing.
        fs::permissions(root / "save", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
        RemoteConfigTestBase::TearDown();
    }

    // A second start is config.reset() followed by this call. The reset matters: the assignment
    // builds the new config before it destroys the old one, so without it two would exist for a
    // moment.
    void MakeConfig() { config = std::make_unique<ServiceManagerConfig>("Config/Services", nullptr); }

    // Moves the clock by seconds and runs frames until a request has
    // reported, then one more frame (which deletes the request). Returns the
    // result's name.
    std::string Fetch(int64_t seconds)
    {
        FakeCalendarNow() += seconds;
        // Clearing the log makes sure that the name found below belongs to this fetch and not to
        // an earlier one. It also means that at least one frame runs, as PollUntil asks for the
        // result before its first step.
        log.Clear();
        std::string result;
        const bool reported = PollUntil([&] { config->Update(); }, [&] {
            for (const char* name : {"updated", "unchanged", "failed"})
                if (log.Contains(std::string("Remote configuration: ") + name, LogLevel::Info))
                    result = name;
            return !result.empty();
        });
        // On a missed deadline the returned string is empty, so the caller's comparison with a
        // result name fails as well.
        EXPECT_TRUE(reported);
        config->Update();
        return result;
    }

    // A missing key gives "<null>", which can't be confused with an empty string. Values that are
    // not strings come back as their JSON text.
    std::string Value(const char* key) const
    {
        const Json::Value* value = config->GetRemoteValue(key);
        return value == nullptr ? std::string("<null>") : value->isString() ? value->asString() : value->toStyledString();
    }

    fs::path root;
    std::unique_ptr<KeyStore> keyStore;
    std::unique_ptr<ContentServerPeer> peer;
    std::unique_ptr<LoopbackDnsResolver> resolver;
    std::unique_ptr<ServiceManagerConfig> config;
    PelvaneTest::LogCapture log;
};

// What the result listener heard.
std::vector<RemoteConfigResult> heard;

} // namespace

TEST_F(RemoteConfigManager, AFetchedDocumentIsSavedAppliedAndReloadedAtTheNextStart)
{
    // The list is at namespace scope so that the listener needs no capture, and therefore has to
    // be emptied here.
    heard.clear();
    SetRemoteConfigResultListener([](RemoteConfigResult result) { heard.push_back(result); });
    MakeConfig();
    EXPECT_FALSE(config->HasRemoteConfig());
    EXPECT_EQ(config->GetRemoteValue("update"), nullptr);
    // The request name is the document name with a dot at its end. The HTTP path drops that dot
    // again, as the path check below shows.
    EXPECT_EQ(config->GetRequestName(), "conf.example.");

    // Nothing before the first second has passed.
    for (int i = 0; i < 20; ++i)
        config->Update();
    EXPECT_EQ(peer->GetRequestCount(), 0);

    ASSERT_EQ(Fetch(2), "updated");
    EXPECT_EQ(peer->GetPaths().back(), "/conf/conf.example.json");
    EXPECT_TRUE(config->HasRemoteConfig());
    EXPECT_EQ(config->GetUpdateLevel(), 2);
    EXPECT_EQ(Value("buildId"), "b1");
    // Signing the same text again gives the bytes the peer served, to compare with the saved file.
    // Of the signature file only the size is compared: 128 raw bytes, where Base64 would take 172
    // characters.
    const auto served = signer->SignDocument(R"({"update": 2, "buildId": "b1", "push": {"uri": "u"}})");
    const std::string savedData = ReadFile(root / "save/conf.example.dat");
    EXPECT_EQ(savedData, std::string(served.data.begin(), served.data.end()));
    EXPECT_EQ(ReadFile(root / "save/conf.example.sig").size(), 128u);

    // The next start has the saved copy before any network, expired at once.
    config.reset();
    // The server is stopped before the second start, so whatever the new config knows came from
    // the save folder.
    peer->Stop();
    MakeConfig();
    EXPECT_TRUE(config->HasRemoteConfig());
    EXPECT_EQ(config->GetUpdateLevel(), 2);
    EXPECT_EQ(Value("buildId"), "b1");
    // Expiry 10: the first reachable frame after the first second asks again.
    EXPECT_EQ(Fetch(2), "failed");
    EXPECT_EQ(Value("buildId"), "b1");
    SetRemoteConfigResultListener(nullptr);
    // Two entries for two fetches: loading the saved copy at the second start did not reach the
    // listener.
    EXPECT_EQ(heard, (std::vector<RemoteConfigResult>{RemoteConfigResult::Updated, RemoteConfigResult::Failed}));
}

TEST_F(RemoteConfigManager, AnUnchangedReplyOnlyMovesTheExpiry)
{
    MakeConfig();
    ASSERT_EQ(Fetch(2), "updated");
    EXPECT_EQ(peer->GetRequestCount(), 1);

    // Not before expiry + 5.
    FakeCalendarNow() += 600;
    // Fetched at second 2 with a lifetime of 600, the document expires at second 602, which is
    // where the clock stands now. The fetch below runs at 608, beyond 602 + 5.
    for (int i = 0; i < 20; ++i)
        config->Update();
    EXPECT_EQ(peer->GetRequestCount(), 1);

    // With the file gone, a save during the next fetch would show, because it would create the
    // file again.
    fs::remove(root / "save/conf.example.dat");
    const uint64_t arithmetic = SignatureCheck::GetArithmeticCount();
    ASSERT_EQ(Fetch(6), "unchanged");
    EXPECT_EQ(peer->GetRequestCount(), 2);
    EXPECT_EQ(SignatureCheck::GetArithmeticCount(), arithmetic);
    EXPECT_FALSE(fs::exists(root / "save/conf.example.dat")); // nothing saved
    EXPECT_EQ(Value("buildId"), "b1");

    // The new expiry holds off the next fetch.
    FakeCalendarNow() += 300;
    // The unchanged reply at second 608 moved the expiry to 1208, and the clock now stands at 908.
    for (int i = 0; i < 20; ++i)
        config->Update();
    EXPECT_EQ(peer->GetRequestCount(), 2);
}

TEST_F(RemoteConfigManager, AFailureTriesDnsFiveSecondsLaterAndAssemblesItsRecords)
{
    peer->SetMode(ContentServerPeer::Mode::NotFound);
    const std::string json = R"({"update": 3, "buildId": "from-dns"})";
    const auto document = signer->SignDocument(json);
    const std::string data = RemoteConfigSigner::Base64(document.data);
    // The head record holds the name of the signature record, the number of further chunks and the
    // first ten characters. Chunk 0 carries characters 10 to 29 and chunk 1 the rest, so joining
    // them in order restores the text.
    resolver->SetTable({{"conf.example.", "s.conf.example.;2;" + data.substr(0, 10), 120},
                        {"s.conf.example.", RemoteConfigSigner::Base64(document.signature), 60},
                        {"0.s.conf.example.", data.substr(10, 20), 60},
                        {"1.s.conf.example.", data.substr(30), 60}});
    MakeConfig();
    ASSERT_EQ(Fetch(2), "failed");
    EXPECT_EQ(resolver->GetQuestionCount(), 0);

    // Five seconds on, the next fetch may not start yet; a second later it
    // goes through DNS.
    FakeCalendarNow() += 5;
    for (int i = 0; i < 20; ++i)
        config->Update();
    EXPECT_EQ(resolver->GetQuestionCount(), 0);
    ASSERT_EQ(Fetch(1), "updated");
    // One question for each of the four records. The peer's count stays at 1, so this fetch did
    // not go to HTTP as well.
    EXPECT_EQ(resolver->GetQuestionCount(), 4);
    EXPECT_EQ(peer->GetRequestCount(), 1);
    EXPECT_EQ(config->GetUpdateLevel(), 3);
    EXPECT_EQ(Value("buildId"), "from-dns");
}

TEST_F(RemoteConfigManager, EveryHostileServerFailsAndTheOldDocumentStays)
{
    MakeConfig();
    ASSERT_EQ(Fetch(2), "updated");
    const std::string savedData = ReadFile(root / "save/conf.example.dat");
    const std::string savedSignature = ReadFile(root / "save/conf.example.sig");
    // Another document, so that only a failure can keep the first one.
    peer->SetDocument("conf.example", R"({"update": 0, "buildId": "b2"})", 600);
    // Two seconds keep the slow server far below PollUntil's sixty. The limit is static, so it is
    // set back to 0 after the loop.
    RemoteConfigHttpRequest::SetTimeoutSeconds(2);
    for (ContentServerPeer::Mode mode :
         {ContentServerPeer::Mode::Slow, ContentServerPeer::Mode::Truncated, ContentServerPeer::Mode::Oversized,
          ContentServerPeer::Mode::Malformed, ContentServerPeer::Mode::ShortSignature,
          ContentServerPeer::Mode::BadSignature, ContentServerPeer::Mode::NotFound})
    {
        peer->SetMode(mode);
        // Past the expiry; the DNS turn that follows each failure has no
        // records and fails too, handing the next turn back to HTTP.
        std::string result = Fetch(700);
        EXPECT_EQ(result, "failed") << static_cast<int>(mode);
        EXPECT_EQ(Fetch(6), "failed");
        // The document on offer has level 0 and build id "b2", so a reply accepted by mistake
        // would change both values.
        EXPECT_EQ(config->GetUpdateLevel(), 2) << static_cast<int>(mode);
        EXPECT_EQ(Value("buildId"), "b1") << static_cast<int>(mode);
        EXPECT_EQ(ReadFile(root / "save/conf.example.dat"), savedData);
        EXPECT_EQ(ReadFile(root / "save/conf.example.sig"), savedSignature);
    }
    RemoteConfigHttpRequest::SetTimeoutSeconds(0);

    // A level falling from 2 to 0 in a new document, and a build id that is
    // a number, reach the update check as they are.
    peer->SetMode(ContentServerPeer::Mode::Serve);
    peer->SetDocument("conf.example", R"({"update": 0, "buildId": 7})", 600);
    // The last DNS turn has just failed, so six seconds are enough to pass the retry wait and the
    // turn is back with HTTP.
    ASSERT_EQ(Fetch(6), "updated");
    EXPECT_EQ(config->GetUpdateLevel(), 0);
    ASSERT_NE(config->GetRemoteValue("buildId"), nullptr);
    EXPECT_TRUE(config->GetRemoteValue("buildId")->isInt());
    // The first document had "push" and this one has not: a new document replaces the old one and
    // is not merged into it.
    EXPECT_EQ(config->GetRemoteValue("push"), nullptr);
}

TEST_F(RemoteConfigManager, SavedFilesAreReplacedWholeAndAFailedWriteStillApplies)
{
    MakeConfig();
    ASSERT_EQ(Fetch(2), "updated");
    // A second name for the saved file: written in place, it would change too.
    fs::create_hard_link(root / "save/conf.example.dat", root / "old.dat");
    const std::string first = ReadFile(root / "old.dat");
    peer->SetDocument("conf.example", R"({"update": 1, "buildId": "b3"})", 600);
    ASSERT_EQ(Fetch(700), "updated");
    EXPECT_EQ(ReadFile(root / "old.dat"), first);
    EXPECT_NE(ReadFile(root / "save/conf.example.dat"), first);
    // A count of 1 means the saved name now belongs to a new file, while the old contents live on
    // under old.dat.
    EXPECT_EQ(fs::hard_link_count(root / "save/conf.example.dat"), 1u);

    // A save folder that refuses writes: the document applies all the same
    // and the files on disk stay whole.
    const std::string before = ReadFile(root / "save/conf.example.dat");
    // Read and execute still allow the files to be opened, but without write permission no entry
    // of the folder can be created, renamed or removed.
    fs::permissions(root / "save", fs::perms::owner_read | fs::perms::owner_exec);
    peer->SetDocument("conf.example", R"({"update": 3, "buildId": "b4"})", 600);
    ASSERT_EQ(Fetch(700), "updated");
    EXPECT_EQ(Value("buildId"), "b4");
    // Root is not held back by permission bits, so for root the write goes through and these two
    // checks would not hold.
    if (geteuid() != 0)
    {
        EXPECT_TRUE(log.Contains("could not be written"));
        EXPECT_EQ(ReadFile(root / "save/conf.example.dat"), before);
    }
}

TEST_F(RemoteConfigManager, ASavedCopyThatFailsItsCheckIsIgnoredAndKept)
{
    MakeConfig();
    ASSERT_EQ(Fetch(2), "updated");
    config.reset();
    std::string data = ReadFile(root / "save/conf.example.dat");
    // One flipped bit leaves the length and the signature file as they were, so the contents have
    // to be checked against the signature to notice it.
    data[5] ^= 0x01;
    std::ofstream(root / "save/conf.example.dat", std::ios::binary | std::ios::trunc) << data;
    log.Clear();
    MakeConfig();
    EXPECT_FALSE(config->HasRemoteConfig());
    EXPECT_EQ(config->GetUpdateLevel(), 0);
    EXPECT_TRUE(log.Contains("saved copy is ignored"));
    EXPECT_EQ(ReadFile(root / "save/conf.example.dat"), data);
}

TEST_F(RemoteConfigManager, TheOverrideMergesOverTheDocumentButNotItsLevel)
{
    MakeConfig();
    ASSERT_EQ(Fetch(2), "updated");
    const std::string good = signer->Envelope(R"({"update": 0, "buildId": "mine", "push": {"extra": 1}})", -1);
    ASSERT_TRUE(keyStore->Write("configOverride", good.c_str()));
    // The override is looked at about every ten seconds, and eleven pass that mark. The whole test
    // ends at second 46, far from the expiry at 602, so no fetch adds to the arithmetic count.
    FakeCalendarNow() += 11;
    config->Update();
    EXPECT_EQ(Value("buildId"), "mine");
    // Objects merge member by member: "uri" comes from the fetched document and "extra" from the
    // override. The override's level of 0 leaves the document's 2 in place.
    EXPECT_EQ((*config->GetRemoteValue("push"))["uri"].asString(), "u");
    EXPECT_EQ((*config->GetRemoteValue("push"))["extra"].asInt(), 1);
    EXPECT_EQ(config->GetUpdateLevel(), 2);

    // An unchanged override is not checked again.
    const uint64_t arithmetic = SignatureCheck::GetArithmeticCount();
    FakeCalendarNow() += 11;
    config->Update();
    EXPECT_EQ(SignatureCheck::GetArithmeticCount(), arithmetic);

    // A forged one is refused, the last good one stays, and it is tried
    // again every ten seconds.
    auto forged = signer->SignDocument(R"({"buildId": "forged"})");
    forged.signature = signer->ForgeDigestOnly(forged.data);
    ASSERT_TRUE(keyStore->Write("configOverride", RemoteConfigSigner::Envelope(forged, -1).c_str()));
    for (int round = 1; round <= 2; ++round)
    {
        FakeCalendarNow() += 11;
        config->Update();
        // Exactly one more check a round: a refused override is not remembered the way an accepted
        // one is, and its signature gets as far as the arithmetic.
        EXPECT_EQ(SignatureCheck::GetArithmeticCount(), arithmetic + static_cast<uint64_t>(round));
        EXPECT_EQ(Value("buildId"), "mine");
    }
}

TEST_F(RemoteConfigManager, WithoutServersNothingIsFetchedReadOrLogged)
{
    settings.Parse("remote_config_urls =\n");
    log.Clear();
    MakeConfig();
    // The single line comes from the start itself. The count is the same after thirty seconds, so
    // a configuration that is turned off does not repeat itself frame by frame.
    EXPECT_EQ(log.GetLines().size(), 1u);
    for (int second = 0; second < 30; ++second)
    {
        FakeCalendarNow() += 1;
        config->Update();
    }
    EXPECT_FALSE(config->HasRemoteConfig());
    EXPECT_EQ(config->GetRemoteValue("update"), nullptr);
    EXPECT_EQ(peer->GetRequestCount(), 0);
    EXPECT_EQ(resolver->GetQuestionCount(), 0);
    EXPECT_EQ(log.GetLines().size(), 1u);
}

TEST_F(RemoteConfigManager, WithoutADocumentNameNothingIsFetched)
{
    // The servers in the settings stay complete here, so the missing name alone is what keeps the
    // peers from being asked.
    std::ofstream(root / "data/Config/Services/ServiceManager.xml", std::ios::trunc) << "<serviceManager/>\n";
    MakeConfig();
    for (int second = 0; second < 30; ++second)
    {
        FakeCalendarNow() += 1;
        config->Update();
    }
    EXPECT_FALSE(config->HasRemoteConfig());
    EXPECT_EQ(config->GetRemoteValue("buildId"), nullptr);
    EXPECT_EQ(peer->GetRequestCount(), 0);
    EXPECT_EQ(resolver->GetQuestionCount(), 0);
}
