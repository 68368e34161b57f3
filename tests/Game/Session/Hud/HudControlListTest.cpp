// The HUD control list's protocol: update order, input blocking, closing,
// removal, draw passes and destruction, as one table of cases over probe
// controls that write what happens to them into a journal.
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Hud/HudControl.h"
#include "Game/Session/Hud/HudControlGroup.h"
#include "Game/Session/Hud/HudControlList.h"
#include "support/HeapCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{

// Runs a HudControlList through short scripted scenarios and compares the calls its controls
// received, in order, with a written-out journal. A case names the probes to build, an act on the
// list, the journal lines expected and the labels left; the parameterised test builds and adds the
// probes, clears the journal, runs the act and compares. Probes log "label.event" and stay in the
// alive set from constructor to destructor, so clean-up can find those the list did not delete.
// Two further tests leave the journal aside and check a group with its children, and controls that
// leave and return without new heap use.
std::vector<std::string> journal;
// Probes enter in their constructor and leave in their destructor, so a pointer can be looked up
// here without being dereferenced even after its probe is gone.
std::set<HudControlBase*> alive;

// How a probe is made and added.
struct ProbeSetup
{
    const char* label;
    int input = 0;          // HandleInput's answer
    bool active = true;
    bool closing = false;
    bool persistent = false;
    bool keep = false;
    bool closeInUpdate = false;
    bool keepOnClose = false; // agrees to Close but stays owned elsewhere
    bool shared = true;       // useSharedTint
    uint32_t drawMask = 1;
    int position = 0;         // AddControl's position
};

class Probe : public HudControl
{
public:
    // The flags are set before the probe is added, so a case can start with a control that is
    // already closing or inactive.
    explicit Probe(const ProbeSetup& s) : setup(s)
    {
        alive.insert(this);
        active = s.active ? 1 : 0;
        closing = s.closing ? 1 : 0;
        persistent = s.persistent ? 1 : 0;
        keep = s.keep ? 1 : 0;
        drawMask = s.drawMask;
        useSharedTint = s.shared ? 1 : 0;
        touchId = 7;
        // The delegate points back at this probe, so the list has to call it before deleting the
        // probe; the journals show "closed" ahead of "deleted".
        onClosed = HudClosedDelegate(this, &Probe::Closed);
    }

    ~Probe() override
    {
        alive.erase(this);
        // hudBusy is read at the moment of deletion, which lets a journal tell DestroyAll's
        // deletions from those made by Update or CloseControls.
        Log(game_work.hudBusy != 0 ? "deleted(busy)" : "deleted");
    }

    int HandleInput() override
    {
        Log("input");
        return setup.input;
    }

    void ResetTouch() override
    {
        HudControl::ResetTouch();
        Log("resettouch");
    }

    void Update(float) override
    {
        Log("update");
        if (setup.closeInUpdate)
            closing = 1;
        // Runs inside the list's own Update, so a case can change the list while it is being
        // walked. The test for emptiness is needed because calling an empty std::function throws.
        if (onUpdate)
            onUpdate();
    }

    int Close(int reason) override
    {
        // The base runs first because a keep flag set earlier does not survive CloseControls: in
        // the table C starts with keep and is still deleted, while D sets it here and is not.
        const int agreed = HudControl::Close(reason);
        if (setup.keepOnClose)
            keep = 1;
        return agreed;
    }

    void DrawFront(const float tint[3], uint32_t) override
    {
        // Looks at the first component only, so a case that wants a visible tint must change
        // sharedTint[0].
        Log(tint[0] == 1.0f ? "front" : "front(tinted)");
    }

    void DrawBack(const float[3], uint32_t) override { Log("back"); }

    void Closed(HudControlBase*) { Log("closed"); }

    void Log(const char* what) { journal.push_back(std::string(setup.label) + "." + what); }

    ProbeSetup setup;
    std::function<void()> onUpdate;
};

using Probes = std::map<std::string, Probe*>;

struct ListCase
{
    const char* what;
    // Order matters: probes are created and added in this order. Labels must differ within a case,
    // since they are the keys of the probe map.
    std::vector<ProbeSetup> probes;
    std::function<void(HudControlList&, Probes&)> act;
    std::vector<std::string> expected;
    // Labels of the controls left in the list, in label order.
    std::vector<std::string> remaining;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListCase; without it a failure would print the case as raw bytes.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.what;
}

// The alive test comes first and short-circuits, so the list is not asked about a probe that has
// been deleted. The map's sorting gives the label order that the expected lists use.
std::vector<std::string> Remaining(const HudControlList& list, const Probes& probes)
{
    std::vector<std::string> labels;
    for (const auto& [label, probe] : probes)
        if (alive.count(probe) != 0 && list.Contains(probe))
            labels.push_back(label);
    return labels;
}

void Update(HudControlList& list, Probes&)
{
    list.Update(1.0f / 60.0f);
}

// Reading a row: A answering 1 has bit 0 set, so B logs "resettouch" in place of "input" but still
// updates; A answering 2 (binary 10) has it clear, so B is asked as usual. Designated initialisers
// must follow the field order of ProbeSetup.
const ListCase kCases[] = {
    {"a control closing itself in its update leaves right after that update",
     {{.label = "A", .closeInUpdate = true}, {.label = "B"}},
     Update,
     {"A.input", "A.update", "A.closed", "A.deleted", "B.input", "B.update"},
     {"B"}},
    {"consumed input makes every later control forget its touch, yet all update",
     {{.label = "A", .input = 1}, {.label = "B"}, {.label = "C"}},
     Update,
     {"A.input", "A.update", "B.resettouch", "B.update", "C.resettouch", "C.update"},
     {"A", "B", "C"}},
    {"only bit 0 of the input answer blocks",
     {{.label = "A", .input = 2}, {.label = "B"}},
     Update,
     {"A.input", "A.update", "B.input", "B.update"},
     {"A", "B"}},
    {"an inactive control is left alone but still removed when closing",
     {{.label = "A", .active = false}, {.label = "B", .active = false, .closing = true}, {.label = "C", .input = 1}},
     Update,
     {"B.closed", "B.deleted", "C.input", "C.update"},
     {"A", "C"}},
    {"a keep control that closes leaves the list but is not deleted",
     {{.label = "A", .closing = true, .keep = true}},
     Update,
     {"A.closed"},
     {}},
    {"position 1 puts a control before all others, in update and in draw",
     {{.label = "A"}, {.label = "B", .position = HudControlList::kFront}},
     [](HudControlList& list, Probes&) {
         list.Update(0.0f);
         list.Draw(1);
     },
     {"B.input", "B.update", "A.input", "A.update", "B.back", "B.front", "A.back", "A.front"},
     {"A", "B"}},
    {"mask 0 draws nothing, draw mask 0 is never drawn, inactive is not drawn",
     {{.label = "A", .drawMask = 0}, {.label = "B", .drawMask = 64}, {.label = "C", .active = false}},
     [](HudControlList& list, Probes&) {
         // Only the second call draws: 0 shares no bit with a mask, all bits meet B's 64, and 1 &
         // 64 is 0. Hence a single back and front pair, from B.
         list.Draw(0);
         list.Draw(0xFFFFFFFFu);
         list.Draw(1);
     },
     {"B.back", "B.front"},
     {"A", "B", "C"}},
    {"the shared tint goes only to controls that use it",
     {{.label = "A"}, {.label = "B", .shared = false}},
     [](HudControlList& list, Probes&) {
         list.sharedTint[0] = 0.5f;
         list.Draw(1);
     },
     {"A.back", "A.front(tinted)", "B.back", "B.front"},
     {"A", "B"}},
    {"closing a list of persistent controls removes nothing",
     {{.label = "A", .persistent = true}, {.label = "B", .persistent = true}},
     [](HudControlList& list, Probes&) {
         list.CloseControls(0);
         // The update proves that the persistent controls were not even marked closing, because a
         // closing control would be removed here.
         list.Update(0.0f);
     },
     {"A.input", "A.update", "B.input", "B.update"},
     {"A", "B"}},
    {"closed controls are taken out at once and freed unless they stay kept",
     {{.label = "A"}, {.label = "B", .persistent = true}, {.label = "C", .keep = true}, {.label = "D", .keepOnClose = true}},
     [](HudControlList& list, Probes&) { list.CloseControls(3); },
     {"A.closed", "A.deleted", "C.closed", "C.deleted", "D.closed"},
     {"B"}},
    {"a control may close the others from its own update",
     {{.label = "A"}, {.label = "B"}},
     [](HudControlList& list, Probes& probes) {
         // The lambda lives inside A, so deleting A before it returns would destroy a running
         // function. The journal has both deletions after both closes, unlike the plain
         // CloseControls case, and B gets no input because it has already left the list.
         probes["A"]->onUpdate = [&list] { list.CloseControls(0); };
         list.Update(0.0f);
     },
     {"A.input", "A.update", "A.closed", "B.closed", "A.deleted", "B.deleted"},
     {}},
    {"RemoveControl calls onClosed and unlinks, without deleting",
     {{.label = "A"}, {.label = "B"}},
     [](HudControlList& list, Probes& probes) {
         list.RemoveControl(nullptr);
         list.RemoveControl(probes["A"]);
         list.Update(0.0f);
     },
     {"A.closed", "B.input", "B.update"},
     {"B"}},
    {"DestroyAll deletes all but keep controls while the HUD is busy",
     {{.label = "A"}, {.label = "K", .keep = true}, {.label = "P", .persistent = true}},
     [](HudControlList& list, Probes&) { list.DestroyAll(); },
     {"A.closed", "A.deleted(busy)", "P.closed", "P.deleted(busy)"},
     {}},
    {"DestroyAll on an empty list does nothing else",
     {},
     [](HudControlList& list, Probes&) { list.DestroyAll(); },
     {},
     {}},
};

class HudControlListTest : public testing::TestWithParam<ListCase>
{
};

TEST_P(HudControlListTest, Protocol)
{
    const ListCase& c = GetParam();
    game_work.hudBusy = 0;
    auto* list = new HudControlList();
    Probes probes;
    for (const ProbeSetup& setup : c.probes)
    {
        auto* probe = new Probe(setup);
        probes[setup.label] = probe;
        list->AddControl(probe, setup.position, setup.label);
    }
    // Drops what building and adding logged, and what the previous case's clean-up left behind.
    journal.clear();
    c.act(*list, probes);
    // Compared before the clean-up below, whose deletions write further lines.
    EXPECT_EQ(journal, c.expected);
    EXPECT_EQ(Remaining(*list, probes), c.remaining);
    EXPECT_EQ(list->GetCount(), c.remaining.size());
    EXPECT_EQ(game_work.hudBusy, 0);
    for (const std::string& label : c.remaining)
        EXPECT_EQ(probes[label]->name.CStr(), label);

    // The list deletes what it owns; the rest is the test's.
    delete list;
    // Walks a copy, because each destructor erases its probe from alive and would invalidate the
    // iterator.
    for (HudControlBase* left : std::set<HudControlBase*>(alive))
        delete left;
    EXPECT_TRUE(alive.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HudControlListTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             // Numbered because the descriptions hold spaces and commas, which
                             // test names may not. A case inserted in the middle renumbers those
                             // after it.
                             return "Case" + std::to_string(info.index);
                         });

class GroupProbe : public HudControlGroup
{
public:
    void Update(float) override {}
};

int bindings = 0;

void CountBinding(HudControlBase*)
{
    ++bindings;
}

} // namespace

// A group moves its children, forgets one that left the list, and closes
// the rest when it goes.
TEST(HudControlGroupTest, MovesForgetsAndClosesItsChildren)
{
    HudControlList list;
    auto* group = new GroupProbe();
    auto* a = new Probe({.label = "A"});
    auto* b = new Probe({.label = "B"});
    list.AddControl(group, 0, "group");
    list.AddControl(a, 0, "A");
    list.AddControl(b, 0, "B");
    const float displacement[3] = {10.0f, -5.0f, 0.0f};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    group->AddChild(a, displacement, HudClosedDelegate(&CountBinding));
    group->AddChild(b, none, HudClosedDelegate(&CountBinding));

    const float at[3] = {100.0f, 50.0f, 2.0f};
    group->SetChildrenPosition(at);
    // The child lands at the group's position plus its displacement: 100 + 10 = 110 and 50 - 5 =
    // 45. B has no displacement and takes 100 as it is.
    EXPECT_EQ(a->offset[0], 110.0f);
    EXPECT_EQ(a->offset[1], 45.0f);
    EXPECT_EQ(b->offset[0], 100.0f);

    bindings = 0;
    // The update that follows deletes A, which has no keep flag, so the pointer must not be used
    // afterwards.
    a->closing = 1;
    list.Update(0.0f);
    EXPECT_EQ(bindings, 1);
    EXPECT_EQ(group->GetChildCount(), 1u);

    list.RemoveControl(group);
    // RemoveControl only unlinks, so the test deletes the group. Its destructor marks B closing,
    // but B stays in the list until the next Update.
    delete group;
    EXPECT_EQ(b->closing, 1);
    list.Update(0.0f);
    EXPECT_FALSE(list.Contains(b));
    EXPECT_EQ(bindings, 1); // the group was gone: nothing called back into it
    EXPECT_EQ(list.GetCount(), 0u);
}

namespace
{

// A control that comes and goes: kept by the test, it writes its number into
// a fixed record when drawn (a record that grew would use the heap itself).
class Returning : public HudControlBase
{
public:
    // The keep flag stops the list from deleting these controls, which live on the test's stack.
    // All three share one counter, so their numbers land in consecutive slots in draw order.
    Returning(int number, int* order, int& drawn) : number(number), order(order), drawn(drawn) { keep = 1; }

    void DrawBack(const float*, uint32_t) override {}
    void DrawFront(const float*, uint32_t) override { order[drawn++] = number; }

private:
    int number;
    int* order;
    int& drawn;
};

} // namespace

// Controls that leave (closing themselves, or removed) and come back take
// their places in front or behind as before, on the nodes the ones before
// them left: after the first round the list asks nothing of the heap.
TEST(HudControlListReuseTest, ControlsThatComeBackKeepTheirPlacesWithoutTheHeap)
{
    game_work.hudBusy = 0;
    int order[8] = {};
    int drawn = 0;
    // Declared before the list so that the list is destroyed first, while the middle control it
    // still holds exists.
    Returning middle(1, order, drawn), front(2, order, drawn), back(3, order, drawn);
    HudControlList list;
    list.AddControl(&middle, 0, "middle");
    uint64_t allocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        const uint64_t beforeAdding = PelvaneTest::HeapAllocations();
        list.AddControl(&back, 0, "back");
        list.AddControl(&front, HudControlList::kFront, "front");
        drawn = 0;
        list.Draw(1);
        // Read before the checks below, because the vectors they build use the heap themselves.
        const uint64_t added = PelvaneTest::HeapAllocations() - beforeAdding;
        ASSERT_EQ(drawn, 3) << round;
        EXPECT_EQ((std::vector<int>(order, order + 3)), (std::vector<int>{2, 1, 3})) << round;

        const uint64_t beforeLeaving = PelvaneTest::HeapAllocations();
        front.closing = 1;
        list.Update(0.0f);
        // Cleared so that the control can join again next round without being removed by the first
        // update.
        front.closing = 0;
        list.RemoveControl(&back);
        const uint64_t left = PelvaneTest::HeapAllocations() - beforeLeaving;
        EXPECT_EQ(list.GetCount(), 1u) << round;
        // Round 0 may allocate nodes; rounds 1 to 3 must manage with those.
        if (round > 0)
            allocations += added + left;
    }
    // Tested after the loop, so the order checks run even where allocations cannot be counted.
    if (!PelvaneTest::HeapCountAvailable())
        GTEST_SKIP() << "no heap count in this build";
    EXPECT_EQ(allocations, 0u);
}
