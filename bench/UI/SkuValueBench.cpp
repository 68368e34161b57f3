// Per-SKU values: the value that applies to a SKU found down a chain of
// three SKUs (the SKU, its fallback and that one's fallback, where the value
// is stored), against the floor of one std::unordered_map lookup by SKU.
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Definitions/SkuRecord.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

#include <unordered_map>

using KestUI::FloatSkuValue;
using KestUI::SkuRecord;

namespace
{

// ~phone -> ~iPad -> ~base -> the root; the value lives under ~base.
struct Chain
{
    Chain()
    {
        base.name = "~base";
        base.orderIndex = 0;
        base.fallback = KestUI::GetRootSku();
        pad.name = "~iPad";
        pad.orderIndex = 1;
        pad.fallback = &base;
        phone.name = "~phone";
        phone.orderIndex = 2;
        phone.fallback = &pad;
    }
    SkuRecord base, pad, phone;
};

// The lookup starts at ~phone (three SKUs down to the value) or at ~base
// (the value's own SKU): the argument is the number of fallback steps.
void BM_FindValueForSku(benchmark::State& state)
{
    Chain chain;
    FloatSkuValue value(Pelvane::AsciiString("alpha"));
    value.SetSkuValue(&chain.base) = 0.5f;
    // Another SKU's value keeps the map from being a one-entry special case.
    value.SetSkuValue(KestUI::GetRootSku()) = 1.0f;
    const SkuRecord* start = state.range(0) == 2 ? &chain.phone : &chain.base;
    for (auto _ : state)
    {
        const SkuRecord* sku = start;
        benchmark::DoNotOptimize(sku);
        const float* found = value.FindValueForSku(sku);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindValueForSku)->ArgName("steps")->Arg(2)->Arg(0);

void BM_UnorderedMapLookupBySku(benchmark::State& state)
{
    Chain chain;
    std::unordered_map<const SkuRecord*, float> values;
    values[&chain.base] = 0.5f;
    values[KestUI::GetRootSku()] = 1.0f;
    for (auto _ : state)
    {
        const SkuRecord* sku = &chain.base;
        benchmark::DoNotOptimize(sku);
        auto found = values.find(sku);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_UnorderedMapLookupBySku);

} // namespace
