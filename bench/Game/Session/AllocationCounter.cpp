// The replacement operators live in a file of their own so that the
// compiler never sees a matching new and delete side by side.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

std::atomic<uint64_t> allocations{0};

} // namespace

uint64_t AllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

// A sanitizer brings its own operators, which must stay: there the count
// stays 0 (the sanitized build only keeps the benchmarks compiling).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

#endif
