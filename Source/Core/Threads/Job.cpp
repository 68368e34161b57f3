/*
 * Moves a job through its states by compare-and-swap, so that a single caller can take it.
 */
#include "Core/Threads/Job.h"

namespace Pelvane
{

bool Job::Execute()
{
    uint32_t expected = Queued;
    if (!state.compare_exchange_strong(expected, Running))
    {
        return false;
    }
    // Catches a Cancel that came after the job was taken; true still means this call took it.
    if (cancelRequested.load())
    {
        state.store(Cancelled);
        return true;
    }
    Run();
    state.store(Done);
    return true;
}

void Job::Cancel()
{
    if (state.load() == Done)
    {
        return;
    }
    // Set before the swap: if a worker has just won the job, Execute can still see the flag.
    cancelRequested.store(true);
    uint32_t expected = Queued;
    state.compare_exchange_strong(expected, Cancelled);
}

} // namespace Pelvane
