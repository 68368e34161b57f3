// A joinable platform thread whose body a subclass supplies.
//
// Rule: a subclass must stop its thread in its own destructor (call Stop()),
// and Run must return soon after IsStopRequested() turns true. By the time
// the base destructor runs, the subclass's members are already destroyed, so
// a body still running then would use dead memory. The base destructor
// reports a thread left running as an error and only then joins it.
//
// Start, Stop and Join belong to the thread that owns the object.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Pelvane
{

class Thread
{
public:
    // The longest name the platform keeps for a thread.
    static constexpr int PlatformNameLength = 15;

    Thread() = default;
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Launches the thread. Priority codes: 2 maximum, 1 halfway between the
    // default and the maximum, -1 halfway between the minimum and the
    // default, -2 minimum, anything else the default. Returns whether this
    // call launched it: false when it is already started, and false (logged)
    // when the platform refuses to create it.
    virtual bool Start(const char* name, int priority);

    // The thread's body.
    virtual void Run() = 0;

    // Waits for the thread to end, when it was started.
    virtual void Join();

    // Marks the thread running around the body. Returns 0.
    virtual int ThreadMain();

    // Asks the body to end and waits until it has.
    void Stop();

    bool IsStarted() const { return handle != 0; }
    bool IsRunning() const { return running.load(); }
    bool IsStopRequested() const { return stopRequested.load(); }

    // The scheduling priority a priority code asks for (round-robin policy
    // bounds, the default from a fresh attribute object).
    static int PriorityForCode(int code);

    // The name the platform is given: the first 15 characters, but the last
    // 15 for a dotted name without '@' of 15 characters or more (so that
    // "com.maker.audio.output" keeps its distinctive end).
    static void MakePlatformName(const char* name, char (&out)[PlatformNameLength + 1]);

    static void Sleep(uint32_t seconds, uint64_t nanoseconds);
    static pthread_t CurrentThreadId();

    // The platform's thread creation; tests replace it to see a refusal.
    using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static CreateFunction SetCreateFunction(CreateFunction create);

private:
    static void* Entry(void* record);

    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    pthread_t handle = 0;
};

} // namespace Pelvane
