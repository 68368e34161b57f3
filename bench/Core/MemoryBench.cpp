// The engine's heap, pools and block allocator against malloc/free, on the
// same patterns, so the ratios can be read off one run.
#include "Core/Math/RandomGenerator.h"
#include "Core/Memory/BlockAllocator.h"
#include "Core/Memory/MemoryHeap.h"
#include "Core/Memory/MemoryPool.h"
#include "Core/Memory/SmartPtr.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using Pelvane::BlockAllocator;
using Pelvane::MemoryHeap;
using Pelvane::MemoryPool;

namespace
{
// Sizes the pattern and the block arrays alike, so the free order always indexes within them.
constexpr int kBatch = 256;

// Sizes and a free order fixed for every run.
struct Pattern
{
    // Entry i is the size of block i, used by the benchmarks of mixed sizes.
    std::vector<size_t> sizes;
    // A permutation of 0 to kBatch - 1, so each block of a batch is freed exactly once.
    std::vector<int> freeOrder;

    Pattern()
    {
        Pelvane::RandomGenerator random;
        auto next = [&random] { return random.Next(); };
        for (int i = 0; i < kBatch; ++i)
        {
            // Gives 16 to 255 bytes. All the sizes are drawn before the shuffle starts, so
            // changing the number of draws here would change the free order too.
            sizes.push_back(16 + next() % 240);
            freeOrder.push_back(i);
        }
        // A Fisher-Yates shuffle from the top down: entry i swaps with one from 0 to i, possibly
        // itself. Swaps only move entries, so none is lost or repeated.
        for (int i = kBatch - 1; i > 0; --i)
            std::swap(freeOrder[i], freeOrder[next() % (i + 1)]);
    }
};

// Built on the first call and then shared, so the batch benchmarks work through the same sizes and
// order.
const Pattern& GetPattern()
{
    static const Pattern pattern;
    return pattern;
}

// One block taken and given back: the bump path of the heap, a pop and push
// for the pool.
void BM_PairMalloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = std::malloc(64);
        // Lets the pointer escape; without this the compiler may remove the malloc and free as a
        // pair with no effect.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_PairMalloc);

void BM_PairMemoryHeap(benchmark::State& state)
{
    // Created outside the loop, so its setup is not timed. Each block goes back before the next is
    // taken, so at most one is live.
    MemoryHeap heap(128 * 1024);
    for (auto _ : state)
    {
        void* p = heap.Alloc(64, "bench");
        benchmark::DoNotOptimize(p);
        heap.Free(p);
    }
}
BENCHMARK(BM_PairMemoryHeap);

void BM_PairMemoryPool(benchmark::State& state)
{
    // Blocks of 64 bytes, the size the malloc and heap versions ask for.
    MemoryPool pool(64);
    for (auto _ : state)
    {
        void* p = pool.Alloc();
        benchmark::DoNotOptimize(p);
        pool.Free(p);
    }
}
BENCHMARK(BM_PairMemoryPool);

// A batch of mixed sizes, freed in a scrambled order: splitting, coalescing
// and first fit for the heap.
void BM_BatchMalloc(benchmark::State& state)
{
    const Pattern& pattern = GetPattern();
    void* blocks[kBatch];
    for (auto _ : state)
    {
        // The whole batch is live before the first free, so the allocator must hold 256 blocks at
        // once, and the scrambled frees leave gaps between blocks still in use.
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = std::malloc(pattern.sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i : pattern.freeOrder)
            std::free(blocks[i]);
    }
    // One item is an allocation together with its free.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BatchMalloc);

void BM_BatchMemoryHeap(benchmark::State& state)
{
    const Pattern& pattern = GetPattern();
    // The largest batch possible is 256 blocks of 255 bytes, or 65280 bytes, about half of this
    // heap before any overhead.
    MemoryHeap heap(128 * 1024);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = heap.Alloc(pattern.sizes[i], "bench");
        benchmark::DoNotOptimize(blocks);
        for (int i : pattern.freeOrder)
            heap.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BatchMemoryHeap);

// The malloc baseline for BM_BatchMemoryPool. A pool serves one block size, so both use 64 bytes
// and take only the free order from the pattern.
void BM_BatchFixedMalloc(benchmark::State& state)
{
    const Pattern& pattern = GetPattern();
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = std::malloc(64);
        benchmark::DoNotOptimize(blocks);
        for (int i : pattern.freeOrder)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BatchFixedMalloc);

void BM_BatchMemoryPool(benchmark::State& state)
{
    const Pattern& pattern = GetPattern();
    // Lives through all the iterations, so later batches can run on blocks that earlier ones gave
    // back; 16 KiB of blocks are live at the peak.
    MemoryPool pool(64);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = pool.Alloc();
        benchmark::DoNotOptimize(blocks);
        for (int i : pattern.freeOrder)
            pool.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BatchMemoryPool);

// Uses the mixed sizes, so it compares with BM_BatchMalloc and BM_BatchMemoryHeap rather than with
// the fixed-size pair.
void BM_BatchBlockAllocator(benchmark::State& state)
{
    const Pattern& pattern = GetPattern();
    // The SmartPtr holds the allocator until the function returns, after the last batch has been
    // freed.
    Pelvane::SmartPtr<BlockAllocator> allocator(new BlockAllocator(512, true));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = allocator->Allocate(pattern.sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i : pattern.freeOrder)
            allocator->Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BatchBlockAllocator);
} // namespace
