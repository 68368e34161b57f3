// An owning pointer to a polymorphic object that keeps small objects inline.
//
// An object of up to BufferSize bytes is constructed inside the holder itself,
// so the common delegates never touch the heap; a larger one is allocated.
// Copying asks the held object to clone itself into the destination, which
// is why Base must provide `void Clone(StackAllocatedPointer&) const`.
// Base must have a virtual destructor.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace Pelvane
{

template <typename Base, size_t BufferSize>
class StackAllocatedPointer
{
public:
    StackAllocatedPointer() : isPointer(true)
    {
        pointerBuffer.pointer = nullptr;
    }

    ~StackAllocatedPointer()
    {
        Delete();
    }

    StackAllocatedPointer(const StackAllocatedPointer& other) : isPointer(true)
    {
        pointerBuffer.pointer = nullptr;
        *this = other;
    }

    StackAllocatedPointer& operator=(const StackAllocatedPointer& other)
    {
        // Clone destroys what the destination holds first, which would be the
        // source itself on self-assignment.
        if (this == &other)
        {
            return *this;
        }
        const Base* source = other.Get();
        if (source == nullptr)
        {
            Delete();
        }
        else
        {
            source->Clone(*this);
        }
        return *this;
    }

    // The held object, or null when empty.
    Base* Get() const
    {
        if (isPointer)
        {
            return pointerBuffer.pointer;
        }
        return reinterpret_cast<Base*>(const_cast<unsigned char*>(pointerBuffer.buffer));
    }

    bool IsEmpty() const
    {
        return Get() == nullptr;
    }

    // True when the object lives in the holder's own buffer.
    bool IsInline() const
    {
        return !isPointer;
    }

    // Destroys what is held, then builds a T in the buffer when it fits and
    // on the heap otherwise.
    template <typename T, typename... Params>
    T* Construct(Params&&... params)
    {
        Delete();
        if constexpr (FitsInline<T>())
        {
            T* object = ::new (static_cast<void*>(pointerBuffer.buffer)) T(std::forward<Params>(params)...);
            isPointer = false;
            return object;
        }
        else
        {
            T* object = new T(std::forward<Params>(params)...);
            pointerBuffer.pointer = object;
            isPointer = true;
            return object;
        }
    }

    // Destroys what is held and leaves the holder empty.
    void Delete()
    {
        if (isPointer)
        {
            delete pointerBuffer.pointer;
        }
        else
        {
            Get()->~Base();
        }
        pointerBuffer.pointer = nullptr;
        isPointer = true;
    }

    template <typename T>
    static constexpr bool FitsInline()
    {
        return sizeof(T) <= BufferSize && alignof(T) <= alignof(void*);
    }

private:
    union PointerBufferUnion
    {
        Base* pointer;
        alignas(void*) unsigned char buffer[BufferSize];
    };

    PointerBufferUnion pointerBuffer;
    bool isPointer;
};

} // namespace Pelvane
