/*
 * Queues jobs in a linked list and runs them in push order on a worker loop. Push and Pop change
 * the list and the inProgress records together under listLock, while workerLock covers replacing
 * the worker thread. A worker ends once the list is empty, so jobs pushed later wait for another
 * SpawnWorker or WorkerLoop call.
 */
#include "Core/Threads/JobQueue.h"

#include "Core/Log.h"

#include <algorithm>
#include <unistd.h>

namespace Pelvane
{

class JobQueue::WorkerThread final : public Thread
{
public:
    explicit WorkerThread(JobQueue& queue) : queue(queue) {}
    ~WorkerThread() override { Stop(); }

    void Run() override { queue.WorkerLoop(); }

private:
    JobQueue& queue;
};

JobQueue& JobQueue::GetInstance()
{
    static JobQueue instance;
    return instance;
}

JobQueue::JobQueue()
{
    head = new Node;
    tail = head;
}

JobQueue::~JobQueue()
{
    // Must come before the join below: WorkerLoop watches this flag, not the thread's own stop
    // request.
    shuttingDown.store(1);
    {
        // The worker sees shuttingDown and ends after the job in hand.
        ScopedLock lock(workerLock);
        worker.reset();
    }

    ScopedLock lock(listLock);
    inProgress.clear();
    SmartPtr<Job> job;
    // Pop locks listLock again, which works because Mutex is recursive.
    while (Pop(job))
    {
        job->Cancel();
    }
    current.Clear();
    delete head;
}

int JobQueue::GetPendingCount() const
{
    ScopedLock lock(listLock);
    return static_cast<int>(inProgress.size()) + (current.Get() != nullptr ? 1 : 0);
}

bool JobQueue::Push(const SmartPtr<Job>& job)
{
    if (!job)
    {
        PELVANE_LOG_ERROR("JobQueue: refused a null job");
        return false;
    }
    if (shuttingDown.load() != 0)
    {
        PELVANE_LOG_ERROR("JobQueue: refused a job while shutting down");
        return false;
    }
    ScopedLock lock(listLock);
    // The job fills the empty last node and a new empty one follows, so tail never holds a job and
    // head equals tail when nothing is pending.
    tail->job = job;
    tail->next = new Node;
    tail->hasValue = true;
    tail = tail->next;
    inProgress.push_back(std::make_unique<JobHandle>(job));
    return true;
}

bool JobQueue::Pop(SmartPtr<Job>& out)
{
    // Under the lock: a node freed by one popper must never be read by another.
    ScopedLock lock(listLock);
    if (!head->hasValue)
    {
        return false;
    }
    Node* taken = head;
    head = taken->next;
    out = taken->job;
    delete taken;

    // A job pushed twice has two records; only the first match goes, leaving one for the node
    // still queued.
    auto match = std::find_if(inProgress.begin(), inProgress.end(),
                              [&](const std::unique_ptr<JobHandle>& h) { return h->GetJob() == out; });
    if (match != inProgress.end())
    {
        inProgress.erase(match);
    }
    return true;
}

void JobQueue::WorkerLoop()
{
    workerRunning.store(1);
    current.Clear();
    while (shuttingDown.load() == 0 && Pop(current))
    {
        current->Execute();
    }
    current.Clear();
    workerRunning.store(0);
}

bool JobQueue::SpawnWorker(int priority)
{
    ScopedLock lock(workerLock);
    if (shuttingDown.load() != 0)
    {
        return false;
    }
    // Destroying the old worker joins it, so its loop has ended before the next one starts.
    worker.reset();
    worker = std::make_unique<WorkerThread>(*this);
    return worker->Start("Pelvane.JobWorker", priority);
}

void JobQueue::YieldToWorker()
{
    if (GetInstance().GetPendingCount() >= 1)
    {
        usleep(250);
    }
}

void JobWorkerLoop()
{
    JobQueue::GetInstance().WorkerLoop();
}

} // namespace Pelvane
