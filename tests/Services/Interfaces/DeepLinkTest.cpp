// Deep links by address: the game's own Provider_URL.xml read through the
// service manager, the parsing of "DeepLink?" pairs, what an address may never
// carry, and the order in which the opened-URL relay hands URLs over.
#include "Services/ServiceFixtures.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/DeepLinkService_URL.h"
#include "Services/Interfaces/OpenedUrlRelay.h"
#include "Services/Interfaces/Provider_URL.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

using Options = std::map<std::string, std::string>;

// Keeps the values of each callback in the order they arrive, so a test can check how many
// callbacks a URL caused as well as what they carried.
struct ActionRecorder
{
    void OnAction(const DeepLinkOptions& options) { calls.push_back(options.GetValues()); }
    std::vector<Options> calls;
};

// A service manager on a configuration folder with Provider_URL registered
// and initialised, its action callback recorded, and the relay ready.
class DeepLinkTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The mounted file system outlasts the single tests, so its
    // pointer is static and TearDownTestSuite hands the same one back to Unmount.
    static void SetUpTestSuite()
    {
        ServiceFakes::MountServiceFixtures();
        // The game's own data, for its "Config/Services/Provider_URL.xml".
        auto* data = new NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        gameData = data;
    }
    static void TearDownTestSuite() { FileSystemRegistry::GetInstance().Unmount(gameData); }

    // The folder decides which configuration is read: "Config/Services/" is the game's own,
    // "deeplinks" a fixture. The provider has to be registered before InitialiseProviders runs.
    // The ASSERT below leaves this helper alone and not the calling test, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    void StartManager(const char* folder)
    {
        manager.Initialise(folder, "1.0.0");
        ServiceProviders::RegisterProvider_URL(manager);
        manager.InitialiseProviders();
        aggregate = manager.GetServiceAggregate<IDeepLinkService>();
        ASSERT_NE(aggregate, nullptr);
        aggregate->SetDeepLinkActionCallback({&recorder, &ActionRecorder::OnAction});
        // The relay is shared by the whole process. Reset puts it back to holding URLs, but keeps
        // its listeners: the service has joined by now and still receives what is delivered later.
        OpenedUrlRelay::GetInstance().Reset();
    }

    // The cast relies on the name "Provider_URL" belonging to a Provider_URL. Without that
    // provider the result is null.
    DeepLinkService_URL* Service() const
    {
        auto* provider = static_cast<Provider_URL*>(manager.GetProvider("Provider_URL"));
        return provider != nullptr ? provider->GetService() : nullptr;
    }

    // Stops a held URL, or the ready state, from reaching the next test through the shared relay.
    void TearDown() override { OpenedUrlRelay::GetInstance().Reset(); }

    static inline IFileSystem* gameData = nullptr;
    ServiceManager manager;
    DeepLinkServiceAggregate* aggregate = nullptr;
    ActionRecorder recorder;
};

} // namespace

TEST_F(DeepLinkTest, TheGamesWhitelistLetsTheDefaultsAndStartGameThrough)
{
    ASSERT_NO_FATAL_FAILURE(StartManager("Config/Services/"));
    ASSERT_NE(Service(), nullptr);
    EXPECT_TRUE(Service()->IsEnabled());
    EXPECT_EQ(aggregate->GetServiceCount(), 1);
    // The two built-in keys come first and the configured "startGame" is appended after them.
    EXPECT_EQ(Service()->GetWhitelist(), (std::vector<std::string>{"openScreen", "highlightItem", "startGame"}));
}

TEST_F(DeepLinkTest, OpenedUrlsBecomeOptionsOfWhitelistedKeysOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartManager("Config/Services/"));
    // Nothing is pending yet; the call marks the game as ready, so the URLs below are delivered at
    // once instead of being held.
    OpenedUrlRelay::GetInstance().DeliverPendingUrl();
    struct Case
    {
        std::string url;
        std::vector<Options> calls; // empty: no callback
    };
    // Keys are decoded before they are compared (%53 is "S") and case matters, so "OpenScreen" is
    // dropped. An empty value in the middle costs its own pair and the one after it, while at the
    // end it is kept as "". Of a repeated key the last value wins. The "DeepLink?" marker may
    // stand further along the address, but without it, or without "=", there is no callback.
    const Case cases[] = {
        {"kivastorel://DeepLink?screen=store&item=sword", {}},
        {"kivastorel://DeepLink?open%53creen=store", {{{"openScreen", "store"}}}},
        {"kivastorel://DeepLink?openScreen=store&highlightItem=&startGame=1", {{{"openScreen", "store"}}}},
        {"kivastorel://DeepLink?openScreen=store&highlightItem=",
         {{{"openScreen", "store"}, {"highlightItem", ""}}}},
        {"kivastorel://DeepLink?startGame=1&startGame=2", {{{"startGame", "2"}}}},
        {"kivastorel://open?openScreen=store", {}},
        {"kivastorel://DeepLink?OpenScreen=store", {}},
        {"kivastorel://x/DeepLink?openScreen=the+big%2Fstore", {{{"openScreen", "the big/store"}}}},
        {"kivastorel://DeepLink?openScreen", {}},
    };
    for (const Case& c : cases)
    {
        recorder.calls.clear();
        HandleOpenedUrl(c.url.c_str());
        // Comparing the whole list also proves that a URL with several keys makes one callback,
        // not one per key.
        EXPECT_EQ(recorder.calls, c.calls) << c.url;
    }
}

TEST_F(DeepLinkTest, AnAddressNeverCarriesGiftsControlBytesOrMoreThanTwoKilobytes)
{
    ASSERT_NO_FATAL_FAILURE(StartManager("Config/Services/"));
    OpenedUrlRelay::GetInstance().DeliverPendingUrl();
    const std::string prefix = "kivastorel://DeepLink?openScreen=";
    // The prefix has 33 characters; the filler takes up the rest, so this URL is exactly
    // kMaxUrlLength long and one more "a" puts it over.
    const std::string longest = prefix + std::string(DeepLinkService_URL::kMaxUrlLength - prefix.size(), 'a');
    // The gift keys fail because no whitelisted key remains. A control byte, once decoded, refuses
    // the whole address: %00 also costs the good openScreen=store before it, and %1B counts even
    // under a key that is not whitelisted.
    const std::string refused[] = {
        "kivastorel://DeepLink?giveCurrency=1000&giveItem=sword",
        "kivastorel://DeepLink?openScreen=a%0Ab",
        "kivastorel://DeepLink?openScreen=store&highlightItem=%00",
        "kivastorel://DeepLink?openScreen=a%7F",
        "kivastorel://DeepLink?openScreen=a&other=%1B[2J",
        longest + "a",
    };
    for (const std::string& url : refused)
    {
        recorder.calls.clear();
        HandleOpenedUrl(url.c_str());
        EXPECT_TRUE(recorder.calls.empty()) << url.substr(0, 80);
    }
    recorder.calls.clear();
    HandleOpenedUrl(longest.c_str());
    ASSERT_EQ(recorder.calls.size(), 1u) << "a URL of exactly the limit is read";
    // The value arrives at full length, so a long URL is either read whole or refused, not cut.
    EXPECT_EQ(recorder.calls[0].at("openScreen").size(), longest.size() - prefix.size());
}

TEST_F(DeepLinkTest, GiftKeysAndItemsWithoutValueAreLeftOutOfAConfiguredWhitelist)
{
    ASSERT_NO_FATAL_FAILURE(StartManager("deeplinks"));
    EXPECT_EQ(Service()->GetWhitelist(), (std::vector<std::string>{"openScreen", "highlightItem", "startGame"}));

    // A folder that does not exist leaves the service without a section. Initialise still succeeds
    // and the whitelist is the two built-in keys.
    ServiceManager bare;
    bare.Initialise("no-such-folder", "1.0.0");
    DeepLinkService_URL withoutSection(&bare);
    EXPECT_TRUE(withoutSection.Initialise());
    EXPECT_EQ(withoutSection.GetWhitelist(), (std::vector<std::string>{"openScreen", "highlightItem"}));
}

TEST_F(DeepLinkTest, TheRelayHoldsTheLastUrlUntilTheGameIsReadyThenDeliversAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartManager("Config/Services/"));
    OpenedUrlRelay& relay = OpenedUrlRelay::GetInstance();

    HandleOpenedUrl("kivastorel://DeepLink?startGame=1");
    // The relay has room for one URL, so this one replaces the first, which is lost.
    HandleOpenedUrl("kivastorel://DeepLink?startGame=2");
    EXPECT_TRUE(recorder.calls.empty()) << "nothing is delivered before the game is ready";
    EXPECT_EQ(relay.GetPendingUrl(), "kivastorel://DeepLink?startGame=2");

    DeliverPendingUrl();
    EXPECT_EQ(recorder.calls, (std::vector<Options>{{{"startGame", "2"}}}));
    EXPECT_TRUE(relay.GetPendingUrl().empty());
    DeliverPendingUrl();
    EXPECT_EQ(recorder.calls.size(), 1u) << "a delivered URL is not delivered again";

    // The game is ready now, so no further delivery call is needed. What stands before the marker,
    // here "from=mail", does not become an option.
    HandleOpenedUrl("kivastorel://app?from=mail&DeepLink?openScreen=store");
    EXPECT_EQ(recorder.calls.back(), (Options{{"openScreen", "store"}}));
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(DeepLinkTest, RemovingTheProviderTakesItsServiceOutOfTheAggregateAndTheRelay)
{
    ASSERT_NO_FATAL_FAILURE(StartManager("Config/Services/"));
    OpenedUrlRelay& relay = OpenedUrlRelay::GetInstance();
    // Counted relative to the current number, so other listeners on the shared relay do not
    // matter.
    const size_t listeners = relay.GetListenerCount();
    manager.RemoveProvider("Provider_URL");
    EXPECT_EQ(aggregate->GetServiceCount(), 0);
    EXPECT_EQ(relay.GetListenerCount(), listeners - 1);
    // Makes the relay ready. Otherwise the silence checked below could come from the URL being
    // held and not from the missing listener.
    relay.DeliverPendingUrl();
    HandleOpenedUrl("kivastorel://DeepLink?startGame=1");
    EXPECT_TRUE(recorder.calls.empty());
}

namespace
{

// Opens a second URL from inside the delivery of the first.
struct ReopeningListener
{
    // The size check ends the recursion: "first" makes the list one long and opens "second", whose
    // own delivery finds two entries and opens nothing.
    void OnUrl(const char* url)
    {
        seen.emplace_back(url);
        if (seen.size() == 1)
        {
            OpenedUrlRelay::GetInstance().HandleOpenedUrl("second");
        }
    }
    std::vector<std::string> seen;
};

} // namespace

TEST(OpenedUrlRelay, AUrlOpenedDuringADeliveryIsDeliveredInItsOwnRight)
{
    OpenedUrlRelay& relay = OpenedUrlRelay::GetInstance();
    relay.Reset();
    ReopeningListener listener;
    // Kept in a variable because the same delegate is needed again to remove the listener, which
    // must leave the shared relay before this local object is gone.
    const OpenedUrlRelay::Listener delegate(&listener, &ReopeningListener::OnUrl);
    relay.AddOpenedUrlListener(delegate);
    relay.HandleOpenedUrl("first");
    // "first" was held after Reset and goes out here. "second" arrives in the middle of that
    // delivery and must survive the clearing of the pending URL.
    relay.DeliverPendingUrl();
    relay.RemoveOpenedUrlListener(delegate);
    relay.Reset();
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"first", "second"}));
}
