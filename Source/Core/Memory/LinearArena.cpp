/*
 * Reserves one aligned block up front and hands out consecutive pieces of it by moving cursor from
 * base towards end, with all three left null when construction fails so that Take then returns
 * null.
 */
#include "Core/Memory/LinearArena.h"

#include "Core/Log.h"

#include <cstdint>
#include <new>

namespace Pelvane
{

LinearArena::LinearArena(size_t size)
{
    if (size == 0 || size > SIZE_MAX - (kAlignment - 1))
    {
        PELVANE_LOG_ERROR("LinearArena: invalid size %zu", size);
        return;
    }
    size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
    base = static_cast<std::byte*>(::operator new[](rounded, std::align_val_t{kAlignment}, std::nothrow));
    if (base == nullptr)
    {
        PELVANE_LOG_ERROR("LinearArena: cannot allocate %zu bytes", rounded);
        return;
    }
    cursor = base;
    end = base + rounded;
}

LinearArena::~LinearArena()
{
    if (base != nullptr)
        ::operator delete[](base, std::align_val_t{kAlignment});
}

void* LinearArena::Take(size_t size)
{
    size_t available = static_cast<size_t>(end - cursor);
    // Testing the raw size first keeps the rounding below from overflowing, because available is
    // at most the arena's size.
    if (size > available)
        return nullptr;
    size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded > available)
        return nullptr;
    void* taken = cursor;
    cursor += rounded;
    return taken;
}

} // namespace Pelvane
