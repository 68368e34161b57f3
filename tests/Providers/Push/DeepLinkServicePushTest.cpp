// Push deep links: numbered options through the key mapping and whitelist,
// the notification id, the launch notification delivered once.
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Push/DeepLinkService_Push.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkOptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Pelvane;

namespace
{

// Feeds hand-built push notifications to a DeepLinkService_Push and checks which option sets come
// out at its callback. The fixture writes a small configuration to a temporary folder, mounts it
// and loads it through a ServiceManager, which each test hands to the service it builds.
// Notification() makes the input, Record() appends what the service delivers to the shared vector
// below, and the tests read it there. That vector outlives a single test, so SetUp empties it.
std::vector<DeepLinkOptions> calls;

void Record(const DeepLinkOptions& options)
{
    calls.push_back(options);
}

// With the default empty id no "id" entry is stored at all, which differs from storing an empty
// text. A number given twice keeps the later text.
PushNotificationData Notification(std::initializer_list<std::pair<long, const char*>> options, const char* id = "")
{
    PushNotificationData notification;
    for (const auto& [number, text] : options)
        notification.options[number] = AsciiString(text);
    if (id[0] != '\0')
        notification.namedValues[AsciiString("id")] = AsciiString(id);
    return notification;
}

class DeepLinkServicePushTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls.clear();
        root = std::filesystem::temp_directory_path() / ("pushlinks-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "services");
        std::ofstream(root / "services" / "ServiceManager.xml") << "<serviceManager/>\n";
        // Only key 5 is configured here, so the names expected for 1 to 4 do not come from this
        // file.
        std::ofstream(root / "services" / "Provider_Push.xml")
            << "<provider><IDeepLinkService><keyMapping key=\"5\" value=\"openScreen\"/>"
               "<whitelistItem value=\"startGame\"/></IDeepLinkService></provider>\n";
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* data = new NativeFileSystem;
        data->SetRoot(root.c_str(), true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        manager.Initialise("services", "1.0.0");
    }

    void TearDown() override
    {
        // The launch notification is kept outside the fixture; one that a test left undelivered
        // would otherwise reach the next test's service.
        ClearLaunchPushNotification();
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
    ServiceManager manager;
};

} // namespace

TEST_F(DeepLinkServicePushTest, OptionsPassByMappingAndWhitelist)
{
    DeepLinkService_Push service(&manager);
    ASSERT_TRUE(service.Initialise());
    const struct
    {
        PushNotificationData notification;
        DeepLinkOptions::Values expected;
    } cases[] = {
        {Notification({{1, "A"}, {2, "B"}}), {{"openScreen", "A"}, {"highlightItem", "B"}}},
        {Notification({{2, "A"}, {9, "B"}}), {{"highlightItem", "A"}}},
        // The configured key 5 maps too; a later entry replaces an earlier.
        {Notification({{1, "A"}, {5, "C"}}), {{"openScreen", "C"}}},
        {Notification({{3, "25"}, {4, "40001"}}, "7"),
         {{"giveCurrency", "25"}, {"giveItem", "40001"}, {kDeepLinkNotificationIdOption, "7"}}},
        // A whitelisted name no number maps to never appears; nothing passes,
        // nothing is called, and the id alone is no deep link.
        {Notification({{9, "x"}}, "8"), {}},
        {Notification({}), {}},
    };
    service.SetDeepLinkActionCallback(&Record);
    for (const auto& c : cases)
    {
        calls.clear();
        const bool gift = service.PushReceivedCallback(c.notification);
        if (c.expected.empty())
        {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].GetValues(), c.expected);
        // The sum is taken before the comparison: options 3 and 4 together give 1 + 1 > 0, so a
        // gift is reported, while openScreen alone gives 0.
        EXPECT_EQ(gift, c.expected.count("giveCurrency") + c.expected.count("giveItem") > 0);
    }
}

TEST_F(DeepLinkServicePushTest, TheLaunchNotificationWaitsForTheCallbackAndComesOnce)
{
    SetLaunchPushNotification(Notification({{1, "X"}}));
    DeepLinkService_Push service(&manager);
    ASSERT_TRUE(service.Initialise());
    // Initialise alone must not use the notification up: with no callback set there is nobody to
    // receive it.
    EXPECT_TRUE(calls.empty());
    service.SetDeepLinkActionCallback(&Record);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(*calls[0].Find("openScreen"), "X");
    // A second delivery here would mean that the first had left the notification in place.
    service.SetDeepLinkActionCallback(&Record);
    EXPECT_EQ(calls.size(), 1u);
}
