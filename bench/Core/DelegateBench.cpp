// Delegate calls and copies against std::function doing the same job, and the
// cost of raising an event, in one program so that the ratios can be read.
#include "Core/Delegate.h"
#include "Core/Event.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace
{

int g_sink = 0;

// Kept out of line so that both wrappers end in a real call; inlined, the work could shrink to a
// bare addition and the dispatch cost would not show.
__attribute__((noinline)) void AddToSink(int v)
{
    g_sink += v;
}

// The target for the method benchmarks. Add is out of line for the same reason as AddToSink.
struct Counter
{
    int total = 0;
    __attribute__((noinline)) void Add(int v) { total += v; }
};

void DelegateCallGlobal(benchmark::State& state)
{
    Pelvane::Delegate1<void, int> d(&AddToSink);
    // Makes the compiler treat d as possibly changed, so it cannot see which function is bound and
    // call it directly. The other call benchmarks do the same to their wrapper.
    benchmark::DoNotOptimize(d);
    for (auto _ : state)
    {
        d.Call(1);
    }
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(DelegateCallGlobal);

void StdFunctionCallGlobal(benchmark::State& state)
{
    std::function<void(int)> f(&AddToSink);
    benchmark::DoNotOptimize(f);
    for (auto _ : state)
    {
        f(1);
    }
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(StdFunctionCallGlobal);

void DelegateCallMethod(benchmark::State& state)
{
    Counter counter;
    Pelvane::Delegate1<void, int> d(&counter, &Counter::Add);
    benchmark::DoNotOptimize(d);
    for (auto _ : state)
    {
        d.Call(1);
    }
    benchmark::DoNotOptimize(counter.total);
}
BENCHMARK(DelegateCallMethod);

void StdFunctionCallMethod(benchmark::State& state)
{
    Counter counter;
    // bind_front stores the pointer to counter, not a copy of it, so the calls reach this object
    // and it must outlive f.
    std::function<void(int)> f = std::bind_front(&Counter::Add, &counter);
    benchmark::DoNotOptimize(f);
    for (auto _ : state)
    {
        f(1);
    }
    benchmark::DoNotOptimize(counter.total);
}
BENCHMARK(StdFunctionCallMethod);

// Times making and destroying one copy; the bound method is never called.
void DelegateCopyMethod(benchmark::State& state)
{
    Counter counter;
    Pelvane::Delegate1<void, int> d(&counter, &Counter::Add);
    for (auto _ : state)
    {
        Pelvane::Delegate1<void, int> copy(d);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(DelegateCopyMethod);

void StdFunctionCopyMethod(benchmark::State& state)
{
    Counter counter;
    std::function<void(int)> f = std::bind_front(&Counter::Add, &counter);
    for (auto _ : state)
    {
        // A method pointer and an object pointer take 24 bytes on common 64-bit ABIs, more than
        // the 16 that libstdc++ keeps inline, so there each copy also allocates and frees heap
        // memory.
        std::function<void(int)> copy(f);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(StdFunctionCopyMethod);

// One raise of an event with range(0) handlers.
void EventFire(benchmark::State& state)
{
    // Sized once and never grown, because the handlers are bound to the addresses of the elements.
    std::vector<Counter> counters(static_cast<size_t>(state.range(0)));
    Pelvane::Event1<int> event;
    for (Counter& c : counters)
    {
        event.Register({&c, &Counter::Add});
    }
    for (auto _ : state)
    {
        event.Fire(1);
    }
    // Counts handler calls, not raises: with 16 handlers, one iteration is 16 items, so the rates
    // for 1 and 16 show the cost per handler.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EventFire)->Arg(1)->Arg(16);

// The same calls through a vector of std::function, for comparison.
void StdFunctionVectorCall(benchmark::State& state)
{
    std::vector<Counter> counters(static_cast<size_t>(state.range(0)));
    std::vector<std::function<void(int)>> handlers;
    for (Counter& c : counters)
    {
        handlers.emplace_back(std::bind_front(&Counter::Add, &c));
    }
    for (auto _ : state)
    {
        // Taken by reference, since a copy of each std::function would be timed along with its
        // call.
        for (auto& h : handlers)
        {
            h(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The same handler counts as EventFire, so the two can be compared line by line.
BENCHMARK(StdFunctionVectorCall)->Arg(1)->Arg(16);

} // namespace
