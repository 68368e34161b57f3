/*
 * Times copying and releasing a strong pointer against locking a weak one, each with one thread
 * and with four.
 */
#include "Core/Memory/SmartPtr.h"
#include "Core/Memory/WeakPtr.h"

#include <benchmark/benchmark.h>

namespace
{

struct Shared : public virtual Pelvane::__ReferenceCounterData
{
    int value = 7;
};

void BM_SmartPtrCopyAndRelease(benchmark::State& state)
{
    Pelvane::SmartPtr<Shared> owner(new Shared);
    for (auto _ : state)
    {
        Pelvane::SmartPtr<Shared> copy = owner;
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_SmartPtrCopyAndRelease)->Threads(1)->Threads(4);

void BM_WeakPtrLock(benchmark::State& state)
{
    // Being static, the one object is shared by all four threads, which then contend for its
    // counts; the copy benchmark gives each thread its own.
    static Pelvane::SmartPtr<Shared> owner(new Shared);
    Pelvane::WeakPtr<Shared> watcher(owner);
    for (auto _ : state)
    {
        Pelvane::SmartPtr<Shared> locked = watcher.Lock();
        benchmark::DoNotOptimize(locked.Get());
    }
}
BENCHMARK(BM_WeakPtrLock)->Threads(1)->Threads(4);

} // namespace
