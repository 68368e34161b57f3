// What a reader pays to read a registered variable by reference (a weak lock
// and a converting virtual read) against the owner reading its own handle.
#include "Core/Vars/RegisteredVarHandle.h"
#include "Core/Vars/RegisteredVarRef.h"

#include <benchmark/benchmark.h>

using namespace Pelvane;

static void BM_RegisteredVarHandleGet(benchmark::State& state)
{
    RegisteredVarHandle<int> score(AsciiString("bench.score"), 1234);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(score.Get());
    }
}
BENCHMARK(BM_RegisteredVarHandleGet);

static void BM_RegisteredVarRefResolveAndGetInt(benchmark::State& state)
{
    // The handle has to outlive the loop: a reference only locks its target weakly, so it keeps
    // nothing registered by itself.
    RegisteredVarHandle<int> score(AsciiString("bench.score"), 1234);
    RegisteredVarRef ref(AsciiString("bench.score"));
    for (auto _ : state)
    {
        // GetInt runs only after a Resolve that succeeded, so each pass pays for both. A failed
        // Resolve would yield -1 rather than 1234.
        benchmark::DoNotOptimize(ref.Resolve() ? ref.GetInt() : -1);
    }
}
BENCHMARK(BM_RegisteredVarRefResolveAndGetInt);

static void BM_RegisteredVarRefGetStringOfFloat(benchmark::State& state)
{
    // The variable holds a float and is read as a string, so every pass includes the conversion to
    // text.
    RegisteredVarHandle<float> speed(AsciiString("bench.speed"), 12.5f);
    RegisteredVarRef ref(AsciiString("bench.speed"));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ref.GetString());
    }
}
BENCHMARK(BM_RegisteredVarRefGetStringOfFloat);

static void BM_RegisteredVarRefResolveUnregistered(benchmark::State& state)
{
    // No handle here uses this name, so the loop times Resolve on a reference without a target.
    RegisteredVarRef ref(AsciiString("bench.absent"));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ref.Resolve());
    }
}
BENCHMARK(BM_RegisteredVarRefResolveUnregistered);
