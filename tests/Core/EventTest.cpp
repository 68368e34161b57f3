/*
 * Checks how an event calls, adds and removes handlers, above all when a handler changes the event
 * while it is being raised. Probes write their name and the raised value to a shared log, then run
 * an optional action that may register, unregister or raise again. The log therefore shows the
 * exact order of outer and nested calls. TrackedCallee counts live delegates instead, which shows
 * when a removed entry is really freed.
 */
#include "Core/Event.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using Pelvane::Event1;

namespace
{

using IntEvent = Event1<int>;

// A handler that logs its calls and may act on the event while it is raised.
struct Probe
{
    IntEvent* event = nullptr;
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void(Probe&, int)> action;

    void OnFire(int v)
    {
        // Logged before the action runs, so a nested raise's lines follow the line of the handler
        // that started it.
        log->push_back(name + std::to_string(v));
        if (action)
        {
            action(*this, v);
        }
    }

    // Builds a new delegate on each call. Two of them compare equal because they bind the same
    // object and method, so a test can unregister without keeping the delegate it registered.
    IntEvent::DelegateType Handler() { return IntEvent::DelegateType(this, &Probe::OnFire); }
};

// A heap-stored callee (larger than the inline buffer) that counts live copies,
// so a test can see when the event deletes an entry's delegate.
struct TrackedCallee : IntEvent::DelegateType::BaseDelegate
{
    static inline int alive = 0;

    explicit TrackedCallee(int* c) : calls(c) { ++alive; }
    TrackedCallee(const TrackedCallee& other) : calls(other.calls) { ++alive; }
    ~TrackedCallee() override { --alive; }

    void Clone(IntEvent::DelegateType::Holder& dst) const override { dst.Construct<TrackedCallee>(*this); }
    void Call(int) override { ++*calls; }
    uint32_t GetTypeID() const override { return Pelvane::TypeInfo<TrackedCallee>::Get(); }
    int Compare(const BaseDelegate& other) const override
    {
        // Two callees are equal when they share a counter, which lets UnRegister find the event's
        // clone from the test's own delegate. The cast needs other to be a TrackedCallee.
        return static_cast<const TrackedCallee&>(other).calls == calls ? 1 : 0;
    }

    int* calls;
    char padding[40] = {};
};

class EventTest : public ::testing::Test
{
protected:
    // Leaves registration to the test, because the order of registration decides the order of
    // calls.
    Probe& MakeProbe(const std::string& name)
    {
        Probe& p = probes.emplace_back();
        p.event = &event;
        p.log = &log;
        p.name = name;
        return p;
    }

    IntEvent event;
    std::vector<std::string> log;
    // A deque keeps references to its elements valid when more are added at the end. Handlers hold
    // a Probe's address, and a vector could move the probes as it grows.
    std::deque<Probe> probes;
};

} // namespace

TEST_F(EventTest, CallsInRegistrationOrderAndDuplicatesTwice)
{
    Probe& a = MakeProbe("a");
    Probe& b = MakeProbe("b");
    event.Register(a.Handler());
    event.Register(b.Handler());
    event.Register(a.Handler());
    event.Fire(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));

    // One UnRegister removes every equal entry at once.
    event.UnRegister(a.Handler());
    // Three entries less the two equal ones for a leave b alone.
    EXPECT_EQ(event.GetEntryCount(), 1);
    log.clear();
    event.Fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b2"}));
}

TEST_F(EventTest, UnRegisterOfAbsentOrEmptyDelegateChangesNothing)
{
    Probe& a = MakeProbe("a");
    Probe& other = MakeProbe("x");
    event.Register(a.Handler());
    event.UnRegister(other.Handler());
    event.UnRegister(IntEvent::DelegateType());
    EXPECT_EQ(event.GetEntryCount(), 1);
    event.Fire(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a3"}));
}

TEST_F(EventTest, SelfUnRegisterDuringRaiseIsDeletedOnlyWhenOutermostRaiseEnds)
{
    int calls = 0;
    IntEvent::DelegateType tracked;
    tracked.Emplace<TrackedCallee>(&calls);
    event.Register(tracked);
    // One callee belongs to the test's delegate and one to the clone the event stored.
    EXPECT_EQ(TrackedCallee::alive, 2);

    Probe& remover = MakeProbe("r");
    // Starts at a value no count can have, so the check below also fails if the action never runs.
    int aliveAfterNested = -1;
    remover.action = [&](Probe& self, int v) {
        // Limits the removal and the nested raise to the first raise; without it, a handler
        // wrongly called by the nested raise would recurse.
        if (v != 1)
        {
            return;
        }
        self.event->UnRegister(tracked);
        self.event->UnRegister(self.Handler());
        // A nested raise neither calls nor deletes what the outer one removed.
        self.event->Fire(2);
        aliveAfterNested = TrackedCallee::alive;
    };
    event.Register(remover.Handler());

    // The tracked entry runs first and counts 1, then r removes both entries and raises 2, which
    // calls neither. The removed clone stays alive until this outer call ends, so the count is 2
    // inside and 1 after it.
    event.Fire(1);
    EXPECT_EQ(calls, 1);                              // only before the removal
    EXPECT_EQ(log, (std::vector<std::string>{"r1"})); // not called by the nested raise
    EXPECT_EQ(aliveAfterNested, 2);
    EXPECT_EQ(TrackedCallee::alive, 1); // gone now; the test's own copy remains
    EXPECT_EQ(event.GetEntryCount(), 0);
    EXPECT_EQ(event.GetPending(), 0);

    event.Fire(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventTest, RemovingALaterEntryDuringRaiseSkipsIt)
{
    Probe& a = MakeProbe("a");
    Probe& b = MakeProbe("b");
    Probe& c = MakeProbe("c");
    // b is still ahead of the walk when a removes it, so the walk must pass over b and go on to c.
    a.action = [&](Probe& self, int) { self.event->UnRegister(b.Handler()); };
    event.Register(a.Handler());
    event.Register(b.Handler());
    event.Register(c.Handler());
    event.Fire(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1"}));
    EXPECT_EQ(event.GetEntryCount(), 2);
}

TEST_F(EventTest, RegisteredDuringRaiseWaitsForTheNextRaise)
{
    Probe& adder = MakeProbe("a");
    Probe& late = MakeProbe("l");
    adder.action = [&](Probe& self, int v) {
        // Without this test of the value, the second raise would register another copy of late.
        if (v == 1)
        {
            self.event->Register(late.Handler());
            // The new entry counts as pending until the raise ends, and the check after Fire sees
            // 0 again.
            EXPECT_EQ(self.event->GetPending(), 1);
        }
    };
    event.Register(adder.Handler());
    event.Fire(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
    EXPECT_EQ(event.GetPending(), 0);

    event.Fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "l2"}));
}

TEST_F(EventTest, AddedInOuterRaiseIsCalledByLaterNestedRaiseOnly)
{
    Probe& adder = MakeProbe("a");
    Probe& late = MakeProbe("l");
    adder.action = [&](Probe& self, int v) {
        if (v == 1)
        {
            self.event->Register(late.Handler());
            // The order matters: late is registered before this raise starts, so this raise calls
            // it and logs a2 and l2.
            self.event->Fire(2); // nested: started after the registration
        }
    };
    event.Register(adder.Handler());
    event.Fire(1);
    // The outer raise reaches the new entry at the end of the list and skips it.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "l2"}));
    EXPECT_EQ(event.GetDepth(), 0);
    EXPECT_EQ(event.GetPending(), 0);
}

TEST_F(EventTest, AddedInNestedRaiseIsNotCalledByTheOuterOne)
{
    Probe& outer = MakeProbe("o");
    Probe& inner = MakeProbe("i");
    Probe& late = MakeProbe("l");
    outer.action = [&](Probe& self, int v) {
        if (v == 1)
        {
            self.event->Fire(2);
        }
    };
    inner.action = [&](Probe& self, int v) {
        if (v == 2)
        {
            self.event->Register(late.Handler());
        }
    };
    event.Register(outer.Handler());
    event.Register(inner.Handler());
    event.Fire(1);
    // The outer raise logs o1, the nested one logs o2 and i2 and adds late, then the outer walk
    // resumes with i1. It must skip late even though the nested raise that added it has already
    // ended.
    EXPECT_EQ(log, (std::vector<std::string>{"o1", "o2", "i2", "i1"}));

    log.clear();
    event.Fire(3);
    EXPECT_EQ(log, (std::vector<std::string>{"o3", "i3", "l3"}));
}

TEST_F(EventTest, AddedThenRemovedInOneRaiseIsNeverCalled)
{
    Probe& a = MakeProbe("a");
    Probe& late = MakeProbe("l");
    a.action = [&](Probe& self, int v) {
        if (v == 1)
        {
            self.event->Register(late.Handler());
            // Removes an entry that is still pending, so neither this raise nor the next may call
            // it, and a alone remains.
            self.event->UnRegister(late.Handler());
        }
    };
    event.Register(a.Handler());
    event.Fire(1);
    event.Fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(event.GetEntryCount(), 1);
}

TEST_F(EventTest, CopyClonesDelegatesAndDestructionDeletesThem)
{
    int calls = 0;
    {
        IntEvent::DelegateType tracked;
        tracked.Emplace<TrackedCallee>(&calls);
        IntEvent original;
        original.Register(tracked);
        IntEvent copy(original);
        // The three are the test's delegate, the original's clone and the copy's own clone.
        EXPECT_EQ(TrackedCallee::alive, 3);

        original.UnRegister(tracked);
        // No raise is running here, so the removal frees the clone at once, and the copy keeps its
        // own.
        EXPECT_EQ(TrackedCallee::alive, 2);
        copy.Fire(0);
        original.Fire(0);
        EXPECT_EQ(calls, 1);

        // Assignment clones the entry back into the emptied original, so the live count returns to
        // 3 and a raise reaches the callee again.
        original = copy;
        original.Fire(0);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(TrackedCallee::alive, 3);
    }
    EXPECT_EQ(TrackedCallee::alive, 0);
}

TEST_F(EventTest, RemovedInNestedRaiseStaysUntilTheOutermostEnds)
{
    // The nested raise removes the entry whose call the outer walk is still
    // inside; freeing it then would leave the outer walk on a dead entry.
    Probe& outer = MakeProbe("o");
    Probe& remover = MakeProbe("r");
    int entriesAfterNested = -1;
    outer.action = [&](Probe& self, int v) {
        if (v == 1)
        {
            self.event->Fire(2);
            entriesAfterNested = self.event->GetEntryCount();
        }
    };
    remover.action = [&](Probe& self, int v) {
        if (v == 2)
        {
            self.event->UnRegister(outer.Handler());
        }
    };
    event.Register(outer.Handler());
    event.Register(remover.Handler());
    event.Fire(1);
    // Both entries still count here, although outer is already marked for removal; the count falls
    // to 1 when the outermost raise ends.
    EXPECT_EQ(entriesAfterNested, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"o1", "o2", "r2", "r1"}));
    EXPECT_EQ(event.GetEntryCount(), 1);
    EXPECT_EQ(event.GetPending(), 0);
}

TEST_F(EventTest, IsRegisteredFollowsRegistrationAndRemovalDuringARaise)
{
    Probe& a = MakeProbe("a");
    Probe& b = MakeProbe("b");
    EXPECT_FALSE(event.IsRegistered(a.Handler()));
    event.Register(a.Handler());
    event.Register(b.Handler());
    EXPECT_TRUE(event.IsRegistered(a.Handler()));

    // Marked for removal during a raise: no longer registered, though the
    // entry stays until the raise ends.
    bool seenDuringRaise = true;
    a.action = [&](Probe& self, int) {
        self.event->UnRegister(self.Handler());
        seenDuringRaise = self.event->IsRegistered(self.Handler());
    };
    event.Fire(1);
    EXPECT_FALSE(seenDuringRaise);
    EXPECT_FALSE(event.IsRegistered(a.Handler()));
    EXPECT_TRUE(event.IsRegistered(b.Handler()));
}
