// Small helpers of the memory module that the game calls directly.
#pragma once

#include <cstddef>

namespace Pelvane
{

// Fills count bytes at dst with the low byte of value; returns dst.
void* MemSet(void* dst, int value, size_t count);

// Start-up and shut-down hooks of the memory module. The pools and heaps need
// no global set-up on this platform, so both do nothing.
void PoolModuleInit();
void PoolModuleShutdown();

} // namespace Pelvane
