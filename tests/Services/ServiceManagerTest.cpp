/*
 * Starts a manager on a folder that does not exist and checks that the configuration object and
 * user store are still there.
 */
#include "Services/ServiceManager.h"
#include "Services/ServiceManagerConfig.h"

#include <gtest/gtest.h>

using namespace Pelvane;

TEST(ServiceManager, AMissingConfigurationFolderLeavesTheManagerRunningWithNothingFromIt)
{
    ServiceManager manager;
    manager.Initialise("no-such-folder", "1.2.3");
    ASSERT_NE(manager.GetConfig(), nullptr);
    EXPECT_NE(manager.GetUserStore(), nullptr);
    EXPECT_EQ(manager.GetConfig()->GetFolder(), "no-such-folder/");
    EXPECT_EQ(manager.GetConfig()->GetServiceManagerElement(), nullptr);
    EXPECT_TRUE(manager.GetConfig()->GetDefines().empty());
    EXPECT_FALSE(manager.GetConfig()->HasRemoteConfig());
    EXPECT_EQ(manager.GetVersion(), "1.2.3");
    manager.Update(0.016f);
    // Still -1 after Update(0.016f), so GetFrameTime does not simply report the value passed in.
    EXPECT_EQ(manager.GetFrameTime(), -1.0f);
}
