/*
 * Checks calling, emptiness, equality and copying of delegates bound to free functions, to methods
 * and to a hand-written callee. Free functions report through g_lastValue, which the tests share,
 * while methods report through the object they are bound to. NamedCallee counts its live copies,
 * so the last test can follow each clone and deletion of a heap-stored callee. That test expects
 * the count to start at 0, so no other test may leave a copy behind.
 */
#include "Core/Delegate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Pelvane::Delegate0;
using Pelvane::Delegate1;
using Pelvane::Delegate4;

namespace
{

int g_lastValue = 0;

void SetValue(int v)
{
    g_lastValue = v;
}

void SetDouble(int v)
{
    // The body differs from SetValue on purpose of comparison: a linker that folds identical
    // functions could give both one address, and the "other function" case would then compare
    // equal.
    g_lastValue = 2 * v;
}

int Answer()
{
    return 42;
}

struct Counter
{
    int total = 0;
    void Add(int v) { total += v; }
    void Sub(int v) { total -= v; }
};

struct Shape
{
    virtual ~Shape() = default;
    virtual void Name(std::string& out) { out = "shape"; }
};

struct Circle : Shape
{
    void Name(std::string& out) override { out = "circle"; }
};

// A callee too large for the inline buffer; counts its live copies.
struct NamedCallee : Delegate1<void, int>::BaseDelegate
{
    static inline int alive = 0;

    NamedCallee(int* t, const char* n) : target(t)
    {
        // Copies at most 47 characters; the zero-filled array keeps its last byte as the
        // terminator.
        std::strncpy(name, n, sizeof(name) - 1);
        ++alive;
    }
    NamedCallee(const NamedCallee& other) : target(other.target)
    {
        std::memcpy(name, other.name, sizeof(name));
        ++alive;
    }
    ~NamedCallee() override { --alive; }

    // Goes through the copy constructor, so a cloned delegate raises alive by one and shares the
    // source's target.
    void Clone(Delegate1<void, int>::Holder& dst) const override { dst.Construct<NamedCallee>(*this); }
    void Call(int v) override { *target += v; }
    uint32_t GetTypeID() const override { return Pelvane::TypeInfo<NamedCallee>::Get(); }
    int Compare(const BaseDelegate& other) const override
    {
        // The cast holds only when other is a NamedCallee too, so the type IDs must have been
        // matched first. Equal is 1, not 0 as with strcmp, and the name plays no part.
        return static_cast<const NamedCallee&>(other).target == target ? 1 : 0;
    }

    int* target;
    char name[48] = {};
};

} // namespace

TEST(Delegate, CallsFreeFunctionsAndMethodsAndReturnsResults)
{
    Delegate1<void, int> global(&SetValue);
    global.Call(7);
    EXPECT_EQ(g_lastValue, 7);

    Counter counter;
    Delegate1<void, int> method(&counter, &Counter::Add);
    method.Call(3);
    method.Call(4);
    EXPECT_EQ(counter.total, 7);

    Delegate0<int> answer(&Answer);
    EXPECT_EQ(answer.Call(), 42);

    // Virtual methods dispatch on the object's own class, also through a
    // method of the base class bound to a derived object.
    Circle circle;
    Delegate1<void, std::string&> name(&circle, &Shape::Name);
    std::string out;
    name.Call(out);
    EXPECT_EQ(out, "circle");
}

TEST(Delegate, FourArgumentsPassInOrderIncludingReferences)
{
    struct Sink
    {
        std::string seen;
        void Take(int a, const char* b, float c, bool& d)
        {
            // The cast to int makes 3.0f print as "3" instead of "3.000000", so 1, "-" and 3.0f
            // join to "1-3".
            seen = std::to_string(a) + b + std::to_string(static_cast<int>(c));
            d = false;
        }
    } sink;
    Delegate4<void, int, const char*, float, bool&> d(&sink, &Sink::Take);
    bool flag = true;
    d.Call(1, "-", 3.0f, flag);
    EXPECT_EQ(sink.seen, "1-3");
    EXPECT_FALSE(flag);
}

TEST(Delegate, EmptyDelegatesCallNothingAndAnswerZero)
{
    Delegate1<bool, const char*> keyboard;
    EXPECT_TRUE(keyboard.IsEmpty());
    EXPECT_FALSE(keyboard.Call("text"));

    // Null targets make empty delegates instead of ones that crash.
    Counter* nobody = nullptr;
    Delegate1<void, int> noObject(nobody, &Counter::Add);
    Delegate1<void, int> noMethod(static_cast<void (*)(int)>(nullptr));
    EXPECT_TRUE(noObject.IsEmpty());
    EXPECT_TRUE(noMethod.IsEmpty());
    // Set afresh because earlier tests leave their own values here; a call that reached SetValue
    // would store 1.
    g_lastValue = 5;
    noObject.Call(1);
    noMethod.Call(1);
    EXPECT_EQ(g_lastValue, 5);
}

TEST(Delegate, EqualityFollowsTypeAndTarget)
{
    Counter a;
    Counter b;
    using D = Delegate1<void, int>;
    struct Case
    {
        const char* what;
        D left;
        D right;
        bool equal;
    };
    const Case cases[] = {
        {"same object and method", D(&a, &Counter::Add), D(&a, &Counter::Add), true},
        {"other object", D(&a, &Counter::Add), D(&b, &Counter::Add), false},
        {"other method", D(&a, &Counter::Add), D(&a, &Counter::Sub), false},
        {"same function", D(&SetValue), D(&SetValue), true},
        {"other function", D(&SetValue), D(&SetDouble), false},
        {"global against callee", D(&SetValue), D(&a, &Counter::Add), false},
        {"both empty", D(), D(), true},
        {"empty against set", D(), D(&SetValue), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        // Asked both ways round, since an empty side or a different callee type could be handled
        // on one side and missed on the other.
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
    }
}

TEST(Delegate, CommonCalleesStayInlineAndCopiesCallTheSameTarget)
{
    Counter counter;
    Delegate1<void, int> method(&counter, &Counter::Add);
    Delegate1<void, int> global(&SetValue);
    EXPECT_TRUE(method.IsInline());
    EXPECT_TRUE(global.IsInline());

    Delegate1<void, int> copy(method);
    EXPECT_TRUE(copy.IsInline());
    EXPECT_TRUE(copy == method);
    copy.Call(5);
    EXPECT_EQ(counter.total, 5);

    // Assignment replaces the callee; assigning an empty one empties it.
    copy = global;
    EXPECT_TRUE(copy == global);
    copy = Delegate1<void, int>();
    EXPECT_TRUE(copy.IsEmpty());

    // Assigning through a reference makes this a self-assignment, which must not destroy the
    // callee before copying it. The total then goes from 5 to 6, as copy added its 5 to the same
    // counter.
    Delegate1<void, int>& same = method;
    method = same;
    method.Call(1);
    EXPECT_EQ(counter.total, 6);
}

TEST(Delegate, LargeCalleeCopiesToItsOwnHeapBlock)
{
    int total = 0;
    {
        Delegate1<void, int> source;
        source.Emplace<NamedCallee>(&total, "a callee with a long name");
        EXPECT_FALSE(source.IsInline());
        EXPECT_EQ(NamedCallee::alive, 1);

        // Allocated with new so that the copy can die before its source; the source must still
        // work afterwards, giving 2 + 3 = 5.
        Delegate1<void, int>* copy = new Delegate1<void, int>(source);
        EXPECT_FALSE(copy->IsInline());
        EXPECT_EQ(NamedCallee::alive, 2);
        EXPECT_TRUE(*copy == source);
        copy->Call(2);
        delete copy;

        EXPECT_EQ(NamedCallee::alive, 1);
        source.Call(3);
        EXPECT_EQ(total, 5);

        // Empties the delegate before its scope ends. The last check, after the scope, would see
        // -1 if the destructor destroyed the callee a second time.
        source.Delete();
        EXPECT_TRUE(source.IsEmpty());
        EXPECT_EQ(NamedCallee::alive, 0);
    }
    EXPECT_EQ(NamedCallee::alive, 0);
}
