// A doubly linked list whose nodes come from a MemoryPool, or are the
// caller's own objects.
//
// The list takes its mode from the first insertion and keeps it until it is
// empty again:
//  - PushBack(value) makes the list allocate its own nodes (from the pool, or
//    with new when it has none) and give them back on Remove and Clear;
//  - PushFront(node) links objects the caller owns (a type derived from Node,
//    or Node itself); the list never frees them, and they must stay alive
//    while linked.
// The two kinds never share a list. One thread only.
#pragma once

#include "Core/Log.h"
#include "Core/Memory/MemoryPool.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Pelvane
{

template <typename T>
class PooledList
{
public:
    struct Node
    {
        T value;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    enum Mode : uint16_t
    {
        kModeEmpty = 0,
        kModeOwnNodes = 1,
        kModeCallerNodes = 2,
    };

    // With no pool the list's own nodes come from new. With `ownsPool` the
    // list deletes the pool when it is destroyed.
    explicit PooledList(MemoryPool* memoryPool = nullptr, bool owns = false)
        : pool(memoryPool), ownsPool(owns ? 1 : 0)
    {
        if (pool != nullptr && (pool->GetBlockSize() < sizeof(Node) || alignof(Node) > MemoryPool::kBlockAlignment))
        {
            PELVANE_LOG_ERROR("PooledList: pool blocks of %u bytes cannot hold a %zu-byte node; using new",
                              pool->GetBlockSize(), sizeof(Node));
            if (ownsPool)
                delete pool;
            pool = nullptr;
            ownsPool = 0;
        }
    }

    ~PooledList()
    {
        Clear();
        if (ownsPool)
            delete pool;
    }

    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    // Appends a copy of value in a node of the list's own. Returns the node,
    // or null when memory is exhausted or the list holds the caller's nodes.
    Node* PushBack(const T& value)
    {
        if (mode == kModeCallerNodes)
        {
            PELVANE_LOG_ERROR("PooledList: PushBack on a list of caller-owned nodes");
            return nullptr;
        }
        void* memory = pool != nullptr ? pool->Alloc() : ::operator new(sizeof(Node), std::nothrow);
        if (memory == nullptr)
            return nullptr;
        Node* node = new (memory) Node{value, tail, nullptr};
        if (tail != nullptr)
            tail->next = node;
        else
            head = node;
        tail = node;
        ++count;
        mode = kModeOwnNodes;
        return node;
    }

    // Links a node the caller owns at the head. False when the list holds
    // nodes of its own.
    bool PushFront(Node* node)
    {
        if (node == nullptr)
            return false;
        if (mode == kModeOwnNodes)
        {
            PELVANE_LOG_ERROR("PooledList: PushFront of a caller node on a list with nodes of its own");
            return false;
        }
        node->prev = nullptr;
        node->next = head;
        if (head != nullptr)
            head->prev = node;
        else
            tail = node;
        head = node;
        ++count;
        mode = kModeCallerNodes;
        return true;
    }

    // Unlinks a node of this list (and frees it when the list made it).
    // False, changing nothing, for a node whose links show it is not linked
    // here (already removed, or the head or tail of another list).
    bool Remove(Node* node)
    {
        if (node == nullptr || mode == kModeEmpty || !IsLinkedHere(node))
            return false;
        if (node->prev != nullptr)
            node->prev->next = node->next;
        else
            head = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        else
            tail = node->prev;
        node->prev = node->next = nullptr;
        if (mode == kModeOwnNodes)
            Release(node);
        if (--count == 0)
            mode = kModeEmpty;
        return true;
    }

    void Clear()
    {
        if (mode == kModeOwnNodes)
        {
            for (Node* node = head; node != nullptr;)
            {
                Node* next = node->next;
                Release(node);
                node = next;
            }
        }
        head = tail = nullptr;
        count = 0;
        mode = kModeEmpty;
    }

    Node* GetHead() const { return head; }
    Node* GetTail() const { return tail; }
    uint32_t GetCount() const { return count; }
    Mode GetMode() const { return static_cast<Mode>(mode); }
    MemoryPool* GetPool() const { return pool; }

    // Forward iteration over the values, head to tail.
    class Iterator
    {
    public:
        explicit Iterator(Node* n) : node(n) {}
        T& operator*() const { return node->value; }
        T* operator->() const { return &node->value; }
        Iterator& operator++()
        {
            node = node->next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return node == other.node; }

    private:
        Node* node;
    };

    Iterator begin() const { return Iterator(head); }
    Iterator end() const { return Iterator(nullptr); }

private:
    bool IsLinkedHere(const Node* node) const
    {
        bool prevOk = node->prev != nullptr ? node->prev->next == node : head == node;
        bool nextOk = node->next != nullptr ? node->next->prev == node : tail == node;
        return prevOk && nextOk;
    }

    void Release(Node* node)
    {
        node->~Node();
        if (pool != nullptr)
            pool->Free(node);
        else
            ::operator delete(node);
    }

    MemoryPool* pool;
    Node* head = nullptr;
    Node* tail = nullptr;
    uint32_t count = 0;
    uint16_t ownsPool;
    uint16_t mode = kModeEmpty;
};

} // namespace Pelvane
