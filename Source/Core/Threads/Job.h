// A unit of work for the job queue.
//
// A job runs at most once. Its state goes 0 to 1 to 2 when run, 0 to 3 when
// cancelled before a worker takes it, and 0 to 1 to 3 when cancelled while a
// worker is taking it. State and cancel flag are read and written from any
// thread.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"

#include <atomic>
#include <cstdint>

namespace Pelvane
{

class Job : public virtual __ReferenceCounterData
{
public:
    enum State : uint32_t
    {
        Queued = 0,
        Running = 1,
        Done = 2,
        Cancelled = 3,
    };

    // The job's work.
    virtual void Run() = 0;

    // Runs the job unless it was already taken or cancelled. Returns whether
    // this call took it.
    bool Execute();

    // Asks the job not to run; a job still queued is cancelled at once.
    void Cancel();

    uint32_t GetState() const { return state.load(); }
    bool IsCancelRequested() const { return cancelRequested.load(); }

private:
    std::atomic<uint32_t> state{Queued};
    std::atomic<bool> cancelRequested{false};
};

} // namespace Pelvane
