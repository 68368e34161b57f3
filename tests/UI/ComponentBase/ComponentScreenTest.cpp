/*
 * Drives screens through an initialised manager and checks how they scale their workspace to the
 * viewport, run their transitions and raise their events. A screen gets its properties by name,
 * then FinishLoading, then it is enabled, shown or hidden; Update advances the transition clock
 * and rebuilds the transform that the assertions read. EventRecord collects events, and Take hands
 * over those since the previous Take, so each step is checked by itself. The last tests cover the
 * order of screens under the root and the firing of triggers.
 */
#include "UI/Manager/UIManagerFixture.h"
#include "UI/Screens/ScreenTestSupport.h"

#include "Core/Math/Vector3.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Scripts/IUICommand.h"
#include "UI/Scripts/UICommandCall.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UITransform.h"

#include <cmath>
#include <memory>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Vector3;
using ScreenTest::AddScreen;
using ScreenTest::EventRecord;
using ScreenTest::SetText;
using ScreenTest::SetValue;
using Strings = std::vector<std::string>;

namespace
{

using ComponentScreenTest = UIManagerFixture;

// Where a workspace point lands on the viewport.
Vector3 OnViewport(ComponentScreen& screen, float x, float y)
{
    // Uses the absolute transform of the last Update, so a change to the screen shows here only
    // after another one.
    return UITransform::TransformPoint(screen.GetAbsoluteTransform(), Vector3{x, y, 0});
}

// A screen that shows and hides by the given transition kinds, linearly.
ComponentScreen* TransitioningScreen(const char* kind, float inTime, float outTime)
{
    // The linear curves make progress equal to clock divided by time, so the expected scales and
    // offsets can be worked out by hand.
    ComponentScreen* screen = AddScreen("Menu");
    SetText(*screen, "transitionIn", kind);
    SetText(*screen, "transitionOut", kind);
    SetText(*screen, "transitionInLerp", "Linear");
    SetText(*screen, "transitionOutLerp", "Linear");
    SetValue(*screen, "transitionInTime", inTime);
    SetValue(*screen, "transitionOutTime", outTime);
    screen->FinishLoading();
    return screen;
}

TEST_F(ComponentScreenTest, ViewportScaleFollowsTheModeFromTheWorkspaceAt1024By768)
{
    Init();
    // KeepAspect uses the smaller factor for both axes, which here equals ScaleX, so only the id
    // tells those two apart. An unknown name gives the id -1 but scales like Scale.
    const struct
    {
        const char* mode;
        int32_t id;
        float x, y;
    } cases[] = {
        {"Scale", 4, 1024.0f / 480.0f, 2.4f},        {"KeepAspect", 1, 1024.0f / 480.0f, 1024.0f / 480.0f},
        {"ScaleX", 2, 1024.0f / 480.0f, 1024.0f / 480.0f}, {"ScaleY", 3, 2.4f, 2.4f},
        {"None", 0, 1.0f, 1.0f},                        {"keepaspect", 1, 1024.0f / 480.0f, 1024.0f / 480.0f},
        {"Stretch", -1, 1024.0f / 480.0f, 2.4f},
    };
    for (const auto& c : cases)
    {
        ComponentScreen* screen = AddScreen("Scaled");
        SetText(*screen, "scaleToViewportMode", c.mode);
        EXPECT_EQ(screen->GetViewportScaleMode(), c.id) << c.mode;
        float x = 0.0f, y = 0.0f;
        screen->GetViewportScale(x, y);
        EXPECT_NEAR(x, c.x, 1e-4f) << c.mode;
        EXPECT_NEAR(y, c.y, 1e-4f) << c.mode;
        // The transform the children see after an update.
        screen->Update(0.0f);
        const Vector3 corner = OnViewport(*screen, 480.0f, 320.0f);
        EXPECT_NEAR(corner.x, 480.0f * c.x, 1e-2f) << c.mode;
        EXPECT_NEAR(corner.y, 320.0f * c.y, 1e-2f) << c.mode;
        // Each case starts from a new screen, with no mode left over from the one before.
        delete screen;
    }

    ComponentScreen* screen = AddScreen("Laid");
    UIRect rect;
    screen->GetLayoutRect(rect);
    EXPECT_NEAR(rect.right - rect.left, 480.0f, 1e-3f);
    EXPECT_NEAR(rect.bottom - rect.top, 320.0f, 1e-3f);
    SetText(*screen, "scaleToViewportMode", "None");
    screen->GetLayoutRect(rect);
    // With scale 1 a workspace unit is a viewport unit, so the layout covers the whole 1024 by
    // 768.
    EXPECT_NEAR(rect.right, 1024.0f, 1e-3f);
    EXPECT_NEAR(rect.bottom, 768.0f, 1e-3f);
    // The clip polygon is the viewport once the screen has updated.
    screen->Update(0.0f);
    const UIRect clip = screen->GetClipPolygon().GetBoundingRect();
    EXPECT_EQ(clip.right, 1024.0f);
    EXPECT_EQ(clip.bottom, 768.0f);
}

// A name that matches nothing gives -1, which keeps it apart from None, a known kind with the
// value 0.
TEST_F(ComponentScreenTest, TransitionNamesIgnoreLetterCase)
{
    Init();
    const struct
    {
        const char* name;
        int32_t kind;
    } cases[] = {{"zoom", 1}, {"Zoom", 1}, {"ZOOM", 1}, {"sweepleft", 2}, {"None", 0}, {"none", 0},
                 {"Slide", -1}, {"", -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetScreenTransitionFromName(c.name), c.kind) << c.name;
        ComponentScreen* screen = AddScreen("Named");
        SetText(*screen, "transitionIn", c.name);
        SetText(*screen, "transitionOut", c.name);
        EXPECT_EQ(screen->GetTransitionInKind(), c.kind) << c.name;
        EXPECT_EQ(screen->GetTransitionOutKind(), c.kind) << c.name;
        delete screen;
    }
    // Null is accepted and treated as an unknown name.
    EXPECT_EQ(GetScreenTransitionFromName(nullptr), -1);
}

// Follows one screen through half a showing and a complete hiding; every Update continues from the
// clock the last one left.
TEST_F(ComponentScreenTest, ZoomPivotsOnTheViewportCentreAndReversesFromItsCurrentScale)
{
    Init();
    ComponentScreen* screen = TransitioningScreen("Zoom", 1.0f, 2.0f);
    screen->SetEnabled(true);
    EXPECT_TRUE(screen->IsTransitioningIn());

    screen->Update(0.5f);
    EXPECT_NEAR(screen->GetCurrentScale().x, 0.5f, 1e-5f);
    // The workspace's corners close in on the centre (512, 384).
    const Vector3 topLeft = OnViewport(*screen, 0.0f, 0.0f);
    const Vector3 bottomRight = OnViewport(*screen, 480.0f, 320.0f);
    // Scale 0.5 about the centre halves each distance: 512 - 512 / 2 = 256 and 384 - 384 / 2 =
    // 192, and the opposite corner lands at 768 and 576.
    EXPECT_NEAR(topLeft.x, 256.0f, 1e-2f);
    EXPECT_NEAR(topLeft.y, 192.0f, 1e-2f);
    EXPECT_NEAR(bottomRight.x, 768.0f, 1e-2f);
    EXPECT_NEAR(bottomRight.y, 576.0f, 1e-2f);

    // Hidden halfway: the clock mirrors into the hiding time, and the scale
    // shrinks from where it is rather than jumping to 1.
    screen->Hide();
    EXPECT_FALSE(screen->IsTransitioningIn());
    EXPECT_TRUE(screen->IsTransitioningOut());
    // The showing was half done, so half of the 2 s hiding time counts as already gone: 2 * (1 -
    // 0.5) = 1.
    EXPECT_NEAR(screen->GetTransitionClock(), 1.0f, 1e-5f);
    screen->Update(0.5f);
    // The clock is at 1.5 of 2, so a quarter remains, multiplied by the 0.5 at which hiding began:
    // 0.125.
    EXPECT_NEAR(screen->GetCurrentScale().x, 0.5f * (1.0f - 1.5f / 2.0f), 1e-5f);
    EXPECT_TRUE(screen->IsEnabled());
    screen->Update(0.6f);
    // The clock has passed 2 s, where the plain formula would reach zero or less. The floor keeps
    // the matrix invertible, as the next check needs.
    EXPECT_NEAR(screen->GetCurrentScale().x, 0.0001f, 1e-6f) << "kept above zero";
    EXPECT_TRUE(screen->IsAbsoluteTransformInvertible());
    screen->Update(0.1f);
    EXPECT_FALSE(screen->IsTransitioningOut());
    EXPECT_FALSE(screen->IsEnabled()) << "hiding ends disabled";
}

TEST_F(ComponentScreenTest, SweepLeftStartsAViewportWidthToTheLeft)
{
    Init();
    ComponentScreen* screen = TransitioningScreen("SweepLeft", 1.0f, 1.0f);
    screen->SetEnabled(true);
    screen->Update(0.25f);
    EXPECT_NEAR(screen->GetCurrentPosition().x, -1024.0f * 0.75f, 1e-2f);
    EXPECT_NEAR(OnViewport(*screen, 0.0f, 0.0f).x, -768.0f, 1e-2f);
}

// The two handlers differ only in their prefix, so a line tells which delegate ran and with which
// argument.
struct CallbackLog
{
    void First(ComponentScreen*, const std::vector<AsciiString>& arguments)
    {
        calls.push_back("first:" + std::string(arguments.empty() ? "" : arguments[0].CStr()));
    }
    void Second(ComponentScreen*, const std::vector<AsciiString>& arguments)
    {
        calls.push_back("second:" + std::string(arguments.empty() ? "" : arguments[0].CStr()));
    }
    Strings calls;
};

// One callback is pending at a time: a later TransitionIn replaces it, while an empty callback
// leaves it in place.
TEST_F(ComponentScreenTest, TheSecondShowingCallbackReplacesTheFirst)
{
    Init();
    ComponentScreen* screen = TransitioningScreen("Zoom", 0.5f, 0.5f);
    CallbackLog log;
    ScreenTransitionCallback first{ScreenTransitionCallback::DelegateType(&log, &CallbackLog::First), {"a"}};
    ScreenTransitionCallback second{ScreenTransitionCallback::DelegateType(&log, &CallbackLog::Second), {"b"}};
    screen->TransitionIn(first);
    screen->Update(0.2f);
    screen->TransitionIn(second);
    screen->TransitionIn(ScreenTransitionCallback::Empty());
    // Runs well past the 0.5 s showing time, so a callback that fired twice would show up as a
    // second line.
    for (int i = 0; i < 10; ++i)
        screen->Update(0.1f);
    EXPECT_EQ(log.calls, Strings{"second:b"});
}

// A screen with its own "TransitionOut" animation of 2 s.
class AnimatedScreen : public ComponentScreen
{
public:
    // The returned number is the length of the animation in seconds. The base call still runs, but
    // its result is dropped, and other names report 0 so that they add no time.
    float PlayAnimation(const AsciiString& name, bool recursive) override
    {
        ComponentScreen::PlayAnimation(name, recursive);
        return name == "TransitionOut" ? 2.0f : 0.0f;
    }
};

// The hiding time is the longer of the property and the screen's own animation: 0.5 s against 2 s
// gives 2 s.
TEST_F(ComponentScreenTest, AnOwnHidingAnimationOutlastsAShorterTransitionTime)
{
    Init();
    AnimatedScreen* screen = AddScreen<AnimatedScreen>("Animated");
    SetText(*screen, "transitionOut", "Zoom");
    SetValue(*screen, "transitionOutTime", 0.5f);
    screen->FinishLoading();
    screen->SetEnabled(true);
    screen->Update(0.1f);
    ASSERT_FALSE(screen->IsTransitioningIn()) << "no showing transition: it completes at once";

    screen->Hide();
    EXPECT_FLOAT_EQ(screen->GetTransitionOutDuration(), 2.0f);
    // The bound of 5 s ends the loop below even if the screen never gets disabled.
    float elapsed = 0.0f;
    // Quarter seconds add up exactly: the clock passes 2 s at 2.25 s.
    while (screen->IsEnabled() && elapsed < 5.0f)
    {
        screen->Update(0.25f);
        elapsed += 0.25f;
    }
    // At 2.0 s the clock only equals the duration and the screen is still enabled; the next
    // quarter second takes it past the end.
    EXPECT_EQ(elapsed, 2.25f);
    EXPECT_FALSE(screen->IsEnabled());
}

// Loading ends with the screen disabled, which is why the disabled events follow the loaded ones.
// The first enabling raises the displayed events before the enabled ones.
TEST_F(ComponentScreenTest, EventsOfLoadingTheFirstEnablingAndLaterOnes)
{
    Init();
    EventRecord record;
    ComponentScreen* screen = AddScreen("Menu");
    // Has to come before FinishLoading, which raises the first events.
    record.Watch(*screen);

    screen->FinishLoading();
    EXPECT_EQ(record.Take(), (Strings{"screenLoaded", "OnScreenLoaded", "screenDisabled", "OnScreenDisabled"}));

    screen->SetEnabled(true);
    EXPECT_EQ(record.Take(), (Strings{"screenDisplayed", "OnScreenDisplayed", "screenEnabled", "OnScreenEnabled"}));
    screen->Update(1.0f / 60.0f);
    EXPECT_EQ(record.Take(), Strings{"OnScreenTransitionInComplete"});

    screen->Hide();
    // No hiding transition is set, so one short update is enough to finish and disable the screen.
    screen->Update(1.0f / 60.0f);
    EXPECT_EQ(record.Take(), (Strings{"screenDisabled", "OnScreenDisabled"}));

    // The display events come once.
    screen->SetEnabled(true);
    EXPECT_EQ(record.Take(), (Strings{"screenEnabled", "OnScreenEnabled"}));
}

// A lower priority comes earlier among the root's children, and equal ones keep their loading
// order: the 1 loaded second moves to the front, the two fives stay as loaded.
TEST_F(ComponentScreenTest, ScreensBuiltUnderTheRootAreOrderedByPriority)
{
    UIManager& manager = Init();
    const struct
    {
        const char* name;
        int32_t priority;
    } loads[] = {{"fiveFirst", 5}, {"one", 1}, {"fiveSecond", 5}};
    for (const auto& load : loads)
    {
        // The description stays owned here and is freed at the end of each round; the manager only
        // gets a plain pointer to build from.
        std::unique_ptr<ComponentDescription> node(ComponentDescription::CreateScreen());
        node->SetName(AsciiString(load.name));
        auto priority = std::make_unique<TypedSkuPropertyValue<int32_t>>(AsciiString("screenPriority"));
        // The value is kept per SKU, so it is written for the one the manager is using now.
        priority->SetSkuValue(manager.GetCurrentSku()) = load.priority;
        node->GetPropertyValues().Set(std::move(priority));
        ASSERT_NE(AsScreen(manager.CreateComponentTree(manager.GetRoot(), node.get())), nullptr) << load.name;
    }
    Strings order;
    for (Component* child = manager.GetRoot()->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        order.emplace_back(child->GetName().CStr());
    EXPECT_EQ(order, (Strings{"one", "fiveFirst", "fiveSecond"}));
}

// Counts delegate calls only; the manager's own event is followed separately through EventRecord.
struct TriggerLog
{
    void OnTrigger(Component*) { ++delegates; }
    int delegates = 0;
};

TEST_F(ComponentScreenTest, InvokeTriggerFiresOnlyTriggersAndAlwaysRaisesTriggerFired)
{
    UIManager& manager = Init();
    // Tries out one command to learn whether the script commands are known already, and registers
    // them only if they are not.
    if (manager.ExecuteCommand(nullptr, "ProfilerStart", {}) != UICommandResultContinue)
        RegisterScriptCommands(manager);
    EventRecord record;
    ComponentScreen* screen = AddScreen("Menu");
    auto* trigger = new ComponentTrigger();
    trigger->SetName(AsciiString("Go"));
    screen->AddChild(trigger);
    TriggerLog log;
    trigger->onTrigger.Register(ComponentNotifyEvent::DelegateType(&log, &TriggerLog::OnTrigger));
    // Found although the field is spelled onTrigger, so event names ignore letter case.
    EXPECT_NE(trigger->FindEvent(AsciiString("ontrigger")), nullptr);
    EXPECT_NE(trigger->FindProperty(AsciiString("triggerPacket")), nullptr);

    // The path starts at the screen passed as first argument, so this.Go names its child Go.
    EXPECT_EQ(manager.ExecuteCommand(screen, "InvokeTrigger", {AsciiString("this.Go")}), UICommandResultContinue);
    EXPECT_EQ(log.delegates, 1);
    EXPECT_EQ(record.Take(), Strings{"triggerFired"});

    // A component that is not a trigger is left alone.
    EXPECT_EQ(manager.ExecuteCommand(screen, "InvokeTrigger", {AsciiString("this")}), UICommandResultContinue);
    EXPECT_TRUE(record.Take().empty());
    EXPECT_FALSE(FireTrigger(screen));

    // A script that stops early keeps the delegates from running, not the
    // manager's event.
    trigger->onTrigger.AddCall(UICommandCall(AsciiString("IsAnimFinished"), {AsciiString("Nothing"), AsciiString("x")}));
    // The result says that the component is a trigger, not that its delegates ran: the count below
    // is still the 1 from the first firing.
    EXPECT_TRUE(FireTrigger(trigger));
    EXPECT_EQ(log.delegates, 1);
    EXPECT_EQ(record.Take(), Strings{"triggerFired"});
}

} // namespace
