// The media download manager against the test peer: one GET per URL, files
// only ever whole under their final name, bounds, retries on an injected
// clock, and the mapping's reload.
#include "Services/Online/OnlineFixture.h"

#include "Services/Online/Media/TollamerDownloadManager.h"
#include "support/Peers/OnlineServicePeer.h"
#include "support/Runs/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Pelvane::AsciiString;
using Pelvane::TollamerDownloadManager;
using PelvaneTest::OnlineServicePeer;
using Payload = OnlineServicePeer::Payload;

// Records the paths a requester hears.
struct Heard
{
    // Grows by one for each call, so its size is the number of callbacks heard as well as the list
    // of paths.
    std::vector<std::string> paths;
    void On(const AsciiString& path) { paths.emplace_back(path.CStr()); }
    // The callback holds this object's address, so a Heard must stay in place until its request is
    // answered, cancelled or dropped, or its manager is destroyed.
    TollamerDownloadManager::Callback Callback() { return TollamerDownloadManager::Callback(this, &Heard::On); }
};

// Gives each test a peer to download from and a manager that works on real files under root. The
// payloads lie in root/cache/media and the mapping in root/shared, so FolderNames sees only what
// downloads leave behind.
class DownloadManagerTest : public OnlineTest::OnlineFixture
{
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        peer = std::make_unique<OnlineServicePeer>((root / "peer").string(), OnlineTest::kSyncKey,
                                                   OnlineTest::kSyncIv);
        // Only the parent folder is created below. The media folder itself may not exist yet,
        // which FolderNames allows for.
        mediaFolder = root / "cache" / "media";
        std::filesystem::create_directories(root / "cache");
        std::filesystem::create_directories(root / "shared");
        Configure("");
    }

    void TearDown() override
    {
        // The manager goes first, so that none is left running against a peer that has been
        // destroyed.
        downloads.reset();
        peer.reset();
        OnlineFixture::TearDown();
    }

    // The tests that set a bound call this before Restart, so the text is already parsed when the
    // manager is built and loads.
    void Configure(const std::string& extraSettings) { settings.Parse(extraSettings.c_str()); }

    // A new run of the program: a new manager over the same files.
    TollamerDownloadManager& Restart()
    {
        // Without this reset the assignment below would build the new manager while the old one
        // still existed, and two would share one folder and one mapping.
        downloads.reset();
        downloads = std::make_unique<TollamerDownloadManager>(mediaFolder.string() + "/",
                                                              (root / "shared" / TollamerDownloadManager::kFile).string());
        // The lambda reads the fixture's now on every call, so a test moves a running manager's
        // time by adding to now, without sleeping.
        downloads->SetClock([this] { return now; });
        downloads->Load();
        return *downloads;
    }

    // Frames until the manager is idle with nothing due, or done holds.
    bool PumpIdle(const std::function<bool()>& done = {})
    {
        // This limit runs on the real clock and not on now. A download that hangs makes the
        // function return false, and the caller's assertion fails instead of blocking.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do
        {
            downloads->Update();
            // With a condition given, the manager may still be busy on return. At least one Update
            // has run in either case, because the test comes at the loop's end.
            if (done ? done() : !downloads->IsBusy())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // A missing folder gives an empty list, the same answer as an empty folder.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(mediaFolder))
            for (const auto& entry : std::filesystem::directory_iterator(mediaFolder))
                names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to compare equal from
        // run to run.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<OnlineServicePeer> peer;
    std::unique_ptr<TollamerDownloadManager> downloads;
    std::filesystem::path mediaFolder;
    // Counted in seconds, like kRetrySeconds which is added to it. It stands still unless a test
    // moves it.
    int64_t now = 1'700'000'000;
};

// The name is the bare lowercase hex digest with no extension. The second check uses two URLs that
// differ only in the case of one letter, so folding case before hashing would fail it.
TEST(DownloadNames, AreTheSha256OfTheExactUrl)
{
    // SHA-256 of "abc".
    EXPECT_EQ(TollamerDownloadManager::FileName("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_NE(TollamerDownloadManager::FileName("https://a.example/M1.png"),
              TollamerDownloadManager::FileName("https://a.example/m1.png"));
}

TEST(DownloadUrls, OnlyHttpsOrLoopbackHttpWithinTheLength)
{
    const std::string longPath(TollamerDownloadManager::kMaxUrlLength, 'a');
    const struct
    {
        std::string url;
        bool accepted;
    } cases[] = {
        {"https://media.example/M1.png", true},
        {"https://media.example:8443/a?b=c", true},
        {"http://127.0.0.1:4000/media/M1", true},
        {"http://localhost/media/M1", true},
        {"http://[::1]:80/media/M1", true},
        {"http://media.example/M1.png", false},
        {"http://127.0.0.1.evil.example/M1", false},
        {"http://127.0.0.1@evil.example/M1", false},
        {"https://user@media.example/M1", false},
        {"ftp://media.example/M1", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"", false},
        {"https://media.example/a b", false},
        {"https://media.example/a\nb", false},
        {"https://media.example/" + longPath, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TollamerDownloadManager::IsAcceptedUrl(c.url), c.accepted) << c.url;
}

// Three requests for two URLs should cost two GETs. The peer's own count shows that the two
// requesters of M1 shared one, and a second manager over the same files shows that the answer
// outlives the run.
TEST_F(DownloadManagerTest, OneGetCallsEveryRequesterAndTheNextRunCallsBackFromTheMapping)
{
    // Binary bytes with zeros are kept as they came; nothing looks inside.
    const std::string picture = OnlineServicePeer::PngHeaderOverGarbage(5000);
    peer->SetPayload("M1", picture);
    peer->SetPayload("m1", "second payload");
    TollamerDownloadManager& manager = Restart();
    Heard first, second, lower;
    const std::string url = peer->MediaUrl("M1");
    // A ticket other than 0 means the request was queued. 0 comes back both for a refused URL and
    // for one answered at once, so the callback tells those two apart.
    EXPECT_NE(manager.Request(url, first.Callback()), 0u);
    EXPECT_NE(manager.Request(url, second.Callback()), 0u);
    // Case matters: another URL, another file.
    manager.Request(peer->MediaUrl("m1"), lower.Callback());
    ASSERT_TRUE(PumpIdle([&] { return !manager.IsQueued(url) && !manager.IsQueued(peer->MediaUrl("m1")); }));

    const std::string path = (mediaFolder / TollamerDownloadManager::FileName(url)).string();
    // Comparing with a list of one checks the path and also that the requester was called exactly
    // once.
    EXPECT_EQ(first.paths, std::vector<std::string>{path});
    EXPECT_EQ(second.paths, std::vector<std::string>{path});
    ASSERT_EQ(lower.paths.size(), 1u);
    EXPECT_NE(lower.paths[0], path);
    EXPECT_EQ(ReadBytes(path), picture);
    EXPECT_EQ(ReadBytes(lower.paths[0]), "second payload");
    EXPECT_EQ(peer->GetMediaCount("M1"), 1);
    // One file for M1 and one for m1. A leftover partial file would make it three.
    EXPECT_EQ(FolderNames().size(), 2u) << "no .part left";

    // The next run: at once, without a GET.
    TollamerDownloadManager& next = Restart();
    Heard again;
    // No Update has run between this call and the next check, so the callback must have been
    // called inside Request itself.
    EXPECT_EQ(next.Request(url, again.Callback()), 0u);
    EXPECT_EQ(again.paths, std::vector<std::string>{path});
    // Runs frames after the answer, so that a GET queued by mistake would reach the peer and show
    // in the count.
    PumpIdle();
    EXPECT_EQ(peer->GetMediaCount("M1"), 1);
}

TEST_F(DownloadManagerTest, ACancelledRequesterIsNeverCalled)
{
    peer->SetPayload("M1", "bytes");
    peer->SetPayload("M2", "bytes");
    TollamerDownloadManager& manager = Restart();
    Heard gone, stays, alone;
    const uint64_t ticket = manager.Request(peer->MediaUrl("M1"), gone.Callback());
    manager.Request(peer->MediaUrl("M1"), stays.Callback());
    // Another requester still waits for the same URL, so this cancel must remove one callback and
    // leave the download alone.
    manager.Cancel(ticket);
    // Its only requester left before the GET: never fetched.
    manager.Cancel(manager.Request(peer->MediaUrl("M2"), alone.Callback()));
    ASSERT_TRUE(PumpIdle([&] { return !manager.IsQueued(peer->MediaUrl("M1")); }));
    // The wait above ends as soon as M1 has left the queue. Pumping on to idle gives M2 its chance
    // to be fetched, which makes the count of 0 below mean something.
    PumpIdle();
    EXPECT_TRUE(gone.paths.empty());
    EXPECT_EQ(stays.paths.size(), 1u);
    EXPECT_TRUE(alone.paths.empty());
    EXPECT_EQ(peer->GetMediaCount("M2"), 0);

    // A requester cancelled while its GET is in flight hears nothing either.
    peer->SetPayload("M3", "bytes");
    Heard inFlight;
    const uint64_t flying = manager.Request(peer->MediaUrl("M3"), inFlight.Callback());
    // One Update starts the GET, and the IsBusy check confirms it. The cancel therefore falls
    // between the start of the transfer and the handling of its result.
    manager.Update();
    ASSERT_TRUE(manager.IsBusy());
    manager.Cancel(flying);
    ASSERT_TRUE(PumpIdle());
    EXPECT_TRUE(inFlight.paths.empty());
}

// Each row takes one bad payload through the same steps: the first failure keeps the entry queued,
// the retry comes after the pause, the second failure drops it, and a new run may ask again. After
// each failure the folder must be empty.
TEST_F(DownloadManagerTest, HostilePayloadsLeaveNothingAndTheSecondFailureDropsTheEntry)
{
    // The oversized row sends 4000 bytes against this limit of 1000. The truncated row has 800,
    // which is within it, so that one must fail for being cut short and not for its size.
    Configure("media_max_bytes = 1000\n");
    const std::string big(4000, 'x');
    const struct
    {
        const char* name;
        std::string bytes;
        Payload kind;
    } cases[] = {
        {"missing", "", Payload::NotFound},
        {"broken", "bytes", Payload::Http500},
        {"truncated", std::string(800, 't'), Payload::Truncated},
        {"oversized", big, Payload::Serve},
        {"slow", "bytes", Payload::Slow},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        peer->SetPayload(c.name, c.bytes, c.kind);
        TollamerDownloadManager& manager = Restart();
        Heard heard;
        const std::string url = peer->MediaUrl(c.name);
        ASSERT_NE(manager.Request(url, heard.Callback()), 0u);
        manager.Update();
        // The slow payload is held by the peer until released. Waiting for the count first makes
        // sure the GET has arrived, as a release before that would have nothing to let go.
        if (c.kind == Payload::Slow)
        {
            ASSERT_TRUE(peer->WaitUntil([&] { return peer->GetMediaCount(c.name) == 1; }, std::chrono::seconds(30)));
            peer->ReleaseHeld();
        }
        ASSERT_TRUE(PumpIdle());
        // One failure does not end the request. It stays queued and waits for its retry.
        EXPECT_TRUE(manager.IsQueued(url));
        EXPECT_TRUE(FolderNames().empty());

        // Not again before the pause is over.
        now += TollamerDownloadManager::kRetrySeconds - 1;
        // One second short of the pause, so the frames here must not start a second GET.
        PumpIdle();
        EXPECT_EQ(peer->GetMediaCount(c.name), 1);
        // Now exactly kRetrySeconds have passed since the failure, and the retry is due on the
        // next Update.
        now += 1;
        manager.Update();
        if (c.kind == Payload::Slow)
        {
            ASSERT_TRUE(peer->WaitUntil([&] { return peer->GetMediaCount(c.name) == 2; }, std::chrono::seconds(30)));
            peer->ReleaseHeld();
        }
        ASSERT_TRUE(PumpIdle());
        EXPECT_EQ(peer->GetMediaCount(c.name), 2);
        EXPECT_FALSE(manager.IsQueued(url)) << "dropped after the second failure";
        // Ten more pauses go by without a third GET, which shows that the entry is gone and not
        // just waiting longer.
        now += 10 * TollamerDownloadManager::kRetrySeconds;
        PumpIdle();
        EXPECT_EQ(peer->GetMediaCount(c.name), 2);
        EXPECT_TRUE(heard.paths.empty());
        EXPECT_TRUE(FolderNames().empty());
        EXPECT_FALSE(manager.IsStored(url));

        // The next run asks again.
        TollamerDownloadManager& next = Restart();
        // The peer now serves the same URL properly. Time has not moved since the restart, so the
        // new manager must fetch without carrying over a pause or the failures of the last run.
        peer->SetPayload(c.name, "fine now");
        Heard later;
        next.Request(url, later.Callback());
        ASSERT_TRUE(PumpIdle([&] { return !later.paths.empty(); }));
        EXPECT_EQ(ReadBytes(later.paths[0]), "fine now");
        // The manager is destroyed before its folder and mapping are deleted, so that the next row
        // starts from nothing.
        downloads.reset();
        std::filesystem::remove_all(mediaFolder);
        std::filesystem::remove(root / "shared" / TollamerDownloadManager::kFile);
    }
}

TEST_F(DownloadManagerTest, RefusedUrlsAndTheFileBoundFetchNothing)
{
    Configure("media_max_files = 2\n");
    for (const char* name : {"A", "B", "C"})
        peer->SetPayload(name, name);
    TollamerDownloadManager& manager = Restart();
    Heard heard;
    // Plain http to a host that is not loopback. The callback is not called either, as the later
    // count of two paths covers only A and B.
    EXPECT_EQ(manager.Request("http://media.example/A", heard.Callback()), 0u);
    manager.Request(peer->MediaUrl("A"), heard.Callback());
    ASSERT_TRUE(PumpIdle([&] { return manager.IsStored(peer->MediaUrl("A")); }));
    // A is stored and B becomes queued. Together they fill the bound of 2, so the request for C is
    // turned away before B has even arrived.
    EXPECT_NE(manager.Request(peer->MediaUrl("B"), heard.Callback()), 0u);
    EXPECT_EQ(manager.Request(peer->MediaUrl("C"), heard.Callback()), 0u) << "two stored or queued already";
    ASSERT_TRUE(PumpIdle([&] { return manager.IsStored(peer->MediaUrl("B")); }));
    PumpIdle();
    EXPECT_EQ(peer->GetMediaCount("C"), 0);
    EXPECT_EQ(heard.paths.size(), 2u);
    // A stored URL still answers.
    EXPECT_EQ(manager.Request(peer->MediaUrl("A"), heard.Callback()), 0u);
    EXPECT_EQ(heard.paths.size(), 3u);
}

TEST_F(DownloadManagerTest, LoadingDropsWhatTheFolderDoesNotBackAndDeletesStrayFiles)
{
    for (const char* name : {"A", "B", "C"})
        peer->SetPayload(name, std::string("payload ") + name);
    TollamerDownloadManager& manager = Restart();
    Heard heard;
    for (const char* name : {"A", "B", "C"})
        manager.Request(peer->MediaUrl(name), heard.Callback());
    ASSERT_TRUE(PumpIdle([&] { return heard.paths.size() == 3; }));
    // The files are changed with no manager running, so the next one can learn of it only from
    // what Load finds.
    downloads.reset();

    const auto fileOf = [&](const char* name) {
        return mediaFolder / TollamerDownloadManager::FileName(peer->MediaUrl(name));
    };
    // B shrinks, C goes, an interrupted download and a stranger remain.
    std::ofstream(fileOf("B"), std::ios::binary | std::ios::trunc) << "pay";
    // B's file keeps its right name but has shrunk from the 9 bytes of "payload B" to 3, while C's
    // entry now has no file at all.
    std::filesystem::remove(fileOf("C"));
    std::ofstream(mediaFolder / (TollamerDownloadManager::FileName(peer->MediaUrl("D")) + ".part")) << "half";
    std::ofstream(mediaFolder / "stranger") << "?";

    TollamerDownloadManager& next = Restart();
    EXPECT_TRUE(next.IsStored(peer->MediaUrl("A")));
    EXPECT_FALSE(next.IsStored(peer->MediaUrl("B")));
    EXPECT_FALSE(next.IsStored(peer->MediaUrl("C")));
    // Just A's file is left. The shortened B, the .part file and the stranger were all deleted by
    // the load.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{fileOf("A").filename().string()});
    // B was already fetched once by the first manager, so the check at the end compares with this
    // count and expects exactly one more.
    const int before = peer->GetMediaCount("B");
    Heard again;
    next.Request(peer->MediaUrl("B"), again.Callback());
    ASSERT_TRUE(PumpIdle([&] { return !again.paths.empty(); }));
    EXPECT_EQ(ReadBytes(again.paths[0]), "payload B");
    EXPECT_EQ(peer->GetMediaCount("B"), before + 1);
}

TEST_F(DownloadManagerTest, AMappingNamingAPathOutsideTheFolderIsIgnored)
{
    const std::filesystem::path outside = root / "outside.txt";
    std::ofstream(outside) << "keep me";
    {
        Pelvane::TollamerDocument mapping((root / "shared" / TollamerDownloadManager::kFile).string(), true);
        Json::Value items(Json::objectValue);
        // This entry is a bare string where the next one is an object with a file and a size, so
        // two shapes of bad entry are loaded.
        items["https://media.example/x"] = outside.string();
        items["https://media.example/y"]["file"] = "../outside.txt";
        // The true length of "keep me". The size therefore agrees with the file outside, and only
        // the path can make the entry fail.
        items["https://media.example/y"]["size"] = 7;
        mapping.GetData()["items"] = items;
        mapping.MarkChanged("items");
        ASSERT_TRUE(mapping.Save());
    }
    TollamerDownloadManager& manager = Restart();
    EXPECT_FALSE(manager.IsStored("https://media.example/x"));
    EXPECT_FALSE(manager.IsStored("https://media.example/y"));
    EXPECT_EQ(ReadBytes(outside), "keep me");
}

TEST_F(DownloadManagerTest, TheGameManagerKeepsItsFilesInTheCacheRootAndItsMappingInTheSharedFolder)
{
    // Open returns null as long as no cache root is mounted. The mount below makes the same call
    // succeed.
    EXPECT_EQ(TollamerDownloadManager::Open((root / "shared").string() + "/"), nullptr) << "no cache root yet";
    auto* cacheMount = new Pelvane::NativeFileSystem;
    cacheMount->SetRoot((root / "cache").c_str(), false);
    Pelvane::FileSystemRegistry::GetInstance().Mount(cacheMount, Pelvane::HashString("rootCache", 9), 100);
    peer->SetPayload("M1", "bytes");
    {
        std::unique_ptr<TollamerDownloadManager> manager =
            TollamerDownloadManager::Open((root / "shared").string() + "/");
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetMediaFolder(), mediaFolder.string() + "/");
        // PumpIdle works on the fixture's downloads, so the manager moves there. Unlike one from
        // Restart, it gets no test clock and no Load call from the test.
        downloads = std::move(manager);
        Heard heard;
        downloads->Request(peer->MediaUrl("M1"), heard.Callback());
        ASSERT_TRUE(PumpIdle([&] { return !heard.paths.empty(); }));
        EXPECT_EQ(heard.paths[0], (mediaFolder / TollamerDownloadManager::FileName(peer->MediaUrl("M1"))).string());
        // The manager goes before the mount that gave it its folder, and before the mapping file
        // is looked for.
        downloads.reset();
    }
    EXPECT_TRUE(std::filesystem::exists(root / "shared" / TollamerDownloadManager::kFile));
    Pelvane::FileSystemRegistry::GetInstance().Unmount(cacheMount);
}

// Runs are killed while they download payload after payload; the next
// start keeps every payload a run reported, each whole, and nothing else.
TEST_F(DownloadManagerTest, AKilledRunLeavesOnlyWholeFilesAndTheNextStartTidiesUp)
{
    constexpr int kCount = 12;
    // A payload is 1 MiB of one letter, from b for P1 to m for P12. No letter repeats within the
    // 12, so a short or mixed-up file cannot compare equal.
    const auto payloadOf = [](int i) { return std::string(size_t(1) << 20, char('a' + i % 26)); };
    for (int i = 1; i <= kCount; ++i)
        peer->SetPayload("P" + std::to_string(i), payloadOf(i));
    const std::string base = peer->MediaUrl("");
    const std::string mapping = (root / "shared" / TollamerDownloadManager::kFile).string();
    using namespace std::chrono_literals;
    for (int run = 0; run < 4; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        // The last run's manager saves its mapping as it goes.
        downloads.reset();
        // Each run starts without files or mapping, so whatever the later checks find comes from
        // this run's child.
        std::filesystem::remove_all(mediaFolder);
        std::filesystem::remove(mapping);
        PelvaneTest::ChildProcess child;
        const std::string errors = (root / "run.err").string();
        ASSERT_TRUE(child.Start({DOWNLOAD_RUN_PROGRAM, mediaFolder.string() + "/", mapping, base,
                                 std::to_string(kCount)},
                                errors));
        std::vector<std::string> reported;
        std::string line;
        // Gives 1, 6, 2 and 7 reports for runs 0 to 3. All are below the 12 payloads, so the kill
        // falls early in some runs and late in others.
        const size_t before = 1 + (run * 5) % 9;
        while (reported.size() < before)
        {
            ASSERT_TRUE(child.ReadLine(line, 120s)) << ReadBytes(errors);
            // Drops the seven characters in front of the payload's name.
            reported.push_back(line.substr(7));
        }
        ASSERT_TRUE(child.Signal(SIGKILL));
        // Reports written before the kill can still wait in the pipe. They count as promises too,
        // so the rest is read to its end.
        while (child.ReadLine(line, 120s))
            if (line != "done")
                reported.push_back(line.substr(7));
        const int status = child.Wait(120s);
        // The child may finish by itself before the signal takes effect, so a clean exit is
        // accepted as well. Another exit status means that the child itself failed.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

        TollamerDownloadManager& next = Restart();
        for (const std::string& name : reported)
            EXPECT_TRUE(next.IsStored(peer->MediaUrl(name))) << name;
        // The loop above checks that nothing reported is lost, and this one checks the other
        // direction. A whole file that was never reported is allowed, as the kill can fall before
        // its report, but the mapping must name it.
        for (const std::string& file : FolderNames())
        {
            EXPECT_EQ(file.find(TollamerDownloadManager::kPartSuffix), std::string::npos) << file;
            bool named = false;
            for (int i = 1; i <= kCount; ++i)
            {
                const std::string url = peer->MediaUrl("P" + std::to_string(i));
                // A hash cannot be turned back into its URL, so each possible URL is hashed and
                // compared with the file's name.
                if (TollamerDownloadManager::FileName(url) == file && next.IsStored(url))
                {
                    named = true;
                    EXPECT_EQ(ReadBytes(mediaFolder / file), payloadOf(i)) << file;
                }
            }
            EXPECT_TRUE(named) << file << " is named by no stored URL";
        }
    }
}

} // namespace
