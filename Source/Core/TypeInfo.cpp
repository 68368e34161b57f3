/*
 * Hands out type ids from an atomic counter, starting at 1.
 */
#include "Core/TypeInfo.h"

#include <atomic>

namespace Pelvane
{

uint32_t __INIT_TYPE_ID()
{
    static std::atomic<uint32_t> currID{0};
    return ++currID;
}

} // namespace Pelvane
