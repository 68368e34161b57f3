// Giving up the processor inside wait and retry loops.
//
// Every loop of the engine that waits for another thread calls
// Scheduler::Yield rather than spinning on the core, so that the thread it
// waits for gets to run even on a machine with one free core.
#pragma once

#include <sched.h>

#include <cstdint>

namespace Pelvane
{

class Scheduler
{
public:
    // The one scheduler, made on first use. It has no state of its own.
    static Scheduler* GetInstance()
    {
        static Scheduler instance;
        return &instance;
    }

    static void Yield()
    {
        sched_yield();
    }

    // The scheduler's value; always 0 on this platform.
    int32_t GetValue() const { return 0; }
};

} // namespace Pelvane
