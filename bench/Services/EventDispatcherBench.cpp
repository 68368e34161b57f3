// Delivering one game event to 100 listeners, one of which sends a nested
// event to a listener of its own, through the dispatcher against a plain loop
// over std::function doing the same calls: the ratio is the price of lookup
// by name hash and of the delivery stamps that make changes during a
// delivery safe.
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int ListenerCount = 100;
constexpr int NestedAt = 50;

struct Counter
{
    void OnEvent(Event&) { ++calls; }
    int64_t calls = 0;
};

struct Nester
{
    void OnEvent(Event&)
    {
        Event nested("BenchNested");
        dispatcher->Dispatch(nested);
    }
    EventDispatcher* dispatcher = nullptr;
};

void Dispatch_Engine(benchmark::State& state)
{
    EventDispatcher dispatcher;
    std::vector<Counter> counters(ListenerCount);
    Nester nester{&dispatcher};
    for (int i = 0; i < ListenerCount; ++i)
    {
        if (i == NestedAt)
            dispatcher.AddListener("BenchEvent", EventDispatcher::Listener(&nester, &Nester::OnEvent));
        else
            dispatcher.AddListener("BenchEvent", EventDispatcher::Listener(&counters[i], &Counter::OnEvent));
    }
    dispatcher.AddListener("BenchNested", EventDispatcher::Listener(&counters[NestedAt], &Counter::OnEvent));

    Event event("BenchEvent");
    for (auto _ : state)
    {
        dispatcher.Dispatch(event);
        benchmark::ClobberMemory();
    }
    int64_t calls = 0;
    for (const Counter& counter : counters)
        calls += counter.calls;
    state.SetItemsProcessed(calls);
}

void Dispatch_Reference(benchmark::State& state)
{
    using Listeners = std::vector<std::function<void(Event&)>>;
    std::vector<Counter> counters(ListenerCount);
    Listeners listeners;
    Listeners nestedListeners;
    nestedListeners.emplace_back([&counters](Event& e) { counters[NestedAt].OnEvent(e); });
    for (int i = 0; i < ListenerCount; ++i)
    {
        if (i == NestedAt)
        {
            listeners.emplace_back([&nestedListeners](Event&) {
                Event nested("BenchNested");
                for (auto& listener : nestedListeners)
                    listener(nested);
            });
        }
        else
        {
            Counter* counter = &counters[i];
            listeners.emplace_back([counter](Event& e) { counter->OnEvent(e); });
        }
    }

    Event event("BenchEvent");
    for (auto _ : state)
    {
        for (auto& listener : listeners)
            listener(event);
        benchmark::ClobberMemory();
    }
    int64_t calls = 0;
    for (const Counter& counter : counters)
        calls += counter.calls;
    state.SetItemsProcessed(calls);
}

} // namespace

BENCHMARK(Dispatch_Engine);
BENCHMARK(Dispatch_Reference);
