/*
 * Checks an intrusive reference count and the weak handles built on it, first step by step on one
 * thread, then with several threads competing. Counted and Both report each destruction through
 * destroyedCount, which the fixture sets to zero before every test, so expected totals start
 * afresh. Strong pointers raise the count inside the object, while weak pointers share a
 * separately counted handle that the object also holds. The threaded tests start their workers
 * through a latch and read the totals after joining them.
 */
#include "Core/Memory/SmartPtr.h"
#include "Core/Memory/WeakPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

using Pelvane::__ReferenceCounterData;
using Pelvane::SmartPtr;
using Pelvane::WeakPtr;

namespace
{

constexpr uint32_t kAliveMagic = 0x600DF00D;

// Shared by both destructors below, and atomic because in the stress tests the last release, and
// with it the destructor, can run on any worker thread.
std::atomic<int> destroyedCount{0};

struct Counted : public virtual __ReferenceCounterData
{
    Counted() = default;
    // Goes through the base's own copy constructor, which must start the new object with no
    // references and no handle.
    Counted(const Counted&) = default;
    ~Counted() override
    {
        // The stress tests compare magic with kAliveMagic, so a zero read through a held pointer
        // counts as an object destroyed too early.
        magic = 0;
        destroyedCount.fetch_add(1);
    }
    uint32_t magic = kAliveMagic;
    int payload = 0;
};

// Two bases sharing one counter block through virtual inheritance.
struct Left : public virtual __ReferenceCounterData
{
    int left = 1;
};
struct Right : public virtual __ReferenceCounterData
{
    int right = 2;
};
struct Both : public Left, public Right
{
    ~Both() override { destroyedCount.fetch_add(1); }
};

class SmartPtrTest : public ::testing::Test
{
protected:
    void SetUp() override { destroyedCount.store(0); }
};

} // namespace

// The object has one reference, so an assignment that released the old pointer before referencing
// the new one would reach zero and delete the object it was about to keep. The raw pointer, the
// cast setter and the alias each try a different way into that case.
TEST_F(SmartPtrTest, SelfAssignmentKeepsCountAndObject)
{
    SmartPtr<Counted> p(new Counted);
    Counted* raw = p.Get();
    p = raw;
    p.SetPtrCast(raw);
    SmartPtr<Counted>& alias = p;
    p = alias;
    EXPECT_EQ(raw->GetReferenceCount(), 1);
    EXPECT_EQ(destroyedCount.load(), 0);
    EXPECT_EQ(p->magic, kAliveMagic);
}

// With a, b and c the count is 3. The move hands c's reference over, so the count stays 3 and c is
// empty. Clearing a gives 2 and emptying b gives 1, which leaves moved as the sole holder until
// the block ends.
TEST_F(SmartPtrTest, LastReleaseDestroysExactlyOnceAndAnswersZero)
{
    Counted* raw = new Counted;
    {
        SmartPtr<Counted> a(raw);
        SmartPtr<Counted> b = a;
        SmartPtr<Counted> c;
        c = b;
        EXPECT_EQ(raw->GetReferenceCount(), 3);
        SmartPtr<Counted> moved(std::move(c));
        EXPECT_FALSE(c);
        EXPECT_EQ(raw->GetReferenceCount(), 3);
        a.Clear();
        a.Clear(); // clearing an empty pointer does nothing
        EXPECT_EQ(raw->GetReferenceCount(), 2);
        b = nullptr;
        EXPECT_EQ(destroyedCount.load(), 0);
    }
    EXPECT_EQ(destroyedCount.load(), 1);

    // A new object starts at zero references, so the first AddReference answers 1. Release answers
    // what remains, and the one that answers 0 has already deleted the object, so direct must not
    // be used after it.
    Counted* direct = new Counted;
    EXPECT_EQ(direct->AddReference(), 1);
    EXPECT_EQ(direct->AddReference(), 2);
    EXPECT_EQ(direct->Release(), 1);
    EXPECT_EQ(direct->Release(), 0);
    EXPECT_EQ(destroyedCount.load(), 2);
}

// Virtual inheritance leaves a single counter in Both, so three pointers of different types add up
// to 3. The last release comes through the Right base and must still run Both's destructor, which
// relies on that destructor being virtual.
TEST_F(SmartPtrTest, PointersThroughDifferentBasesShareOneCount)
{
    Both* object = new Both;
    SmartPtr<Left> left(object);
    SmartPtr<Right> right(object);
    SmartPtr<Both> both(object);
    EXPECT_EQ(object->GetReferenceCount(), 3);
    EXPECT_EQ(right->right, 2);
    left.Clear();
    both.Clear();
    EXPECT_EQ(destroyedCount.load(), 0);
    right.Clear();
    EXPECT_EQ(destroyedCount.load(), 1);
}

TEST_F(SmartPtrTest, CopyingAnObjectDoesNotCopyItsCountOrHandle)
{
    SmartPtr<Counted> original(new Counted);
    WeakPtr<Counted> watcher(original);
    // Copied while the source has one reference and a handle. Had the count been copied, the new
    // object would show 2 and never reach zero when copy is cleared.
    SmartPtr<Counted> copy(new Counted(*original));
    EXPECT_EQ(copy->GetReferenceCount(), 1);
    WeakPtr<Counted> copyWatcher(copy);
    EXPECT_NE(copyWatcher.GetHandle().Get(), watcher.GetHandle().Get());
    copy.Clear();
    EXPECT_TRUE(copyWatcher.Expired());
    EXPECT_FALSE(watcher.Expired());
}

TEST_F(SmartPtrTest, WeakPtrsToOneObjectShareItsHandle)
{
    SmartPtr<Counted> owner(new Counted);
    WeakPtr<Counted> first(owner.Get());
    Pelvane::WeakHandle* handle = first.GetHandle().Get();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetReferenceCount(), 2); // the object's and first's
    WeakPtr<Counted> second;
    second = owner;
    EXPECT_EQ(second.GetHandle().Get(), handle);
    // One reference belongs to the object and one to each WeakPtr, so second makes 3 and third
    // makes 4. Destroying the object gives up its own, which brings 4 down to 3.
    EXPECT_EQ(handle->GetReferenceCount(), 3);
    WeakPtr<Counted> third = second;
    EXPECT_EQ(handle->GetReferenceCount(), 4);

    // The handle outlives the object for its WeakPtrs.
    owner.Clear();
    EXPECT_EQ(destroyedCount.load(), 1);
    EXPECT_EQ(handle->GetReferenceCount(), 3);
    EXPECT_FALSE(handle->IsLive());
    third = nullptr;
    EXPECT_EQ(handle->GetReferenceCount(), 2);
}

TEST_F(SmartPtrTest, LockAnswersTheObjectWhileItLivesAndNullAfter)
{
    WeakPtr<Counted> empty;
    EXPECT_FALSE(empty.Lock());
    EXPECT_TRUE(empty.Expired());

    SmartPtr<Counted> owner(new Counted);
    WeakPtr<Counted> watcher(owner);
    {
        SmartPtr<Counted> locked = watcher.Lock();
        ASSERT_TRUE(locked);
        EXPECT_EQ(locked.Get(), owner.Get());
        EXPECT_EQ(owner->GetReferenceCount(), 2);
        // From here locked is the only strong holder, so the object dies at the end of this block
        // and not at this call.
        owner.Clear();
        EXPECT_EQ(destroyedCount.load(), 0); // the locked reference keeps it
    }
    EXPECT_EQ(destroyedCount.load(), 1);
    EXPECT_FALSE(watcher.Lock());

    // Memory of the dead object reused by new ones: still null.
    std::vector<SmartPtr<Counted>> reuse;
    // The allocator may hand out the dead object's address again, so a check by address could take
    // a new object for the old one. The answer has to come from the closed handle.
    for (int i = 0; i < 16; ++i)
    {
        reuse.emplace_back(new Counted);
    }
    EXPECT_FALSE(watcher.Lock());
    EXPECT_TRUE(watcher.Expired());
}

// An object on the stack has a count of zero although it is alive. Lock therefore has to refuse on
// the count, while Expired stays false until the destructor closes the handle.
TEST_F(SmartPtrTest, ObjectsNoSmartPtrOwnsCannotBeLockedAndCloseTheirHandle)
{
    WeakPtr<Counted> watcher;
    {
        Counted onStack;
        watcher = &onStack;
        // Locking must not hand out an owner that would delete a stack object.
        EXPECT_FALSE(watcher.Lock());
        EXPECT_FALSE(watcher.Expired());
    }
    EXPECT_TRUE(watcher.Expired());
    EXPECT_FALSE(watcher.Lock());
}

// Several threads take the first weak reference of one object at once: they
// must end with one shared handle, and the losers' handles must be freed
// (the leak checker sees those).
TEST_F(SmartPtrTest, ConcurrentFirstWeakReferenceSharesOneHandle)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        SmartPtr<Counted> owner(new Counted);
        // Sized before the threads start, so each thread writes its own element and the vector
        // itself is never changed concurrently.
        std::vector<WeakPtr<Counted>> watchers(kThreads);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                watchers[t] = owner.Get();
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        Pelvane::WeakHandle* handle = watchers[0].GetHandle().Get();
        for (const WeakPtr<Counted>& watcher : watchers)
        {
            ASSERT_EQ(watcher.GetHandle().Get(), handle);
        }
        // Four watchers and the object itself make 5. A higher or lower number would mean a
        // reference leaked or lost in the race to install the handle.
        ASSERT_EQ(handle->GetReferenceCount(), kThreads + 1);
    }
    EXPECT_EQ(destroyedCount.load(), kRounds);
}

// Threads lock, copy and release an object through their own WeakPtrs while
// the owner drops the last strong reference: each lock must answer either a
// live object or null, and the object must die exactly once, as soon as the
// last locked reference is gone.
TEST_F(SmartPtrTest, StressLockRacesTheLastRelease)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    constexpr int kMaxIterations = 2000;
    std::atomic<int> badLocks{0};
    for (int round = 0; round < kRounds; ++round)
    {
        SmartPtr<Counted> owner(new Counted);
        WeakPtr<Counted> watcher(owner);
        // The extra place is for the main thread, so its release of owner starts together with the
        // workers' locking.
        std::latch start(kThreads + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            // The init capture gives each thread its own WeakPtr, so the threads share the handle
            // and the object but no pointer variable.
            threads.emplace_back([&, mine = watcher] {
                start.arrive_and_wait();
                for (int i = 0; i < kMaxIterations; ++i)
                {
                    SmartPtr<Counted> locked = mine.Lock();
                    // Null is final, because a count that has reached zero never rises again, so
                    // the thread can stop early.
                    if (!locked)
                    {
                        return;
                    }
                    SmartPtr<Counted> copy = locked;
                    if (copy->magic != kAliveMagic)
                    {
                        badLocks.fetch_add(1);
                    }
                    // Leaves copy as this thread's holder, so the object's last release may come
                    // from copy's destructor at the end of an iteration.
                    locked.Clear();
                }
            });
        }
        start.arrive_and_wait();
        // Yielding in odd rounds gives the workers a chance to get further before the release,
        // which varies the timing between rounds.
        if (round % 2 == 1)
        {
            std::this_thread::yield();
        }
        owner.Clear();
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        ASSERT_EQ(destroyedCount.load(), round + 1);
        EXPECT_FALSE(watcher.Lock());
    }
    EXPECT_EQ(badLocks.load(), 0);
    EXPECT_EQ(destroyedCount.load(), kRounds);
}

// Threads copy their own pointers and assign one shared slot at once: every
// object created is destroyed exactly once, none early.
TEST_F(SmartPtrTest, StressSharedSlotAssignedFromManyThreads)
{
    constexpr int kThreads = 4;
    constexpr int kIterations = 5000;
    SmartPtr<Counted> shared;
    std::atomic<int> badObjects{0};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            SmartPtr<Counted> mine(new Counted);
            for (int i = 0; i < kIterations; ++i)
            {
                SmartPtr<Counted> copy = mine;
                // All threads write this slot without a lock. Each assignment must take out the
                // previous pointer exactly once, or two threads would release the same reference.
                shared = copy;
                if (copy->magic != kAliveMagic)
                {
                    badObjects.fetch_add(1);
                }
                if (i % 64 == 0)
                {
                    mine = new Counted;
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // Each thread makes one object up front and one whenever i is a multiple of 64, from 0 to
    // 4992. That is (5000 + 63) / 64 = 79 replacements, so 4 * (1 + 79) = 320 objects.
    const int created = kThreads * (1 + (kIterations + 63) / 64);
    EXPECT_EQ(badObjects.load(), 0);
    // Each thread's own pointers are gone after the join, so only the object left in shared
    // survives, giving 319 of 320.
    EXPECT_EQ(destroyedCount.load(), created - 1);
    shared.Clear();
    EXPECT_EQ(destroyedCount.load(), created);
}
