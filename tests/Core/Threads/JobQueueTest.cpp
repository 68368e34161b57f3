/*
 * Exercises jobs and the queue that hands them to workers, first on one thread and then under
 * contention. A job moves from queued to done or cancelled, and its run counter shows how often it
 * really ran. The queue holds references to its jobs until they are popped or it is destroyed, so
 * the tests also compare reference counts. Where threads are used, the results are read after
 * those threads have been joined or the queue has been destroyed.
 */
#include "Core/Threads/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using Pelvane::Job;
using Pelvane::JobQueue;
using Pelvane::SmartPtr;

namespace
{

// Records the order it ran in.
class RecordingJob : public Job
{
public:
    RecordingJob(std::vector<int>* order, int id) : order(order), id(id) {}
    void Run() override
    {
        runs.fetch_add(1);
        if (order != nullptr)
        {
            order->push_back(id);
        }
    }
    // A plain vector without a lock, so it is passed just where a single thread runs the jobs; the
    // concurrent tests pass null. It must outlive the runs of the job.
    std::vector<int>* order;
    int id;
    // Atomic because jobs may run on worker threads while the test thread owns them.
    std::atomic<int> runs{0};
};

} // namespace

TEST(Job, StatesFollowRunAndCancel)
{
    // Run: 0 -> 1 -> 2, once only; a cancel afterwards changes nothing.
    SmartPtr<RecordingJob> ran(new RecordingJob(nullptr, 0));
    EXPECT_EQ(ran->GetState(), Job::Queued);
    EXPECT_TRUE(ran->Execute());
    EXPECT_FALSE(ran->Execute());
    ran->Cancel();
    EXPECT_EQ(ran->GetState(), Job::Done);
    EXPECT_FALSE(ran->IsCancelRequested());
    EXPECT_EQ(ran->runs.load(), 1);

    // Cancelled while queued: 0 -> 3 and never executed.
    SmartPtr<RecordingJob> cancelled(new RecordingJob(nullptr, 0));
    cancelled->Cancel();
    EXPECT_EQ(cancelled->GetState(), Job::Cancelled);
    EXPECT_FALSE(cancelled->Execute());
    EXPECT_EQ(cancelled->runs.load(), 0);
}

TEST(JobQueue, FreshQueueHasNothingPendingSoTheFrameLoopDoesNotSleep)
{
    // This is the shared instance, so the check relies on no other test leaving jobs in it.
    EXPECT_EQ(JobQueue::GetInstance().GetPendingCount(), 0);
    JobQueue own;
    EXPECT_EQ(own.GetPendingCount(), 0);
    SmartPtr<Job> out;
    EXPECT_FALSE(own.Pop(out));
    // An empty handle is refused rather than queued.
    EXPECT_FALSE(own.Push(SmartPtr<Job>()));
}

TEST(JobQueue, WorkerRunsJobsInQueueOrderAndSkipsCancelledOnes)
{
    JobQueue queue;
    std::vector<int> order;
    std::vector<SmartPtr<RecordingJob>> jobs;
    for (int id = 0; id < 5; ++id)
    {
        jobs.emplace_back(new RecordingJob(&order, id));
        ASSERT_TRUE(queue.Push(jobs.back()));
    }
    EXPECT_EQ(queue.GetPendingCount(), 5);
    jobs[2]->Cancel();

    // Runs on the calling thread and returns once the queue is empty, so the order can be read
    // without a lock.
    queue.WorkerLoop();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(jobs[2]->GetState(), Job::Cancelled);
    EXPECT_EQ(queue.GetPendingCount(), 0);
    EXPECT_FALSE(queue.IsWorkerRunning());
    for (const SmartPtr<RecordingJob>& job : jobs)
    {
        EXPECT_EQ(job->GetReferenceCount(), 1); // the queue let go of every job
    }
}

TEST(JobQueue, ShutdownCancelsAndReleasesPendingJobs)
{
    SmartPtr<RecordingJob> job(new RecordingJob(nullptr, 0));
    {
        JobQueue queue;
        ASSERT_TRUE(queue.Push(job));
        // Leaving this block destroys the queue with the job still in it, which must cancel the
        // job and drop both of the queue's references.
        EXPECT_EQ(job->GetReferenceCount(), 3); // ours, the node's, the handle's
    }
    EXPECT_EQ(job->GetState(), Job::Cancelled);
    EXPECT_EQ(job->runs.load(), 0);
    EXPECT_EQ(job->GetReferenceCount(), 1);
}

// Producers push from several threads while spawned workers drain the queue:
// every job runs exactly once.
TEST(JobQueue, ConcurrentProducersAndSpawnedWorkersRunEveryJobOnce)
{
    constexpr int kProducers = 3;
    constexpr int kJobsEach = 300;
    std::vector<SmartPtr<RecordingJob>> jobs;
    for (int i = 0; i < kProducers * kJobsEach; ++i)
    {
        jobs.emplace_back(new RecordingJob(nullptr, i));
    }
    {
        JobQueue queue;
        // Holds the producers back until all three are running, so that their pushes overlap.
        std::latch start(kProducers);
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
        {
            // The producer number is captured by value because the loop goes on changing it. Each
            // producer pushes its own slice: number 1 takes jobs 300 to 599.
            producers.emplace_back([&, p] {
                start.arrive_and_wait();
                for (int i = 0; i < kJobsEach; ++i)
                {
                    queue.Push(jobs[p * kJobsEach + i]);
                }
            });
        }
        for (int spawn = 0; spawn < 5; ++spawn)
        {
            EXPECT_TRUE(queue.SpawnWorker(0));
        }
        for (std::thread& producer : producers)
        {
            producer.join();
        }
        // A worker started after the last push drains whatever is left.
        EXPECT_TRUE(queue.SpawnWorker(-1));
        // Destroying the queue cancels what is still pending, so without this wait some jobs could
        // end with no run at all.
        while (queue.GetPendingCount() != 0)
        {
            std::this_thread::yield();
        }
    }
    for (const SmartPtr<RecordingJob>& job : jobs)
    {
        ASSERT_EQ(job->runs.load(), 1);
        ASSERT_EQ(job->GetState(), Job::Done);
    }
}

// Several threads pop one queue at once: each job is taken by exactly one.
TEST(JobQueue, ConcurrentPoppersTakeEachJobOnce)
{
    constexpr int kJobs = 2000;
    constexpr int kPoppers = 4;
    JobQueue queue;
    std::vector<SmartPtr<RecordingJob>> jobs;
    for (int i = 0; i < kJobs; ++i)
    {
        jobs.emplace_back(new RecordingJob(nullptr, i));
        // All jobs are queued before any popper starts, so a failed Pop means that the queue is
        // used up, not that it is waiting for more.
        queue.Push(jobs.back());
    }
    std::latch start(kPoppers);
    std::vector<std::thread> poppers;
    for (int p = 0; p < kPoppers; ++p)
    {
        poppers.emplace_back([&] {
            start.arrive_and_wait();
            // Each popper has its own handle; sharing one would be a race of its own.
            SmartPtr<Job> job;
            while (queue.Pop(job))
            {
                job->Execute();
            }
        });
    }
    for (std::thread& popper : poppers)
    {
        popper.join();
    }
    for (const SmartPtr<RecordingJob>& job : jobs)
    {
        // One run each shows that no job was lost between the poppers.
        ASSERT_EQ(job->runs.load(), 1);
    }
    EXPECT_EQ(queue.GetPendingCount(), 0);
}
