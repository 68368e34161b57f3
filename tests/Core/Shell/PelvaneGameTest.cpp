/*
 * Covers the game base class, the device property table and the frame clock, all of which keep
 * static state. FakeDevice supplies the device's answers, DeviceProperties::Build copies them into
 * the table, and FrameClock::Initialise triggers that build along with a reseed of the global
 * random numbers. Because the state outlives a test, each test that installs a platform or factory
 * removes it again.
 */
#include "Core/Math/RandomGenerator.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Shell/PelvaneGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Pelvane;

namespace
{

// Gives the two overrides empty bodies, so the tests see the base class's own behaviour.
class BareGame : public PelvaneGame
{
public:
    void SystemInit(int32_t, int32_t) override {}
    void GameInit(int32_t, int32_t) override {}
};

// The second and third components are read like decimal digits and padded on the right: "1.8.8"
// gives 80 and 80, so 1 * 10000 + 80 * 100 + 80 = 18080. "1.2.34" gives 20 and 34, so 12034. By
// this rule 1.10 ranks below 1.9, so ordering needs CompareVersions instead.
TEST(PelvaneGame, VersionKeepsTheReleaseNumberingForDisplay)
{
    struct Case
    {
        const char* text;
        const char* versionString;
        int32_t number;
    };
    const Case cases[] = {
        {"1.8.8", "0001.80.80", 18080}, {"2.10.3", "0002.10.30", 21030}, {"1.0.0", "0001.00.00", 10000},
        {"3", "0003.00.00", 30000},     {"1.2.34", "0001.20.34", 12034}, {"1.25", "0001.25.00", 12500},
    };
    BareGame game;
    EXPECT_STREQ(game.GetVersionText(), "1.0.0");
    for (const Case& c : cases)
    {
        game.SetVersion(c.text);
        EXPECT_STREQ(game.GetVersionString(), c.versionString) << c.text;
        EXPECT_EQ(game.GetVersionNumber(), c.number) << c.text;
        EXPECT_STREQ(game.GetVersionText(), c.text);
        EXPECT_STREQ(game.GetDeviceModel(), "IPHONE");
        EXPECT_TRUE(game.HasVersion());
    }
}

// Components compare as numbers, so 9 comes before 10. Missing ones count as zero, which makes
// "1.8" equal "1.8.0", and null equals an empty text.
TEST(PelvaneGame, VersionsAreOrderedComponentByComponent)
{
    EXPECT_LT(PelvaneGame::CompareVersions("1.9.0", "1.10.0"), 0);
    EXPECT_GT(PelvaneGame::CompareVersions("1.10.0", "1.9.0"), 0);
    EXPECT_EQ(PelvaneGame::CompareVersions("1.8", "1.8.0"), 0);
    EXPECT_LT(PelvaneGame::CompareVersions("4.2", "10.0"), 0); // as text "4.2" > "10.0"
    EXPECT_GT(PelvaneGame::CompareVersions("6.0.1", "6.0"), 0);
    EXPECT_EQ(PelvaneGame::CompareVersions(nullptr, ""), 0);
}

TEST(PelvaneGame, TextFieldsAreCutToTheirCapacity)
{
    BareGame game;
    // Has to be longer than each of the three capacities. A capacity includes the terminating
    // zero, so the longest text kept is one character shorter.
    const std::string longText(200, '7');
    game.SetVersion(longText.c_str());
    EXPECT_EQ(strlen(game.GetVersionText()), PelvaneGame::VersionTextCapacity - 1);
    game.SetLanguage(longText.c_str());
    EXPECT_EQ(strlen(game.GetLanguageCode()), PelvaneGame::LanguageCapacity - 1);
    game.SetDeviceInfo(longText.c_str(), true);
    EXPECT_EQ(strlen(game.GetDeviceModel()), PelvaneGame::DeviceModelCapacity - 1);
    EXPECT_TRUE(game.IsFastHardware());
    game.SetLanguage(nullptr);
    EXPECT_STREQ(game.GetLanguageCode(), "");
}

TEST(PelvaneGame, BaseDefaults)
{
    BareGame game;
    EXPECT_TRUE(game.ShouldRenderAtHalfFrames("iPhone 3G", "4.0"));
    EXPECT_FALSE(game.ShouldRenderAtHalfFrames("iPhone 4", "4.0"));
    EXPECT_FALSE(game.ShouldRenderAtHalfFrames(nullptr, nullptr));
    EXPECT_EQ(game.GetTargetFrameRate("x", "y"), 60.0);
    EXPECT_EQ(game.GetOrientation(), 3);
    EXPECT_TRUE(game.DeferPresent());
    EXPECT_FALSE(game.WantsBackgroundFrames());
}

TEST(PelvaneGame, InstanceComesFromTheFactoryOnce)
{
    // Static so that the lambda can count without a capture, which it needs in order to convert to
    // a plain function pointer.
    static int made = 0;
    PelvaneGame::SetFactory(nullptr);
    EXPECT_EQ(PelvaneGame::GetInstance(), nullptr);
    PelvaneGame::SetFactory([]() -> PelvaneGame* {
        ++made;
        return new BareGame();
    });
    PelvaneGame* first = PelvaneGame::GetInstance();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(PelvaneGame::Get(), first);
    PelvaneGame::NotifyICloudChanged();
    EXPECT_EQ(made, 1);
    PelvaneGame::DestroyInstance();
    // The factory is still installed here, so the null shows that Peek only looks and does not
    // create an instance as GetInstance does.
    EXPECT_EQ(PelvaneGame::Peek(), nullptr);
    PelvaneGame::SetFactory(nullptr);
}

// A device whose answers the test sets.
class FakeDevice : public IDevicePlatform
{
public:
    // The getters return pointers into these strings, so changing a string can invalidate a
    // pointer handed out earlier.
    std::string model = "TestModel1,1";
    std::string version = "12";
    std::string id = "";
    bool tablet = false;
    const char* GetPlatform() override { return model.c_str(); }
    const char* GetPlatformString() override { return model.c_str(); }
    const char* GetSystemVersion() override { return version.c_str(); }
    const char* GetLanguage() override { return "en"; }
    const char* GetCountryCode() override { return "GB"; }
    const char* GetLocaleIdentifier() override { return "en_GB"; }
    bool IsTablet() override { return tablet; }
    bool IsRetina() override { return false; }
    bool IsFastHardware() override { return true; }
    bool CanUseDisplayLink() override { return true; }
    // An empty id stands for a device without one: the answer is false and out is left untouched.
    bool GetSharedDeviceId(std::string& out) override
    {
        if (id.empty())
            return false;
        out = id;
        return true;
    }
};

class DevicePropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override { Device::SetPlatform(&device); }
    // Runs before the device member is destroyed, so Device never keeps a pointer to a dead
    // platform.
    void TearDown() override
    {
        Device::SetPlatform(nullptr);
        DeviceProperties::Free();
    }
    FakeDevice device;
};

TEST_F(DevicePropertiesTest, BuildFillsTheTableFromTheDevice)
{
    device.id = "0123";
    DeviceProperties::Build();
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::DeviceIdentifier), "0123");
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::HardwareModel), "TestModel1,1");
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::SystemVersion), "12");
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::CountryCode), "GB");
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::LocaleIdentifier), "en_GB");
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::DeviceClass), "phone");
    // Build leaves this entry unset, and Get answers null for it. That differs from an entry set
    // to an empty text, as the device identifier is when the device has none.
    EXPECT_FALSE(DeviceProperties::Has(DeviceProperties::AdvertisingIdentifier));
    EXPECT_EQ(DeviceProperties::Get(DeviceProperties::AdvertisingIdentifier), nullptr);
}

TEST_F(DevicePropertiesTest, DeviceClassFollowsTheDevice)
{
    device.tablet = true;
    Device::SetPlatform(&device); // forgets the cached answer
    DeviceProperties::Build();
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::DeviceClass), "tablet");
    device.tablet = false;
    device.model = "iPod4,1";
    Device::SetPlatform(&device);
    DeviceProperties::Build();
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::DeviceClass), "pod");
    EXPECT_STREQ(DeviceProperties::Get(DeviceProperties::DeviceIdentifier), "");
}

// The pointer is taken before a rebuild, a Set and a Free, each of which replaces or drops the
// entry. Texts already handed out must therefore not be released with the table.
TEST_F(DevicePropertiesTest, TextsHandedOutOutliveRebuildsAndFrees)
{
    device.version = "11";
    DeviceProperties::Build();
    const char* before = DeviceProperties::Get(DeviceProperties::SystemVersion);
    device.version = "12";
    DeviceProperties::Build();
    DeviceProperties::Set(DeviceProperties::SystemVersion, "13");
    DeviceProperties::Free();
    EXPECT_FALSE(DeviceProperties::Exists());
    // A reader still holding the first answer reads it intact (ASan checks).
    EXPECT_STREQ(before, "11");
}

TEST_F(DevicePropertiesTest, FrameClockInitialiseBuildsTheTableAndRestartsRandomNumbers)
{
    device.id = "shared-id";
    // Moves the generator away from seed 0 first, so the matching number below can only come from
    // Initialise reseeding it.
    RandomGenerator::Global().Seed(12345);
    FrameClock::Initialise();
    EXPECT_TRUE(DeviceProperties::Exists());
    EXPECT_STREQ(FrameClock::GetDeviceId(), "shared-id");
    RandomGenerator fromZero;
    fromZero.Seed(0);
    EXPECT_EQ(RandomGenerator::Global().Next(), fromZero.Next());
    FrameClock::Shutdown();
    EXPECT_FALSE(DeviceProperties::Exists());
}

TEST(FrameClock, StopGatesTicksUntilInitialised)
{
    // A negative start shows that Tick wrote the elapsed time. Tick also accepts null when the
    // caller does not need it.
    float dt = -1.0f;
    FrameClock::Tick(&dt);
    EXPECT_GE(dt, 0.0f);
    EXPECT_TRUE(FrameClock::Tick(nullptr));
    FrameClock::RequestQuit();
    EXPECT_EQ(FrameClock::GetRunMode(), FrameClock::RunModeQuitRequested);
    EXPECT_TRUE(FrameClock::Tick(nullptr)); // quitting still updates
    FrameClock::Stop();
    EXPECT_FALSE(FrameClock::Tick(nullptr));
    EXPECT_FALSE(FrameClock::Tick(nullptr));
    // Initialise lifts the stop, and the Shutdown after it does not bring it back, so the last
    // Tick answers true and the clock is left running.
    FrameClock::Initialise();
    FrameClock::Shutdown();
    EXPECT_TRUE(FrameClock::Tick(nullptr));
}

} // namespace
