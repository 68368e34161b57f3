// The engine's recursive mutex, and a scope guard for it.
//
// Recursive so that a subsystem may call its own locked operations while it
// holds its lock: the same thread may lock again, and must unlock as often as
// it locked.
#pragma once

#include <pthread.h>

namespace Pelvane
{

class Mutex
{
public:
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t mutex;
};

// Holds a Mutex for the lifetime of the guard.
class ScopedLock
{
public:
    explicit ScopedLock(Mutex& m) : mutex(m) { mutex.Lock(); }
    ~ScopedLock() { mutex.Unlock(); }

    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex& mutex;
};

} // namespace Pelvane
