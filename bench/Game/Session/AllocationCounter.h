// Counts the general heap's allocations: this program replaces the global
// operator new, so every new, make_unique and container growth is counted.
#pragma once

#include <cstdint>

uint64_t AllocationCount();

// While attribution is on, each allocation is also put down to whoever asked
// for it: the first caller on its stack outside the C and C++ runtimes. One
// in this program is ours; one in a shared library (the GL driver compiling
// a shader variant, the sound library) is that library's. Attribution walks
// the stack, so it is for counting a few frames, not for timing them. With
// PELVANE_ALLOCATION_TRACE set, the stack of each of ours goes to stderr;
// set to "all", those of the libraries' too.
void SetAllocationAttribution(bool on);
uint64_t OwnAllocationCount();
uint64_t LibraryAllocationCount();
