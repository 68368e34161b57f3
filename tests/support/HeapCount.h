// Counts the heap allocations a thread makes, through the address
// sanitizer's allocation hooks: how a test shows that a piece of work done
// every frame leaves the heap alone. Outside an address-sanitized program
// there is no count (HeapCountAvailable is false) and such a test skips.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELVANE_TEST_HEAP_COUNT 1
#endif
#endif
#if !defined(PELVANE_TEST_HEAP_COUNT) && defined(__SANITIZE_ADDRESS__)
#define PELVANE_TEST_HEAP_COUNT 1
#endif

#ifdef PELVANE_TEST_HEAP_COUNT
#include <sanitizer/allocator_interface.h>
#endif

namespace PelvaneTest
{

inline thread_local uint64_t heapAllocationsOfThisThread = 0;

inline void CountHeapAllocation(const volatile void*, size_t)
{
    ++heapAllocationsOfThisThread;
}

inline void IgnoreHeapFree(const volatile void*) {}

// Installs the hooks on the first call (they stay for the program's life).
inline bool HeapCountAvailable()
{
#ifdef PELVANE_TEST_HEAP_COUNT
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&CountHeapAllocation, &IgnoreHeapFree) != 0;
    return installed;
#else
    return false;
#endif
}

// The allocations this thread has made since the hooks went in.
inline uint64_t HeapAllocations()
{
    HeapCountAvailable();
    return heapAllocationsOfThisThread;
}

} // namespace PelvaneTest
