// The cloud backup's byte buffer in the store file of a scratch save folder:
// its packets and count, what a shorter save and a clear leave, the switch
// setting, hostile stores, the prints and log lines (never a byte of the
// buffer), and the change observer with a second process saving into the
// same folder.
#include "IO/Saving/CloudBackup.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/PelvaneGame.h"
#include "Crypto/Base64.h"
#include "IO/Documents/Settings.h"
#include "IO/Saving/CloudKeyValueStoreFile.h"
#include "IO/Saving/SyncCallback.h"
#include "SaveFolderTest.h"
#include "support/Runs/ChildExit.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

const char* const kStoreFile = CloudKeyValueStoreFile::FileName;

// Bytes that differ from packet to packet, so that a packet out of place shows.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    // The 7-step alone repeats after 256 bytes, so packets 0 and 2 would hold the same bytes. The
    // i / 3968 term adds one per packet: packet 0 starts at seed, packet 1 at seed + 129 (3968 * 7
    // is 128 modulo 256, plus 1) and packet 2 at seed + 2.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 3968);
    return bytes;
}

std::string Base64Of(const std::vector<uint8_t>& bytes)
{
    // The encoded size counts one character beyond the text, which the resize below cuts off. Left
    // in, it would end up inside the JSON strings that the hostile stores are built from.
    std::string text(Base64EncodedSize(bytes.size()), '\0');
    EXPECT_EQ(Base64Encode(bytes.data(), bytes.size(), text.data(), text.size()), 1);
    text.resize(text.size() - 1);
    return text;
}

// Counts the calls of the game's cloud-changed hook.
class HookGame : public PelvaneGame
{
public:
    // Static because the factory creates the game and the tests hold no pointer to it. It outlives
    // a single test, so SetUp sets it back to 0.
    static inline int changes = 0;
    void SystemInit(int32_t, int32_t) override {}
    void GameInit(int32_t, int32_t) override {}
    void OnICloudChanged() override { ++changes; }
    static PelvaneGame* Make() { return new HookGame; }
};

// Fixture that puts its own settings and a counting game behind the singletons the backup
// consults. Its helpers look at a save from two sides: Load goes through the backup's own
// interface, while StoreFile and PacketSizes read the file directly, so an error shared by save
// and load still shows.
class CloudBackupTest : public SaveFolderTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the tests need its folder and log. A test calls
        // iCloudTollamerLoginBackup_Init itself, after it has written the store file or changed a
        // setting.
        SaveFolderTest::SetUp();
        Settings::SetInstance(&settings);
        PelvaneGame::SetFactory(&HookGame::Make);
        HookGame::changes = 0;
    }

    void TearDown() override
    {
        // The reverse of SetUp: the backup is shut down while the game, the settings and the
        // folder still exist. The settings pointer is cleared because it refers to a member that
        // dies with the fixture.
        iCloud_Shutdown();
        PelvaneGame::DestroyInstance();
        PelvaneGame::SetFactory(nullptr);
        Settings::SetInstance(nullptr);
        SaveFolderTest::TearDown();
    }

    // The buffer, or nothing when the load fails.
    static std::unique_ptr<std::vector<uint8_t>> Load()
    {
        uint8_t* bytes = nullptr;
        // Starts at -1 so that the check for 0 after a failed load proves that the call wrote the
        // length itself.
        int32_t length = -1;
        if (!iCloud_LoadData(&bytes, &length))
        {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(length, 0);
            return nullptr;
        }
        // A successful load hands over an array that the caller must free with delete[]. The owner
        // is set up before the copy, so the array is freed even if the copy throws.
        const std::unique_ptr<uint8_t[]> owned(bytes);
        return std::make_unique<std::vector<uint8_t>>(bytes, bytes + length);
    }

    static bool Save(const std::vector<uint8_t>& bytes)
    {
        return iCloud_SaveData(bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    // The store file as JSON.
    Json::Value StoreFile() const
    {
        Json::Value root;
        std::istringstream in(ReadText(kStoreFile));
        std::string errors;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a parse error the caller goes on with whatever root holds.
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
        return root;
    }

    // The sizes of the packets "saveData_0", "saveData_1", ... in the file,
    // up to the first missing one.
    std::vector<int> PacketSizes() const
    {
        // Counting stops at the first gap: with saveData_0 and saveData_9 in the file the result
        // has one entry. Tests that care about stray packets beyond a gap must ask for them by
        // key.
        const Json::Value root = StoreFile();
        std::vector<int> sizes;
        for (int i = 0; root.isMember("saveData_" + std::to_string(i)); ++i)
        {
            // Larger than the 3968 bytes of a full packet, so that a packet cut too long is
            // reported with its real size.
            std::vector<uint8_t> bytes(8192);
            sizes.push_back(Base64Decode(root["saveData_" + std::to_string(i)].asCString(), bytes.data(),
                                         bytes.size()));
        }
        return sizes;
    }

    // What a call printed on the standard output.
    template <typename Call>
    static std::string Printed(Call&& call)
    {
        // A fatal assertion inside the call returns from the lambda alone, so the capture is still
        // ended. Captures cannot be nested: a call passed in must not use Printed itself.
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }

    // Handed to the Settings singleton by address, so it has to live until TearDown has cleared
    // that pointer.
    Settings settings;
};

TEST_F(CloudBackupTest, ABufferIsCutIntoPacketsOfAtMost3968BytesBesideItsCount)
{
    iCloudTollamerLoginBackup_Init();
    ASSERT_TRUE(iCloud_IsAvailable());
    // The set-up's look at the folder leaves nothing in it.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // The lengths sit around the packet limit: 3968 fills one packet exactly, 3969 spills a single
    // byte into a second, and 8000 gives 3968 + 3968 + 64. They run against the same file, so
    // going from 8000 down to 3968 also shows whether old packets are removed.
    const struct
    {
        size_t length;
        std::vector<int> packets;
    } cases[] = {
        {136, {136}},
        {8000, {3968, 3968, 64}},
        {3968, {3968}},
        {3969, {3968, 1}},
        {65536, std::vector<int>(16, 3968)},
    };
    for (const auto& c : cases)
    {
        // The seed is the length modulo 256 (136, 64, 128, 129 and 0), so bytes left over from the
        // case before would not compare equal.
        const std::vector<uint8_t> bytes = Pattern(c.length, static_cast<uint8_t>(c.length));
        ASSERT_TRUE(Save(bytes)) << c.length;
        std::vector<int> expected = c.packets;
        // 65536 is the longest buffer accepted. Sixteen full packets hold 63488 bytes, which
        // leaves 2048 for a seventeenth.
        if (c.length == 65536)
            expected.push_back(65536 - 16 * 3968);
        EXPECT_EQ(PacketSizes(), expected) << c.length;
        // The count is the length of the whole buffer in bytes, not the number of packets.
        EXPECT_EQ(StoreFile()["NumBytes"].asInt64(), static_cast<Json::Int64>(c.length));
        const auto loaded = Load();
        ASSERT_NE(loaded, nullptr) << c.length;
        EXPECT_EQ(*loaded, bytes) << c.length;
    }

    // A buffer no load would take back is not saved.
    const std::vector<uint8_t> tooLong(65537, 1);
    EXPECT_FALSE(Save(tooLong));
    // The refused save changed nothing: the 17 packets of the 65536-byte case are still there.
    EXPECT_EQ(PacketSizes().size(), 17u);
    EXPECT_FALSE(iCloud_SaveData(nullptr, 0));
    // A valid pointer with a negative length, so the refusal can come from the length alone.
    EXPECT_FALSE(iCloud_SaveData(tooLong.data(), -5));
}

TEST_F(CloudBackupTest, AShorterSaveAndAClearLeaveNoPacketBehindAndKeepOtherKeys)
{
    // An earlier, longer buffer, a packet number the buffer never reaches,
    // and keys that are not packets.
    WriteText(kStoreFile, R"({"NumBytes": 8000, "saveData_0": "AAAA", "saveData_1": "AAAA", "saveData_2": "AAAA",
        "saveData_9": "AAAA", "saveData_x": "keep", "saveData_01": "keep", "tollamerUserLoginInfo": {"d": {}}})");
    iCloudTollamerLoginBackup_Init();
    // 136 bytes need just packet 0, so packets 1, 2 and 9 of the prepared file must go. Packet 9
    // lies beyond a gap, which a removal that stops at the first missing number would not reach.
    const std::vector<uint8_t> record = Pattern(136, 3);
    ASSERT_TRUE(Save(record));
    EXPECT_EQ(PacketSizes(), std::vector<int>{136});
    Json::Value root = StoreFile();
    for (const char* gone : {"saveData_1", "saveData_2", "saveData_9"})
        EXPECT_FALSE(root.isMember(gone)) << gone;
    // A key counts as a packet only in the form a save writes. A loose number parse would take
    // saveData_01 for packet 1 and delete a value that belongs to something else.
    for (const char* kept : {"saveData_x", "saveData_01", "tollamerUserLoginInfo"})
        EXPECT_TRUE(root.isMember(kept)) << kept;

    // The same again with packets the backup wrote itself: 8000 bytes make packets 0 to 2, and the
    // short save has to take away 1 and 2.
    ASSERT_TRUE(Save(Pattern(8000, 1)));
    ASSERT_TRUE(Save(record));
    EXPECT_EQ(PacketSizes(), std::vector<int>{136});
    EXPECT_FALSE(StoreFile().isMember("saveData_1"));

    // A clear removes the count and every packet: a load finds no buffer.
    ASSERT_TRUE(iCloud_ClearData());
    // Read again from the file, since the earlier root is a copy from before the clear.
    root = StoreFile();
    EXPECT_FALSE(root.isMember("NumBytes"));
    EXPECT_FALSE(root.isMember("saveData_0"));
    EXPECT_TRUE(root.isMember("tollamerUserLoginInfo"));
    // Declared outside the lambda because Printed returns the output, not the result of the call.
    std::unique_ptr<std::vector<uint8_t>> loaded;
    const std::string out = Printed([&] { loaded = Load(); });
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(out.find(" Zero bytes in store. not loading"), std::string::npos) << out;
}

TEST_F(CloudBackupTest, PrintsAndLogLinesShowKeysAndSizesButNoByteOfTheBuffer)
{
    iCloudTollamerLoginBackup_Init();
    // Sixteen readable characters at bytes 4 to 19 of the record, easy to find if a print or log
    // line showed the buffer as plain text.
    const std::string secret = "Plum-Secret-4417";
    std::vector<uint8_t> record(136, 0);
    std::copy(secret.begin(), secret.end(), record.begin() + 4);

    const std::string saved = Printed([&] { ASSERT_TRUE(Save(record)); });
    // Compared in full and not searched, so an extra line that shows contents would fail here too.
    EXPECT_EQ(saved, " iCloud_SaveData:\n"
                     " added packet 0:saveData_0 of 136 bytes\n"
                     " finished adding save data packets (0 bytes remaining)\n");
    std::unique_ptr<std::vector<uint8_t>> loaded;
    const std::string read = Printed([&] { loaded = Load(); });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*loaded, record);
    EXPECT_EQ(read, " iCloud_LoadData:\n"
                    "  num_bytes: 136\n"
                    " reading packet 0\n"
                    "  136 bytes read\n"
                    " finished reading packets (136 bytes read)\n"
                    "  read a total of 136 bytes\n");
    EXPECT_TRUE(log->Contains("Cloud store: its file was read"));
    EXPECT_TRUE(log->Contains("Cloud store: Cloud_SaveData wrote the file"));

    // The Base64 form is taken from the file, as it would give the secret away just as well as the
    // plain text.
    const std::string packet = StoreFile()["saveData_0"].asString();
    ASSERT_FALSE(packet.empty());
    for (const std::string& text : {saved, read, AllLines()})
    {
        EXPECT_EQ(text.find(secret), std::string::npos);
        // Four Base64 characters stand for three bytes, so the 24 characters from position 4 cover
        // bytes 3 to 20, which includes the whole secret at 4 to 19.
        EXPECT_EQ(text.find(packet.substr(4, 24)), std::string::npos);
    }
}

TEST_F(CloudBackupTest, SwitchedOffEverySaveAndLoadFailsWithTheNotSupportedLine)
{
    // A well-formed store with three bytes in one packet, so a failing load is due to the switch
    // and not to the contents.
    WriteText(kStoreFile, R"({"NumBytes": 3, "saveData_0": "AAAA"})");
    // Parsed before the set-up call, so the backup is set up with the switch already off.
    settings.Parse("cloud_backup = 0\n");
    iCloudTollamerLoginBackup_Init();
    EXPECT_FALSE(iCloud_IsAvailable());
    // Unlike a damaged file, the switch leaves no observer behind, which is why the later file
    // changes in this test go unnoticed.
    EXPECT_FALSE(SyncCallback::SharedSingleton().IsObserving());

    const std::vector<uint8_t> bytes = Pattern(136, 9);
    // Lambdas without captures turn into plain function pointers, so the three calls fit one
    // signature. The bytes matter to the save alone; the other two ignore them.
    const struct
    {
        const char* name;
        bool (*call)(const std::vector<uint8_t>&);
        const char* line;
    } operations[] = {
        {"save", [](const std::vector<uint8_t>& b) { return Save(b); }, " cloud not supported.\n"},
        {"load", [](const std::vector<uint8_t>&) { return Load() != nullptr; }, " not loading, cloud not supported\n"},
        {"clear", [](const std::vector<uint8_t>&) { return iCloud_ClearData(); }, " cloud not supported.\n"},
    };
    // The first round runs against the store as set up, the second after the file was changed and
    // the program became active.
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& operation : operations)
        {
            bool done = true;
            const std::string out = Printed([&] { done = operation.call(bytes); });
            EXPECT_FALSE(done) << operation.name;
            EXPECT_NE(out.find(operation.line), std::string::npos) << operation.name << ": " << out;
        }
        // A change to the file does not switch it on.
        WriteText(kStoreFile, R"({"NumBytes": 3, "saveData_0": "AQID"})");
        ApplicationEvents::GetInstance().RaiseBecomeActive();
        EXPECT_FALSE(iCloud_IsAvailable());
    }
    EXPECT_FALSE(log->Contains("Cloud store: its file changed"));
    // The text written by the test itself, unchanged: no refused save or clear in the second round
    // touched the file.
    EXPECT_EQ(ReadText(kStoreFile), R"({"NumBytes": 3, "saveData_0": "AQID"})");
}

TEST_F(CloudBackupTest, AHostileStoreIsRefusedWithItsReasonAndLeftAsItIs)
{
    // A full packet and a short one, both valid, so that the cases using them fail on the count or
    // on a missing number and not on the encoding.
    const std::string p3968 = Base64Of(Pattern(3968, 1));
    const std::string p64 = Base64Of(Pattern(64, 2));
    // The cases follow the steps of a load: first the count (range, type, absent or 0), then
    // whether a packet is there, whether it decodes, and whether its size fits. 5600 characters
    // decode to 4200 bytes, above the 3968 limit; with a count of 4000, a full first packet leaves
    // 32 bytes, so 64 are too many.
    const struct
    {
        std::string text;
        const char* line;
    } cases[] = {
        {R"({"NumBytes": 70000, "saveData_0": "AAAA"})", " NumBytes was bad when read from store"},
        {R"({"NumBytes": -1, "saveData_0": "AAAA"})", " NumBytes was bad when read from store"},
        {R"({"NumBytes": "136", "saveData_0": "AAAA"})", " NumBytes was bad when read from store"},
        {R"({"NumBytes": 136.5, "saveData_0": "AAAA"})", " NumBytes was bad when read from store"},
        {R"({"NumBytes": 1e30, "saveData_0": "AAAA"})", " NumBytes was bad when read from store"},
        {R"({"NumBytes": [136], "saveData_0": "AAAA"})", " NumBytes was bad when read from store"},
        {R"({"saveData_0": "AAAA"})", " Zero bytes in store. not loading"},
        {R"({"NumBytes": 0, "saveData_0": "AAAA"})", " Zero bytes in store. not loading"},
        {R"({"NumBytes": 136})", " data packet saveData_0 was not found"},
        {R"({"NumBytes": 136, "saveData_0": 5})", " error getting bytes for packet saveData_0"},
        {R"({"NumBytes": 136, "saveData_0": "not base64 !"})", " error getting bytes for packet saveData_0"},
        {R"({"NumBytes": 136, "saveData_0": ""})", " error getting bytes for packet saveData_0"},
        {R"({"NumBytes": 8000, "saveData_0": ")" + std::string(5600, 'A') + R"("})",
         " packet_length is invalid: 4200"},
        // A packet longer than the bytes still expected is refused, not cut.
        {R"({"NumBytes": 3, "saveData_0": "AAAAAA=="})",
         " packet saveData_0 holds 4 bytes, more than the 3 still expected"},
        {R"({"NumBytes": 4000, "saveData_0": ")" + p3968 + R"(", "saveData_1": ")" + p64 + R"("})",
         " packet saveData_1 holds 64 bytes, more than the 32 still expected"},
        {R"({"NumBytes": 4100, "saveData_0": ")" + p3968 + R"(", "saveData_2": ")" + p64 + R"("})",
         " data packet saveData_1 was not found"},
    };
    for (const auto& c : cases)
    {
        WriteText(kStoreFile, c.text);
        // Set up again for each case, so that the backup reads the text just written.
        iCloudTollamerLoginBackup_Init();
        // The files are valid JSON objects, so the backup itself is usable. Refusing the buffer is
        // the job of the load.
        ASSERT_TRUE(iCloud_IsAvailable()) << c.text;
        std::unique_ptr<std::vector<uint8_t>> loaded;
        const std::string out = Printed([&] { loaded = Load(); });
        EXPECT_EQ(loaded, nullptr) << c.text;
        // The line end is part of the search, so that the message must stop there: 4200 would
        // otherwise also be found in 42000.
        EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << c.text << "\n" << out;
        EXPECT_EQ(ReadText(kStoreFile), c.text);
    }

    // Short packets before the last are taken as they are.
    WriteText(kStoreFile, R"({"NumBytes": 67, "saveData_0": "AQID", "saveData_1": ")" + p64 + R"("})");
    iCloudTollamerLoginBackup_Init();
    const auto loaded = Load();
    ASSERT_NE(loaded, nullptr);
    // 3 bytes from AQID and 64 from the second packet make exactly the 67 announced. The order is
    // checked through the first three bytes, 1, 2 and 3.
    EXPECT_EQ(loaded->size(), 67u);
    EXPECT_EQ((std::vector<uint8_t>(loaded->begin(), loaded->begin() + 3)), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(CloudBackupTest, AFailedWriteReportsFailureAndKeepsTheEarlierBuffer)
{
    iCloudTollamerLoginBackup_Init();
    const std::vector<uint8_t> first = Pattern(136, 1);
    ASSERT_TRUE(Save(first));
    const std::string before = ReadText(kStoreFile);
    // The store writes through a temporary file beside it: a folder of
    // that name makes every write fail.
    std::filesystem::create_directory(PathOf(std::string(kStoreFile) + "tmp"));

    // Longer than the first buffer, so a partly applied save would show as extra packets or a
    // different count.
    EXPECT_FALSE(Save(Pattern(8000, 2)));
    EXPECT_FALSE(iCloud_ClearData());
    EXPECT_TRUE(log->Contains("Cloud store: Cloud_SaveData could not write the file"));
    EXPECT_TRUE(log->Contains("Cloud store: Cloud_ClearData could not write the file"));
    EXPECT_EQ(ReadText(kStoreFile), before);
    // The values in memory must match the file again: neither the 8000 bytes nor the clear may be
    // visible after their write failed.
    const auto loaded = Load();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*loaded, first);
}

TEST_F(CloudBackupTest, WithoutAWritableSaveFolderTheBackupIsNotUsable)
{
    // Set-up tries out the folder with a probe file. A directory that already has this name makes
    // the attempt fail, also when the tests run as root, where removing write permission would not
    // help.
    std::filesystem::create_directory(PathOf("CloudKeyValueStore.probetmp"));
    iCloudTollamerLoginBackup_Init();
    EXPECT_FALSE(iCloud_IsAvailable());
    EXPECT_TRUE(log->Contains("Cloud store: the save folder cannot be written"));
    // Removed so that the second half fails for one reason only, the missing mount.
    std::filesystem::remove(PathOf("CloudKeyValueStore.probetmp"));

    FileSystemRegistry::GetInstance().UnmountAll();
    iCloudTollamerLoginBackup_Init();
    EXPECT_FALSE(iCloud_IsAvailable());
    EXPECT_EQ(iCloud_GetDefaultStore(), nullptr);
    EXPECT_TRUE(log->Contains("Cloud store: no save folder"));
}

TEST_F(CloudBackupTest, AChangeNoticeEnablesTheBackupOnlyAfterAGoodRead)
{
    // Cut off after the colon, so it is not valid JSON. The backup stays off, but it observes the
    // file, and so a later good version can enable it without a new set-up.
    const std::string damaged = R"({"NumBytes": 3, "saveData_0": )";
    WriteText(kStoreFile, damaged);
    iCloudTollamerLoginBackup_Init();
    ASSERT_FALSE(iCloud_IsAvailable());
    EXPECT_TRUE(log->Contains("Cloud store: its file could not be read"));
    ASSERT_TRUE(SyncCallback::SharedSingleton().IsObserving());

    // Nothing changed: nothing happens.
    log->Clear();
    ApplicationEvents::GetInstance().RaiseBecomeActive();
    EXPECT_FALSE(log->Contains("Cloud store: its file changed"));

    // Another damaged version: noticed, but the backup stays off.
    WriteText(kStoreFile, damaged + " ");
    // The added space makes the file differ while it stays just as unreadable.
    ApplicationEvents::GetInstance().RaiseBecomeActive();
    EXPECT_TRUE(log->Contains("Cloud store: its file changed"));
    EXPECT_FALSE(log->Contains("switched on again"));
    EXPECT_FALSE(iCloud_IsAvailable());
    // The game is told about readable changes only. After this notice there would be nothing new
    // for it to load.
    EXPECT_EQ(HookGame::changes, 0);
    // ... and is not noticed again until it changes once more.
    log->Clear();
    ApplicationEvents::GetInstance().RaiseBecomeActive();
    EXPECT_FALSE(log->Contains("Cloud store: its file changed"));

    // A good version enables it, and its buffer is read.
    WriteText(kStoreFile, R"({"NumBytes": 3, "saveData_0": "AQID"})");
    // This one notice does three things: it reads the file, switches the backup on and calls the
    // game's hook once.
    ApplicationEvents::GetInstance().RaiseBecomeActive();
    EXPECT_TRUE(log->Contains("Cloud store: switched on again"));
    EXPECT_TRUE(log->Contains("Cloud store: its file changed (another copy of the game saved)"));
    EXPECT_EQ(HookGame::changes, 1);
    ASSERT_TRUE(iCloud_IsAvailable());
    const auto loaded = Load();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*loaded, (std::vector<uint8_t>{1, 2, 3}));

    // The backup's own saves are not changes from outside.
    log->Clear();
    // A save has to update what the observer remembers of the file. Otherwise the next activation
    // would report the program's own write and make the game load it back.
    ASSERT_TRUE(Save(Pattern(10, 4)));
    ApplicationEvents::GetInstance().RaiseBecomeActive();
    EXPECT_FALSE(log->Contains("Cloud store: its file changed"));
}

TEST_F(CloudBackupTest, ASecondProcessSaveReachesTheRunningStoreWithinASecondOfFrames)
{
    iCloudTollamerLoginBackup_Init();
    ASSERT_TRUE(Save(Pattern(136, 1)));
    ApplicationEvents& events = ApplicationEvents::GetInstance();

    for (int round = 0; round < 2; ++round)
    {
        // In round 0 the other process saves 136 bytes like this one, so the change cannot be told
        // by the buffer's length. Round 1 saves 8000 bytes, which also brings in new packets.
        const std::vector<uint8_t> theirs = Pattern(round == 0 ? 136 : 8000, static_cast<uint8_t>(50 + round));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child ends with _exit, which skips destructors and exit handlers. It must not return
        // into the test, or it would run TearDown on the folder the parent still uses. Its exit
        // code is 0 only if the save worked.
        if (child == 0)
        {
            // Another copy of the program on the same save folder.
            iCloudTollamerLoginBackup_Init();
            ::_exit(iCloud_IsAvailable() && Save(theirs) ? 0 : 1);
        }
        ASSERT_EQ(PelvaneTest::WaitForChildExit(child, 60000), 0) << "the second process did not save in time";
        // Cleared after the child has ended, so the lines checked below belong to this round.
        log->Clear();

        if (round == 0)
        {
            // Until the change is noticed, a save of this copy would lose
            // the other's values: refused.
            EXPECT_FALSE(Save(Pattern(20, 9)));
            EXPECT_TRUE(log->Contains("another process changed the file"));
            log->Clear();
            // Looked at once a second of frames.
            events.RaisePostUpdate(0.5f);
            EXPECT_FALSE(log->Contains("Cloud store: its file changed")) << "looked before a second passed";
            events.RaisePostUpdate(0.5f);
        }
        else
        {
            // ... and whenever the program becomes active.
            events.RaiseBecomeActive();
        }
        EXPECT_TRUE(log->Contains("Cloud store: its file changed")) << round;
        EXPECT_TRUE(log->Contains("Cloud store: its file changed")) << round;
        EXPECT_TRUE(log->Contains("Cloud store: its file changed (another copy of the game saved)")) << round;
        // The backup was usable all along. This line belongs to a backup that was off because of
        // an unreadable file.
        EXPECT_FALSE(log->Contains("switched on again")) << round;
        // One call of the hook per foreign save: 1 after the first round and 2 after the second,
        // so the refused save and the early look did not count.
        EXPECT_EQ(HookGame::changes, round + 1);
        const auto loaded = Load();
        ASSERT_NE(loaded, nullptr) << round;
        EXPECT_EQ(*loaded, theirs) << round;
    }
    // Once noticed, this copy saves again.
    EXPECT_TRUE(Save(Pattern(20, 9)));
}

} // namespace
