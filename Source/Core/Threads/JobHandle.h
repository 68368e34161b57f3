// The job queue's record of a job in progress: it keeps the job alive until
// a worker has taken it or the queue shuts down.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Threads/Job.h"

#include <atomic>

namespace Pelvane
{

class JobHandle
{
public:
    explicit JobHandle(const SmartPtr<Job>& job) : job(job) {}
    ~JobHandle();

    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;

    const SmartPtr<Job>& GetJob() const { return job; }
    bool IsReleased() const { return released.load(); }

private:
    SmartPtr<Job> job;
    std::atomic<bool> released{false};
};

} // namespace Pelvane
