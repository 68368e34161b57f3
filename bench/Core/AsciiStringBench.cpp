// Name lookups as the engine does them: AsciiString keys in an ordered map
// (length, then cached hash, then bytes) against the standard string in an
// ordered and a hashed map, over the same names.
#include "Core/Strings/AsciiString.h"
#include "Core/Strings/StringHash.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using Pelvane::AsciiString;

// Engine-like names: paths and ids sharing long prefixes, mostly short
// enough to stay inline.
std::vector<std::string> MakeNames(int count)
{
    static const char* kStems[] = {"sfx/fruit_splat_", "ui/button_", "Data/Textures/atlas_", "effect_", "score."};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
    {
        names.push_back(std::string(kStems[i % 5]) + std::to_string(i) + (i % 3 == 0 ? ".ogg" : ""));
    }
    return names;
}

void BM_HashString(benchmark::State& state)
{
    const std::string name(size_t(state.range(0)), 'k');
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Pelvane::HashString(name.data(), unsigned(name.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HashString)->Arg(8)->Arg(24)->Arg(64);

// Keys built once: each lookup key carries its cached hash, as the engine's
// long-lived names do.
void BM_MapLookup_AsciiString(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames(int(state.range(0)));
    std::map<AsciiString, int> map;
    std::vector<AsciiString> keys;
    for (size_t i = 0; i < names.size(); ++i)
    {
        keys.emplace_back(names[i].c_str());
        map.emplace(keys.back(), int(i));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(keys[i]));
        i = (i + 1) % keys.size();
    }
}

void BM_MapLookup_StdString(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames(int(state.range(0)));
    std::map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i)
    {
        map.emplace(names[i], int(i));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(names[i]));
        i = (i + 1) % names.size();
    }
}

void BM_UnorderedMapLookup_StdString(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames(int(state.range(0)));
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i)
    {
        map.emplace(names[i], int(i));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(names[i]));
        i = (i + 1) % names.size();
    }
}

// Keys made from a C string for each lookup, so the hash is computed every
// time (a name arriving from a file or a script).
void BM_MapLookupFresh_AsciiString(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames(int(state.range(0)));
    std::map<AsciiString, int> map;
    for (size_t i = 0; i < names.size(); ++i)
    {
        map.emplace(AsciiString(names[i].c_str()), int(i));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        const AsciiString key(names[i].c_str());
        benchmark::DoNotOptimize(map.find(key));
        i = (i + 1) % names.size();
    }
}

void BM_MapLookupFresh_StdString(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames(int(state.range(0)));
    std::map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i)
    {
        map.emplace(names[i], int(i));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        const std::string key(names[i].c_str());
        benchmark::DoNotOptimize(map.find(key));
        i = (i + 1) % names.size();
    }
}

void BM_UnorderedMapLookupFresh_StdString(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames(int(state.range(0)));
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i)
    {
        map.emplace(names[i], int(i));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        const std::string key(names[i].c_str());
        benchmark::DoNotOptimize(map.find(key));
        i = (i + 1) % names.size();
    }
}

BENCHMARK(BM_MapLookup_AsciiString)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapLookup_StdString)->Arg(64)->Arg(4096);
BENCHMARK(BM_UnorderedMapLookup_StdString)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapLookupFresh_AsciiString)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapLookupFresh_StdString)->Arg(64)->Arg(4096);
BENCHMARK(BM_UnorderedMapLookupFresh_StdString)->Arg(64)->Arg(4096);

} // namespace
