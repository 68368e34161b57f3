// Counts the general heap's allocations: this program replaces the global
// operator new, so every new, make_unique and container growth is counted.
#pragma once

#include <cstdint>

uint64_t AllocationCount();
