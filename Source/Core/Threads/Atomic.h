// Atomic operations on plain words, each with full barriers before and after.
//
// The reference counts, smart pointers and weak handles are built on these.
// The words themselves stay ordinary fields (int, u32, pointers) so that the
// object layouts stay as they are; std::atomic_ref gives them atomic access.
#pragma once

#include <atomic>
#include <cstdint>

namespace Pelvane
{

// Adds 1 and returns the new value.
inline int AtomicIncrement(int* word)
{
    return std::atomic_ref<int>(*word).fetch_add(1, std::memory_order_seq_cst) + 1;
}

// Subtracts 1 and returns the new value.
inline int AtomicDecrement(int* word)
{
    return std::atomic_ref<int>(*word).fetch_sub(1, std::memory_order_seq_cst) - 1;
}

// Adds a value and returns the new value.
inline int AtomicAdd(int* word, int value)
{
    return std::atomic_ref<int>(*word).fetch_add(value, std::memory_order_seq_cst) + value;
}

// Stores the value and returns the old one.
template <typename T>
inline T AtomicExchange(T* word, T value)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void*));
    return std::atomic_ref<T>(*word).exchange(value, std::memory_order_seq_cst);
}

// Stores newValue when the word equals comparand. Returns the value found.
template <typename T>
inline T AtomicCompareExchange(T* word, T newValue, T comparand)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void*));
    std::atomic_ref<T>(*word).compare_exchange_strong(comparand, newValue, std::memory_order_seq_cst);
    return comparand;
}

// The same for a pointer-sized word.
template <typename T>
inline T* AtomicCompareExchangePointer(T** word, T* newValue, T* comparand)
{
    return AtomicCompareExchange<T*>(word, newValue, comparand);
}

// Whether a compare-and-swap took place: the word held the comparand.
template <typename T>
inline bool AtomicCompareAndSwap(T* word, T newValue, T comparand)
{
    return AtomicCompareExchange<T>(word, newValue, comparand) == comparand;
}

// Reads a word that other threads change atomically.
template <typename T>
inline T AtomicLoad(const T* word)
{
    return std::atomic_ref<T>(*const_cast<T*>(word)).load(std::memory_order_seq_cst);
}

// Writes a word that other threads read atomically.
template <typename T>
inline void AtomicStore(T* word, T value)
{
    std::atomic_ref<T>(*word).store(value, std::memory_order_seq_cst);
}

} // namespace Pelvane
