/*
 * Forwards fills to memset and defines two empty hooks.
 */
#include "Core/Memory/MemoryModule.h"

#include <cstring>

namespace Pelvane
{

void* MemSet(void* dst, int value, size_t count)
{
    // Keeps a null dst from reaching memset when count is zero.
    if (count == 0)
        return dst;
    return std::memset(dst, value & 0xFF, count);
}

void PoolModuleInit()
{
}

void PoolModuleShutdown()
{
}

} // namespace Pelvane
