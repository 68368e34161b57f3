// Giving up the processor inside wait and retry loops.
//
// Every loop of the engine that waits for another thread calls
// Scheduler::Yield rather than spinning on the core, so that the thread it
// waits for gets to run even on a machine with one free core.
#pragma once

#include <sched.h>

namespace Pelvane
{

class Scheduler
{
public:
    static void Yield()
    {
        sched_yield();
    }
};

} // namespace Pelvane
