// The game's deep links by address: its builder table has Provider_URL, its
// data whitelists "startGame", and a URL the platform opens before the game
// is ready reaches the installed handler through the application events and
// the relay once the game delivers it.
#include "Game/App/GameApplication.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Game/App/Startup/GameStartup.h"
#include "Game/App/Startup/StartupServices.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/DeepLinkService.h"
#include "Services/Interfaces/OpenedUrlRelay.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Stands in for the game's handler and keeps a copy of each call's options, so both the number of
// calls and the exact keys can be checked.
struct Handler
{
    void OnDeepLink(const DeepLinkOptions& options) { calls.push_back(options.GetValues()); }
    std::vector<std::map<std::string, std::string>> calls;
};

} // namespace

TEST(GameDeepLinks, AnOpenedUrlWaitsForTheHandlerAndCarriesOnlyTheWhitelistedKeys)
{
    auto* data = new NativeFileSystem;
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    ResetStartupServices();
    // Empties the builder table, so Provider_URL can only come from the game's own registration
    // below.
    SetProviderBuilders({});
    OpenedUrlRelay::GetInstance().Reset();

    ServiceManager& manager = ServiceManager::GetInstance();
    // The order matters: the configuration is read first, then the builders are registered, and
    // only then can the providers be made from both.
    manager.Initialise("Config/Services/", "1.0.0");
    RegisterProviderBuilders("");
    manager.InitialiseProviders();
    ASSERT_TRUE(manager.HasProvider("Provider_URL"));
    auto* aggregate = manager.GetServiceAggregate<IDeepLinkService>();
    ASSERT_NE(aggregate, nullptr);

    Handler handler;
    {
        GameApplication app;
        // No callback is set yet, so the URL has to wait. Setting one does not deliver it;
        // DeliverPendingUrl() does.
        ApplicationEvents::GetInstance().RaiseOpenURL("kivastorel://DeepLink?startGame=3&giveCurrency=500&screen=a",
                                                      nullptr);
        EXPECT_TRUE(handler.calls.empty());
        aggregate->SetDeepLinkActionCallback({&handler, &Handler::OnDeepLink});
        DeliverPendingUrl();
        ASSERT_EQ(handler.calls.size(), 1u);
        // Of the three keys in the URL just startGame passes the whitelist; giveCurrency and
        // screen are dropped, so a URL cannot bring a gift.
        EXPECT_EQ(handler.calls[0], (std::map<std::string, std::string>{{"startGame", "3"}}));
        ApplicationEvents::GetInstance().RaiseOpenURL("kivastorel://DeepLink?openScreen=store", nullptr);
        EXPECT_EQ(handler.calls.size(), 2u) << "once ready, a URL is delivered at once";
    }

    OpenedUrlRelay::GetInstance().Reset();
    // The callback points at the local handler, so the services are set up anew before it goes out
    // of scope.
    manager.Initialise("no-such-folder/", "1.0.0");
    FileSystemRegistry::GetInstance().Unmount(data);
}
