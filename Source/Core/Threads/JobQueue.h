// The process-wide queue of jobs and the worker loop that works through it.
//
// Producers link jobs in order ahead of the list's final empty node; a
// worker pops them in that order and runs each. The worker loop drains the
// queue and ends; SpawnWorker starts it on a thread of its own. The frame
// loop only reads the pending count and, while work is pending, sleeps a
// moment after each frame to give the worker room (YieldToWorker).
//
// Rule: one worker loop runs at a time per queue (SpawnWorker keeps to it).
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Threads/Job.h"
#include "Core/Threads/JobHandle.h"
#include "Core/Threads/Mutex.h"
#include "Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

class JobQueue
{
public:
    // The queue of the process, created on first use and destroyed at exit.
    static JobQueue& GetInstance();

    // The process uses GetInstance; tests make queues of their own.
    JobQueue();
    ~JobQueue();

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Jobs queued and not yet taken, plus 1 while the worker runs one.
    int GetPendingCount() const;

    // Links a job behind the pending ones. Refuses (logged) a null job and
    // any job once the queue is shutting down.
    bool Push(const SmartPtr<Job>& job);

    // Takes the oldest pending job into out. False when none is pending.
    bool Pop(SmartPtr<Job>& out);

    // Runs pending jobs on this thread until none is left.
    void WorkerLoop();

    // Runs WorkerLoop on a new worker thread, after waiting for the previous
    // worker (if any) to finish. False (logged) when the thread cannot start.
    bool SpawnWorker(int priority);

    bool IsWorkerRunning() const { return workerRunning.load() != 0; }

    // The frame loop's courtesy to the worker: sleeps 250 microseconds when
    // the process queue has work pending.
    static void YieldToWorker();

private:
    struct Node
    {
        bool hasValue = false;
        Node* next = nullptr;
        SmartPtr<Job> job;
    };

    class WorkerThread;

    std::atomic<uint32_t> shuttingDown{0};
    std::atomic<uint32_t> workerRunning{0};
    mutable Mutex listLock;
    Node* head;
    Node* tail;
    std::vector<std::unique_ptr<JobHandle>> inProgress;
    SmartPtr<Job> current;
    Mutex workerLock;
    std::unique_ptr<WorkerThread> worker;
};

// Runs the process queue's worker loop on the calling thread.
void JobWorkerLoop();

} // namespace Pelvane
