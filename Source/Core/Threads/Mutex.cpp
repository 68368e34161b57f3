/*
 * Wraps a pthread mutex made recursive by its attributes, which are needed only while the mutex is
 * initialised and are destroyed straight after.
 */
#include "Core/Threads/Mutex.h"

namespace Pelvane
{

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&mutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&mutex);
}

} // namespace Pelvane
