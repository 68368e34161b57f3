/*
 * Exercises Thread through two small subclasses: one stops itself in its own destructor, the other
 * leaves a running body to the base class. Tests start a body, poll an atomic or IsRunning until
 * it is under way, and then call Stop or destroy the object. Plain members written by the body are
 * read only after Stop has joined it. Thread creation can be swapped for a failing function, a
 * static setting that has to be put back afterwards.
 */
#include "Core/Log.h"
#include "Core/Threads/Thread.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sched.h>
#include <atomic>
#include <vector>

using Pelvane::Thread;

namespace
{

// Works on a member of its own until asked to stop, and stops in its own
// destructor as the rule asks.
class Worker : public Thread
{
public:
    ~Worker() override { Stop(); }

    void Run() override
    {
        pthread_getname_np(pthread_self(), seenName, sizeof(seenName));
        // Counted after the name is stored, so a nonzero count means seenName is filled.
        runs.fetch_add(1);
        while (!IsStopRequested())
        {
            samples.push_back(static_cast<int>(samples.size()));
            // Bounds the vector: the push that makes 1001 entries empties it and the values start
            // again from 0.
            if (samples.size() > 1000)
            {
                samples.clear();
            }
            Thread::Sleep(0, 100000);
        }
    }

    std::vector<int> samples;
    std::atomic<int> runs{0};
    char seenName[32] = {};
};

std::atomic<bool> forgetfulEntered{false};

// Breaks the rule: it has no destructor of its own.
class Forgetful : public Thread
{
public:
    void Run() override
    {
        forgetfulEntered.store(true);
        while (!IsStopRequested())
        {
            Thread::Sleep(0, 100000);
        }
    }
};

// Has the signature of pthread_create but fails without starting anything or writing the
// pthread_t.
int RefuseCreation(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}

} // namespace

TEST(Thread, PlatformNameKeepsTheDistinctivePartOfLongNames)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"org.games.sound.mixr", "ames.sound.mixr"},    // dotted, 20: last 15
        {"AudioOutputThreadMix", "AudioOutputThre"},    // no dot, 20: first 15
        {"user@host.audio.thread", "user@host.audio"},  // dotted with '@': first 15
        {"abc.defghijklmn", "abc.defghijklmn"},         // exactly 15
        {"short.name", "short.name"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        // One byte more than the longest platform name, for the terminator.
        char out[Thread::PlatformNameLength + 1];
        Thread::MakePlatformName(c.name, out);
        EXPECT_STREQ(out, c.expected) << c.name;
    }

    Worker worker;
    // The name has 24 characters and dots but no '@', so the first 9, "com.maker", are dropped.
    ASSERT_TRUE(worker.Start("com.maker.job.worker.two", 0));
    while (worker.runs.load() == 0)
    {
        Thread::Sleep(0, 100000);
    }
    worker.Stop();
    EXPECT_STREQ(worker.seenName, ".job.worker.two");
}

TEST(Thread, PriorityCodesMapOntoRoundRobinBounds)
{
    const int minimum = sched_get_priority_min(SCHED_RR);
    const int maximum = sched_get_priority_max(SCHED_RR);
    const int standard = Thread::PriorityForCode(0);
    EXPECT_EQ(Thread::PriorityForCode(2), maximum);
    EXPECT_EQ(Thread::PriorityForCode(-2), minimum);
    // Codes 1 and -1 lie halfway, by integer division: with bounds 1 and 99 and a standard of 50
    // they would give 74 and 25.
    EXPECT_EQ(Thread::PriorityForCode(1), (standard + maximum) / 2);
    EXPECT_EQ(Thread::PriorityForCode(-1), (minimum + standard) / 2);
    EXPECT_EQ(Thread::PriorityForCode(7), standard);

    // Every code still starts a thread, whatever the process may set.
    for (int code : {2, 1, 0, -1, -2})
    {
        Worker worker;
        EXPECT_TRUE(worker.Start("priority", code)) << code;
    }
}

TEST(Thread, RefusedCreationIsReportedAndLeavesTheThreadUnstarted)
{
    PelvaneTest::LogCapture capture;
    Worker worker;
    Thread::CreateFunction previous = Thread::SetCreateFunction(&RefuseCreation);
    EXPECT_FALSE(worker.Start("refused", 0));
    // Restored before any fatal assertion can leave the test, or later tests would inherit the
    // refusal.
    Thread::SetCreateFunction(previous);
    EXPECT_FALSE(worker.IsStarted());
    EXPECT_EQ(worker.runs.load(), 0);
    ASSERT_EQ(capture.Count(Pelvane::LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains("refused", Pelvane::LogLevel::Error));

    // The platform willing again, the same object starts.
    EXPECT_TRUE(worker.Start("accepted", 0));
    EXPECT_TRUE(worker.IsStarted());
}

TEST(Thread, ConcurrentStartIsOnceAndStopEndsTheBody)
{
    Worker worker;
    ASSERT_TRUE(worker.Start("once", 0));
    EXPECT_FALSE(worker.Start("twice", 0));
    while (!worker.IsRunning())
    {
        Thread::Sleep(0, 100000);
    }
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.IsStarted());
    // Still one run, so the refused second Start launched no body.
    EXPECT_EQ(worker.runs.load(), 1);

    // Stopped and joined, it may be started again; Join without a thread is harmless.
    worker.Join();
    ASSERT_TRUE(worker.Start("again", 0));
    // Stop may come before the body's first check, yet the body must still be entered once, hence
    // the 2 below.
    worker.Stop();
    EXPECT_EQ(worker.runs.load(), 2);
}

TEST(Thread, ConcurrentSubclassStoppingInItsDestructorEndsCleanly)
{
    // Repeated because the delete can land at a different point of the thread's startup each time.
    for (int i = 0; i < 20; ++i)
    {
        Worker* worker = new Worker;
        ASSERT_TRUE(worker->Start("cleanly", 0));
        delete worker; // the body uses `samples` until the subclass stops it
    }
}

TEST(Thread, BaseDestructorReportsAThreadLeftRunning)
{
    PelvaneTest::LogCapture capture;
    // The flag outlives the object, so a repeated run would otherwise find it already set.
    forgetfulEntered.store(false);
    {
        Forgetful forgetful;
        ASSERT_TRUE(forgetful.Start("forgetful", 0));
        // The body must be in its loop when the scope ends, so that the base destructor meets a
        // live thread.
        while (!forgetfulEntered.load())
        {
            Thread::Sleep(0, 100000);
        }
    }
    EXPECT_EQ(capture.Count(Pelvane::LogLevel::Error), 1);
}
