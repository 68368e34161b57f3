// The UI input pass as the shell drives it: decoded events, positions,
// candidates that handlers destroy mid-walk, and the input manager's seam
// that keeps consumed events from the game's bindings. Screen observers.
#include "PassProbe.h"
#include "UI/Screens/ScreenTestSupport.h"

#include "support/LogCapture.h"

#include "Core/Strings/StringHash.h"
#include "Platform/Input/InputDevice.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputListener.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Touch/TouchSlot.h"
#include "UI/Manager/ScreenObserver.h"
#include "UI/Manager/UIInputEventInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using KestUI::Component;
using KestUI::ScreenObserver;
using KestUI::UIInputEventInfo;
using KestUI::UIRect;
using Pelvane::InputEvent;
using Pelvane::Vector2;
using PassTest::Probe;
using PelvaneTest::LogCapture;
namespace Control = Pelvane::InputControl;

namespace
{

using Strings = std::vector<std::string>;

InputEvent Button(uint32_t code, uint32_t state)
{
    InputEvent event;
    event.eventType = InputEvent::BUTTON | state;
    event.body.button.code = code;
    return event;
}

InputEvent Axis(uint32_t code, uint32_t state, float value)
{
    InputEvent event;
    event.eventType = InputEvent::AXIS | state;
    event.body.axis.code = static_cast<uint16_t>(code);
    event.body.axis.value = value;
    return event;
}

InputEvent Pointer(const Pelvane::TouchSlot& slot, uint32_t state)
{
    InputEvent event;
    event.eventType = InputEvent::POINTER | state;
    event.body.pointer = {&slot, slot.sequence};
    return event;
}

// The flags of one event, in the table's order, as one string of 0s and 1s:
// pressed down released moved | 137-185 126-136 1-107 pointer | axis134
// axis135 either | pressed126 down126 released126 movedPointerAxis |
// pressed1 down1.
std::string Flags(const UIInputEventInfo& i)
{
    std::string out;
    for (uint8_t f : {i.pressed, i.down, i.released, i.moved, i.codeIn137To185, i.codeIn126To136, i.codeIn1To107,
             i.isPointer, i.movedAxis134, i.movedAxis135, i.movedAxis134Or135, i.pressedIn126To136, i.downIn126To136,
             i.releasedIn126To136, i.movedPointerAxis, i.pressedIn1To107, i.downIn1To107})
        out += f != 0 ? '1' : '0';
    return out;
}

} // namespace

TEST(UIInputEventInfoTest, FlagsFollowTheStateBitsAndTheCodeRanges)
{
    Pelvane::TouchSlot slot{};
    slot.sequence = 3;
    const struct
    {
        const char* what;
        InputEvent event;
        uint32_t code;
        const char* flags;
    } cases[] = {
        {"pointer", Pointer(slot, InputEvent::DOWN), 219, "01000001000000000"},
        {"mouse button 130 pressed", Button(130, InputEvent::PRESSED), 130, "10000100000100000"},
        {"mouse button released", Button(126, InputEvent::RELEASED), 126, "00100100000001000"},
        {"axis 135 moved", Axis(135, InputEvent::MOVED, 0.5f), 135, "00010100011000100"},
        {"axis 134 moved", Axis(134, InputEvent::MOVED, 0.5f), 134, "00010100101000100"},
        {"axis 135 without MOVED", Axis(135, InputEvent::DOWN, 0.5f), 135, "01000100000010000"},
        {"key pressed", Button(5, InputEvent::PRESSED), 5, "10000010000000010"},
        {"key down", Button(107, InputEvent::DOWN), 107, "01000010000000001"},
        {"first code past the keys", Button(108, InputEvent::PRESSED), 108, "10000000000000000"},
        {"touch pressed", Button(137, InputEvent::PRESSED), 137, "10001000000000000"},
        {"last touch code", Axis(185, InputEvent::MOVED, 0.0f), 185, "00011000000000000"},
        {"accelerometer y", Axis(186, InputEvent::MOVED, 0.0f), 186, "00010000000000000"},
    };
    for (const auto& c : cases)
    {
        const UIInputEventInfo info(c.event);
        EXPECT_EQ(info.event, &c.event) << c.what;
        EXPECT_EQ(info.code, c.code) << c.what;
        EXPECT_EQ(Flags(info), c.flags) << c.what;
    }
    EXPECT_EQ(UIInputEventInfo(Button(130, InputEvent::PRESSED)).data, 130u);
}

namespace
{

class UIInputTest : public PassTest::PassFixture
{
protected:
    void SetUp() override
    {
        PassFixture::SetUp();
        if (HasFatalFailure())
            return;
        root->SetInputEnabled(true);
    }

    void TearDown() override
    {
        Pelvane::InputManager::GetInstance().SetPointerRange(Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
        PassFixture::TearDown();
    }

    Probe* Box(Component* parent, const char* name, const UIRect& rect)
    {
        auto* probe = new Probe(name, rect);
        probe->SetInputEnabled(true);
        parent->AddChild(probe);
        return probe;
    }

    void Position(float x, float y)
    {
        manager->HandleInputEvent(Axis(Control::MouseAxisX, InputEvent::MOVED, x));
        manager->HandleInputEvent(Axis(Control::MouseAxisY, InputEvent::MOVED, y));
    }
};

// Notes each touch down; a press may run an action first.
struct DownLog
{
    Strings lines;
    std::function<void()> onDown;
    bool handle = true;

    void Down(Component* c, const Vector2&, bool& handled)
    {
        lines.push_back(std::string("down:") + c->GetName().CStr());
        handled = handle;
        if (onDown)
            std::exchange(onDown, nullptr)();
    }
    void Obscured(Component* c, const Vector2&, bool&)
    {
        lines.push_back(std::string("obscured:") + c->GetName().CStr());
    }
    void Attach(Component* c)
    {
        c->onTouchDownEvent.Register({this, &DownLog::Down});
        c->onTouchDownObscuredEvent.Register({this, &DownLog::Obscured});
    }
};

} // namespace

TEST_F(UIInputTest, PointerPositionsMapThroughThePointerRangeAndAnEmptyRangeKeepsThePosition)
{
    Pelvane::TouchSlot slot{};
    slot.sequence = 1;
    slot.x = 0.5f;
    slot.y = 0.25f;
    manager->Update(0.0f);
    manager->BeginInputFrame();
    EXPECT_FALSE(manager->HandleInputEvent(Pointer(slot, InputEvent::MOVED)));
    float x = 0, y = 0;
    manager->GetTouchPosition(x, y);
    EXPECT_EQ(x, 512.0f);
    EXPECT_EQ(y, 192.0f);

    // Another range: (0.5, 0.25) of [0.25, 0.75] x [0, 0.5] is the middle.
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    input.SetPointerRange(Vector2{0.25f, 0.0f}, Vector2{0.75f, 0.5f});
    manager->HandleInputEvent(Pointer(slot, InputEvent::MOVED));
    manager->GetTouchPosition(x, y);
    EXPECT_EQ(x, 512.0f);
    EXPECT_EQ(y, 384.0f);

    // An empty range would divide by zero: the position stays, one warning
    // however many events come.
    LogCapture log;
    input.SetPointerRange(Vector2{0.5f, 0.5f}, Vector2{0.5f, 0.5f});
    slot.x = 0.9f;
    manager->HandleInputEvent(Pointer(slot, InputEvent::MOVED));
    manager->HandleInputEvent(Axis(Control::MouseAxisX, InputEvent::MOVED, 0.1f));
    manager->HandleInputEvent(Axis(Control::MouseAxisY, InputEvent::MOVED, 0.1f));
    manager->GetTouchPosition(x, y);
    EXPECT_EQ(x, 512.0f);
    EXPECT_EQ(y, 384.0f);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("pointer range"));
    manager->EndInputFrame();
}

TEST_F(UIInputTest, CandidatesDestroyedByAHandlerDuringTheWalkAreSkipped)
{
    // Two screens; the lower boxes would see the press obscured.
    Component* lowerScreen = new PassTest::Screen("Lower");
    Component* upperScreen = new PassTest::Screen("Upper");
    for (Component* screen : {lowerScreen, upperScreen})
    {
        screen->SetInputEnabled(true);
        root->AddChild(screen);
    }
    Probe* bottom = Box(lowerScreen, "Bottom", UIRect{0, 0, 1024, 768});
    Probe* middle = Box(upperScreen, "Middle", UIRect{0, 0, 800, 600});
    Probe* top = Box(upperScreen, "Top", UIRect{100, 100, 700, 500});
    bottom->SetHandlesTouchDownWhenObscured(true);
    middle->SetHandlesTouchDownWhenObscured(true);
    DownLog log;
    log.Attach(bottom);
    log.Attach(middle);
    log.Attach(top);
    manager->Update(0.0f);

    // The top one's handler destroys the middle one: it is not offered the
    // touch, and the bottom one still is.
    log.onDown = [&] {
        Component* doomed = middle;
        manager->DestroyComponent(doomed);
    };
    manager->BeginInputFrame();
    Position(0.5f, 0.5f);
    EXPECT_TRUE(manager->HandleInputEvent(Button(Control::MouseButton1, InputEvent::PRESSED)));
    manager->HandleInputEvent(Button(Control::MouseButton1, InputEvent::RELEASED));
    manager->EndInputFrame();
    EXPECT_EQ(log.lines, (Strings{"down:Top", "obscured:Bottom"}));

    // The handler removes the screen below: nothing of it is offered the
    // touch, and the pass ends cleanly.
    log.lines.clear();
    log.onDown = [&] { manager->RemoveScreen("Lower"); };
    manager->Update(0.0f);
    manager->BeginInputFrame();
    EXPECT_TRUE(manager->HandleInputEvent(Button(Control::MouseButton1, InputEvent::PRESSED)));
    manager->EndInputFrame();
    EXPECT_EQ(log.lines, Strings{"down:Top"});
    EXPECT_EQ(root->GetFirstChild(), upperScreen);
    EXPECT_EQ(upperScreen->GetNextSibling(), nullptr);
}

TEST_F(UIInputTest, AScreenThatBlocksInputFromTheGameTakesTouchesOnItsEmptyParts)
{
    KestUI::ComponentScreen* screen = ScreenTest::AddScreen("Blocking");
    screen->SetEnabled(true);
    screen->SetInputEnabled(true);
    // A panel that takes no hits and handles nothing: touches on it land
    // on no taker.
    Box(screen, "Panel", UIRect{0, 0, 100, 100});
    for (const bool blocks : {false, true, false})
    {
        ScreenTest::SetValue(*screen, "blocksinputfromgame", blocks);
        manager->Update(0.0f);
        manager->Update(0.0f);
        manager->BeginInputFrame();
        manager->SetTouchPosition(50.0f, 50.0f);
        EXPECT_EQ(manager->HandleInputEvent(Button(Control::MouseButton1, InputEvent::PRESSED)), blocks);
        manager->HandleInputEvent(Button(Control::MouseButton1, InputEvent::RELEASED));
        manager->EndInputFrame();
    }
}

// A desktop mouse's right and middle buttons are the game's (its bindings go
// back and pause): over a screen that keeps touches from the game they press
// nothing there and are not taken, while the first button still is a touch.
TEST_F(UIInputTest, OnlyTheFirstMouseButtonTouchesTheScreen)
{
    KestUI::ComponentScreen* screen = ScreenTest::AddScreen("Blocking");
    screen->SetEnabled(true);
    screen->SetInputEnabled(true);
    ScreenTest::SetValue(*screen, "blocksinputfromgame", true);
    DownLog log;
    log.Attach(Box(screen, "Panel", UIRect{0, 0, 100, 100}));
    manager->Update(0.0f);
    manager->Update(0.0f);
    for (const uint32_t button : {Control::MouseButton1 + 1, Control::MouseButton1 + 2, Control::MouseButton1})
    {
        const bool touch = button == Control::MouseButton1;
        log.lines.clear();
        manager->BeginInputFrame();
        manager->SetTouchPosition(50.0f, 50.0f);
        EXPECT_EQ(manager->HandleInputEvent(Button(button, InputEvent::PRESSED)), touch) << button;
        EXPECT_EQ(manager->HandleInputEvent(Button(button, InputEvent::RELEASED)), touch) << button;
        manager->EndInputFrame();
        EXPECT_EQ(log.lines, touch ? Strings{"down:Panel"} : Strings{}) << button;
    }
}

// The touch device sends a finger's axes just before its press, and the mouse
// axes that follow the finger only after it: the press is judged where the
// finger is, not where the previous touch was.
TEST_F(UIInputTest, AFingersPressIsHitTestedAtThatFingersOwnAxes)
{
    KestUI::ComponentScreen* screen = ScreenTest::AddScreen("Taps");
    screen->SetEnabled(true);
    screen->SetInputEnabled(true);
    Box(screen, "Button", UIRect{0, 0, 100, 100})->takesHits = true;
    manager->Update(0.0f);
    manager->Update(0.0f);
    struct Case
    {
        float fromX, fromY; // the previous touch, in 0..1 of the view
        float toX, toY;     // the finger
        uint32_t finger;    // its slot, from 0
        bool consumed;
    };
    const Case cases[] = {
        {0.02f, 0.05f, 0.5f, 0.5f, 0, false},  // from the button to open ground
        {0.5f, 0.5f, 0.02f, 0.05f, 0, true},   // from open ground to the button
        {0.02f, 0.05f, 0.5f, 0.5f, 15, false}, // the same with the last slot's finger
        {0.5f, 0.5f, 0.02f, 0.05f, 15, true},
    };
    for (const Case& c : cases)
    {
        manager->BeginInputFrame();
        Position(c.fromX, c.fromY);
        manager->EndInputFrame();
        manager->BeginInputFrame();
        manager->HandleInputEvent(Axis(Control::TouchAxisX1 + c.finger, InputEvent::MOVED, c.toX));
        manager->HandleInputEvent(Axis(Control::TouchAxisY1 + c.finger, InputEvent::MOVED, c.toY));
        EXPECT_EQ(manager->HandleInputEvent(Button(Control::Touch1 + c.finger, InputEvent::PRESSED)), c.consumed)
            << c.toX << " finger " << c.finger;
        float x = 0, y = 0;
        manager->GetTouchPosition(x, y);
        EXPECT_EQ(x, c.toX * 1024.0f);
        EXPECT_EQ(y, c.toY * 768.0f);
        manager->HandleInputEvent(Button(Control::Touch1 + c.finger, InputEvent::RELEASED));
        manager->EndInputFrame();
    }
}

namespace
{

// Sends the button events the test queues, one frame at a time.
class QueuedDevice : public Pelvane::InputDevice
{
public:
    void Init() override {}
    void Update(float) override
    {
        for (auto [code, state] : std::exchange(queued, {}))
            SendButtonEvent(code, state, 1.0f, 0, 0);
    }
    uint32_t GetKind() const override { return 98; }

    std::vector<std::pair<uint32_t, uint32_t>> queued;
};

struct ActionCalls
{
    int count = 0;
    void Handle(const InputEvent&) { ++count; }
};

} // namespace

TEST_F(UIInputTest, TheUIStandsBeforeTheGamesBindingsWhileItIsUp)
{
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    auto* device = new QueuedDevice;
    input.AddDevice(device);
    WriteFile("bindings.txt", {});
    {
        const std::string line = "Tap:MouseButton1;pressed\n";
        WriteFile("bindings.txt", std::vector<uint8_t>(line.begin(), line.end()));
    }
    ASSERT_TRUE(input.LoadBindings("bindings.txt"));
    ActionCalls calls;
    input.SetActionDelegate(Pelvane::HashString("Tap", 3), Pelvane::InputDelegate(&calls, &ActionCalls::Handle));

    Probe* button = Box(root, "Button", UIRect{100, 100, 300, 200});
    button->takesHits = true;
    manager->Update(0.0f);

    // On the button: the UI takes the press, the binding never hears of it.
    manager->SetTouchPosition(150.0f, 150.0f);
    device->queued = {{Control::MouseButton1, InputEvent::PRESSED}};
    input.Update(0.0f);
    EXPECT_EQ(calls.count, 0);
    // Beside it: the press goes on to the game.
    device->queued = {{Control::MouseButton1, InputEvent::RELEASED}};
    input.Update(0.0f);
    manager->SetTouchPosition(600.0f, 600.0f);
    device->queued = {{Control::MouseButton1, InputEvent::PRESSED}};
    input.Update(0.0f);
    EXPECT_EQ(calls.count, 1);

    // Once the UI is down, everything reaches the game again.
    manager->Shutdown();
    device->queued = {{Control::MouseButton1, InputEvent::PRESSED}};
    input.Update(0.0f);
    EXPECT_EQ(calls.count, 2);
    input.Shutdown();
}

namespace
{

// Counts its hooks.
class CountingObserver : public ScreenObserver
{
public:
    explicit CountingObserver(const char* name) : ScreenObserver(name) {}
    void OnScreenUpdate(float) override { ++updates; }
    void OnScreenAttached() override { ++attached; }
    void OnScreenDetached() override { ++detached; }
    int updates = 0;
    int attached = 0;
    int detached = 0;
};

} // namespace

TEST_F(UIInputTest, ObserversAttachByNameDetachOnRemovalAndAttachAgain)
{
    CountingObserver observer("Menu");
    EXPECT_EQ(observer.GetScreen(), nullptr);
    EXPECT_TRUE(observer.IsListeningForLoad());
    EXPECT_FALSE(observer.IsScreenShown());

    // Another screen loading changes nothing; this one, in other letter
    // case, attaches once.
    Component* other = new PassTest::Screen("Other");
    root->AddChild(other);
    manager->screenLoaded.Fire(other);
    EXPECT_EQ(observer.GetScreen(), nullptr);
    Component* menu = new PassTest::Screen("MENU");
    root->AddChild(menu);
    manager->screenLoaded.Fire(menu);
    manager->screenLoaded.Fire(menu);
    EXPECT_EQ(observer.GetScreen(), menu);
    EXPECT_EQ(observer.attached, 1);
    EXPECT_FALSE(observer.IsListeningForLoad());
    EXPECT_TRUE(observer.IsListeningForRemoval());
    EXPECT_TRUE(observer.IsScreenShown());
    menu->SetEnabled(false);
    EXPECT_FALSE(observer.IsScreenShown());
    menu->SetEnabled(true);

    // Updated with its screen, not with the others.
    manager->Update(0.25f);
    EXPECT_EQ(observer.updates, 1);

    // Removed: detached, waiting again; a new screen of the name attaches.
    manager->RemoveScreen("MENU");
    EXPECT_EQ(observer.GetScreen(), nullptr);
    EXPECT_EQ(observer.detached, 1);
    EXPECT_TRUE(observer.IsListeningForLoad());
    EXPECT_FALSE(observer.IsListeningForRemoval());
    menu = new PassTest::Screen("Menu");
    root->AddChild(menu);
    manager->screenLoaded.Fire(menu);
    EXPECT_EQ(observer.GetScreen(), menu);
    EXPECT_EQ(observer.attached, 2);
}

TEST_F(UIInputTest, EveryObserverOfADestroyedScreenIsTold)
{
    Component* menu = new PassTest::Screen("Menu");
    root->AddChild(menu);
    auto first = std::make_unique<CountingObserver>("Menu");
    CountingObserver second("menu");
    manager->screenLoaded.Fire(menu);
    ASSERT_EQ(first->GetScreen(), menu);
    ASSERT_EQ(second.GetScreen(), menu);
    EXPECT_EQ(ScreenObserver::CountObservers(menu), 2u);
    manager->Update(0.0f);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(second.updates, 1);

    // Destroyed without a removal: both let go of it.
    Component* doomed = menu;
    manager->DestroyComponent(doomed);
    EXPECT_EQ(first->GetScreen(), nullptr);
    EXPECT_EQ(second.GetScreen(), nullptr);
    EXPECT_EQ(first->detached, 1);
    EXPECT_EQ(second.detached, 1);

    // An observer that goes first leaves nothing behind.
    menu = new PassTest::Screen("Menu");
    root->AddChild(menu);
    manager->screenLoaded.Fire(menu);
    first.reset();
    EXPECT_EQ(ScreenObserver::CountObservers(menu), 1u);
    manager->RemoveScreen("Menu");
    EXPECT_EQ(second.detached, 2);
}

TEST_F(UIInputTest, TheManagerObservesTheDebuggerScreenWhileItIsUp)
{
    ScreenObserver* debugger = manager->GetDebuggerObserver();
    ASSERT_NE(debugger, nullptr);
    EXPECT_STREQ(debugger->GetScreenName().CStr(), "uidebugger");
    Component* screen = new PassTest::Screen("uidebugger");
    root->AddChild(screen);
    manager->screenLoaded.Fire(screen);
    EXPECT_TRUE(debugger->IsScreenShown());
    manager->Shutdown();
    EXPECT_EQ(manager->GetDebuggerObserver(), nullptr);
}
