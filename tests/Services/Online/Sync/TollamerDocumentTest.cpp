// The online documents: the file format against libcrypto's own AES-128-CBC,
// the change record, the server sections, damaged files and a saving loop
// killed mid-way.
#include "Services/Online/Sync/TollamerDocument.h"
#include "support/Fakes/AesReference.h"
#include "support/Runs/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/JsonText.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Pelvane;
using PelvaneTest::ParsedJson;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

const std::string kFixtures = PELVANE_SOURCE_DIR "/tests/fixtures/online/";

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

using PelvaneTest::EvpEncryptZeroFilled;

class TollamerDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TollamerDocumentKey::FromText("TestDocumentKey0TestDocumentIv00", key));
        TollamerDocument::SetKey(&key);
        folder = fs::temp_directory_path() / ("online-documents-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        TollamerDocument::SetKey(nullptr);
        fs::remove_all(folder);
    }

    std::string PathOf(const char* name) const { return (folder / name).string(); }

    TollamerDocumentKey key;
    fs::path folder;
};

TEST_F(TollamerDocumentTest, DataFileIsTheZeroFilledTextEncryptedWhole)
{
    // The text includes its "\n": 32 bytes fill two blocks, 33 need a third.
    const struct
    {
        int64_t time;
        size_t fileSize;
        const char* fixture;
    } cases[] = {{123456, 32, "doc32.dat"}, {1234567, 48, "doc33.dat"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const std::string path = PathOf(c.fixture);
        {
            TollamerDocument document(path, true);
            document.Replace(ParsedJson("{\"lastSyncedServerTime\":" + std::to_string(c.time) + "}"));
        }
        const std::string text = "{\"lastSyncedServerTime\":" + std::to_string(c.time) + "}\n";
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.size(), c.fileSize);
        EXPECT_EQ(bytes, EvpEncryptZeroFilled(text, "TestDocumentKey0", "TestDocumentIv00"));
        EXPECT_EQ(bytes, ReadBytes(kFixtures + c.fixture));
        // The meta file is the plain compact record, and both are private.
        EXPECT_EQ(ReadBytes(path + "_meta"), "{\"alwaysUpload\":{\"lastSyncedServerTime\":true},\"hasChanged\":null}\n");
        for (const std::string& file : {path, path + "_meta"})
        {
            struct stat info = {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
        }

        // Loading the fixture (its zero bytes after the text) gives the data.
        fs::copy_file(kFixtures + c.fixture, folder / "loaded", fs::copy_options::overwrite_existing);
        // Comments are read past and not written back.
        WriteBytes(folder / "loaded_meta", "/* by hand */ {\"hasChanged\":{\"x\":true}}\n");
        TollamerDocument loaded(PathOf("loaded"), true);
        EXPECT_EQ(loaded.GetServerTime(), c.time);
        EXPECT_EQ(loaded.GetData().size(), 1u);
        ASSERT_TRUE(loaded.Save());
        EXPECT_EQ(ReadBytes(folder / "loaded_meta"), "{\"hasChanged\":{\"x\":true}}\n");
    }
}

TEST_F(TollamerDocumentTest, ChangesAreRecordedAndCollected)
{
    const std::string path = PathOf("doc");
    {
        TollamerDocument document(path, true);
        // A new document asks the server for everything.
        EXPECT_EQ(document.GetServerTime(), 0);
        EXPECT_TRUE(document.GetMeta()["alwaysUpload"]["lastSyncedServerTime"].asBool());
        document.Replace(ParsedJson(R"({"lastSyncedServerTime":40,"version":"1.2","name":"kiwi","empty":null})"));
        document.SetText("name", "kiwi", true);
        document.SetBool("sound", true, false);
        document.SetInteger("score", 12, true);
        document.SetAlwaysUpload("version", true);
        document.MarkChanged("empty");
        document.Save();
    }
    TollamerDocument document(path, true);
    EXPECT_EQ(document.GetData()["sound"], Json::Value(true));
    // The unchanged text was not marked; null members are not sent.
    EXPECT_FALSE(document.GetMeta()["hasChanged"].isMember("name"));
    Json::Value changed;
    document.CollectChanged(changed);
    EXPECT_EQ(changed, ParsedJson(R"({"sound":true,"score":12,"version":"1.2","lastSyncedServerTime":40})"));
    Json::Value timeAndVersion;
    document.CollectTimeAndVersion(timeAndVersion);
    EXPECT_EQ(timeAndVersion, ParsedJson(R"({"lastSyncedServerTime":40,"version":"1.2"})"));

    // Setting the value already held writes nothing: every save renames a
    // new file into place, so the file would change its inode.
    struct stat before = {}, after = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    document.SetText("name", "kiwi", true);
    document.SetBool("sound", true, true);
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    document.SetText("name", "lime", true);
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    // A second copy of the last save stays beside the document.
    EXPECT_EQ(ReadBytes(path + ".prev"), ReadBytes(path));
}

TEST_F(TollamerDocumentTest, ServerSectionsApplyOnlyWhenNewer)
{
    const char* held = R"({"lastSyncedServerTime":50,"version":"1.2","coins":{"gold":3,"silver":4},"list":[1,2],"n":5})";
    const struct
    {
        const char* name;
        bool merge;
        const char* section;
        const char* expected; // null: the held data unchanged
    } cases[] = {
        {"same time, newer version", false, R"({"lastSyncedServerTime":50,"version":"1.10"})",
         R"({"lastSyncedServerTime":50,"version":"1.10"})"},
        {"same time and version", false, R"({"lastSyncedServerTime":50,"version":"1.2","n":9})", nullptr},
        {"older time", false, R"({"lastSyncedServerTime":49,"n":9})", nullptr},
        {"time not an integer", false, R"({"lastSyncedServerTime":"60","n":9})", nullptr},
        {"newer time", false, R"({"lastSyncedServerTime":51,"n":9})", R"({"lastSyncedServerTime":51,"n":9})"},
        {"merge, equal time", true, R"({"lastSyncedServerTime":50,"n":9})", nullptr},
        // Objects merge one level deep; the server's array and values replace
        // the held ones, an object replaces a value that is no object.
        {"merge, newer time", true, R"({"lastSyncedServerTime":60,"coins":{"gold":7},"list":[3],"n":{"a":1}})",
         R"({"lastSyncedServerTime":60,"version":"1.2","coins":{"gold":7,"silver":4},"list":[3],"n":{"a":1}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        TollamerDocument document(PathOf("doc"), true);
        document.Replace(ParsedJson(held));
        document.SetInteger("local", 1, true);
        if (c.merge)
            document.MergeIfNewer(ParsedJson(c.section));
        else
            document.ReplaceIfNewer(ParsedJson(c.section));
        Json::Value expected = ParsedJson(c.expected != nullptr ? c.expected : held);
        if (c.expected == nullptr || c.merge)
            expected["local"] = 1;
        EXPECT_EQ(document.GetData(), expected);
        // An applied section ends the change record; and it is on disk.
        EXPECT_EQ(document.GetMeta()["hasChanged"].isNull(), c.expected != nullptr);
        TollamerDocument reloaded(PathOf("doc"), true);
        EXPECT_EQ(reloaded.GetData(), expected);
    }
    // Looking at the versions adds none to a document that has none.
    TollamerDocument plain(PathOf("plain"), true);
    plain.Replace(ParsedJson(R"({"lastSyncedServerTime":5})"));
    plain.ReplaceIfNewer(ParsedJson(R"({"lastSyncedServerTime":4})"));
    EXPECT_EQ(plain.GetData(), ParsedJson(R"({"lastSyncedServerTime":5})"));
}

TEST_F(TollamerDocumentTest, MemoryOnlyDocumentsWriteNothing)
{
    TollamerDocument document(PathOf("doc"), false);
    document.SetInteger("score", 3, true);
    EXPECT_TRUE(document.Save());
    EXPECT_TRUE(document.Clear());
    EXPECT_EQ(document.GetData()["score"], Json::Value(3));
    EXPECT_TRUE(fs::is_empty(folder));

    document.SetPersistent(true);
    ASSERT_TRUE(document.MoveTo(PathOf("moved")));
    TollamerDocument moved(PathOf("moved"), true);
    EXPECT_EQ(moved.GetData(), ParsedJson(R"({"lastSyncedServerTime":0})"));
}

TEST_F(TollamerDocumentTest, DamagedDataFileIsKeptAsideAndTheSecondCopyUsed)
{
    const struct
    {
        const char* fixture; // or the bytes themselves
        bool withPrevious;
        const char* logged;
    } cases[] = {{"truncated.dat", true, "is damaged (cut short: not whole blocks)"},
                 {"wrongkey.dat", true, "does not decrypt under this device's document key"},
                 {"array.dat", true, "is damaged (no JSON object)"},
                 {"array.dat", false, "is damaged (no JSON object)"},
                 {"", true, "is damaged (empty)"},
                 {"", false, "is damaged (empty)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.fixture) + (c.withPrevious ? " with a second copy" : " alone"));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string path = PathOf("doc");
        {
            TollamerDocument document(path, true);
            document.Replace(ParsedJson(R"({"lastSyncedServerTime":70,"level":4})"));
            document.SetInteger("level", 5, true);
        }
        if (!c.withPrevious)
            fs::remove(path + ".prev");
        const std::string damaged = *c.fixture != '\0' ? ReadBytes(kFixtures + c.fixture) : std::string();
        WriteBytes(path, damaged);

        PelvaneTest::LogCapture log;
        TollamerDocument document(path, true);
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(c.logged, LogLevel::Error));
        EXPECT_TRUE(
            log.Contains(c.withPrevious ? "the second copy of its last save is used" : "the document starts empty"));
        EXPECT_EQ(ReadBytes(path + ".bad"), damaged);
        // The last save, at server time 0: the server sends its copy again.
        Json::Value expected = ParsedJson(c.withPrevious ? R"({"lastSyncedServerTime":0,"level":5})"
                                                     : R"({"lastSyncedServerTime":0})");
        EXPECT_EQ(document.GetData(), expected);
        EXPECT_TRUE(document.GetMeta()["alwaysUpload"]["lastSyncedServerTime"].asBool());
        // The change record of the damaged copy's time still stands.
        EXPECT_TRUE(document.GetMeta()["hasChanged"]["level"].asBool());
        // The repair is on disk.
        TollamerDocument reloaded(path, true);
        EXPECT_EQ(reloaded.GetData(), expected);
    }
    // A second damaged file does not replace the first one kept.
    WriteBytes(PathOf("doc"), "garbage");
    {
        PelvaneTest::LogCapture log;
        TollamerDocument document(PathOf("doc"), true);
    }
    EXPECT_EQ(ReadBytes(PathOf("doc.bad.1")), "garbage");
}

TEST_F(TollamerDocumentTest, DamagedOrMissingMetaFileRestartsFromServerTimeZero)
{
    const std::string path = PathOf("doc");
    for (const std::string& damaged : {ReadBytes(kFixtures + "broken_meta"), std::string()})
    {
        SCOPED_TRACE(damaged.empty() ? "empty" : "broken");
        fs::remove_all(folder);
        fs::create_directories(folder);
        {
            TollamerDocument document(path, true);
            document.Replace(ParsedJson(R"({"lastSyncedServerTime":70,"level":4})"));
        }
        WriteBytes(path + "_meta", damaged);
        PelvaneTest::LogCapture log;
        TollamerDocument document(path, true);
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("_meta is damaged", LogLevel::Error));
        EXPECT_EQ(document.GetData(), ParsedJson(R"({"lastSyncedServerTime":0,"level":4})"));
        EXPECT_TRUE(fs::exists(path + "_meta.bad"));
        EXPECT_EQ(ReadBytes(path + "_meta.bad"), damaged);
    }
    fs::remove(path + "_meta");
    TollamerDocument document(path, true);
    EXPECT_EQ(document.GetServerTime(), 0);
    EXPECT_EQ(document.GetData()["level"], Json::Value(4));
}

// A run under another key (the device's key was lost and drawn anew) keeps
// the documents aside and starts them empty; once the key that wrote them is
// back, the newest copy it can read is used again, and the other key's
// documents are kept aside in their turn.
TEST_F(TollamerDocumentTest, DocumentsOfAnotherKeyAreReadAgainOnceTheirKeyIsBack)
{
    TollamerDocumentKey other;
    ASSERT_TRUE(TollamerDocumentKey::FromText("OtherDocumentKey0OtherDocumentIv", other));
    const std::string path = PathOf("doc");
    {
        TollamerDocument document(path, true);
        document.Replace(ParsedJson(R"({"lastSyncedServerTime":70,"level":4})"));
        document.SetInteger("level", 5, true);
    }

    TollamerDocument::SetKey(&other);
    {
        PelvaneTest::LogCapture log;
        TollamerDocument document(path, true);
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("does not decrypt under this device's document key", LogLevel::Error));
        EXPECT_EQ(document.GetData(), ParsedJson(R"({"lastSyncedServerTime":0})"));
        document.SetInteger("level", 1, true);
        document.SetInteger("level", 2, true);
    }

    TollamerDocument::SetKey(&key);
    PelvaneTest::LogCapture log;
    TollamerDocument document(path, true);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("the copy kept as " + path + ".bad is used", LogLevel::Error));
    EXPECT_EQ(document.GetData(), ParsedJson(R"({"lastSyncedServerTime":0,"level":5})"));
    EXPECT_EQ(TollamerDocument(path, true).GetData()["level"], Json::Value(5)) << "the repair is on disk";

    // And back again: the other key's newest copy.
    TollamerDocument::SetKey(&other);
    {
        PelvaneTest::LogCapture again;
        EXPECT_EQ(TollamerDocument(path, true).GetData()["level"], Json::Value(2));
    }
    TollamerDocument::SetKey(&key);
}

TEST_F(TollamerDocumentTest, FailedSaveIsReportedAndLosesNothing)
{
    const std::string path = PathOf("doc");
    {
        TollamerDocument document(path, true);
        document.Replace(ParsedJson(R"({"lastSyncedServerTime":9,"level":1})"));
    }
    const std::string saved = ReadBytes(path);
    // The temporary file's name is taken by a folder: the write cannot start.
    fs::create_directories(path + ".tmp/x");
    TollamerDocument document(path, true);
    PelvaneTest::LogCapture log;
    document.SetInteger("level", 2, true);
    EXPECT_FALSE(document.Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_EQ(document.GetData()["level"], Json::Value(2));
    fs::remove_all(path + ".tmp");
    EXPECT_TRUE(document.Save());
    EXPECT_EQ(TollamerDocument(path, true).GetData()["level"], Json::Value(2));
}

// Each run is killed while it commits change after change; what it leaves
// must load as the last commit it reported or the one it was making.
TEST_F(TollamerDocumentTest, KilledSavingLoopLeavesTheLastOrPreviousCommit)
{
    const std::string path = PathOf("doc");
    int64_t lastSeen = 0;
    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        PelvaneTest::ChildProcess child;
        ASSERT_TRUE(child.Start({DOCUMENT_SAVE_RUN_PROGRAM, path}, PathOf("run.err")));
        // Let a varying number of commits through before the kill.
        const int commits = 1 + (run * 7) % 23;
        std::string line;
        int64_t first = -1, reported = -1;
        for (int seen = 0; seen < commits; ++seen)
        {
            ASSERT_TRUE(child.ReadLine(line, 120s)) << ReadBytes(PathOf("run.err"));
            reported = std::stoll(line.substr(6));
            first = seen == 0 ? reported : first;
        }
        ASSERT_TRUE(child.Signal(SIGKILL));
        while (child.ReadLine(line, 120s))
            reported = std::stoll(line.substr(6));
        ASSERT_FALSE(child.TimedOut());
        const int status = child.Wait(120s);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Each run goes on from what the previous one left.
        EXPECT_EQ(first, lastSeen + 1);

        PelvaneTest::LogCapture log;
        TollamerDocument document(path, true);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        const int64_t counter = document.GetData()["counter"].asInt64();
        EXPECT_TRUE(counter == reported || counter == reported + 1) << counter << " after " << reported;
        const std::string payload = document.GetData()["payload"].asString();
        EXPECT_EQ(payload, std::string(size_t(200 + (counter % 13) * 160), char('a' + counter % 26)));
        EXPECT_TRUE(document.GetMeta()["hasChanged"]["counter"].asBool());
        lastSeen = counter;
    }
}

} // namespace
