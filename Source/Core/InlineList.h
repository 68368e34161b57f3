// A short list of plain values that keeps its first InlineCount elements
// inside the object and only the rest on the heap: for the copies of a list
// that a walk makes every frame (so that a callback may change the list it
// walks), which then allocate nothing while the list is short.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

namespace Pelvane
{

template <typename T, size_t InlineCount>
class InlineList
{
    static_assert(std::is_trivially_copyable_v<T>, "InlineList holds plain values");

public:
    InlineList() = default;
    // A copy of the elements of [first, last).
    template <typename Iterator>
    InlineList(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            PushBack(*first);
    }
    template <typename Container>
    explicit InlineList(const Container& from) : InlineList(std::begin(from), std::end(from))
    {
    }

    InlineList(const InlineList&) = delete;
    InlineList& operator=(const InlineList&) = delete;

    void PushBack(const T& value)
    {
        if (count < InlineCount)
        {
            inlineItems[count++] = value;
            return;
        }
        if (count == InlineCount)
            spilled.assign(inlineItems, inlineItems + InlineCount);
        spilled.push_back(value);
        ++count;
    }

    size_t Size() const { return count; }
    bool IsInline() const { return count <= InlineCount; }
    const T* begin() const { return IsInline() ? inlineItems : spilled.data(); }
    const T* end() const { return begin() + count; }

private:
    T inlineItems[InlineCount];
    std::vector<T> spilled;
    size_t count = 0;
};

} // namespace Pelvane
