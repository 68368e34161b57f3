// The component base: paths, the child lists, full paths, hierarchical flags
// with their notifications, loading and reset, change stamps, destruction
// and handles, focus, properties, events and cloning.
#include "UI/ComponentBase/Component.h"

#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KestUI
{
namespace
{

using Pelvane::AsciiString;

// Tagged with the screen type so that "parentscreen" and the ":" prefix have something to stop at.
// The path test uses it for "Main"; a plain component directly under the root has no parent
// screen.
class TestScreen : public Component
{
public:
    TestScreen() { SetComponentType(&ComponentTypes::ComponentScreen); }
};

// Records the hooks the reset walk calls, and every property change.
class RecordingComponent : public Component
{
public:
    explicit RecordingComponent(std::vector<std::string>& log) : journal(log)
    {
        // Registered in the constructor, so changes made while a test builds its tree can reach
        // the journal too. The tests clear the journal just before the step they check.
        onPropertyChangedEvent.Register(PropertyChangedEvent::DelegateType(this, &RecordingComponent::Changed));
    }

    void OnBeforeReset() override
    {
        // Written before the base call, so this entry stays ahead of anything the base hook sets
        // off.
        journal.push_back(std::string(GetName().CStr()) + " before");
        Component::OnBeforeReset();
    }
    void OnReset() override
    {
        journal.push_back(std::string(GetName().CStr()) + " reset");
        Component::OnReset();
    }

private:
    void Changed(Component* component, ComponentProperty* property, bool&)
    {
        // The name comes from the component the event hands over, not from this object, so an
        // entry shows which component the event reported. The result flag is left as it was.
        journal.push_back(std::string(component->GetName().CStr()) + " changed " + property->GetName().CStr());
    }

    std::vector<std::string>& journal;
};

// A UI manager with a root and no drawing set up, for each test.
class ComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        // The one named layer the tests know. BasePropertiesAndLookups expects "hud" to resolve to
        // 4, and the table has to be filled before Init receives the config.
        config.layerTable[AsciiString("hud")] = 4;
        manager().Init(config, "~default");
        // A fatal failure here makes gtest skip the test body, so the tests can use root() without
        // a null check. TearDown still runs.
        ASSERT_NE(root(), nullptr);
    }

    void TearDown() override
    {
        // The manager is a singleton shared by the tests. A test that stops at a failed ASSERT
        // while walking is on would leave the flag set, and detaching is refused in that state, so
        // it is cleared before shutdown.
        manager().SetWalking(false);
        manager().Shutdown();
    }

    static UIManager& manager() { return UIManager::GetInstance(); }
    static Component* root() { return UIManager::GetInstance().GetRoot(); }

    // A new component of that name under parent (not attached when null).
    template <typename T = Component>
    static T* Make(const char* name, Component* parent)
    {
        // T needs a default constructor, which is why the tests build RecordingComponent by hand.
        // A null parent serves the tests that attach through InsertChild instead.
        T* component = new T();
        component->SetName(name);
        if (parent != nullptr)
        {
            parent->AddChild(component);
        }
        return component;
    }

    // The children's names from the array, checking that both sibling walks
    // agree with it.
    static std::vector<std::string> ChildNames(const Component& parent)
    {
        std::vector<std::string> names;
        for (Component* child : parent.GetChildren())
        {
            names.push_back(child->GetName().CStr());
        }
        std::vector<std::string> forward;
        for (ComponentChildIterator it(parent); !it.IsDone(); it.Next())
        {
            forward.push_back(it.Get()->GetName().CStr());
            // Checks the upward link as well, so a child that is listed here but still points at
            // another parent fails the test.
            EXPECT_EQ(it.Get()->GetParent(), &parent);
        }
        std::vector<std::string> backward;
        for (ComponentChildReverseIterator it(parent); !it.IsDone(); it.Next())
        {
            // Inserting at the front undoes the reversed order: a walk that yields B and then A
            // gives {A, B}, which can be compared directly with the array.
            backward.insert(backward.begin(), it.Get()->GetName().CStr());
        }
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(forward, names);
        EXPECT_EQ(backward, names);
        return names;
    }
};

using Names = std::vector<std::string>;

// Builds one tree and runs a table of start, path and expected result over it. Lookups ignore
// case, and a path that fails at any step gives null, not the last component reached.
TEST_F(ComponentTest, PathLookupResolvesEverySeparatorAndKeyword)
{
    // $ROOT$ - Main (screen) - Title
    //                        - Panel - OK
    //                                - Box - Label (deep)
    //                                - Label (direct)
    //                                - Menu - Deep - Button
    Component* main = Make<TestScreen>("Main", root());
    Component* title = Make("Title", main);
    Component* panel = Make("Panel", main);
    Component* ok = Make("OK", panel);
    Component* box = Make("Box", panel);
    // This deeper Label is made before the direct one on purpose. A plain depth-first search from
    // Panel would enter Box first and return this one, while "@Label" must return Panel's own
    // child.
    Make("Label", box);
    Component* directLabel = Make("Label", panel);
    Component* menu = Make("Menu", panel);
    Component* deep = Make("Deep", menu);
    Component* button = Make("Button", deep);

    struct Case
    {
        Component* from;
        const char* path;
        Component* expected;
    };
    // The "^" rows show a climb followed by an ordinary descent: from Button, "^menu.Deep.Button"
    // goes up to Menu, then down through Deep and back to Button. A bare "^" gives Deep, the
    // parent. The root is out of reach for these lookups, so "^$ROOT$" gives null even though it
    // is an ancestor.
    const Case cases[] = {
        {button, "", nullptr},
        {button, "this", button},
        {button, "THIS", button},
        {button, ".", button},
        {button, "@", button},
        {button, "parent", deep},
        {main, "parent", nullptr}, // a child of the root has no parent here
        {button, "parentscreen", main},
        {main, "Panel.OK", ok},
        {main, "panel.ok", ok},
        {main, "@Label", directLabel}, // direct children are searched first
        {panel, "Box.Label", box->GetFirstChild()},
        {button, "^Menu", menu},
        {button, "^menu.Deep.Button", button},
        {button, "^", deep},
        {main, "^", main}, // the ancestor walk starts at itself below the root
        {button, "^$ROOT$", nullptr},
        {button, ":Title", title},
        {button, ":", main},
        {main, "Panel.Missing.OK", nullptr},
        {main, "Missing", nullptr},
        {button, ":Missing", nullptr},
        {button, "^Missing", nullptr},
    };
    for (const Case& c : cases)
    {
        // The rows share this one check, so the message names the start and the path; without it a
        // failure would not tell which row broke.
        EXPECT_EQ(c.from->FindComponent(AsciiString(c.path)), c.expected)
            << "from " << c.from->GetName().CStr() << " path \"" << c.path << "\"";
    }
    // The manager's lookup starts below the root, so the path begins with "Main" and leaves the
    // root's name out.
    EXPECT_EQ(manager().FindComponent("Main.Panel.Menu.Deep.Button"), button);
    // Outside any screen the screen lookups find nothing.
    Component* loose = Make("Loose", root());
    EXPECT_EQ(loose->FindComponent(AsciiString(":Title")), nullptr);
    EXPECT_EQ(loose->GetParentScreen(), nullptr);
}

// InsertChild returns the index where the child ended up. ChildNames compares the array with both
// sibling walks after the successful inserts and moves, so an update that reaches only one of the
// two structures is caught.
TEST_F(ComponentTest, InsertChildKeepsArrayAndSiblingListInStep)
{
    Component* parent = Make("P", root());
    Make("A", parent);
    Make("B", parent);

    EXPECT_EQ(parent->InsertChild(Make("First", nullptr), 0), 0u);
    EXPECT_EQ(ChildNames(*parent), (Names{"First", "A", "B"}));

    // Index 2 is where B stands in {First, A, B}, so the new child goes in front of B and B moves
    // to index 3.
    EXPECT_EQ(parent->InsertChild(Make("Mid", nullptr), 2), 2u);
    EXPECT_EQ(ChildNames(*parent), (Names{"First", "A", "Mid", "B"}));

    // Past the end: appended, and the answer is the old child count.
    EXPECT_EQ(parent->InsertChild(Make("Last", nullptr), 99), 4u);
    EXPECT_EQ(ChildNames(*parent), (Names{"First", "A", "Mid", "B", "Last"}));

    // Moving an existing child: it leaves its old place first.
    EXPECT_EQ(parent->InsertChild(parent->FindChild(AsciiString("Last")), 0), 0u);
    EXPECT_EQ(ChildNames(*parent), (Names{"Last", "First", "A", "Mid", "B"}));

    // Moving to another parent unlinks it from both lists here.
    Component* other = Make("Other", root());
    // The lower-case "mid" still finds "Mid", since FindChild ignores case too.
    other->AddChild(parent->FindChild(AsciiString("mid")));
    EXPECT_EQ(ChildNames(*parent), (Names{"Last", "First", "A", "B"}));
    EXPECT_EQ(ChildNames(*other), (Names{"Mid"}));

    // During a walk a child that cannot leave its parent is not taken.
    manager().SetWalking(true);
    // AddChild has to take the child from its old parent first, and that is refused while walking.
    // The call must then change neither parent, or the child would be listed in both.
    parent->AddChild(other->GetFirstChild());
    manager().SetWalking(false);
    EXPECT_EQ(ChildNames(*parent), (Names{"Last", "First", "A", "B"}));
    EXPECT_EQ(ChildNames(*other), (Names{"Mid"}));

    // A component cannot become a child of its own subtree.
    Component* a = parent->FindChild(AsciiString("A"));
    // Accepting this would make a loop, with P under A and A under P, cut off from the root. The
    // call leaves both components where they were.
    a->AddChild(parent);
    EXPECT_EQ(parent->GetParent(), root());
    EXPECT_EQ(a->GetChildCount(), 0u);
}

// A full path joins the names from below the root down to the component with dots. Renaming or
// moving an ancestor must show in the paths of its descendants, so the checks look mostly at the
// grandchild.
TEST_F(ComponentTest, FullPathsFollowRenamesAndMoves)
{
    Component* parent = Make("Parent", root());
    Component* child = Make("Child", parent);
    Component* grandchild = Make("Grand", child);

    EXPECT_STREQ(parent->GetFullPath().CStr(), "Parent");
    EXPECT_STREQ(child->GetFullPath().CStr(), "Parent.Child");
    EXPECT_STREQ(grandchild->GetFullPath().CStr(), "Parent.Child.Grand");

    parent->SetName(AsciiString("Menu"));
    EXPECT_STREQ(grandchild->GetFullPath().CStr(), "Menu.Child.Grand");
    // The stored hash has to change together with the name, or lookups that compare hashes would
    // still see the old one.
    EXPECT_EQ(parent->GetNameHash(), AsciiString("Menu").GetHash());

    // A component that may not be renamed keeps its name and path.
    child->SetRenamable(false);
    child->SetName(AsciiString("Other"));
    EXPECT_STREQ(child->GetName().CStr(), "Child");
    EXPECT_STREQ(grandchild->GetFullPath().CStr(), "Menu.Child.Grand");

    // Detached, then attached under the root: its own name again.
    grandchild->RemoveFromParent();
    EXPECT_STREQ(grandchild->GetFullPath().CStr(), "Grand");
    root()->AddChild(grandchild);
    // Being attached to the root adds no prefix, so the path equals that of the detached
    // component.
    EXPECT_STREQ(grandchild->GetFullPath().CStr(), "Grand");
    child->AddChild(grandchild);
    EXPECT_STREQ(grandchild->GetFullPath().CStr(), "Menu.Child.Grand");
}

// Each flag has two readings: the component's own value, and the effective state that also depends
// on its ancestors. Notifications follow changes in the effective state, and becoming enabled
// again rearms the enabled-first-update event.
TEST_F(ComponentTest, DisablingNotifiesEachChangedDescendantAndReenablingRepeatsEnabledFirstUpdate)
{
    std::vector<std::string> changes;
    Component* parent = Make("P", root());
    auto* child = new RecordingComponent(changes);
    child->SetName(AsciiString("C"));
    parent->AddChild(child);
    auto* grandchild = new RecordingComponent(changes);
    grandchild->SetName(AsciiString("G"));
    child->AddChild(grandchild);
    auto* off = new RecordingComponent(changes);
    off->SetName(AsciiString("Off"));
    // Switched off by its own value before it is attached, so toggling the parent never changes
    // its effective state and it should stay out of the journal.
    off->SetEnabled(false);
    parent->AddChild(off);
    struct Counter
    {
        int count = 0;
        void Hit(Component*) { ++count; }
    };
    Counter counts[3];
    Component* watched[3] = {child, grandchild, off};
    for (int i = 0; i < 3; ++i)
    {
        // Each delegate points at its own slot in counts, which has the same order as watched: 0
        // is C, 1 is G and 2 is Off.
        watched[i]->onEnabledFirstUpdateEvent.Register(ComponentNotifyEvent::DelegateType(&counts[i], &Counter::Hit));
    }
    auto runUpdates = [&] {
        for (Component* c : watched)
        {
            // Pending updates are run just for enabled components; without this check Off would be
            // updated as well and its zero count would prove nothing.
            if (c->IsEnabled())
            {
                c->RunPendingUpdates();
            }
        }
    };
    // Two passes, so that a count of 1 shows the event was raised once and not on every update.
    runUpdates();
    runUpdates();
    EXPECT_EQ(counts[0].count, 1);
    EXPECT_EQ(counts[1].count, 1);
    EXPECT_EQ(counts[2].count, 0);

    changes.clear();
    parent->SetEnabled(false);
    // Depth first, each with its own "enabled"; Off was disabled already.
    EXPECT_EQ(changes, (Names{"G changed enabled", "C changed enabled"}));
    EXPECT_FALSE(child->IsEnabled());
    // The child's own value stays true while its effective state is false. That is what lets it
    // come back when the parent is enabled, without anyone setting it again.
    EXPECT_TRUE(child->GetEnabledValue());

    changes.clear();
    parent->SetEnabled(true);
    // P is a plain Component with no journal, so its own change does not appear here.
    EXPECT_EQ(changes, (Names{"G changed enabled", "C changed enabled"}));
    runUpdates();
    // One more than before, because C and G went from disabled to enabled. Off is still disabled
    // by its own value and stays at 0.
    EXPECT_EQ(counts[0].count, 2);
    EXPECT_EQ(counts[1].count, 2);
    EXPECT_EQ(counts[2].count, 0);

    // Visible and input-enabled propagate the same way.
    parent->SetVisible(false);
    EXPECT_FALSE(grandchild->IsVisible());
    EXPECT_TRUE(grandchild->GetVisibleValue());
    EXPECT_FALSE(grandchild->IsInputEnabled());
    // Input starts switched off on a new component, unlike enabled and visible, so it is turned on
    // along the whole chain from the root down before the grandchild can report true.
    root()->SetInputEnabled(true);
    parent->SetInputEnabled(true);
    child->SetInputEnabled(true);
    grandchild->SetInputEnabled(true);
    EXPECT_TRUE(grandchild->IsInputEnabled());
    // Switching off a link in the middle is enough, although the grandchild's own value is still
    // on.
    child->SetInputEnabled(false);
    EXPECT_FALSE(grandchild->IsInputEnabled());

    // A child added under a disabled parent is disabled at once.
    parent->SetEnabled(false);
    Component* late = Make("Late", parent);
    EXPECT_FALSE(late->IsEnabled());
}

// FinishLoading fixes the current values as the ones Reset returns to. The journal then shows the
// order of the hooks and of the property changes between them.
TEST_F(ComponentTest, ResetRestoresLoadedValuesParentHooksAroundEachChild)
{
    std::vector<std::string> log;
    auto* parent = new RecordingComponent(log);
    parent->SetName(AsciiString("P"));
    root()->AddChild(parent);
    auto* child = new RecordingComponent(log);
    child->SetName(AsciiString("C"));
    parent->AddChild(child);

    // Set before FinishLoading, so 5 becomes the loaded value. The 9 set afterwards is what Reset
    // has to undo.
    parent->SetLayer(5);
    parent->FinishLoading();
    // Only the parent was told to finish loading, so this shows that the call reaches the
    // children.
    EXPECT_TRUE(child->IsLoaded());
    parent->SetLayer(9);
    child->SetVisible(false);

    log.clear();
    parent->Reset();
    // The parent is prepared and its layer restored before the child is touched, and its reset
    // hook comes last, when the child is already done. Restoring a value raises the usual change
    // notification.
    EXPECT_EQ(log, (Names{"P before", "P changed layer", "C before", "C changed visible", "C reset", "P reset"}));
    EXPECT_EQ(parent->GetLayer(), 5);
    EXPECT_TRUE(child->GetVisibleValue());

    // A single property goes back to its loaded value too.
    parent->SetLayer(7);
    EXPECT_TRUE(parent->ResetProperty(AsciiString("LAYER")));
    EXPECT_EQ(parent->GetLayer(), 5);
    EXPECT_FALSE(parent->ResetProperty(AsciiString("nothing")));
}

// A component remembers the stamps it last saw on its parent. Update compares them with the
// current ones and marks transform or clip dirty when they differ.
TEST_F(ComponentTest, ChangeStampsWrapAndTravelDownOnUpdate)
{
    struct Bump
    {
        uint32_t from;
        uint32_t to;
    };
    // Bumping gives values from 1 to 0xFFFFFFFE. The highest goes back to 1, so neither 0 nor
    // 0xFFFFFFFF is ever produced, and both of those lead to 1 when bumped.
    const Bump bumps[] = {{1, 2}, {2, 3}, {0, 1}, {0xFFFFFFFDu, 0xFFFFFFFEu}, {0xFFFFFFFEu, 1}, {0xFFFFFFFFu, 1}};
    for (const Bump& b : bumps)
    {
        EXPECT_EQ(Component::BumpStamp(b.from), b.to) << b.from;
    }
    EXPECT_EQ(Component::BumpStamp(Component::BumpStamp(0xFFFFFFFEu)), 2u);

    Component* parent = Make("P", root());
    Component* child = Make("C", parent);
    parent->SetTransformStamp(5);
    parent->SetClipStamp(7);

    // The flags are cleared first, so finding them set afterwards can only be the work of Update.
    child->ClearTransformDirty();
    child->ClearClipDirty();
    child->Update(0.0f);
    EXPECT_TRUE(child->IsTransformDirty());
    EXPECT_TRUE(child->IsClipDirty());
    EXPECT_EQ(child->GetParentTransformStamp(), 5u);
    EXPECT_EQ(child->GetParentClipStamp(), 7u);
    // The child's stamp is its own counter and not a copy of the parent's 5. It moves on so that
    // components further down can notice the change in turn.
    EXPECT_EQ(child->GetTransformStamp(), 2u);

    // Nothing changed above: nothing to rebuild.
    child->ClearTransformDirty();
    child->ClearClipDirty();
    child->Update(0.0f);
    EXPECT_FALSE(child->IsTransformDirty());
    EXPECT_FALSE(child->IsClipDirty());
    EXPECT_EQ(child->GetTransformStamp(), 2u);

    // Only the parent's clip changed.
    parent->MarkClipChanged();
    child->Update(0.0f);
    // Transform and clip are tracked apart, so a clip change must not force the transform to be
    // rebuilt.
    EXPECT_FALSE(child->IsTransformDirty());
    EXPECT_TRUE(child->IsClipDirty());

    // Re-attaching forgets the parent's stamps.
    child->ClearClipDirty();
    // The parent's transform stamp is still 5 when the child returns. Had the child kept the 5 it
    // saw earlier, Update would find no difference and leave a stale transform.
    root()->AddChild(child);
    parent->AddChild(child);
    child->Update(0.0f);
    EXPECT_TRUE(child->IsTransformDirty());
}

// Compares three ways of removing a component: detaching, which a walk refuses; delete, which
// works at any time; and RequestDestroy, which is queued during a walk and immediate outside one.
TEST_F(ComponentTest, DestroyedComponentLeavesItsParentEvenDuringAWalk)
{
    Component* parent = Make("P", root());
    Make("A", parent);
    Component* doomed = Make("B", parent);
    Make("GrandchildOfB", doomed);
    Make("C", parent);
    ComponentRef handle(doomed);
    ComponentRef childHandle(doomed->GetFirstChild());
    // Only the first handle counts here; the one on the grandchild belongs to that component.
    EXPECT_EQ(doomed->GetReferenceCount(), 1u);

    manager().SetWalking(true);
    // Detaching is refused while the manager walks the tree ...
    doomed->RemoveFromParent();
    EXPECT_EQ(doomed->GetParent(), parent);
    // ... but deleting always unlinks, so the parent never holds freed memory.
    delete doomed;
    EXPECT_EQ(ChildNames(*parent), (Names{"A", "C"}));
    EXPECT_FALSE(handle.IsSet());
    // The grandchild was deleted along with its parent, and its handle was cleared too, so handles
    // into a deleted subtree do not dangle.
    EXPECT_FALSE(childHandle.IsSet());

    // Asked politely during the walk, destruction is queued instead.
    Component* queued = parent->FindChild(AsciiString("C"));
    EXPECT_TRUE(queued->RequestDestroy());
    EXPECT_TRUE(queued->IsDestroyed());
    // A queued component stays linked under its parent, but its name changes at once, so a lookup
    // by the old name no longer finds it.
    EXPECT_EQ(queued->GetParent(), parent);
    EXPECT_STREQ(queued->GetName().CStr(), "C_(to be deleted no:0)");
    // ASSERT, because the next line reads element 0 and must not run on an empty queue.
    ASSERT_EQ(manager().GetDestroyQueue().size(), 1u);
    EXPECT_EQ(manager().GetDestroyQueue()[0], queued);
    EXPECT_FALSE(queued->RequestDestroy()); // once is enough

    Component* keep = parent->FindChild(AsciiString("A"));
    keep->SetDeletable(false);
    EXPECT_FALSE(keep->RequestDestroy());
    EXPECT_FALSE(keep->IsDestroyed());
    manager().SetWalking(false);

    // Outside a walk it goes at once.
    ComponentRef keepHandle(keep);
    EXPECT_TRUE(keep->RequestDestroy());
    EXPECT_FALSE(keepHandle.IsSet());
    // Ending the walk does not empty the queue by itself, so the queued component is still listed
    // under its changed name.
    EXPECT_EQ(ChildNames(*parent), (Names{"C_(to be deleted no:0)"}));
}

// The manager holds the single focused component. HasFocus is true for that component alone, while
// ContainsFocus is also true for an ancestor of it.
TEST_F(ComponentTest, FocusFollowsTheManagerAndEndsSilentlyWithTheComponent)
{
    Component* parent = Make("P", root());
    Component* child = Make("C", parent);
    struct Counter
    {
        int gained = 0;
        int lost = 0;
        void Gained(Component*, bool&) { ++gained; }
        void Lost(Component*, bool&) { ++lost; }
    } counter;
    child->onFocusGainedEvent.Register(ComponentResultEvent::DelegateType(&counter, &Counter::Gained));
    child->onFocusLostEvent.Register(ComponentResultEvent::DelegateType(&counter, &Counter::Lost));

    child->RequestFocus();
    EXPECT_TRUE(child->HasFocus());
    EXPECT_TRUE(child->GetHasFocusFlag());
    EXPECT_TRUE(parent->ContainsFocus());
    EXPECT_FALSE(parent->HasFocus());
    child->ReleaseFocus();
    EXPECT_EQ(manager().GetFocusedComponent(), nullptr);
    EXPECT_EQ(counter.gained, 1);
    EXPECT_EQ(counter.lost, 1);

    child->RequestFocus();
    // The focused child goes down with its parent. The manager must drop its pointer, yet the lost
    // count stays at 1: no handler is called for a component that is being destroyed.
    delete parent;
    EXPECT_EQ(manager().GetFocusedComponent(), nullptr);
    EXPECT_EQ(counter.lost, 1);
}

TEST_F(ComponentTest, BasePropertiesAndLookups)
{
    Component* c = Make("C", root());
    EXPECT_EQ(c->GetPropertyCount(), 8u);
    EXPECT_EQ(c->GetPropertyType(AsciiString("Enabled")), static_cast<uint32_t>(UIPT_bool));
    EXPECT_EQ(c->GetPropertyType(AsciiString("layerName")), static_cast<uint32_t>(UIPT_string));
    EXPECT_EQ(c->GetPropertyType(AsciiString("updatemask")), static_cast<uint32_t>(UIPT_int));
    // An unknown name gives a special constant instead of a property type, so callers have to test
    // for it before using the result.
    EXPECT_EQ(c->GetPropertyType(AsciiString("nothing")), Component::kNoPropertyType);
    EXPECT_EQ(c->FindProperty(AsciiString("nothing")), nullptr);
    EXPECT_EQ(c->FindProperty(AsciiString("VISIBLE")), c->GetVisibleProperty());
    EXPECT_EQ(c->GetPropertyAt(3), c->GetLayerNameProperty());
    // There are 8 properties, so the last valid index is 7 and index 8 gives null.
    EXPECT_EQ(c->GetPropertyAt(8), nullptr);
    EXPECT_EQ(c->GetLayer(), -1);
    EXPECT_FALSE(c->GetInputEnabledValue());

    // The label goes to "text", else "texture", else nowhere.
    c->SetLabel(AsciiString("ignored"));
    // With neither property present the label is dropped; SetLabel must not add one of its own.
    EXPECT_EQ(c->GetPropertyCount(), 8u);
    StringProperty* texture = c->GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("texture", AsciiString());
    c->SetLabel(AsciiString("icon"));
    EXPECT_STREQ(texture->GetValue().CStr(), "icon");
    StringProperty* text = c->GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("text", AsciiString());
    c->SetLabel(AsciiString("Play"));
    EXPECT_STREQ(text->GetValue().CStr(), "Play");
    // Once "text" exists it takes the label alone, and the texture keeps the value it had.
    EXPECT_STREQ(texture->GetValue().CStr(), "icon");

    // A layer name sets the layer when the component loads, and again on
    // every change once it is loaded; an unknown name gives -1.
    c->GetLayerNameProperty()->SetValue(AsciiString("hud"));
    // The name is stored, but the layer is not looked up until loading finishes, when "hud" gives
    // the 4 from the table in SetUp.
    EXPECT_EQ(c->GetLayer(), -1);
    c->FinishLoading();
    EXPECT_EQ(c->GetLayer(), 4);
    c->GetLayerNameProperty()->SetValue(AsciiString("no such layer"));
    EXPECT_EQ(c->GetLayer(), -1);
}

// Counts the data-changed notices that reach it.
class DataWatcher : public Component
{
public:
    void OnDescendantDataChanged(Component* component) override
    {
        // Recorded before the base call, which passes the notice on to the parent.
        seen.push_back(component);
        Component::OnDescendantDataChanged(component);
    }
    std::vector<Component*> seen;
};

TEST_F(ComponentTest, DataNameChangesTravelUpOnceLoaded)
{
    auto* watcher = Make<DataWatcher>("W", root());
    auto* source = Make<DataWatcher>("S", watcher);
    StringProperty* dataName =
        source->GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("dataname", AsciiString("score"));
    dataName->SetValue(AsciiString("before loading"));
    // Changes made before loading is finished are kept silent, so setting up a tree does not flood
    // its ancestors with notices.
    EXPECT_TRUE(watcher->seen.empty());

    watcher->FinishLoading();
    dataName->SetValue(AsciiString("lives"));
    // The source first tells itself (which passes it up), then its parent.
    EXPECT_EQ(source->seen, (std::vector<Component*>{source}));
    // Both notices carry the source, not the component that passed them on, so an ancestor can
    // tell where the data changed.
    EXPECT_EQ(watcher->seen, (std::vector<Component*>{source, source}));
}

TEST_F(ComponentTest, EventsAreNamedInOrderAndRaisedThroughTheirDelegates)
{
    Component* c = Make("C", root());
    const char* names[] = {"OnPropertyChangedEvent", "OnAnimationFinishedEvent", "OnFinishedLoadingEvent",
        "OnBeforeResetEvent", "OnResetEvent", "OnTouchDownEvent", "OnTouchDownObscuredEvent",
        "OnTouchDownOutsideEvent", "OnTouchUpEvent", "OnTouchUpHeldOutsideEvent", "OnTouchMovedEvent",
        "OnTouchMovedOutsideEvent", "OnFocusLostEvent", "OnFocusGainedEvent", "OnFirstUpdate",
        "OnEnabledFirstUpdate"};
    // ASSERT keeps the loop below, which reads 16 names, from running when the count differs.
    ASSERT_EQ(c->GetEventCount(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
    {
        EXPECT_STREQ(c->GetEventName(i).CStr(), names[i]);
    }
    EXPECT_EQ(c->FindEvent(AsciiString("ontouchupevent")), &c->onTouchUpEvent);
    EXPECT_EQ(c->FindEvent(AsciiString("nothing")), nullptr);
    EXPECT_EQ(c->onTouchUpEvent.GetOwner(), c);

    struct Consumer
    {
        Pelvane::Vector2 seen{};
        int loaded = 0;
        void Touch(Component*, const Pelvane::Vector2& local, bool& handled)
        {
            seen = local;
            handled = true;
        }
        void Loaded(Component*, bool&) { ++loaded; }
    } consumer;
    c->onTouchUpEvent.Register(TouchEvent::DelegateType(&consumer, &Consumer::Touch));
    // Starts false, so a true afterwards must come from the consumer: the event passes the
    // caller's flag through by reference.
    bool handled = false;
    c->OnTouchUp(Pelvane::Vector2{3.0f, 4.0f}, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(consumer.seen.x, 3.0f);
    EXPECT_EQ(consumer.seen.y, 4.0f);

    c->onFinishedLoadingEvent.Register(ComponentResultEvent::DelegateType(&consumer, &Consumer::Loaded));
    c->RunPendingUpdates();
    // The event is raised by the first run of pending updates; the second run shows that it is not
    // raised again.
    c->RunPendingUpdates();
    EXPECT_EQ(consumer.loaded, 1);
}

// A clone arrives detached and not loaded, with the same name, values and added properties, and
// with its own copies of the children. The caller attaches it.
TEST_F(ComponentTest, CloneCopiesValuesAndSubtreeIndependently)
{
    Component* source = Make("Source", root());
    source->SetLayer(3);
    source->GetPropertyList(UIPT_float).GetOrAdd<float>("speed", 1.5f);
    Component* child = Make("Child", source);
    child->SetVisible(false);

    Component* copy = source->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName().CStr(), "Source");
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_FALSE(copy->IsLoaded());
    EXPECT_EQ(copy->GetLayer(), 3);
    // The cast relies on "speed" having been added to the float list above; FindProperty returns
    // the general property type.
    auto* speed = static_cast<FloatProperty*>(copy->FindProperty(AsciiString("speed")));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetValue(), 1.5f);
    Component* copiedChild = copy->FindChild(AsciiString("Child"));
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_NE(copiedChild, child);
    EXPECT_FALSE(copiedChild->GetVisibleValue());

    // Changing the copy and then reading the source shows that the two do not share property
    // objects.
    copy->SetLayer(8);
    EXPECT_EQ(source->GetLayer(), 3);
    root()->AddChild(copy);
    // The source is still under the root with the same name. Attaching does not make names unique,
    // so the two siblings have equal paths.
    EXPECT_STREQ(copy->GetFullPath().CStr(), "Source");
}

} // namespace
} // namespace KestUI
