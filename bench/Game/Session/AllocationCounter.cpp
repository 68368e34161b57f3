// The replacement operators live in a file of their own so that the
// compiler never sees a matching new and delete side by side.
#include "AllocationCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> own{0};
std::atomic<uint64_t> library{0};
std::atomic<bool> attributing{false};
bool tracingOwn = false;
bool tracingLibraries = false;
thread_local bool insideAttribution = false;

// The runtimes allocate on their callers' behalf (a string's growth is
// compiled into the C++ library), so their frames are passed over.
bool IsRuntime(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    for (const char* runtime : {"libstdc++.so", "libc.so", "libgcc_s.so", "libm.so"})
        if (std::strncmp(name, runtime, std::strlen(runtime)) == 0)
            return true;
    return false;
}

void Attribute()
{
    insideAttribution = true;
    static const void* const self = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&Attribute), &info);
        return info.dli_fbase;
    }();
    void* frames[48];
    const int count = backtrace(frames, 48);
    bool ours = true;
    // Frame 0 is this function and frame 1 operator new.
    for (int i = 2; i < count; ++i)
    {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr)
            continue;
        if (info.dli_fbase == self)
        {
            // The C++ library's templates compiled into this program are
            // runtime too: a library's string that grows calls them here.
            const char* symbol = info.dli_sname;
            if (symbol != nullptr && (std::strncmp(symbol, "_ZNSt", 5) == 0 || std::strncmp(symbol, "_ZNKSt", 6) == 0 ||
                                      std::strncmp(symbol, "_ZSt", 4) == 0))
                continue;
            break;
        }
        if (IsRuntime(info.dli_fname))
            continue;
        ours = false;
        break;
    }
    (ours ? own : library).fetch_add(1, std::memory_order_relaxed);
    if (ours ? tracingOwn : tracingLibraries)
    {
        static const char kOwn[] = "---- allocation\n";
        static const char kLibrary[] = "---- library allocation\n";
        if (ours)
            (void)!write(STDERR_FILENO, kOwn, sizeof kOwn - 1);
        else
            (void)!write(STDERR_FILENO, kLibrary, sizeof kLibrary - 1);
        backtrace_symbols_fd(frames + 2, count - 2, STDERR_FILENO);
    }
    insideAttribution = false;
}

} // namespace

uint64_t AllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

void SetAllocationAttribution(bool on)
{
    if (on)
    {
        // The first walk loads the unwinder, which allocates: done here,
        // before anything is counted.
        void* frames[2];
        backtrace(frames, 2);
        const char* trace = std::getenv("PELVANE_ALLOCATION_TRACE");
        tracingOwn = trace != nullptr;
        tracingLibraries = trace != nullptr && std::strcmp(trace, "all") == 0;
    }
    attributing.store(on, std::memory_order_relaxed);
}

uint64_t OwnAllocationCount()
{
    return own.load(std::memory_order_relaxed);
}

uint64_t LibraryAllocationCount()
{
    return library.load(std::memory_order_relaxed);
}

// A sanitizer brings its own operators, which must stay: there the count
// stays 0 (the sanitized build only keeps the benchmarks compiling).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (attributing.load(std::memory_order_relaxed) && !insideAttribution)
        Attribute();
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
