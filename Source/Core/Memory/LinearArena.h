// A bump arena that a MemoryPool may take its blocks from.
//
// Space taken is never given back; the whole arena is released at once when
// it is destroyed, so it must outlive every pool and block that uses it.
#pragma once

#include <cstddef>

namespace Pelvane
{

class LinearArena
{
public:
    // Everything handed out is aligned to this.
    static constexpr size_t kAlignment = 16;

    explicit LinearArena(size_t size);
    ~LinearArena();

    LinearArena(const LinearArena&) = delete;
    LinearArena& operator=(const LinearArena&) = delete;

    // `size` bytes (rounded up to kAlignment), or null when the arena is spent.
    void* Take(size_t size);

    size_t GetSize() const { return static_cast<size_t>(end - base); }
    size_t GetUsedBytes() const { return static_cast<size_t>(cursor - base); }

private:
    std::byte* base = nullptr;
    std::byte* cursor = nullptr;
    std::byte* end = nullptr;
};

} // namespace Pelvane
