// The file systems the game application mounts: the eight mounts in their
// order and priorities, the cache folder named after the packed version,
// the encrypted fruit archive opened with the password of the settings, and
// the deletion of another version's cache folder.
#include "Game/App/GameApplication.h"

#include "Core/Log.h"
#include "Core/Shell/Device.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Platform/Shell/DeviceLinux.h"
#include "ZipPack.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

namespace fs = std::filesystem;

// The length passed to the hash leaves out the terminating zero, so an id made here equals the
// GetId() of a file system mounted under the same name.
uint32_t Id(const char* name)
{
    return HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// Parent folders are made first, since opening a stream creates none. The temporary stream closes
// at the end of its statement, so the whole text is on disk when the call returns.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives the same empty string as an empty one, so a check on the
// content has to expect some text.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes of path as the mounted file systems give them (id 0: the first
// by priority), "" when none has it.
std::string Load(const char* path, uint32_t id = 0)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    bool owns = false;
    // Failure gives "" as well, so a test that expects "" also has to show by another check that
    // the mount exists.
    if (!FileSystemRegistry::GetInstance().LoadFile(path, data, size, id, owns))
        return std::string();
    std::string text(reinterpret_cast<const char*>(data), size);
    // The text is already copied into the string. The buffer is freed only when the call handed it
    // over; otherwise it still belongs to the file system.
    if (owns)
        delete[] data;
    return text;
}

// A null password is passed on as it is, for a plain archive. The ASSERT inside leaves only this
// helper: the calling test is marked failed but runs on.
void Pack(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& files,
          const char* password = nullptr)
{
    std::vector<ZipPackEntry> entries;
    for (const auto& [name, text] : files)
        entries.push_back({name, std::string(), std::vector<uint8_t>(text.begin(), text.end())});
    ZipPackOptions options;
    options.password = password;
    std::string error;
    ASSERT_TRUE(PackEntries(archive.c_str(), entries, options, error)) << error;
}

// The content password the program ships with: the data folder's settings.
std::string ShippedPassword()
{
    // Reads straight from disk, not through the registry, so SetUp can call it while nothing is
    // mounted.
    Settings shipped;
    shipped.Parse(ReadText(fs::path(KIVASTOREL_DATA_DIR) / "Config/settings.cfg").c_str());
    return shipped.GetString(GameApplication::kContentPasswordSetting).CStr();
}

// The log sink is a plain function and can carry no state, so it reaches the test's list through
// this pointer. While it is null, lines are dropped.
std::vector<std::string>* capturedLog = nullptr;

void CaptureLog(LogLevel, const char* line)
{
    if (capturedLog != nullptr)
        capturedLog->push_back(line);
}

// A bundle, a save folder and a caches folder in a temporary folder, the
// settings the data folder ships with, and a device whose display density
// the test chooses.
class GameFileSystems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time in separate
        // folders. A folder left by an earlier run under the same name is removed next.
        root = fs::temp_directory_path() / ("kivastorel-mounts-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        bundle = root / "bundle";
        documents = root / "documents";
        caches = root / "caches";
        for (const fs::path& folder : {bundle, documents, caches})
            fs::create_directories(folder);
        password = ShippedPassword();
        // Only the password line goes into these settings, so the application meets no other
        // setting of the data folder here.
        settings.Parse((std::string(GameApplication::kContentPasswordSetting) + " = " + password).c_str());
        Settings::SetInstance(&settings);
        UseDevice(false);
    }

    // Mounts go first, while their files still exist. The device and the settings are fixture
    // members that others reach by raw pointer, so those pointers are cleared before the members
    // are destroyed.
    void TearDown() override
    {
        FileSystemRegistry::GetInstance().UnmountAll();
        Device::SetPlatform(nullptr);
        Settings::SetInstance(nullptr);
        fs::remove_all(root);
    }

    // SetUp chooses the normal display. A test that needs the "retina" mount calls this again with
    // true before it mounts, because the mounts are decided then.
    void UseDevice(bool highDensity)
    {
        device = std::make_unique<DeviceLinux>(documents.c_str(), "", "phone");
        device->SetHighDensityDisplay(highDensity);
        Device::SetPlatform(device.get());
    }

    void Mount(GameApplication& app, const fs::path& cachesPath)
    {
        app.CreateFileSystems(bundle.c_str(), documents.c_str(), cachesPath.c_str());
    }

    // Keeps the registry's own order, so comparing with a list checks the order of the mounts as
    // well as which ones exist.
    std::vector<uint32_t> MountedIds() const
    {
        std::vector<uint32_t> ids;
        for (const IFileSystem* mounted : FileSystemRegistry::GetInstance().GetMounted())
            ids.push_back(mounted->GetId());
        return ids;
    }

    fs::path root;
    fs::path bundle;
    fs::path documents;
    fs::path caches;
    std::string password;
    Settings settings;
    std::unique_ptr<DeviceLinux> device;
};

TEST_F(GameFileSystems, TheShippedPasswordIsSeventyTwoPrintableCharacters)
{
    // Checked first because an empty password would pass the loop below without testing a
    // character.
    ASSERT_EQ(password.size(), 72u);
    for (char c : password)
        EXPECT_TRUE(std::isgraph(static_cast<unsigned char>(c))) << "character " << int(c);
}

TEST_F(GameFileSystems, EightMountsByPriorityThenMountOrder)
{
    // Each name is put in two places with different text, so the text that comes back tells which
    // mount answered.
    WriteText(bundle / "shared.txt", "base");
    WriteText(documents / "shared.txt", "save");
    Pack(bundle / "kivastorelHD.zip", {{"models/fruit/apple_single.mmd", "content"}, {"art.txt", "content"}});
    Pack(bundle / "kivastorelHDRetina.zip", {{"art.txt", "retina"}});
    Pack(bundle / "fruit.bin", {{"fruit/", ""}, {"fruit/pear.txt", "sealed pear"}}, password.c_str());
    UseDevice(true);

    // Whatever was mounted before goes.
    auto* stale = new NativeFileSystem();
    // Its id is not in the expected list, so the comparison below fails if this mount survives.
    FileSystemRegistry::GetInstance().Mount(stale, Id("data"), 0);

    GameApplication app;
    Mount(app, caches);
    // "save" and "retina" share priority 2, and "save" leads because it is mounted earlier.
    const std::vector<uint32_t> expected = {Id("save"),    Id("retina"),  Id("cache"), Id("rootCache"),
                                            Id("saveBin"), Id("content"), Id("base"),  Id("zip")};
    EXPECT_EQ(MountedIds(), expected);

    EXPECT_EQ(Load("shared.txt"), "save") << "\"save\" (2) over \"base\" (0)";
    EXPECT_EQ(Load("shared.txt", Id("base")), "base");
    EXPECT_EQ(Load("art.txt"), "retina") << "\"retina\" (2) over \"content\" (1)";
    EXPECT_EQ(Load("art.txt", Id("content")), "content");
    EXPECT_TRUE(Fruit::ModelFileExists("models/fruit/apple_single.mmd"));
    // Packed as "fruit/pear.txt" but asked for as "pear.txt": the "zip" mount looks inside the
    // archive's fruit folder.
    EXPECT_EQ(Load("pear.txt", Id("zip")), "sealed pear") << "decrypted with the password of the settings";
}

TEST_F(GameFileSystems, OptionalMountsNeedTheirFilesTheDisplayAndACachesPath)
{
    Pack(bundle / "kivastorelHD.zip", {{"art.txt", "content"}});
    GameApplication app;
    app.CreateFileSystems(bundle.c_str(), documents.c_str(), "");
    // Of the eight, "retina", "cache", "rootCache" and "zip" drop out; the other four keep their
    // relative order.
    const std::vector<uint32_t> expected = {Id("save"), Id("saveBin"), Id("content"), Id("base")};
    EXPECT_EQ(MountedIds(), expected) << "no caches path, no high-density display, no fruit.bin";
    EXPECT_EQ(Load("art.txt"), "content");
}

TEST_F(GameFileSystems, AWrongFruitPasswordReadsNothingAndNoPasswordIsLogged)
{
    const std::string other = "another password entirely, 72 characters would be the shipped one's";
    Pack(bundle / "fruit.bin", {{"fruit/pear.txt", "sealed pear"}}, other.c_str());
    std::vector<std::string> log;
    capturedLog = &log;
    const LogSink previous = SetLogSink(&CaptureLog);
    {
        GameApplication app;
        Mount(app, caches);
        // The mount is made even with the wrong password; it is the read that fails. Without this
        // check, the empty result below could just mean that no archive was mounted.
        EXPECT_NE(FileSystemRegistry::GetInstance().Find(Id("zip")), nullptr);
        EXPECT_EQ(Load("pear.txt", Id("zip")), "");
    }
    // The old sink returns before the pointer is cleared and the list goes out of scope.
    SetLogSink(previous);
    capturedLog = nullptr;
    for (const std::string& line : log)
    {
        EXPECT_EQ(line.find(password), std::string::npos) << line;
        EXPECT_EQ(line.find(other), std::string::npos) << line;
    }
}

TEST_F(GameFileSystems, TheCacheFolderIsNamedAfterThePackedVersion)
{
    GameApplication app;
    // Set before mounting, since the cache folder's name is taken from the version at that moment.
    app.SetVersion("1.8.8");
    ASSERT_EQ(app.GetVersionNumber(), 18080);
    EXPECT_EQ(GameApplication::CacheFolderName(app.GetVersionNumber()), "cache18080/");
    Mount(app, caches);
    auto* cache = dynamic_cast<NativeFileSystem*>(FileSystemRegistry::GetInstance().Find(Id("cache")));
    ASSERT_NE(cache, nullptr);
    // Paths compare element by element and a trailing slash counts as one, so the root must be
    // held without the slash that CacheFolderName ends with.
    EXPECT_EQ(fs::path(cache->GetRoot().CStr()), fs::absolute(caches / "cache18080"));
    EXPECT_TRUE(fs::is_directory(caches / "cache18080"));
}

TEST_F(GameFileSystems, OnlyAnotherRecordedVersionsCacheFolderIsDeleted)
{
    WriteText(caches / "cache18070/sounds/old.raw", "old");
    WriteText(caches / "cache18080/sounds/new.raw", "new");
    WriteText(caches / "cache0/kept.raw", "zero");
    GameApplication app;
    app.SetVersion("1.8.8");
    Mount(app, caches);

    struct Case
    {
        int32_t recorded;
        bool deleted;
    };
    // The order matters: 18070 is deleted the first time and gives false the second, its folder
    // being gone. 0 and the running 18080 give false although both folders exist.
    for (const Case& c : {Case{0, false}, Case{18080, false}, Case{18070, true}, Case{18070, false}})
        EXPECT_EQ(GameApplication::DeleteOtherVersionCache(c.recorded, 18080), c.deleted) << c.recorded;
    EXPECT_FALSE(fs::exists(caches / "cache18070"));
    EXPECT_EQ(ReadText(caches / "cache18080/sounds/new.raw"), "new") << "the running version's folder stays";
    EXPECT_TRUE(fs::exists(caches / "cache0/kept.raw")) << "version 0 deletes nothing";
}

TEST_F(GameFileSystems, TheBuiltContentArchiveHoldsTheFruitModels)
{
    GameApplication app;
    // The built data folder serves as the bundle, while saves and caches stay in the temporary
    // folder.
    app.CreateFileSystems(KIVASTOREL_DATA_DIR, documents.c_str(), caches.c_str());
    EXPECT_TRUE(Fruit::ModelFileExists("models/fruit/apple_single.mmd"));
    EXPECT_TRUE(Fruit::ModelFileExists("Models/Fruit/Apple_single.mmd")) << "found whatever the case";
    // A name that no archive holds shows that the check doesn't simply say yes to everything.
    EXPECT_FALSE(Fruit::ModelFileExists("models/fruit/quince_single.mmd"));
}

TEST_F(GameFileSystems, TheSaveFolderHoldsTheSaveContainer)
{
    GameApplication app;
    Mount(app, caches);
    // Looked up by the constant of the save code, not by a literal, so the test fails if the mount
    // and the save code stop agreeing on the name.
    ASSERT_NE(FileSystemRegistry::GetInstance().Find(Id(kSaveFileSystemName)), nullptr);
    EXPECT_FALSE(fs::exists(documents / "save2.bin")) << "nothing written before a save";
}

} // namespace
