// The session's stand-in for the online services runs the program's service
// manager: in the background frame, where nothing else of the game runs.
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/SocialStandIn.h"
#include "support/ServiceFakes.h"

#include <gtest/gtest.h>

using namespace Pelvane;
using namespace ServiceFakes;

TEST(SocialStandIn, TheBackgroundFrameUpdatesTheServiceManager)
{
    SetOnlineServices(nullptr);
    ServiceManager& manager = ServiceManager::GetInstance();
    manager.Initialise("no-such-folder/", "1.0.0");
    manager.AddProvider(new RecordingProvider(manager.GetBackend(), "Provider_A", true));
    manager.InitialiseProviders();
    Journal().clear();

    RunTaskFrame(1.0f / 60.0f, false);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"update Provider_A provider", "update Provider_A"}));
    GetSocialStandIn().UpdateServiceManager(-1.0f);
    EXPECT_EQ(Journal().size(), 4u);

    // Start over without the test's provider.
    manager.Initialise("no-such-folder/", "1.0.0");
}
