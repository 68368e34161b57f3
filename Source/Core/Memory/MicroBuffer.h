// A small buffer of plain values that keeps short contents in place and
// longer ones on the heap: the bytes of a short string, or the copy of a list
// that a walk makes every frame (so that a callback may change the list it
// walks), which then allocates nothing while the list is short.
//
// Up to InlineCount elements live inside the object; larger contents live in
// a heap block of exactly the size Resize asks for, or twice the size that
// PushBack outgrew. The element type must be trivially copyable: contents
// move with memcpy. Data() is invalidated by every Resize or PushBack that
// crosses the inline limit or replaces the heap block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace Pelvane
{

template <typename T, unsigned InlineCount>
class MicroBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "MicroBuffer moves its contents with memcpy");

public:
    constexpr MicroBuffer() : m_size(0), m_inline{} {}

    // Starts with size elements in place, all zero; size must not exceed
    // InlineCount. Usable in constant initialisation.
    constexpr explicit MicroBuffer(uint32_t zeroedSize) : m_size(zeroedSize), m_inline{} {}

    // A copy of the elements of a range (a container, or anything with
    // begin and end).
    template <typename Range>
        requires requires(const Range& range) {
            std::begin(range);
            std::end(range);
        }
    explicit MicroBuffer(const Range& from) : m_size(0), m_inline{}
    {
        Resize(static_cast<uint32_t>(std::distance(std::begin(from), std::end(from))), 0);
        std::copy(std::begin(from), std::end(from), Data());
    }

    MicroBuffer(const MicroBuffer&) = delete;
    MicroBuffer& operator=(const MicroBuffer&) = delete;

    ~MicroBuffer() { Resize(0, 0); }

    uint32_t Size() const { return m_size; }
    bool IsInline() const { return m_size <= InlineCount; }

    T* Data() { return IsInline() ? m_inline : m_heap.block; }
    const T* Data() const { return IsInline() ? m_inline : m_heap.block; }

    const T* begin() const { return Data(); }
    const T* end() const { return Data() + m_size; }

    // The heap block's size in elements; 0 while the contents are inline.
    uint32_t Capacity() const { return IsInline() ? 0 : m_heap.capacity; }

    // Sets the number of elements in use, keeping the first min(old, new).
    // A heap block is kept while newSize < capacity <= newSize + slack, so a
    // shrinking buffer does not reallocate on every step.
    void Resize(uint32_t newSize, uint32_t slack)
    {
        const uint32_t oldSize = m_size;
        if (newSize == oldSize)
        {
            return;
        }
        const uint32_t keep = oldSize < newSize ? oldSize : newSize;
        const bool oldInline = oldSize <= InlineCount;
        const bool newInline = newSize <= InlineCount;
        if (oldInline && newInline)
        {
            m_size = newSize;
            return;
        }
        if (oldInline)
        {
            T* block = new T[newSize];
            if (keep != 0)
            {
                std::memcpy(block, m_inline, keep * sizeof(T));
            }
            m_heap.block = block;
            m_heap.capacity = newSize;
            m_size = newSize;
            return;
        }
        T* oldBlock = m_heap.block;
        if (newInline)
        {
            if (keep != 0)
            {
                std::memcpy(m_inline, oldBlock, keep * sizeof(T));
            }
            delete[] oldBlock;
            m_size = newSize;
            return;
        }
        const uint64_t capacity = m_heap.capacity;
        if (newSize < capacity && capacity <= uint64_t(newSize) + slack)
        {
            m_size = newSize;
            return;
        }
        T* block = new T[newSize];
        std::memcpy(block, oldBlock, keep * sizeof(T));
        delete[] oldBlock;
        m_heap.block = block;
        m_heap.capacity = newSize;
        m_size = newSize;
    }

    // Appends value. Past the inline part the heap block doubles when full,
    // so that a list built one element at a time copies each element a
    // bounded number of times.
    void PushBack(const T& value)
    {
        const uint32_t size = m_size;
        if (size < InlineCount)
        {
            m_inline[size] = value;
            m_size = size + 1;
            return;
        }
        if (size == InlineCount || size == m_heap.capacity)
        {
            const uint32_t capacity = size * 2 + 1;
            T* block = new T[capacity];
            std::memcpy(block, Data(), size * sizeof(T));
            if (size != InlineCount)
            {
                delete[] m_heap.block;
            }
            m_heap.block = block;
            m_heap.capacity = capacity;
        }
        m_heap.block[size] = value;
        m_size = size + 1;
    }

    // Takes other's contents (its heap block, if any) and leaves it empty
    // (size 0). Any contents of this buffer are freed first.
    void TakeFrom(MicroBuffer& other)
    {
        if (&other == this)
        {
            return;
        }
        Resize(0, 0);
        if (other.IsInline())
        {
            std::memcpy(m_inline, other.m_inline, other.m_size * sizeof(T));
        }
        else
        {
            m_heap = other.m_heap;
        }
        m_size = other.m_size;
        other.m_size = 0;
    }

private:
    struct HeapBlock
    {
        T* block;
        uint32_t capacity;
    };

    uint32_t m_size;
    union
    {
        T m_inline[InlineCount];
        HeapBlock m_heap;
    };
};

} // namespace Pelvane
