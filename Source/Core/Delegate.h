// Delegates: small callable values holding a free function, or an object
// with one of its member functions.
//
// `Delegate0<R>` to `Delegate4<R, A1, A2, A3, A4>` name the family by arity;
// R is the result type. Both common callee kinds are stored inline, so making,
// copying and calling a delegate does not allocate. Two delegates are equal
// when they call the same target, which is what lets an event unregister a
// handler by building the same delegate again.
//
// A delegate does not keep its object alive: the owner of the object must
// unregister or drop the delegate before the object goes away.
#pragma once

#include "Core/Memory/StackAllocatedPointer.h"
#include "Core/TypeInfo.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Pelvane
{

template <typename R, typename... A>
class Delegate
{
public:
    // Bytes of inline storage: room for the virtual-table pointer, the object
    // pointer and a two-word member-function pointer.
    static constexpr size_t InlineSize = 4 * sizeof(void*);

    class BaseDelegate;
    using Holder = StackAllocatedPointer<BaseDelegate, InlineSize>;

    // The abstract callee. Compare is only called once the type ids matched,
    // so an implementation may cast `other` to its own class.
    class BaseDelegate
    {
    public:
        virtual ~BaseDelegate() = default;
        // Destroys what dst holds, then places a copy of this callee in it.
        virtual void Clone(Holder& dst) const = 0;
        virtual R Call(A... args) = 0;
        virtual uint32_t GetTypeID() const = 0;
        // 1 when other has the same target, else 0.
        virtual int Compare(const BaseDelegate& other) const = 0;
    };

    // A free function.
    class Global final : public BaseDelegate
    {
    public:
        using Function = R (*)(A...);

        explicit Global(Function f) : function(f) {}

        void Clone(Holder& dst) const override
        {
            dst.template Construct<Global>(*this);
        }

        R Call(A... args) override
        {
            return function(std::forward<A>(args)...);
        }

        uint32_t GetTypeID() const override
        {
            return TypeInfo<Global>::Get();
        }

        int Compare(const BaseDelegate& other) const override
        {
            return static_cast<const Global&>(other).function == function ? 1 : 0;
        }

    private:
        Function function;
    };

    // An object and one of its member functions (virtual ones dispatch on the
    // object's dynamic type, as a direct call would).
    template <typename T>
    class Callee final : public BaseDelegate
    {
    public:
        using Method = R (T::*)(A...);

        Callee(T* o, Method m) : object(o), method(m) {}

        void Clone(Holder& dst) const override
        {
            dst.template Construct<Callee>(*this);
        }

        R Call(A... args) override
        {
            return (object->*method)(std::forward<A>(args)...);
        }

        uint32_t GetTypeID() const override
        {
            return TypeInfo<Callee>::Get();
        }

        int Compare(const BaseDelegate& other) const override
        {
            const Callee& that = static_cast<const Callee&>(other);
            return (that.object == object && that.method == method) ? 1 : 0;
        }

    private:
        T* object;
        Method method;
    };

    Delegate() = default;

    // A null function makes an empty delegate rather than one that crashes
    // when called.
    Delegate(R (*function)(A...))
    {
        if (function != nullptr)
        {
            callee.template Construct<Global>(function);
        }
    }

    // The object may be of a class derived from the one declaring the method.
    // A null object or method makes an empty delegate.
    template <typename T, typename U>
        requires std::is_convertible_v<T*, U*>
    Delegate(T* object, R (U::*method)(A...))
    {
        if (object != nullptr && method != nullptr)
        {
            callee.template Construct<Callee<U>>(static_cast<U*>(object), method);
        }
    }

    // Builds a callee of another kind (one that carries more state); C must
    // derive from BaseDelegate. Larger ones than InlineSize go to the heap.
    template <typename C, typename... Params>
    C* Emplace(Params&&... params)
    {
        static_assert(std::is_base_of_v<BaseDelegate, C>);
        return callee.template Construct<C>(std::forward<Params>(params)...);
    }

    ~Delegate() = default;
    Delegate(const Delegate&) = default;
    Delegate& operator=(const Delegate&) = default;

    // Calls the target. An empty delegate calls nothing and answers R's zero
    // value; a holder that wants another default tests IsEmpty first.
    R Call(A... args) const
    {
        BaseDelegate* target = callee.Get();
        if (target == nullptr)
        {
            if constexpr (std::is_void_v<R>)
            {
                return;
            }
            else
            {
                return R{};
            }
        }
        return target->Call(std::forward<A>(args)...);
    }

    // Destroys the callee and leaves the delegate empty.
    void Delete()
    {
        callee.Delete();
    }

    bool IsEmpty() const
    {
        return callee.IsEmpty();
    }

    // True when the callee lives inside the delegate (no heap block).
    bool IsInline() const
    {
        return callee.IsInline();
    }

    // Two empty delegates are equal; an empty one never equals a set one.
    bool operator==(const Delegate& other) const
    {
        const BaseDelegate* mine = callee.Get();
        const BaseDelegate* theirs = other.callee.Get();
        if (mine == theirs)
        {
            return true;
        }
        if (mine == nullptr || theirs == nullptr)
        {
            return false;
        }
        return mine->GetTypeID() == theirs->GetTypeID() && mine->Compare(*theirs) == 1;
    }

private:
    Holder callee;
};

template <typename R>
using Delegate0 = Delegate<R>;
template <typename R, typename A1>
using Delegate1 = Delegate<R, A1>;
template <typename R, typename A1, typename A2>
using Delegate2 = Delegate<R, A1, A2>;
template <typename R, typename A1, typename A2, typename A3>
using Delegate3 = Delegate<R, A1, A2, A3>;
template <typename R, typename A1, typename A2, typename A3, typename A4>
using Delegate4 = Delegate<R, A1, A2, A3, A4>;

} // namespace Pelvane
