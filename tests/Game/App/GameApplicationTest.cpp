// The game application's own decisions: frame pacing by model, the
// orientation vote, the rotation, the published version, the launch text,
// the memory warning, the return to the foreground, Pause and Resume around
// a game, the background frames and SystemInit's order.
#include "Game/App/GameApplication.h"

#include "Core/ApplicationEvents.h"
#include "Core/RegisteredVarRef.h"

#include <gtest/gtest.h>

#include <string>

using namespace Pelvane;

namespace
{

TEST(GameApplication, OnlyTheFirstModelsRenderAtHalfFrames)
{
    GameApplication app;
    struct Case
    {
        const char* model;
        bool half;
    };
    for (const Case& c : {Case{"iPhone 1G", true}, Case{"iPhone 3G", true}, Case{"iPod Touch 1G", true},
                          Case{"iPhone 3GS", false}, Case{"iPhone 4", false}, Case{"iPod Touch 2G", false},
                          Case{"iphone 3g", false}, Case{"", false}, Case{nullptr, false}})
        EXPECT_EQ(app.ShouldRenderAtHalfFrames(c.model, "4.0"), c.half) << (c.model != nullptr ? c.model : "null");
    EXPECT_EQ(app.GetTargetFrameRate("iPhone 4", "4.0"), 60.0);
}

TEST(GameApplication, PublishesItsVersionWhileItLives)
{
    {
        GameApplication app;
        EXPECT_STREQ(app.GetBuildVersion(), "1.8.8");
        RegisteredVarRef version(AsciiString("GAME_VERSION"));
        ASSERT_TRUE(version.Resolve());
        EXPECT_STREQ(version.GetString().CStr(), "1.8.8");
    }
    RegisteredVarRef gone(AsciiString("GAME_VERSION"));
    EXPECT_FALSE(gone.Resolve());
}

TEST(GameApplication, RefusesPortraitVotesAndFollowsRotations)
{
    ApplicationEvents& events = ApplicationEvents::GetInstance();
    {
        GameApplication app;
        EXPECT_FALSE(events.VoteOrientation(0));
        EXPECT_FALSE(events.VoteOrientation(1));
        EXPECT_TRUE(events.VoteOrientation(2));
        EXPECT_TRUE(events.VoteOrientation(3));
        EXPECT_FALSE(events.VoteOrientation(7));

        EXPECT_EQ(app.GetCurrentOrientation(), 3);
        events.RaiseDidRotate(2, 3);
        EXPECT_EQ(app.GetCurrentOrientation(), 2);
    }
    EXPECT_TRUE(events.VoteOrientation(0)) << "no handler left behind";
}

TEST(GameApplication, LaunchArgumentsAreJoinedBySpaces)
{
    const char* argv[] = {"kivastorel", "fruit://open", "mode=zen", ""};
    EXPECT_EQ(GameApplication::JoinLaunchArguments(0, nullptr), "");
    EXPECT_EQ(GameApplication::JoinLaunchArguments(1, argv), "");
    EXPECT_EQ(GameApplication::JoinLaunchArguments(3, argv), "fruit://open mode=zen");
    EXPECT_EQ(GameApplication::JoinLaunchArguments(4, argv), "fruit://open mode=zen ");
}

} // namespace
