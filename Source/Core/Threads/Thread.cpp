/*
 * Runs a subclass's Run on a pthread. Start hands a heap record to Entry, which names the new
 * thread, frees the record and goes through ThreadMain to Run. Stop only raises stopRequested and
 * joins, so Run has to end by itself. A handle of 0 means not started, and Join sets it back so
 * that the object can start again.
 */
#include "Core/Threads/Thread.h"

#include "Core/Log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <string>

namespace Pelvane
{

namespace
{

struct StartRecord
{
    Thread* thread;
    std::string name;
};

// Atomic because SetCreateFunction may swap it while another thread is in Start.
std::atomic<Thread::CreateFunction> createFunction{&pthread_create};

} // namespace

Thread::~Thread()
{
    if (handle != 0)
    {
        PELVANE_LOG_ERROR("Thread: destroyed while still started; its subclass must call Stop() in its own destructor");
        // By now the subclass part is already destroyed, though Run may still be using it.
        Stop();
    }
}

int Thread::PriorityForCode(int code)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    sched_param parameters{};
    pthread_attr_getschedparam(&attributes, &parameters);
    pthread_attr_destroy(&attributes);

    // If standard is 0 and the range 1 to 99, code 1 gives 49 and code -1 gives 0 by integer
    // division.
    const int standard = parameters.sched_priority;
    const int minimum = sched_get_priority_min(SCHED_RR);
    const int maximum = sched_get_priority_max(SCHED_RR);
    switch (code)
    {
    case 2:
        return maximum;
    case 1:
        return (standard + maximum) / 2;
    case -1:
        return (minimum + standard) / 2;
    case -2:
        return minimum;
    default:
        return standard;
    }
}

void Thread::MakePlatformName(const char* name, char (&out)[PlatformNameLength + 1])
{
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    size_t first = 0;
    // A long dotted name without '@' keeps its end, the more telling part; others keep their
    // start. With a limit of 15, "Pelvane.JobWorker" (17) becomes "lvane.JobWorker".
    if (length >= PlatformNameLength && std::strchr(name, '.') != nullptr && std::strchr(name, '@') == nullptr)
    {
        first = length - PlatformNameLength;
    }
    const size_t copied = length - first < PlatformNameLength ? length - first : PlatformNameLength;
    if (copied != 0)
    {
        std::memcpy(out, name + first, copied);
    }
    out[copied] = '\0';
}

bool Thread::Start(const char* name, int priority)
{
    if (handle != 0)
    {
        return false;
    }
    // Cleared before the thread exists, or a restarted thread would see the request of the last
    // Stop.
    stopRequested.store(false);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    sched_param parameters{};
    pthread_attr_getschedparam(&attributes, &parameters);
    parameters.sched_priority = PriorityForCode(priority);
    // The default policy here admits only its one priority and new threads
    // inherit the creator's scheduling, so a refused priority is no failure:
    // the thread runs at the default.
    if (pthread_attr_setschedparam(&attributes, &parameters) != 0)
    {
        parameters.sched_priority = PriorityForCode(0);
        pthread_attr_setschedparam(&attributes, &parameters);
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);

    // On the heap with its own copy of the name, since Start may return before Entry reads it.
    // Entry frees it.
    StartRecord* record = new StartRecord{this, name != nullptr ? name : ""};
    pthread_t created = 0;
    const int result = createFunction.load()(&created, &attributes, &Thread::Entry, record);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        PELVANE_LOG_ERROR("Thread: could not start \"%s\": %s", record->name.c_str(), std::strerror(result));
        // Entry never ran, so the record is still owned here.
        delete record;
        return false;
    }
    handle = created;
    return true;
}

void* Thread::Entry(void* opaque)
{
    StartRecord* record = static_cast<StartRecord*>(opaque);
    char platformName[PlatformNameLength + 1];
    MakePlatformName(record->name.c_str(), platformName);
    pthread_setname_np(pthread_self(), platformName);
    Thread* thread = record->thread;
    delete record;
    thread->ThreadMain();
    return nullptr;
}

int Thread::ThreadMain()
{
    running.store(true);
    Run();
    running.store(false);
    return 0;
}

void Thread::Join()
{
    if (handle == 0)
    {
        return;
    }
    // The handle stays set here, so another thread can still join.
    if (pthread_equal(handle, pthread_self()))
    {
        PELVANE_LOG_ERROR("Thread: a thread cannot join itself");
        return;
    }
    pthread_join(handle, nullptr);
    handle = 0;
}

void Thread::Stop()
{
    stopRequested.store(true);
    Join();
}

void Thread::Sleep(uint32_t seconds, uint64_t nanoseconds)
{
    timespec duration{};
    // Whole seconds are carried over because nanosleep refuses a tv_nsec of 1000000000 or more:
    // 1500000000 becomes 1 second and 500000000.
    duration.tv_sec = static_cast<time_t>(seconds + nanoseconds / 1000000000u);
    duration.tv_nsec = static_cast<long>(nanoseconds % 1000000000u);
    // nanosleep writes the time left into duration, so after a signal only the rest is slept.
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR)
    {
    }
}

pthread_t Thread::CurrentThreadId()
{
    return pthread_self();
}

Thread::CreateFunction Thread::SetCreateFunction(CreateFunction create)
{
    // Returns the function replaced, so a caller can put it back; null restores pthread_create.
    return createFunction.exchange(create != nullptr ? create : &pthread_create);
}

} // namespace Pelvane
