/*
 * Runs the UI manager's update and draw passes over small component trees and checks what they did
 * and in which order. Probe components and scripts write to a shared journal, which tests often
 * clear just before a pass and then read back by prefix or as a sequence of phases. Watchers sit
 * in the manager's handler list to observe or veto the messages that open a pass. Drawing depends
 * on an earlier update, because the update builds the layer lists that drawing reads. Later tests
 * cover the projection, merged bounds and change stamps.
 */
#include "PassProbe.h"

#include "Render/Drawing/RenderTransforms.h"
#include "Text/FontManager.h"
#include "UI/Manager/UIMessage.h"
#include "UI/Scripts/CommandScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using KestUI::Component;
using KestUI::UIManager;
using KestUI::UIMessageData;
using KestUI::UIRect;
using PassTest::Entries;
using PassTest::Journal;
using PassTest::Probe;
using PassTest::Screen;

namespace
{

// Answers every message it matches as told and keeps what it saw.
struct Watcher
{
    // The handler keeps a pointer to this object, so a watcher must stay where it was built and
    // not be copied. It registers in the constructor body, when the members declared after the
    // handler are initialised too.
    explicit Watcher(const KestUI::UIMessageSelector& selector = KestUI::UIMessageHandler::AllMessages)
        : handler("watcher", KestUI::UIMessageDelegate(this, &Watcher::OnMessage), selector)
    {
        UIManager::GetInstance().AddMessageHandler(&handler);
    }
    // Unregistering here keeps the manager from holding a pointer to a handler that no longer
    // exists.
    ~Watcher() { UIManager::GetInstance().RemoveMessageHandler(&handler); }

    void OnMessage(const UIMessageData& message, int32_t& result, bool& handled)
    {
        types.push_back(message.type);
        // The cast relies on Draw messages carrying a draw payload. The layer is stored before the
        // veto test below, which reads it back.
        if (message.type == KestUI::UIMessageType_Draw)
            layers.push_back(static_cast<const KestUI::UIMessageDataDraw*>(message.payload)->layer);
        // A vetoLayer of 0 stands for any layer and ends the test early, so back() is not called
        // on an empty list when an Update is vetoed. A non-zero layer only makes sense with a Draw
        // veto, where back() is the layer just stored.
        if (vetoType == message.type && (vetoLayer == 0 || layers.back() == vetoLayer))
            result = 2;
        handled = setHandled;
    }

    KestUI::UIMessageHandler handler;
    std::vector<int32_t> types;
    std::vector<int32_t> layers;
    // Zero is the None type, which the handler masks do not match, so it serves as "no veto".
    int32_t vetoType = 0;
    int32_t vetoLayer = 0;
    bool setHandled = false;
};

class LoggingScript : public KestUI::CommandScript
{
public:
    explicit LoggingScript(const char* scriptName) : name(scriptName) {}
    // Logging the deletion lets a test tell the scripts that the manager deletes from those it
    // only runs.
    ~LoggingScript() override { Journal().push_back("script deleted:" + name); }
    int32_t Run() override
    {
        Journal().push_back("script:" + name);
        return 1;
    }

private:
    std::string name;
};

class UIPassTest : public PassTest::PassFixture
{
protected:
    // Builds a component, attaches it to the parent and returns it as a handle. The tests do not
    // delete it themselves, as it belongs to the tree from then on.
    template <typename T, typename... Args>
    T* Add(Component* parent, Args&&... args)
    {
        T* component = new T(std::forward<Args>(args)...);
        parent->AddChild(component);
        return component;
    }

    // A missing list gives no names, just like an empty one. Tests that care about the difference
    // check the pointer itself.
    static std::vector<std::string> Names(const std::vector<Component*>* list)
    {
        std::vector<std::string> names;
        if (list != nullptr)
        {
            for (const Component* c : *list)
                names.emplace_back(c->GetName().CStr());
        }
        return names;
    }

    // The kinds of journal entries in order, repeats folded.
    static std::vector<std::string> Phases()
    {
        std::vector<std::string> phases;
        for (const std::string& line : Journal())
        {
            // The kind is the text before the first colon, so "script deleted:once" gives "script
            // deleted". A line without a colon is kept whole.
            std::string kind = line.substr(0, line.find(':'));
            // Only neighbours are folded. A kind that comes back after another one is listed
            // again, which would reveal mixed phases.
            if (phases.empty() || phases.back() != kind)
                phases.push_back(kind);
        }
        return phases;
    }

};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(UIPassTest, UpdateWalksPreOrderSkipsDisabledSubtreesAndDefersWorkInOrder)
{
    Probe* a = Add<Probe>(root, "A");
    Probe* a1 = Add<Probe>(a, "A1");
    Add<Probe>(a1, "A11");
    Probe* a2 = Add<Probe>(a, "A2");
    Add<Probe>(a2, "A21");
    Probe* a3 = Add<Probe>(a, "A3");
    Add<Probe>(a3, "A31");
    Probe* b = Add<Screen>(root, "B");
    Add<Probe>(b, "B1");
    Probe* c = Add<Probe>(root, "C");
    Add<Probe>(c, "C1");
    a2->SetEnabled(false);
    b->SetEnabled(false);

    // Work asked for during the walk waits for its end: A1 destroys A3 (which
    // is then skipped), A1 comes to the front, B is removed, scripts run.
    a1->destroyOnUpdate = {a3};
    a1->BringToFront();
    manager->QueueScreenRemoval("B");
    // These two live on the stack, so the manager may run them but must not delete them. The
    // "once" script is allocated with new and handed over, and the manager deletes it after its
    // run.
    LoggingScript kept("kept");
    LoggingScript queued("queued");
    manager->QueueScript(&kept);
    manager->QueueScript(&queued);
    manager->QueueScriptOnce(new LoggingScript("once"));
    // Cleared after the requests are made, so A1's "added:" entry below must come from Update and
    // not from the call to BringToFront.
    Journal().clear();

    manager->Update(0.5f);

    EXPECT_EQ(Entries("update:"), (Strings{"A", "A1", "A11", "C", "C1"}));
    // The five are A, A1, A11, C and C1. A2 and B are disabled with their subtrees, and A3 was
    // queued for destruction by A1 before the walk reached it.
    EXPECT_EQ(manager->GetFrameStats().GetComponentsUpdated(), 5);
    EXPECT_EQ(Entries("script:"), (Strings{"kept", "queued", "once"}));
    EXPECT_EQ(Entries("script deleted:"), Strings{"once"});
    // A3 is renamed by its queued destruction; disabled A2 is not laid out.
    EXPECT_EQ(Entries("layout:"), (Strings{"A", "A1", "A11", "A3_(to be deleted no:0)", "A31", "C", "C1"}));
    EXPECT_EQ(Entries("added:"), Strings{"A1"});
    // A parent is logged before its children, and the destruction queued during the walk comes
    // before the screen removal. B goes although it is disabled.
    EXPECT_EQ(Entries("destroy:"), (Strings{"A3_(to be deleted no:0)", "A31", "B", "B1"}));
    // Layout runs before the destroy queue is emptied, which is why A3 and A31 are still laid out.
    // The layer phase comes last and so meets only what is left of the tree.
    EXPECT_EQ(Phases(), (Strings{"update", "script", "script deleted", "layout", "added", "destroy", "layer"}));

    EXPECT_EQ(a->GetLastChild(), a1);
    EXPECT_EQ(root->FindChild("B"), nullptr);
    EXPECT_FALSE(manager->IsWalking());
    EXPECT_TRUE(manager->GetDestroyQueue().empty());
    EXPECT_TRUE(manager->GetBringToFrontQueue().empty());

    // Everything was done once: the next pass only walks.
    Journal().clear();
    manager->Update(0.5f);
    EXPECT_EQ(Phases(), (Strings{"update", "layout", "layer"}));
}

TEST_F(UIPassTest, AComponentQueuedAfterItsParentIsDestroyedWithItOnce)
{
    Probe* trigger = Add<Probe>(root, "Trigger");
    Probe* parent = Add<Probe>(root, "Parent");
    Probe* child = Add<Probe>(parent, "Child");
    Add<Probe>(parent, "Survivor");
    // Both get a queue entry, Parent as no:0 and Child as no:1. Destroying Parent takes Child with
    // it, so Child's own entry must be dropped or it would be destroyed twice.
    trigger->destroyOnUpdate = {parent, child};
    Journal().clear();

    manager->Update(0.0f);
    // Survivor keeps its name because it was never queued itself; it goes as part of Parent's
    // subtree.
    EXPECT_EQ(Entries("destroy:"), (Strings{"Parent_(to be deleted no:0)", "Child_(to be deleted no:1)", "Survivor"}));
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_TRUE(manager->GetDestroyQueue().empty());

    // The child first, then its parent: each goes by itself.
    Probe* second = Add<Probe>(root, "Second");
    Probe* inner = Add<Probe>(second, "Inner");
    // In this order Inner has left the tree before Second is destroyed, so Second's subtree no
    // longer contains it. The numbers start at 0 again because the queue was emptied.
    trigger->destroyOnUpdate = {inner, second};
    Journal().clear();
    manager->Update(0.0f);
    EXPECT_EQ(Entries("destroy:"), (Strings{"Inner_(to be deleted no:0)", "Second_(to be deleted no:1)"}));
    EXPECT_EQ(root->GetChildCount(), 1u);
}

TEST_F(UIPassTest, UpdateVetoSkipsThePassAndItsQueuesWhileHandledOnlyHidesTheMessage)
{
    Add<Screen>(root, "A");
    // Handlers are called in the order they were added, so the order of these two declarations
    // decides which watcher can hide the message from the other.
    Watcher first;
    Watcher second;
    manager->QueueScreenRemoval("A");

    first.vetoType = KestUI::UIMessageType_Update;
    manager->Update(0.25f);
    // A veto leaves no entry of any kind, and the queued removal stays queued for a later pass.
    EXPECT_TRUE(Journal().empty());
    EXPECT_NE(root->FindChild("A"), nullptr);
    EXPECT_TRUE(second.types.empty());

    // Consumed by the first handler: the second does not see it, the pass
    // and the waiting removal go ahead.
    first.vetoType = 0;
    first.setHandled = true;
    manager->Update(0.25f);
    EXPECT_TRUE(second.types.empty());
    // The removal waited through the vetoed pass. A is still updated once more, since removals are
    // carried out after the walk.
    EXPECT_EQ(Entries("update:"), Strings{"A"});
    EXPECT_EQ(Entries("destroy:"), Strings{"A"});
}

TEST_F(UIPassTest, LayerListsHoldEnabledVisibleDrawnVisualsByLayerInTreeOrder)
{
    // Components without a layer in their own chain of parents fall back to this one.
    manager->SetDefaultLayer(1);
    const UIRect box{0, 0, 10, 10};
    Screen* s = Add<Screen>(root, "S");
    Add<Probe>(s, "V1", box);
    Probe* v3 = Add<Probe>(s, "V3", box);
    v3->SetLayer(3);
    Add<Probe>(v3, "V3a", box);
    // P has no box and so is not listed itself, but its child Vp is. Being without a visual does
    // not cut off the subtree, unlike being invisible, undrawn or disabled.
    Probe* plain = Add<Probe>(s, "P");
    Add<Probe>(plain, "Vp", box);
    Probe* invisible = Add<Probe>(s, "Inv", box);
    Add<Probe>(invisible, "InvChild", box);
    invisible->SetVisible(false);
    Probe* undrawn = Add<Probe>(s, "ND", box);
    Add<Probe>(undrawn, "NDChild", box);
    undrawn->SetDrawn(false);
    Screen* t = Add<Screen>(root, "T");
    // T is not a visual either; its layer only serves to be inherited by T1.
    t->SetLayer(3);
    Probe* t1 = Add<Probe>(t, "T1", box);
    Screen* d = Add<Screen>(root, "D");
    Add<Probe>(d, "D1", box);
    d->SetEnabled(false);

    // Until the first update the list does not exist at all, so the result is null and not an
    // empty list.
    EXPECT_EQ(manager->GetLayerList(1), nullptr);
    manager->Update(0.0f);

    EXPECT_EQ(Names(manager->GetLayerList(1)), (Strings{"V1", "Vp"}));
    EXPECT_EQ(Names(manager->GetLayerList(3)), (Strings{"V3", "V3a", "T1"}));
    EXPECT_TRUE(manager->IsLayerDrawn(1));
    EXPECT_TRUE(manager->IsLayerDrawn(3));
    EXPECT_FALSE(manager->IsLayerDrawn(-1));
    EXPECT_FALSE(manager->IsLayerDrawn(2));
    EXPECT_EQ(plain->GetEffectiveLayer(), 1);
    EXPECT_EQ(t1->GetEffectiveLayer(), 3);
    // Invisible components are updated all the same.
    const Strings updated = Entries("update:");
    EXPECT_NE(std::find(updated.begin(), updated.end(), "InvChild"), updated.end());
    EXPECT_EQ(std::find(updated.begin(), updated.end(), "D1"), updated.end());

    // The lists follow the tree on the next pass and keep no stale entry.
    invisible->SetVisible(true);
    // Minus one takes away T's own layer, so T1 moves from layer 3 to the default 1.
    t->SetLayer(-1);
    manager->Update(0.0f);
    // T1 comes last because the list follows the tree and T stands after S. ND and its child stay
    // out, as they are still undrawn.
    EXPECT_EQ(Names(manager->GetLayerList(1)), (Strings{"V1", "Vp", "Inv", "InvChild", "T1"}));
    EXPECT_EQ(Names(manager->GetLayerList(3)), (Strings{"V3", "V3a"}));
}

TEST_F(UIPassTest, DrawLayerDispatchesDrawsInListOrderAndFeedsFrameStatistics)
{
    Watcher watcher(KestUI::UIMessageHandler::Realtime);
    const UIRect box{0, 0, 10, 10};

    // Before any update there is nothing to draw and no message.
    Add<Probe>(root, "V1", box)->SetLayer(1);
    manager->DrawLayer(1, 0, false, true);
    EXPECT_TRUE(watcher.layers.empty());

    Probe* hidden = Add<Probe>(root, "Hidden", box);
    hidden->SetLayer(1);
    Add<Probe>(root, "V3", box)->SetLayer(3);
    manager->Update(0.0f);
    // Minus one means that no layer has been drawn since the update.
    EXPECT_EQ(manager->GetFrameStats().GetHighestLayer(), -1);

    // Hidden after the lists were built: still listed, not drawn.
    hidden->SetVisible(false);
    Journal().clear();
    // The second argument reaches the component's Draw and shows up after the slash, as in "V3/7".
    // Layer 2 has no list, so that call sends no message and counts nothing.
    manager->DrawLayer(3, 7, false, true);
    manager->DrawLayer(2, 7, false, true);
    manager->DrawLayer(1, 9, false, true);
    EXPECT_EQ(Entries("draw:"), (Strings{"V3/7", "V1/9"}));
    EXPECT_EQ(watcher.layers, (std::vector<int32_t>{3, 1}));
    // This is a maximum and not the latest layer: layer 1 was drawn after 3 and the value stays 3.
    EXPECT_EQ(manager->GetFrameStats().GetHighestLayer(), 3);
    EXPECT_EQ(manager->GetFrameStats().GetLayersDrawnThisFrame(), 2);

    // All layers at once: a message for 1337, no component, no count.
    Journal().clear();
    manager->DrawLayer(KestUI::UIDrawAllLayers, 0, false, true);
    EXPECT_EQ(watcher.layers.back(), KestUI::UIDrawAllLayers);
    EXPECT_TRUE(Entries("draw:").empty());
    EXPECT_EQ(manager->GetFrameStats().GetLayersDrawnThisFrame(), 2);

    // A vetoed layer draws nothing and is not counted.
    watcher.vetoType = KestUI::UIMessageType_Draw;
    watcher.vetoLayer = 3;
    manager->DrawLayer(3, 0, false, true);
    manager->DrawLayer(1, 0, false, true);
    EXPECT_EQ(Entries("draw:"), Strings{"V1/0"});
    // Two layers from before plus layer 1 just now make 3; the vetoed layer 3 adds nothing.
    EXPECT_EQ(manager->GetFrameStats().GetLayersDrawnThisFrame(), 3);

    // The next update starts a new frame.
    manager->Update(0.0f);
    // The update moves the count of 3 to the previous frame and starts again from 0.
    EXPECT_EQ(manager->GetFrameStats().GetLayersDrawnPreviousFrame(), 3);
    EXPECT_EQ(manager->GetFrameStats().GetLayersDrawnThisFrame(), 0);
}

namespace
{

// Notes the projection and text direction that a draw sees.
class TransformProbe : public Probe
{
public:
    using Probe::Probe;
    // Copies the state while drawing is under way, because DrawLayer may put it back before the
    // test can look.
    void Draw(KestUI::UIDrawBatch) override
    {
        projection = Pelvane::RenderTransforms::GetInstance().GetMatrix(Pelvane::RenderTransforms::ProjectionSlot);
        yDirection = Pelvane::FontManager::GetInstance().yDirection;
        walking = UIManager::GetInstance().IsWalking();
    }
    Pelvane::Matrix4 projection;
    float yDirection = 0.0f;
    bool walking = false;
};

// Compares without a tolerance. That works here because the matrices are either plain copies or
// products of the same inputs in the same order.
bool SameMatrix(const Pelvane::Matrix4& a, const Pelvane::Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a.m[i] != b.m[i])
            return false;
    }
    return true;
}

} // namespace

TEST_F(UIPassTest, DrawLayerSetsTheUIProjectionForTheDrawAndRestoresTheTransforms)
{
    auto* probe = Add<TransformProbe>(root, "Probe", UIRect{0, 0, 10, 10});
    probe->SetLayer(1);
    manager->Update(0.0f);

    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    Pelvane::Matrix4 before = Pelvane::Matrix4::Identity();
    // Makes the matrix differ from the identity, so a reset to identity cannot pass for a restore.
    before.m[12] = 5.0f;
    transforms.SetMatrix(Pelvane::RenderTransforms::ProjectionSlot, before);
    // The opposite of the -1 expected during the draw, so both the change and the restore are
    // visible.
    Pelvane::FontManager::GetInstance().yDirection = 1.0f;

    manager->DrawLayer(1, 0, false, false);
    Pelvane::Matrix4 expected;
    // The factors must stay in this order, view before projection, since swapping them generally
    // gives another matrix.
    Pelvane::Matrix4::Multiply(manager->GetViewMatrix(), manager->GetProjectionMatrix(), expected);
    EXPECT_TRUE(SameMatrix(probe->projection, expected));
    EXPECT_EQ(probe->yDirection, -1.0f);
    EXPECT_TRUE(probe->walking);
    EXPECT_TRUE(SameMatrix(transforms.GetMatrix(Pelvane::RenderTransforms::ProjectionSlot), before));
    EXPECT_EQ(Pelvane::FontManager::GetInstance().yDirection, 1.0f);
    EXPECT_FALSE(manager->IsWalking());

    // Keeping the transforms leaves the caller's projection in place.
    manager->DrawLayer(1, 0, false, true);
    EXPECT_TRUE(SameMatrix(probe->projection, before));
}

TEST_F(UIPassTest, ViewportChangesBelowOneTenThousandthKeepTheProjection)
{
    SetViewport(10, 10);
    const struct
    {
        float stored;
        bool rebuilt;
    } cases[] = {
        {10.00005f, false},
        {9.99995f, false},
        {10.0002f, true},
        {9.9998f, true},
    };
    for (const auto& c : cases)
    {
        // Stores a width slightly off the viewport's 10, which the next update then compares.
        // 10.00005 is off by 0.00005 and is kept; 10.0002 is off by 0.0002 and causes a rebuild.
        manager->SetProjection(c.stored, 10.0f);
        const float kept = manager->GetProjectionMatrix().m[0];
        manager->Update(0.0f);
        // A rebuild for width 10 gives 2 / 10 = 0.2 exactly as computed here; otherwise the value
        // from SetProjection must be untouched.
        EXPECT_EQ(manager->GetProjectionMatrix().m[0], c.rebuilt ? 2.0f / 10.0f : kept) << c.stored;
        float width = 0, height = 0;
        manager->GetInputViewportSize(width, height);
        // When the projection is kept, the stored width stays as well, so the reported size goes
        // on matching the matrix.
        EXPECT_EQ(width, c.rebuilt ? 10.0f : c.stored);
        EXPECT_EQ(height, 10.0f);
    }
}

TEST_F(UIPassTest, ChildrenMergeTheirBoundsAndHitsIntoTheirParents)
{
    Probe* panel = Add<Probe>(root, "Panel");
    Probe* left = Add<Probe>(panel, "Left", UIRect{10, 20, 30, 40});
    Add<Probe>(panel, "Right", UIRect{50, 5, 70, 25});
    // Large enough to show up in the panel's bounds if a disabled child were merged by mistake.
    Probe* off = Add<Probe>(panel, "Off", UIRect{0, 0, 500, 500});
    off->SetEnabled(false);
    Probe* deep = Add<Probe>(left, "Deep", UIRect{12, 22, 90, 38});
    Probe* other = Add<Probe>(root, "Other", UIRect{-5, 100, 0, 110});
    deep->takesHits = true;

    manager->Update(0.0f);
    // Rectangles hold edges and not sizes, and merging takes the smaller first two and the larger
    // last two values. Left {10, 20, 30, 40} with Deep {12, 22, 90, 38} gives {10, 20, 90, 40}.
    EXPECT_EQ(left->GetBounds(), (UIRect{10, 20, 90, 40}));
    // Panel has no box of its own. Left's merged bounds with Right's give min(20, 5) = 5 at the
    // top and max(90, 70) = 90 at the right.
    EXPECT_EQ(panel->GetBounds(), (UIRect{10, 5, 90, 40}));
    EXPECT_TRUE(root->IsBoundsValid());
    EXPECT_EQ(root->GetBounds(), (UIRect{-5, 5, 90, 110}));
    EXPECT_TRUE(left->GetSubtreeTakesHits());
    EXPECT_TRUE(panel->GetSubtreeTakesHits());
    EXPECT_TRUE(root->GetSubtreeTakesHits());
    // The flag speaks of descendants only: Deep takes hits itself but has no child that does.
    EXPECT_FALSE(deep->GetSubtreeTakesHits());
    EXPECT_FALSE(other->GetSubtreeTakesHits());

    // Rebuilt each pass: a component that stops taking hits drops out.
    deep->takesHits = false;
    other->SetEnabled(false);
    manager->Update(0.0f);
    EXPECT_FALSE(root->GetSubtreeTakesHits());
    EXPECT_EQ(root->GetBounds(), (UIRect{10, 5, 90, 40}));
}

TEST_F(UIPassTest, AnUnchangedTreeKeepsItsChangeStampsFromPassToPass)
{
    Probe* screen = Add<Probe>(root, "Screen");
    Probe* child = Add<Probe>(screen, "Child");

    // The first pass may still set stamps for the new tree, so the reference values are read after
    // it.
    manager->Update(0.0f);
    const uint32_t screenStamp = screen->GetTransformStamp();
    const uint32_t childStamp = child->GetTransformStamp();
    const uint32_t childClip = child->GetClipStamp();
    manager->Update(0.0f);
    manager->Update(0.0f);
    EXPECT_EQ(screen->GetTransformStamp(), screenStamp);
    EXPECT_EQ(child->GetTransformStamp(), childStamp);
    EXPECT_EQ(child->GetClipStamp(), childClip);

    // Re-attaching counts as a change once.
    root->AddChild(child);
    manager->Update(0.0f);
    // Only a difference is checked; nothing here relies on a later stamp being the larger one.
    EXPECT_NE(child->GetTransformStamp(), childStamp);
}
