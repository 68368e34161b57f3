// The game's touch input: the tracker's held, released and new-tap answers,
// the axis handler's virtual units, the binding names, and the shipped
// bindings file driving the tracker and the blades through a real touch
// device.
#include "Game/Session/Blades/GameTouchInput.h"

#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Touch/TouchDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Pelvane::InputEvent;

namespace
{

InputEvent Button(uint32_t code)
{
    InputEvent event;
    event.eventType = InputEvent::BUTTON | InputEvent::DOWN;
    event.body.button = {0, code, 1.0f};
    return event;
}

InputEvent Axis(uint32_t code, float value)
{
    InputEvent event;
    event.eventType = InputEvent::AXIS | InputEvent::MOVED;
    event.body.axis = {0, static_cast<uint16_t>(code), value, 0.0f};
    return event;
}

class GameTouchInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game_work.Reset();
        ResetGameTaskState();
        GetTouchTracker() = TouchTracker();
    }

    void TearDown() override
    {
        GetTouchTracker() = TouchTracker();
        ResetGameTaskState();
        game_work.Reset();
    }

    // One frame of the tracker: the new frame, then the touches down in it.
    static void Frame(std::initializer_list<uint32_t> down)
    {
        GetTouchTracker().Update(1.0f / 60.0f);
        for (uint32_t touch : down)
            EXPECT_TRUE(OnTouchButton(Button(Pelvane::InputControl::Touch1 + touch)));
    }
};

TEST_F(GameTouchInputTest, HeldAndReleasedFollowTheTwoFrameHistory)
{
    const TouchTracker& tracker = GetTouchTracker();
    Frame({2});
    EXPECT_FALSE(tracker.IsHeld(2));
    EXPECT_FALSE(tracker.IsJustReleased(2));
    Frame({2});
    EXPECT_TRUE(tracker.IsHeld(2));
    EXPECT_FALSE(tracker.IsHeld(3));
    Frame({});
    EXPECT_FALSE(tracker.IsHeld(2));
    EXPECT_TRUE(tracker.IsJustReleased(2));
    Frame({});
    EXPECT_FALSE(tracker.IsJustReleased(2));

    // A touch index past the sixteen is neither held nor just released,
    // whatever the real touches do.
    Frame({0, 15});
    Frame({0, 15});
    for (uint32_t outside : {16u, 17u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(tracker.IsHeld(outside)) << outside;
        EXPECT_FALSE(tracker.IsJustReleased(outside)) << outside;
    }
    EXPECT_TRUE(tracker.IsHeld(15));
}

TEST_F(GameTouchInputTest, ASingleNewTapIsOneTouchThatWasNotDownBefore)
{
    struct Case
    {
        std::initializer_list<uint32_t> before;
        std::initializer_list<uint32_t> now;
        bool single;
    };
    const Case cases[] = {
        {{}, {3}, true},
        {{}, {3, 4}, false}, // two fingers in the same frame
        {{3}, {3}, false},   // held, not new
        {{3}, {4}, true},    // the lifted finger does not count
        {{3}, {3, 4}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases)
    {
        GetTouchTracker() = TouchTracker();
        Frame(c.before);
        Frame(c.now);
        EXPECT_EQ(GetTouchTracker().IsSingleNewTap(), c.single) << "now " << c.now.size();
    }
}

TEST_F(GameTouchInputTest, AxesPlaceTouchesInVirtualUnitsAndRectanglesFindThem)
{
    const float w = GetVirtualScreenWidth();
    const float h = GetVirtualScreenHeight();
    TouchTracker& tracker = GetTouchTracker();

    EXPECT_TRUE(OnTouchAxis(Axis(Pelvane::InputControl::TouchAxisX1 + 5, 0.5f)));
    EXPECT_TRUE(OnTouchAxis(Axis(Pelvane::InputControl::TouchAxisY1 + 5, 0.5f)));
    EXPECT_FLOAT_EQ(tracker.position[5].x, 0.0f);
    EXPECT_FLOAT_EQ(tracker.position[5].y, 0.0f);
    OnTouchAxis(Axis(Pelvane::InputControl::TouchAxisY1 + 5, 0.0f));
    EXPECT_FLOAT_EQ(tracker.position[5].y, h / 2.0f); // the top
    OnTouchAxis(Axis(Pelvane::InputControl::TouchAxisX1 + 5, 1.0f));
    EXPECT_FLOAT_EQ(tracker.position[5].x, w / 2.0f); // the right edge

    // The pointer axes go to the pointer, not to a touch.
    OnTouchAxis(Axis(Pelvane::InputControl::MouseAxisX, 0.75f));
    OnTouchAxis(Axis(Pelvane::InputControl::MouseAxisY, 0.75f));
    EXPECT_FLOAT_EQ(game_work.pointerX, w / 4.0f);
    EXPECT_FLOAT_EQ(game_work.pointerY, -h / 4.0f);

    // Touch 5 sits at the top right corner and is down; touch 6 is elsewhere.
    Frame({5, 6});
    tracker.position[6] = Pelvane::Vector3{-10.0f, -10.0f, 0.0f};
    const float right = w / 2.0f;
    const float top = h / 2.0f;
    EXPECT_EQ(tracker.FindTouchInRect(0.0f, right, 0.0f, top, 99), 5); // edges count
    EXPECT_EQ(tracker.FindTouchInRect(-20.0f, right, -20.0f, top, 99), 5); // the first in order
    EXPECT_EQ(tracker.FindTouchInRect(-20.0f, right, -20.0f, top, 6), 6);  // only that touch
    EXPECT_EQ(tracker.FindTouchInRect(-20.0f, 0.0f, -20.0f, 0.0f, 5), -1);
    Frame({6});
    EXPECT_EQ(tracker.FindTouchInRect(0.0f, right, 0.0f, top, 99), -1); // 5 is not down now
}

TEST_F(GameTouchInputTest, BindingNamesOfATouch)
{
    const TouchBindingNames three = FormatTouchBindingNames(3);
    EXPECT_STREQ(three.moveX, "TouchMove_X3");
    EXPECT_STREQ(three.moveY, "TouchMove_Y3");
    EXPECT_STREQ(three.down, "TouchDown_3");
    EXPECT_STREQ(three.released, "TouchReleased_3");
    const TouchBindingNames last = FormatTouchBindingNames(15);
    EXPECT_STREQ(last.moveY, "TouchMove_Y15");
    EXPECT_STREQ(last.released, "TouchReleased_15");
}

TEST_F(GameTouchInputTest, MenuActionsAskForBack)
{
    TakeMenuActions();
    game_work.paused = 1;
    EXPECT_TRUE(OnRegressMenu());
    EXPECT_EQ(game_work.backPressed, 1);
    EXPECT_EQ(TakeMenuActions(), kMenuActionBack) << "back is asked for while paused too";
    EXPECT_EQ(TakeMenuActions(), 0u) << "taking them clears them";

    struct Case
    {
        float introTimer;
        uint8_t paused;
        uint8_t back;
    };
    for (const Case& c : {Case{0.0f, 0, 1}, Case{0.5f, 0, 0}, Case{0.0f, 1, 0}})
    {
        game_work.backPressed = 0;
        game_work.introTimer = c.introTimer;
        game_work.paused = c.paused;
        EXPECT_TRUE(OnShowPauseMenu());
        EXPECT_EQ(game_work.backPressed, c.back) << c.introTimer << " " << int(c.paused);
        // Paused, the same key asks for the pause again: the pause screen resumes.
        EXPECT_EQ(TakeMenuActions(), c.back != 0 || c.paused != 0 ? kMenuActionPause : 0u)
            << c.introTimer << " " << int(c.paused);
    }
    EXPECT_FALSE(OnTouchReleased(Button(Pelvane::InputControl::Touch1)));
}

// The shipped bindings file, a real touch device and the sixteen blades:
// a finger held on slot 3 is held in the tracker from its second frame and
// its blade follows it, and slicing off still records the touch.
class GameTouchBindingsTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::ifstream shipped(PELVANE_SOURCE_DIR "/Data/Config/Input.txt", std::ios::binary);
        std::ostringstream text;
        text << shipped.rdbuf();
        WriteText("Config/Input.txt", text.str());
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;

        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        Slash::ResetShared();
        GetTouchTracker() = TouchTracker();
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallTouchInput();
        input.CreateDevices(14);
        touch = Pelvane::TouchDevice::GetInstance();
        ASSERT_NE(touch, nullptr);
        Pelvane::TouchDevice::SetStartIndex(4); // the first finger takes slot 3
        ASSERT_TRUE(GetGameHooks().setupInput());
        // Samples count from the first late update on.
        Slash::GetShared().samplingEnabled = 1;
    }

    void TearDown() override
    {
        input.Shutdown();
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        ResetGameHooks();
        Slash::ResetShared();
        ResetGameTaskState();
        game_work.Reset();
        GetTouchTracker() = TouchTracker();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        TempFolderTest::TearDown();
    }

    void Frame()
    {
        GetGameHooks().updateTouches(1.0f / 60.0f);
        input.Update(1.0f / 60.0f);
    }

    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    ObjectManager& objects = ObjectManager::GetInstance();
    Pelvane::TouchDevice* touch = nullptr;
    Pelvane::IFileSystem* mounted = nullptr;
};

TEST_F(GameTouchBindingsTest, AHeldFingerReachesTheTrackerAndItsBlade)
{
    const GameTaskState& st = GetGameTaskState();
    for (GameObject* blade : st.slashes)
    {
        ASSERT_NE(blade, nullptr);
        EXPECT_EQ(blade->type, kObjectSlash);
    }
    EXPECT_EQ(objects.CountObjects(kObjectSlash), 16u);
    EXPECT_EQ(game_work.slicingEnabled, 1);

    const TouchTracker& tracker = GetTouchTracker();
    auto* blade = static_cast<Slash*>(st.slashes[3]);
    touch->TouchInput(7, 1, 0.75f, 0.25f);
    Frame();
    EXPECT_TRUE(GetGameHooks().hasNewTap());
    EXPECT_FALSE(tracker.IsHeld(3));
    EXPECT_FLOAT_EQ(tracker.position[3].x, GetVirtualScreenWidth() / 4.0f);
    EXPECT_FLOAT_EQ(tracker.position[3].y, GetVirtualScreenHeight() / 4.0f); // the y axis of touch 3
    EXPECT_FLOAT_EQ(blade->position.x, tracker.position[3].x);
    EXPECT_FLOAT_EQ(blade->position.y, tracker.position[3].y);
    EXPECT_NE(blade->trail.touchState, 0); // sampled

    touch->TouchInput(7, 1, 0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(tracker.IsHeld(3));
    EXPECT_FALSE(GetGameHooks().hasNewTap());
    EXPECT_FLOAT_EQ(blade->position.x, 0.0f);

    // With slicing off the finger is still tracked, the blade stays.
    game_work.slicingEnabled = 0;
    touch->TouchInput(7, 1, 0.25f, 0.5f);
    Frame();
    EXPECT_TRUE(tracker.IsHeld(3));
    EXPECT_FLOAT_EQ(tracker.position[3].x, -GetVirtualScreenWidth() / 4.0f);
    EXPECT_FLOAT_EQ(blade->position.x, 0.0f);

    touch->TouchInput(7, 0, 0.25f, 0.5f);
    Frame();
    EXPECT_TRUE(tracker.IsJustReleased(3));
}

} // namespace
