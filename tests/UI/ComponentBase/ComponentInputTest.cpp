/*
 * Exercises how touches and input events find their component: point tests, candidate lists in
 * layer order, hit tests, delivery to a single component, and the manager's whole input frame.
 * Each test builds a small tree of probes under the root and runs manager->Update, because bounds
 * and effective layers come from that pass; asking about points before it gives stale answers.
 * EventLog is attached to a component and writes down which events fired, so that whole sequences
 * can be compared. Its handle flag plays the part of a handler that consumes the event, which
 * decides both the dispatch result and whether the focus survives.
 */
#include "UI/Manager/PassProbe.h"

#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KestUI::Component;
using KestUI::UIManager;
using KestUI::UIRect;
using Pelvane::InputEvent;
using Pelvane::Vector2;
using PassTest::Probe;

namespace
{

using Strings = std::vector<std::string>;

// Writes "<event>:<component>" for every event it is attached to; sets the
// handled flag when told.
struct EventLog
{
    // In firing order over all components attached to this log; tests clear it between steps so
    // that an expectation covers one step only.
    Strings lines;
    // Read at each event, so a test can switch it after Attach without registering again.
    bool handle = false;

    // The flag is raised but never lowered, so a true set by another handler of the same event
    // survives.
    void Note(const char* what, Component* c, bool& flag)
    {
        lines.push_back(std::string(what) + ":" + c->GetName().CStr());
        if (handle)
            flag = true;
    }
    void Down(Component* c, const Vector2&, bool& h) { Note("down", c, h); }
    void DownObscured(Component* c, const Vector2&, bool& h) { Note("downObscured", c, h); }
    void DownOutside(Component* c, const Vector2&, bool& h) { Note("downOutside", c, h); }
    void Up(Component* c, const Vector2&, bool& h) { Note("up", c, h); }
    void UpOutside(Component* c, const Vector2&, bool& h) { Note("upOutside", c, h); }
    void Moved(Component* c, const Vector2&, bool& h) { Note("moved", c, h); }
    void MovedOutside(Component* c, const Vector2&, bool& h) { Note("movedOutside", c, h); }
    void Input(Component* c, const InputEvent&, bool& h) { Note("input", c, h); }
    // Leaves the flag alone even when handle is set: losing the focus is recorded, not consumed.
    void FocusLost(Component* c, bool&) { lines.push_back(std::string("focusLost:") + c->GetName().CStr()); }

    // The delegates carry this log's address, so the log has to stay in place for as long as the
    // component can fire events.
    void Attach(Component* c)
    {
        c->onTouchDownEvent.Register({this, &EventLog::Down});
        c->onTouchDownObscuredEvent.Register({this, &EventLog::DownObscured});
        c->onTouchDownOutsideEvent.Register({this, &EventLog::DownOutside});
        c->onTouchUpEvent.Register({this, &EventLog::Up});
        c->onTouchUpHeldOutsideEvent.Register({this, &EventLog::UpOutside});
        c->onTouchMovedEvent.Register({this, &EventLog::Moved});
        c->onTouchMovedOutsideEvent.Register({this, &EventLog::MovedOutside});
        c->onInputEventEvent.Register({this, &EventLog::Input});
        c->onFocusLostEvent.Register({this, &EventLog::FocusLost});
    }
};

class ComponentInputTest : public PassTest::PassFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion returns only from the function it is in, so the base set-up can fail
        // and still come back here; the check keeps root from being used after that.
        PassFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The root is built input-disabled; the tests open it as a loaded
        // screen tree would.
        root->SetInputEnabled(true);
    }

    // An input-enabled visual covering rect.
    Probe* Box(Component* parent, const char* name, const UIRect& rect, int32_t layer = -1)
    {
        // The new probe has no usable bounds until the next manager->Update. The tests do not
        // delete it; it is handed to the parent through AddChild.
        auto* probe = new Probe(name, rect);
        probe->SetInputEnabled(true);
        probe->SetLayer(layer);
        parent->AddChild(probe);
        return probe;
    }
    // Built without a rectangle, so it gives the tree structure while its children are what a
    // touch finds.
    Probe* Group(Component* parent, const char* name)
    {
        auto* probe = new Probe(name);
        probe->SetInputEnabled(true);
        parent->AddChild(probe);
        return probe;
    }

    // Turns component pointers into names, so that a failed comparison prints a readable order.
    static Strings Names(const std::vector<Component*>& list)
    {
        Strings names;
        for (const Component* c : list)
            names.emplace_back(c->GetName().CStr());
        return names;
    }

};

} // namespace

// Both edges of a rectangle are inclusive. BoundsContain looks at the bounds alone, while
// ContainsPoint also needs the local rectangle to agree.
TEST_F(ComponentInputTest, PointTestsCountEdgesAsInside)
{
    Probe* box = Box(root, "Box", UIRect{10, 20, 110, 70});
    EXPECT_FALSE(box->BoundsContain({50, 50})) << "bounds are built by the update pass";
    manager->Update(0.0f);

    // The last four points each step 0.001 past a different side while the other coordinate stays
    // in range, so every side is tested on its own.
    const struct
    {
        Vector2 point;
        bool inside;
    } cases[] = {
        {{10, 20}, true},       {{110, 70}, true},      {{110, 20}, true},     {{60, 45}, true},
        {{110.001f, 70}, false}, {{60, 70.001f}, false}, {{9.999f, 45}, false}, {{60, 19.999f}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(box->BoundsContain(c.point), c.inside) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(box->ContainsPoint(c.point), c.inside) << c.point.x << ", " << c.point.y;
    }

    // Inside the bounds but outside the local rectangle (which this probe
    // makes smaller): not contained.
    box->SetRect(UIRect{10, 20, 50, 70});
    // No update runs after this, so rectangle and bounds stay apart: x = 80 is within the bounds
    // (10 to 110) but past the rectangle's right edge at 50.
    box->SetBounds(UIRect{10, 20, 110, 70});
    EXPECT_TRUE(box->BoundsContain({80, 45}));
    EXPECT_FALSE(box->ContainsPoint({80, 45}));
}

TEST_F(ComponentInputTest, TouchCandidatesAreActiveVisibleComponentsUnderThePointByLayer)
{
    const UIRect all{0, 0, 100, 100};
    Probe* screen = Group(root, "Screen");
    Box(screen, "A", all, 2);
    Box(screen, "B", all, 1);
    Probe* group = Group(screen, "G");
    Box(group, "C", all, 2);
    // From here on each component is ruled out for one reason: position, visibility, enabling, its
    // own input flag, the mask, or an input-disabled ancestor. Layer 9 would put a wrongly
    // accepted one at the end of the list, where it is easy to see.
    Box(screen, "Far", UIRect{200, 200, 300, 300}, 0);
    Box(screen, "Hidden", all, 9)->SetVisible(false);
    Box(screen, "Off", all, 9)->SetEnabled(false);
    Box(screen, "Deaf", all, 9)->SetInputEnabled(false);
    Probe* masked = Box(screen, "Masked", all, 9);
    // Mask 2 shares no bit with the active mask 1 set below, which makes the component inactive.
    masked->GetUpdateMaskProperty()->SetValue(2);
    Probe* deafGroup = Group(screen, "DeafGroup");
    Box(deafGroup, "UnderDeaf", all, 9);
    // UnderDeaf itself stays input-enabled, so its absence from the list shows that the ancestor's
    // flag counts too.
    deafGroup->SetInputEnabled(false);
    manager->SetActiveMask(1);
    manager->Update(0.0f);

    std::vector<Component*> candidates;
    // The point is the exact corner of the shared rectangle, which counts as inside. B is on layer
    // 1, A and C on 2, and C follows A although it sits one level deeper.
    EXPECT_TRUE(root->CollectTouchTargets({100, 100}, candidates));
    // Layer order; on one layer, the later in the tree is later (on top).
    EXPECT_EQ(Names(candidates), (Strings{"B", "A", "C"}));

    candidates.clear();
    // (150, 150) lies between the shared rectangle, ending at 100, and Far, starting at 200; the
    // false result goes with an empty list.
    EXPECT_FALSE(root->CollectTouchTargets({150, 150}, candidates));
    EXPECT_TRUE(candidates.empty());

    // Input candidates ignore visibility and bounds, not activity. G (no
    // layer of its own) and Hidden (never listed for drawing) keep the
    // effective layer -1 and come first, in tree order.
    for (Component* c = screen->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        static_cast<Probe*>(c)->wantsInput = true;
    // The loop reaches direct children only, so UnderDeaf is set by hand. C inside G is left
    // unset, which is why it is missing from the list below.
    static_cast<Probe*>(screen->FindDescendant("UnderDeaf"))->wantsInput = true;
    candidates.clear();
    EXPECT_TRUE(root->CollectInputTargets(InputEvent{}, candidates));
    // After the two on -1 come Far (0), B (1) and A (2). Off, Deaf, Masked, DeafGroup and
    // UnderDeaf want input as well but are inactive.
    EXPECT_EQ(Names(candidates), (Strings{"G", "Hidden", "Far", "B", "A"}));
    for (Component* c = screen->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        static_cast<Probe*>(c)->wantsInput = false;
    // UnderDeaf still wants input at this point, so the false result also covers a willing
    // component in an inactive subtree.
    candidates.clear();
    EXPECT_FALSE(root->CollectInputTargets(InputEvent{}, candidates));
}

// The insertion point is after the last entry whose layer is not higher, which keeps the list
// sorted and puts a newcomer on top of its equals.
TEST_F(ComponentInputTest, InsertByLayerPutsACandidateAfterItsLayerAndBeforeHigherOnes)
{
    const UIRect box{0, 0, 1, 1};
    Probe* l1 = Box(root, "l1", box, 1);
    Probe* l3a = Box(root, "l3a", box, 3);
    Probe* l3b = Box(root, "l3b", box, 3);
    Probe* l5 = Box(root, "l5", box, 5);
    Probe* n0 = Box(root, "n0", box, 0);
    Probe* n3 = Box(root, "n3", box, 3);
    Probe* n9 = Box(root, "n9", box, 9);
    // Insertion compares effective layers, and a component has -1 until the pass has listed it, so
    // without this update all would look equal.
    manager->Update(0.0f);

    // Against layers 1, 3, 3, 5 a 0 goes to the front, a 3 goes behind both existing threes, and a
    // 9 goes to the end.
    const struct
    {
        Probe* inserted;
        Strings order;
    } cases[] = {
        {n0, {"n0", "l1", "l3a", "l3b", "l5"}},
        {n3, {"l1", "l3a", "l3b", "n3", "l5"}},
        {n9, {"l1", "l3a", "l3b", "l5", "n9"}},
    };
    for (const auto& c : cases)
    {
        // Rebuilt for each case, since InsertByLayer changes the list in place.
        std::vector<Component*> list{l1, l3a, l3b, l5};
        Component::InsertByLayer(list, c.inserted);
        EXPECT_EQ(Names(list), c.order);
    }
    std::vector<Component*> empty;
    Component::InsertByLayer(empty, n3);
    EXPECT_EQ(Names(empty), Strings{"n3"});
}

// A parent that takes hits answers before its children are asked; otherwise the search goes down.
// A clipping visual hides those parts of its children that lie outside its own area.
TEST_F(ComponentInputTest, HitTestPrefersATakingParentAndRespectsClippingVisuals)
{
    Probe* parent = Box(root, "Parent", UIRect{0, 0, 100, 100});
    Probe* child = Box(parent, "Child", UIRect{10, 10, 20, 20});
    child->takesHits = true;
    Probe* clipper = Box(root, "Clipper", UIRect{200, 0, 250, 50}, -1);
    // Overlaps Clipper only in 240..250 by 40..50. (245, 45) lies in that overlap and hits with
    // clipping on, while (270, 70) lies in Spill alone and hits only with clipping off.
    Probe* spill = Box(clipper, "Spill", UIRect{240, 40, 290, 90});
    spill->takesHits = true;
    manager->Update(0.0f);

    const struct
    {
        bool parentTakes;
        bool clips;
        Vector2 point;
        const char* target; // null: no hit
    } cases[] = {
        {false, false, {15, 15}, "Child"},
        {true, false, {15, 15}, "Parent"},
        {true, false, {50, 50}, "Parent"},
        {false, false, {50, 50}, nullptr},
        {false, false, {270, 70}, "Spill"},
        {false, true, {270, 70}, nullptr},
        {false, true, {245, 45}, "Spill"},
        {false, false, {400, 400}, nullptr},
    };
    for (const auto& c : cases)
    {
        parent->takesHits = c.parentTakes;
        // Find returns the untyped base property, so the cast has to match the UIPT_bool list it
        // came from.
        static_cast<KestUI::TypedComponentProperty<bool>*>(
            clipper->GetPropertyList(KestUI::UIPT_bool).Find("clipsChildren"))
            ->SetValue(c.clips);
        manager->Update(0.0f);
        // Null again for each case, so that a target from the previous round cannot pass for a
        // result.
        Component* target = nullptr;
        EXPECT_EQ(root->HitTest(c.point, &target), c.target != nullptr) << c.point.x << ", " << c.point.y;
        // EXPECT_STREQ treats two null pointers as equal and null against a name as different, so
        // one line covers hits and misses.
        EXPECT_STREQ(target != nullptr ? target->GetName().CStr() : nullptr, c.target);
        // The target pointer is optional; with null the call only answers whether something was
        // hit.
        EXPECT_EQ(root->HitTest(c.point, nullptr), c.target != nullptr);
    }

    // Invisible subtrees take no hit.
    parent->takesHits = true;
    parent->SetVisible(false);
    manager->Update(0.0f);
    // Child takes hits and contains the point too, yet it is not found below a hidden parent.
    EXPECT_FALSE(root->HitTest({15, 15}, nullptr));

    // The last direct child that contains the point.
    Probe* front = Box(root, "Front", UIRect{0, 0, 30, 30});
    manager->Update(0.0f);
    Component* last = nullptr;
    EXPECT_TRUE(root->FindLastHitChild({15, 15}, &last));
    EXPECT_EQ(last, front);
    // A miss writes null over the Front left by the call before, so callers need not reset the
    // pointer.
    EXPECT_FALSE(root->FindLastHitChild({500, 500}, &last));
    EXPECT_EQ(last, nullptr);
}

// The release position picks the event: inside gives up, outside gives upOutside. Afterwards the
// focus is dropped unless a handler raised the flag.
TEST_F(ComponentInputTest, TouchUpEndsTheFocusUnlessAHandlerKeepsIt)
{
    Probe* button = Box(root, "Button", UIRect{0, 0, 10, 10});
    EventLog log;
    log.Attach(button);
    manager->Update(0.0f);

    // Ends outside: held-outside event, not handled, so the focus goes.
    button->RequestFocus();
    EXPECT_FALSE(button->DispatchTouchUp({50, 50}));
    EXPECT_EQ(log.lines, (Strings{"upOutside:Button", "focusLost:Button"}));
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);

    // Ends inside and handled: the focus stays.
    log.lines.clear();
    log.handle = true;
    // The unhandled release above took the focus, so it has to be requested again. The point (10,
    // 10) used next is the corner and still counts as inside.
    button->RequestFocus();
    EXPECT_TRUE(button->DispatchTouchUp({10, 10}));
    EXPECT_EQ(log.lines, Strings{"up:Button"});
    EXPECT_EQ(manager->GetFocusedComponent(), button);

    // Disabled: no touch event, but the focus still goes.
    log.lines.clear();
    // Button still has the focus from the handled release, and handle is still true. No touch
    // handler runs on a disabled component, so nothing raises the flag and the focus goes.
    button->SetEnabled(false);
    EXPECT_FALSE(button->DispatchTouchUp({5, 5}));
    EXPECT_EQ(log.lines, Strings{"focusLost:Button"});
    EXPECT_FALSE(button->HasFocus());
}

// Each Dispatch call turns its arguments into one event and returns whether a handler raised the
// flag, so with handle off even the delivered ones return false.
TEST_F(ComponentInputTest, DeliverySelectsTheEventAndInactiveComponentsDecline)
{
    Probe* box = Box(root, "Box", UIRect{0, 0, 10, 10});
    Probe* other = Box(root, "Other", UIRect{20, 0, 30, 10});
    EventLog log;
    log.Attach(box);
    manager->Update(0.0f);

    EXPECT_FALSE(box->DispatchTouchDown({5, 5}, false));
    // The second argument alone switches the event from down to downObscured; the point is the
    // same.
    EXPECT_FALSE(box->DispatchTouchDown({5, 5}, true));
    EXPECT_FALSE(box->DispatchTouchMoved({5, 5}));
    // x = 15 is past Box's right edge at 10, so the move is reported as outside.
    EXPECT_FALSE(box->DispatchTouchMoved({15, 5}));
    EXPECT_FALSE(box->DispatchInputEvent(InputEvent{}));
    // Outside touches go only to the focused component.
    EXPECT_FALSE(box->DispatchTouchDownOutside({50, 50}));
    EXPECT_EQ(log.lines, (Strings{"down:Box", "downObscured:Box", "moved:Box", "movedOutside:Box", "input:Box"}));

    // The focused component loses the focus on an unhandled outside touch,
    // keeps it on a handled one.
    log.lines.clear();
    box->RequestFocus();
    EXPECT_FALSE(box->DispatchTouchDownOutside({50, 50}));
    EXPECT_EQ(log.lines, (Strings{"downOutside:Box", "focusLost:Box"}));
    log.handle = true;
    box->RequestFocus();
    EXPECT_TRUE(box->DispatchTouchDownOutside({50, 50}));
    EXPECT_TRUE(box->HasFocus());
    // handle is still on, so the same calls that returned false at the start now return true.
    EXPECT_TRUE(box->DispatchTouchDown({5, 5}, false));
    EXPECT_TRUE(box->DispatchInputEvent(InputEvent{}));

    // Inactive for input (input-disabled, masked out): every delivery is
    // declined silently.
    const struct
    {
        bool inputEnabled;
        // A mask of -1 has every bit set and matches any active mask, so the first row fails on
        // the input flag alone; 2 against the active mask 1 makes the second row fail on the mask
        // alone.
        int32_t mask;
    } inactive[] = {{false, -1}, {true, 2}};
    for (const auto& c : inactive)
    {
        box->SetInputEnabled(c.inputEnabled);
        box->GetUpdateMaskProperty()->SetValue(c.mask);
        manager->SetActiveMask(1);
        manager->Update(0.0f);
        // Cleared after the switch and the pass, so that only what the deliveries themselves write
        // is checked.
        log.lines.clear();
        EXPECT_FALSE(box->IsActiveForInput());
        EXPECT_FALSE(box->DispatchTouchDown({5, 5}, false));
        EXPECT_FALSE(box->DispatchTouchMoved({5, 5}));
        EXPECT_FALSE(box->DispatchInputEvent(InputEvent{}));
        EXPECT_FALSE(box->DispatchTouchDownOutside({50, 50}));
        EXPECT_TRUE(log.lines.empty());
        EXPECT_TRUE(other->IsActiveForInput());
    }
}

namespace
{

// The value is a fraction of the viewport: 0.5 on the X axis means 512 of 1024. The code is
// narrowed to the 16 bits the event holds.
InputEvent MouseAxis(uint32_t code, float value)
{
    InputEvent event;
    event.eventType = InputEvent::AXIS | InputEvent::MOVED;
    event.body.axis.code = static_cast<uint16_t>(code);
    event.body.axis.value = value;
    return event;
}

// state is PRESSED or RELEASED and is combined with BUTTON into one event type.
InputEvent MouseButton(uint32_t state)
{
    InputEvent event;
    event.eventType = InputEvent::BUTTON | state;
    event.body.button.code = Pelvane::InputControl::MouseButton1;
    return event;
}

} // namespace

// Runs three input frames in a row; touch position and focus carry over from one to the next, so
// the order of the steps matters.
TEST_F(ComponentInputTest, InputPassOffersTouchesTopDownAndReleasesTheFocusOnAnUnhandledEnd)
{
    // The two rectangles share 400..600 by 100..300, where the touch at (512, 192) falls. Both
    // have the default layer, so Upper, added later, is on top.
    Probe* lower = Box(root, "Lower", UIRect{0, 0, 600, 400});
    Probe* upper = Box(root, "Upper", UIRect{400, 100, 700, 300});
    EventLog lowerLog;
    EventLog upperLog;
    lowerLog.Attach(lower);
    upperLog.Attach(upper);
    lower->SetHandlesTouchDownWhenObscured(true);
    upperLog.handle = true;
    manager->Update(0.0f);

    // Position from the mouse axes: (0.5, 0.25) of 1024 x 768.
    manager->BeginInputFrame();
    EXPECT_FALSE(manager->HandleInputEvent(MouseAxis(Pelvane::InputControl::MouseAxisX, 0.5f)));
    EXPECT_FALSE(manager->HandleInputEvent(MouseAxis(Pelvane::InputControl::MouseAxisY, 0.25f)));
    float x = 0, y = 0;
    manager->GetTouchPosition(x, y);
    // Exact comparison works because 0.5 and 0.25 of 1024 and 768 have no rounding error in a
    // float.
    EXPECT_EQ(x, 512.0f);
    EXPECT_EQ(y, 192.0f);

    // The upper one handles the press; the lower one, below, is told it was
    // obscured. Once consumed, the rest of the frame counts as consumed.
    EXPECT_TRUE(manager->HandleInputEvent(MouseButton(InputEvent::PRESSED)));
    EXPECT_EQ(upperLog.lines, Strings{"down:Upper"});
    EXPECT_EQ(lowerLog.lines, Strings{"downObscured:Lower"});
    EXPECT_TRUE(manager->IsTouchHeld());
    // The true comes from the press before it. The move also takes the touch to x = 1013.76, right
    // of Upper's edge at 700, which makes the next release an outside one.
    EXPECT_TRUE(manager->HandleInputEvent(MouseAxis(Pelvane::InputControl::MouseAxisX, 0.99f)));
    EXPECT_TRUE(manager->EndInputFrame());

    // The release goes to the focused component only; outside it and
    // unhandled, it takes the focus away.
    upper->RequestFocus();
    upperLog.handle = false;
    upperLog.lines.clear();
    lowerLog.lines.clear();
    manager->BeginInputFrame();
    // False again, so the consumed state of the last frame ended with BeginInputFrame.
    EXPECT_FALSE(manager->HandleInputEvent(MouseButton(InputEvent::RELEASED)));
    EXPECT_FALSE(manager->EndInputFrame());
    EXPECT_EQ(upperLog.lines, (Strings{"upOutside:Upper", "focusLost:Upper"}));
    EXPECT_TRUE(lowerLog.lines.empty());
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);
    EXPECT_FALSE(manager->IsTouchHeld());

    // A component that takes hits consumes the touch though nobody handles
    // it, and hides what lies below.
    upper->takesHits = true;
    lower->SetHandlesTouchDownWhenObscured(false);
    upperLog.lines.clear();
    manager->Update(0.0f);
    manager->BeginInputFrame();
    // Only X is sent: Y is still 192 from the first frame, so the touch is back at (512, 192) over
    // both boxes.
    manager->HandleInputEvent(MouseAxis(Pelvane::InputControl::MouseAxisX, 0.5f));
    // handle is off here, so the true result comes from takesHits and not from the handler.
    EXPECT_TRUE(manager->HandleInputEvent(MouseButton(InputEvent::PRESSED)));
    EXPECT_EQ(upperLog.lines, Strings{"down:Upper"});
    EXPECT_TRUE(lowerLog.lines.empty());
    manager->EndInputFrame();
}
