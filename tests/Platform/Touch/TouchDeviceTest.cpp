/*
 * Exercises the touch device, the mouse emulation, the accelerometer and the SDL event translation
 * without a window. Fixture tests report touches with TouchInput, run a frame through the input
 * manager, and compare the events the UI was offered with exact lists. Reports become visible in
 * the latched slots only once a frame has run, so the order of reports and frames is what each
 * test is about. Slots are indexed from 0 while controls are numbered from 1, so slot 15 appears
 * as Touch16. The last test replaces the scripted order with two real threads.
 */
#include "Platform/Input/InputTestSupport.h"

#include "Platform/Input/Accelerometer.h"
#include "Platform/Input/AccelerometerSDL.h"
#include "Platform/Touch/MouseEmulationDevice.h"
#include "Platform/Touch/ThreadSafeTouchDevice.h"
#include "Platform/Touch/TouchDeviceSDL.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

using namespace PelvaneTest;

namespace
{

using Lines = std::vector<std::string>;

// One game action's handler: logs "<action>:<event>".
struct ActionRecorder
{
    // Prefixing the action name lets all recorders share one list, which shows the order of calls
    // across different actions. The list is only pointed to and must outlive the recorder.
    void Handle(const InputEvent& event) { log->push_back(name + ":" + Describe(event)); }
    std::string name;
    Lines* log;
};

class TouchDeviceTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        Manager().CreateDevices(14);
        // This is the device the manager's frames update, so tests report touches straight to it.
        // It is not owned by the fixture.
        touch = TouchDevice::GetInstance();
        ASSERT_NE(touch, nullptr);
    }

    // Binds the shipped bindings file and gives every action a recorder.
    void BindShippedActions()
    {
        std::FILE* f = std::fopen(PELVANE_SOURCE_DIR "/Data/Config/Input.txt", "rb");
        ASSERT_NE(f, nullptr);
        char buffer[8192];
        const size_t n = std::fread(buffer, 1, sizeof(buffer), f);
        std::fclose(f);
        // Stored under the same name that LoadBindings is given below, so the shipped text is what
        // gets parsed.
        files->files["Config/Input.txt"] = std::string(buffer, n);
        ASSERT_TRUE(Manager().LoadBindings("Config/Input.txt"));

        std::vector<std::string> names = {"RegressMenu", "ShowPauseMenu"};
        // Four actions for each of 16 slots, plus the two named above, make 66 recorders.
        for (int i = 0; i < 16; ++i)
        {
            for (const char* pattern : {"TouchMove_X%d", "TouchMove_Y%d", "TouchDown_%d", "TouchReleased_%d"})
            {
                char name[32];
                std::snprintf(name, sizeof(name), pattern, i);
                names.push_back(name);
            }
        }
        for (const std::string& name : names)
        {
            // The delegate keeps the recorder's address. Holding each one through a unique_ptr
            // keeps that address fixed while the vector grows.
            recorders.push_back(std::make_unique<ActionRecorder>(ActionRecorder{name, &actions}));
            Manager().SetActionDelegate(Hash(name), InputDelegate(recorders.back().get(), &ActionRecorder::Handle));
        }
    }

    void Frame() { Manager().Update(1.0f / 60); }

    // Builds the suffix that Pointer events carry, for example " #3" for sequence 3. It reads the
    // latched slot, so call it after the frame that first sees the touch, and keep the text if the
    // slot may be freed later.
    std::string Seq(uint32_t slot) const { return " #" + std::to_string(touch->GetLatchedSlot(slot).sequence); }

    TouchDevice* touch = nullptr;
    Lines actions;
    std::vector<std::unique_ptr<ActionRecorder>> recorders;
};

} // namespace

// A swipe, frame by frame: the events of its slot and of the mouse emulation
// in order, and the game actions the shipped bindings call.
TEST_F(TouchDeviceTest, SwipeProducesTheFramesEventsAndReachesBoundActions)
{
    BindShippedActions();

    touch->TouchInput(42, 1, 0.2f, 0.5f);
    Frame();
    // Ten events belong to the finger and the emulated mouse, as listed below, and 15 come from
    // the free slots: 25 in all.
    EXPECT_EQ(ui.offered.size(), 25u); // the 15 free slots send UP each
    std::string s = Seq(15);
    EXPECT_EQ(ui.Take(16), (Lines{"TouchAxisX16 MOVED 0.20 0.00", "TouchAxisY16 MOVED 0.50 0.00", "Touch16 PRESSED",
                                  "Pointer PRESSED" + s, "Touch16 DOWN", "Pointer DOWN" + s,
                                  "MouseAxisX MOVED 0.20 0.00", "MouseAxisY MOVED 0.50 0.00", "MouseButton1 PRESSED @1",
                                  "MouseButton1 DOWN @1"}));
    EXPECT_EQ(actions, (Lines{"TouchMove_X15:TouchAxisX16 MOVED 0.20 0.00", "TouchMove_Y15:TouchAxisY16 MOVED 0.50 0.00",
                              "TouchDown_15:Touch16 DOWN"}));
    actions.clear();

    // Every position reported in the frame moves the axes, in order; the
    // buttons, the pointer and the mouse see the newest.
    touch->TouchInput(42, 1, 0.3f, 0.5f);
    touch->TouchInput(42, 1, 0.35f, 0.45f);
    Frame();
    // The touch axes give one delta per report, 0.10 and then 0.05, while the mouse gives a single
    // delta for the frame: 0.35 - 0.20 = 0.15.
    EXPECT_EQ(ui.Take(16), (Lines{"TouchAxisX16 MOVED 0.30 0.10", "TouchAxisY16 MOVED 0.50 0.00",
                                  "TouchAxisX16 MOVED 0.35 0.05", "TouchAxisY16 MOVED 0.45 -0.05", "Touch16 DOWN",
                                  "Pointer DOWN" + s, "MouseAxisX MOVED 0.35 0.15", "MouseAxisY MOVED 0.45 -0.05",
                                  "MouseButton1 DOWN @2"}));
    // The blade hears of its finger in every frame it is down.
    EXPECT_EQ(actions, (Lines{"TouchMove_X15:TouchAxisX16 MOVED 0.30 0.10", "TouchMove_Y15:TouchAxisY16 MOVED 0.50 0.00",
                              "TouchMove_X15:TouchAxisX16 MOVED 0.35 0.05", "TouchMove_Y15:TouchAxisY16 MOVED 0.45 -0.05",
                              "TouchDown_15:Touch16 DOWN"}));
    actions.clear();

    // Where the finger was lifted is its last move.
    touch->TouchInput(42, 0, 0.5f, 0.4f);
    Frame();
    // The lift moves the touch axes by 0.50 - 0.35 = 0.15, but the mouse is released without a
    // move of its own.
    EXPECT_EQ(ui.Take(16), (Lines{"TouchAxisX16 MOVED 0.50 0.15", "TouchAxisY16 MOVED 0.40 -0.05", "Touch16 RELEASED",
                                  "Pointer RELEASED" + s, "Touch16 UP", "MouseButton1 RELEASED @3",
                                  "MouseButton1 UP @3"}));
    EXPECT_EQ(actions, (Lines{"TouchMove_X15:TouchAxisX16 MOVED 0.50 0.15", "TouchMove_Y15:TouchAxisY16 MOVED 0.40 -0.05",
                              "TouchReleased_15:Touch16 RELEASED"}));
    EXPECT_EQ(touch->GetActiveTouchCount(), 1u);
    actions.clear();

    Frame();
    EXPECT_EQ(ui.Take(16), (Lines{"Touch16 UP", "MouseButton1 UP @4"}));
    EXPECT_EQ(touch->GetActiveTouchCount(), 1u); // still counted the frame after
    EXPECT_TRUE(actions.empty());
    // The release frame and the one after it still count the touch. Only this third frame frees
    // the slot, which is why other tests run extra frames before reusing one.
    Frame();
    EXPECT_EQ(touch->GetActiveTouchCount(), 0u);
}

// The first new touch takes the slot just before the start index, wrapping from 0 to 15, and each
// new touch moves the index on by one. With start 5, three touches take slots 4, 5 and 6 and leave
// the index at 8.
TEST_F(TouchDeviceTest, NewTouchesTakeTheFreeSlotBeforeTheStartIndex)
{
    struct Case
    {
        uint32_t start;
        std::vector<uint32_t> slots; // slots taken by successive new touches
    };
    const Case cases[] = {
        {0, {15, 0, 1, 2}},
        {5, {4, 5, 6}},
        {15, {14, 15, 0}},
    };
    for (const Case& c : cases)
    {
        TouchDevice device;
        // The start index is static, so it outlives each device and has to be set for every case.
        TouchDevice::SetStartIndex(c.start);
        for (size_t i = 0; i < c.slots.size(); ++i)
        {
            device.TouchInput(100 + i, 1, 0.5f, 0.5f);
        }
        // Latches the reports; the slots read below are the latched ones.
        device.Update(0);
        for (size_t i = 0; i < c.slots.size(); ++i)
        {
            EXPECT_EQ(device.GetLatchedSlot(c.slots[i]).id, 100 + i) << "start " << c.start << " touch " << i;
        }
        EXPECT_EQ(device.GetActiveTouchCount(), c.slots.size());
        // Wraps at 16: start 15 with three touches gives 18 % 16 = 2.
        EXPECT_EQ(TouchDevice::GetStartIndex(), (c.start + c.slots.size()) % 16);
    }
}

TEST_F(TouchDeviceTest, SeventeenthFingerAndUnknownEndsAreIgnored)
{
    // Ids 0 to 15 fill the slots, so id 16 finds none free. Id 999 was never down, so its lift
    // must not disturb any slot.
    for (uint64_t id = 0; id < 17; ++id)
    {
        touch->TouchInput(id, 1, 0.1f, 0.1f);
    }
    touch->TouchInput(999, 0, 0.1f, 0.1f);
    Frame();
    EXPECT_EQ(touch->GetActiveTouchCount(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
    {
        // An id of 16 here would mean the extra finger had pushed out one that was already down.
        EXPECT_LT(touch->GetLatchedSlot(i).id, 16u);
    }
}

// A press and a lift that fall in one frame are spread over two, so a listener that looks once per
// frame cannot miss the tap. The lift is at the same position as the press and so adds no second
// move.
TEST_F(TouchDeviceTest, TapBetweenTwoFramesIsPressedThenReleased)
{
    touch->TouchInput(7, 1, 0.4f, 0.6f);
    touch->TouchInput(7, 0, 0.4f, 0.6f);
    Frame();
    std::string s = Seq(15);
    EXPECT_EQ(ui.Take(16), (Lines{"TouchAxisX16 MOVED 0.40 0.00", "TouchAxisY16 MOVED 0.60 0.00", "Touch16 PRESSED",
                                  "Pointer PRESSED" + s, "Touch16 DOWN", "Pointer DOWN" + s,
                                  "MouseAxisX MOVED 0.40 0.00", "MouseAxisY MOVED 0.60 0.00", "MouseButton1 PRESSED @1",
                                  "MouseButton1 DOWN @1"}));
    Frame();
    EXPECT_EQ(ui.Take(16), (Lines{"Touch16 RELEASED", "Pointer RELEASED" + s, "Touch16 UP", "MouseButton1 RELEASED @2",
                                  "MouseButton1 UP @2"}));
    Frame();
    Frame();
    EXPECT_EQ(touch->GetActiveTouchCount(), 0u);
}

// A flick whose touch-down, moves and lift all fall between two frames: the
// next frame moves the axes through every reported position before the
// press, and the one after releases it without moving again. A frame with
// more reports than a slot keeps still reaches the newest position.
TEST_F(TouchDeviceTest, AStrokeBetweenTwoFramesIsHeardWhole)
{
    touch->TouchInput(7, 1, 0.1f, 0.5f);
    touch->TouchInput(7, 1, 0.2f, 0.5f);
    touch->TouchInput(7, 1, 0.3f, 0.4f);
    touch->TouchInput(7, 0, 0.4f, 0.3f);
    Frame();
    std::string s = Seq(15);
    EXPECT_EQ(ui.Take(16), (Lines{"TouchAxisX16 MOVED 0.10 0.00", "TouchAxisY16 MOVED 0.50 0.00",
                                  "TouchAxisX16 MOVED 0.20 0.10", "TouchAxisY16 MOVED 0.50 0.00",
                                  "TouchAxisX16 MOVED 0.30 0.10", "TouchAxisY16 MOVED 0.40 -0.10",
                                  "TouchAxisX16 MOVED 0.40 0.10", "TouchAxisY16 MOVED 0.30 -0.10", "Touch16 PRESSED",
                                  "Pointer PRESSED" + s, "Touch16 DOWN", "Pointer DOWN" + s,
                                  "MouseAxisX MOVED 0.40 0.00", "MouseAxisY MOVED 0.30 0.00", "MouseButton1 PRESSED @1",
                                  "MouseButton1 DOWN @1"}));
    Frame();
    EXPECT_EQ(ui.Take(16), (Lines{"Touch16 RELEASED", "Pointer RELEASED" + s, "Touch16 UP", "MouseButton1 RELEASED @2",
                                  "MouseButton1 UP @2"}));

    Frame(); // the slot is free again
    ui.offered.clear();
    // Makes the next new touch take slot 15 again, so the events can still be read as Touch16.
    TouchDevice::SetStartIndex(0);
    touch->TouchInput(8, 1, 0.0f, 0.0f);
    for (int i = 1; i <= 100; ++i)
        touch->TouchInput(8, 1, static_cast<float>(i) / 100.0f, 0.5f);
    Frame();
    const Lines moves = ui.Take(16);
    // The touch makes 101 reports, from 0.00 to 1.00, but only PathCapacity + 1 moves may come
    // out. Counting X events alone counts each report once.
    ASSERT_EQ(std::count_if(moves.begin(), moves.end(),
                            [](const std::string& e) { return e.rfind("TouchAxisX16 MOVED", 0) == 0; }),
              static_cast<long>(TouchSlot::PathCapacity + 1));
    EXPECT_EQ(moves[0], "TouchAxisX16 MOVED 0.00 0.00");
    // The first reports and the newest two.
    EXPECT_EQ(moves[2], "TouchAxisX16 MOVED 0.01 0.01");
    // X and Y events alternate, so report k sits at index 2 * k. The delta of 0.70 shows the gap:
    // 0.99 - 0.70 = 0.29 was the last early position kept, and the reports between were dropped.
    EXPECT_EQ(moves[2 * (TouchSlot::PathCapacity - 1)], "TouchAxisX16 MOVED 0.99 0.70");
    EXPECT_EQ(moves[2 * TouchSlot::PathCapacity], "TouchAxisX16 MOVED 1.00 0.01");
}

TEST_F(TouchDeviceTest, ResetWhileAFingerIsDownReleasesIt)
{
    touch->TouchInput(7, 1, 0.4f, 0.6f);
    Frame();
    std::string s = Seq(15);
    ui.offered.clear();
    touch->TouchInput(8, 1, 0.1f, 0.1f); // not yet seen by a frame: dropped silently
    // The reset does not send the release itself. The frame that follows does, so listeners that
    // heard the press also hear its end.
    Manager().ResetDevices();
    Frame();
    EXPECT_EQ(ui.Take(16), (Lines{"Touch16 RELEASED", "Pointer RELEASED" + s, "Touch16 UP", "MouseButton1 RELEASED @2",
                                  "MouseButton1 UP @2"}));
    // Finger 8 would have taken slot 0, the next after slot 15. Sequence 0 shows that nothing was
    // latched there.
    EXPECT_EQ(touch->GetLatchedSlot(0).sequence, 0u);
    // A later report of the cleared finger is a new touch.
    touch->TouchInput(7, 1, 0.5f, 0.5f);
    Frame();
    const uint32_t newest = touch->GetNewestTouch();
    ASSERT_NE(newest, 0u);
    // The same finger id gets a new sequence number after the reset, so a sequence kept from
    // before cannot match the new touch.
    EXPECT_NE(" #" + std::to_string(newest), s);
    EXPECT_EQ(ui.TakeMouse(), (Lines{"MouseAxisX MOVED 0.50 0.00", "MouseAxisY MOVED 0.50 0.00", "MouseButton1 PRESSED @3",
                                     "MouseButton1 DOWN @3"}));
}

TEST_F(TouchDeviceTest, FirstFrameOfATouchHasNoDelta)
{
    // Leave old contents in slot 16, then free it.
    touch->TouchInput(1, 1, 0.9f, 0.9f);
    Frame();
    touch->TouchInput(1, 0, 0.9f, 0.9f);
    Frame();
    Frame();
    Frame();
    ASSERT_EQ(touch->GetActiveTouchCount(), 0u);
    ui.offered.clear();

    // Puts the new touch in the slot that still holds 0.9. If that old position leaked in, the
    // first X delta would be 0.10 - 0.90 = -0.80 instead of 0.
    TouchDevice::SetStartIndex(0);
    touch->TouchInput(2, 1, 0.1f, 0.2f);
    touch->TouchInput(2, 1, 0.15f, 0.25f); // moved before the first frame
    Frame();
    const Lines events = ui.Take(16);
    ASSERT_GE(events.size(), 4u);
    // The touch-down's position first, then the move from it.
    EXPECT_EQ(events[0], "TouchAxisX16 MOVED 0.10 0.00");
    EXPECT_EQ(events[1], "TouchAxisY16 MOVED 0.20 0.00");
    EXPECT_EQ(events[2], "TouchAxisX16 MOVED 0.15 0.05");
    EXPECT_EQ(events[3], "TouchAxisY16 MOVED 0.25 0.05");
    // Starting from 1 proves that the zeros below were written by the call.
    float dx = 1, dy = 1;
    EXPECT_TRUE(touch->GetTouchDelta(touch->GetLatchedSlot(15).sequence, &dx, &dy));
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);

    // X goes from 0.15 to 0.25, so the result is 0.15 - 0.25 = -0.1, the opposite sign to the
    // deltas in the axis events.
    touch->TouchInput(2, 1, 0.25f, 0.25f);
    Frame();
    EXPECT_TRUE(touch->GetTouchDelta(touch->GetLatchedSlot(15).sequence, &dx, &dy));
    EXPECT_FLOAT_EQ(dx, -0.1f); // previous minus current
    EXPECT_FLOAT_EQ(dy, 0.0f);
}

TEST_F(TouchDeviceTest, FingerIdsAreIdentitiesAndReusedIdsNeverAlias)
{
    // Finger id 0 is an ordinary id.
    touch->TouchInput(0, 1, 0.3f, 0.3f);
    Frame();
    // Kept for the comparison below, because the finger id will be the same for both touches and
    // only the sequence tells them apart.
    const uint32_t first = touch->GetLatchedSlot(15).sequence;
    ASSERT_NE(first, 0u);
    // Lifted and put down again with the same id within one frame: two touches.
    touch->TouchInput(0, 0, 0.3f, 0.3f);
    // Slot 15 is still busy reporting the release, so the second touch goes to slot 0. Sharing a
    // slot would hide the lift from listeners.
    touch->TouchInput(0, 1, 0.7f, 0.7f);
    Frame();
    EXPECT_EQ(touch->GetLatchedSlot(15).down, 0u);
    EXPECT_EQ(touch->GetLatchedSlot(15).wasDown, 1u); // RELEASED this frame
    EXPECT_EQ(touch->GetLatchedSlot(0).id, 0u);
    EXPECT_EQ(touch->GetLatchedSlot(0).down, 1u);
    EXPECT_NE(touch->GetLatchedSlot(0).sequence, first);
    EXPECT_EQ(touch->GetLatchedSlot(0).x, 0.7f);
}

TEST_F(TouchDeviceTest, MouseFollowsItsFingerUntilLiftedThenTakesTheOther)
{
    touch->TouchInput(1, 1, 0.1f, 0.1f);
    Frame();
    ui.offered.clear();
    touch->TouchInput(2, 1, 0.8f, 0.8f);
    touch->TouchInput(1, 1, 0.2f, 0.1f);
    Frame();
    Lines mouse = ui.TakeMouse();
    // Finger 2 is newer, but the mouse stays with finger 1: X moves by 0.20 - 0.10 = 0.10 and no
    // second press is sent.
    EXPECT_EQ(mouse, (Lines{"MouseAxisX MOVED 0.20 0.10", "MouseAxisY MOVED 0.10 0.00", "MouseButton1 DOWN @2"}));

    touch->TouchInput(1, 0, 0.2f, 0.1f);
    Frame();
    // The change of finger takes two frames, with the release alone in the first, so the button is
    // seen up before it goes down again.
    EXPECT_EQ(ui.TakeMouse(), (Lines{"MouseButton1 RELEASED @3", "MouseButton1 UP @3"}));
    Frame();
    // The other finger, from where it is.
    EXPECT_EQ(ui.TakeMouse(), (Lines{"MouseAxisX MOVED 0.80 0.00", "MouseAxisY MOVED 0.80 0.00", "MouseButton1 PRESSED @4",
                                  "MouseButton1 DOWN @4"}));
}

TEST_F(TouchDeviceTest, IteratorVisitsOccupiedLatchedSlots)
{
    touch->TouchInput(1, 1, 0.1f, 0.1f);
    touch->TouchInput(2, 1, 0.2f, 0.2f);
    Frame();
    TouchIteratorHolder it;
    touch->GetTouches(it);
    ASSERT_TRUE(it.IsInline());
    std::vector<uint64_t> ids;
    while (it.Get()->Next())
    {
        ids.push_back(it.Get()->Get()->id);
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{2, 1})); // slot 1 then slot 16
    EXPECT_EQ(it.Get()->Get(), nullptr);

    // After Reset the iterator stands before the first touch, so Next must be called before Get.
    it.Get()->Reset();
    ASSERT_TRUE(it.Get()->Next());
    // The copy starts at the same position but moves on its own: advancing it must leave the
    // original where it was.
    TouchIteratorHolder copy(it);
    EXPECT_TRUE(copy.Get()->Equals(*it.Get()));
    copy.Get()->Next();
    EXPECT_FALSE(copy.Get()->Equals(*it.Get()));
}

TEST(Accelerometer, ReadsZeroUntilAReportAndFollowsTheKeyboard)
{
    Accelerometer* accel = Accelerometer::GetInstance();
    float x = 1, y = 1, z = 1;
    EXPECT_TRUE(accel->Get(&x, &y, &z));
    EXPECT_TRUE(accel->IsStarted());
    EXPECT_FLOAT_EQ(accel->GetUpdateInterval(), 0.2f);

    AccelerometerSDL keys;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_LEFT;
    EXPECT_TRUE(keys.HandleEvent(e));
    accel->Get(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, -0.5f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(z, -1.0f);
    e.type = SDL_KEYUP;
    EXPECT_TRUE(keys.HandleEvent(e));
    // The event is still a key release, now of a key the class does not use, so it must be
    // reported as not handled.
    e.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(keys.HandleEvent(e));

    accel->Set(0.25f, -0.5f, 0.75f); // as a script does
    accel->Get(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);
    EXPECT_FLOAT_EQ(z, 0.75f);
    // Returns the reading from before Set, whose z was -1.0, and not the 0.75 just stored.
    accel->GetPrevious(&x, &y, &z);
    EXPECT_FLOAT_EQ(z, -1.0f);
}

namespace
{

class RecordingTouchDevice : public TouchDevice
{
public:
    // Does not call the base class, so no slot is filled and the list holds just what the
    // translation passed on.
    void TouchInput(uint64_t id, uint32_t phase, float x, float y) override
    {
        char line[96];
        std::snprintf(line, sizeof(line), "%llu %u %.2f %.2f", static_cast<unsigned long long>(id), phase, x, y);
        calls.push_back(line);
    }
    Lines calls;
};

} // namespace

TEST(TouchDeviceSDLTest, FingersAndTheLeftButtonBecomeTouches)
{
    RecordingTouchDevice device;
    const std::string mouse = std::to_string(TouchDeviceSDL::MouseTouchId);
    auto finger = [](uint32_t type, SDL_TouchID touchId, SDL_FingerID fingerId, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touchId;
        e.tfinger.fingerId = fingerId;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    auto button = [](uint32_t type, uint8_t which, uint32_t mouseId, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.which = mouseId;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // On the 800 by 400 view used below, 100/800 and 50/400 are both 0.125, which prints as 0.12
    // because an exact tie rounds to the even digit.
    motion.motion.x = 100;
    motion.motion.y = 50;

    struct Case
    {
        SDL_Event event;
        bool used;
    };
    // The cases share one device and their order matters, since the calls are compared as one list
    // at the end. An unused event must return false and add no call.
    const Case cases[] = {
        {finger(SDL_FINGERDOWN, 3, 5, 0.25f, 0.5f), true},
        {finger(SDL_FINGERMOTION, 3, 5, 1.5f, -0.5f), true}, // clamped to the view
        {finger(SDL_FINGERUP, 3, 5, 0.3f, 0.5f), true},
        {finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f), false}, // made up from the mouse
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 200, 100), true},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 200, 100), false},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID, 200, 100), false}, // made up from a touch
        {motion, false}, // no button held
        {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 400, 200), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TouchDeviceSDL::HandleEvent(&device, c.event, 800, 400), c.used) << c.event.type;
    }
    motion.motion.state = SDL_BUTTON_LMASK;
    EXPECT_TRUE(TouchDeviceSDL::HandleEvent(&device, motion, 800, 400));
    // A view with no size gives nothing to divide the mouse position by, and a null device has
    // nowhere to send the touch. Both are refused.
    EXPECT_FALSE(TouchDeviceSDL::HandleEvent(&device, motion, 0, 0));
    EXPECT_FALSE(TouchDeviceSDL::HandleEvent(nullptr, motion, 800, 400));
    // Five used cases and the motion with the button held make six calls. Fingers are known by
    // fingerId 5, not by touchId 3.
    EXPECT_EQ(device.calls, (Lines{"5 1 0.25 0.50", "5 1 1.00 0.00", "5 0 0.30 0.50", mouse + " 1 0.25 0.25",
                                   mouse + " 0 0.50 0.50", mouse + " 1 0.12 0.12"}));
}

// Touches reported on another thread while frames latch: every press that a
// frame reports is released by a later one, and nothing tears.
TEST(ThreadSafeTouchDeviceStress, ConcurrentTouchesAndFrames)
{
    struct Counter : InputDevice
    {
    };
    ThreadSafeTouchDevice device;
    struct Count
    {
        void Handle(const InputEvent& e)
        {
            // The state is tested as a bit mask, so each bit is counted separately.
            if (e.GetState() & InputEvent::PRESSED)
                ++pressed;
            if (e.GetState() & InputEvent::RELEASED)
                ++released;
        }
        int pressed = 0;
        int released = 0;
    } count;
    SmartPtr<InputListener> listener(new InputListener(InputDelegate(&count, &Count::Handle), 1, 1));
    for (uint32_t i = 0; i < 16; ++i)
    {
        device.AddListener(InputControl::Touch1 + i, InputEvent::PRESSED | InputEvent::RELEASED, listener);
    }

    std::atomic<bool> done{false};
    std::thread platform([&] {
        for (int round = 0; round < 2000; ++round)
        {
            // Only five ids are cycled, so an id often comes back while its earlier touch is still
            // being released.
            const uint64_t id = static_cast<uint64_t>(round % 5);
            device.TouchInput(id, 1, 0.1f * static_cast<float>(id), 0.5f);
            device.TouchInput(id, 1, 0.2f, 0.6f);
            device.TouchInput(id, 0, 0.2f, 0.6f);
            // Clears at rounds 0, 97, 194 and so on, to mix resets in with touches that a frame
            // may or may not have seen yet.
            if (round % 97 == 0)
            {
                device.ClearTouches();
            }
        }
        done = true;
    });
    while (!done)
    {
        device.Update(0);
    }
    // Joined before the last frames, so no new report can arrive while they run.
    platform.join();
    // A tap still waiting needs one frame for its press, one for its release and two more until
    // its slot is free.
    for (int i = 0; i < 4; ++i)
    {
        device.Update(0);
    }
    // Without this check the equality below would also hold if no touch had ever been heard.
    EXPECT_GT(count.pressed, 0);
    EXPECT_EQ(count.pressed, count.released);
    EXPECT_EQ(device.GetActiveTouchCount(), 0u);
}
