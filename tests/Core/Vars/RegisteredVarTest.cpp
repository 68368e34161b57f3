/*
 * Follows a variable from the handle that owns and publishes it, through the registry that finds
 * it by name, to the reference that reads it as any type. A handle withdraws its variable on
 * Destroy or at the end of its scope, and references then stop resolving. The registry is shared
 * by the process, so tests use their own names or let their handles go before a name is reused.
 * Nodes are also tested directly for refusing writes of another type.
 */
#include "Core/Log.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Core/Vars/RegisteredVarRegistry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

using namespace Pelvane;

namespace
{

// What each typed read of a reference answers for one published value.
struct ConversionCase
{
    const char* label;
    // Receives one empty handle of each type and calls Init on the one the case is about.
    std::function<void(RegisteredVarHandle<int>&, RegisteredVarHandle<unsigned>&, RegisteredVarHandle<float>&,
                       RegisteredVarHandle<AsciiString>&, RegisteredVarHandle<bool>&)>
        publish;
    int asInt;
    unsigned asUInt;
    float asFloat;
    const char* asString;
    bool asBool;
};

// Owns the handles for the length of one case: they must outlive the reads, and their destruction
// on return frees the name for the next case.
void ExpectReads(const ConversionCase& c)
{
    SCOPED_TRACE(c.label);
    RegisteredVarHandle<int> i;
    RegisteredVarHandle<unsigned> u;
    RegisteredVarHandle<float> f;
    RegisteredVarHandle<AsciiString> s;
    RegisteredVarHandle<bool> b;
    c.publish(i, u, f, s, b);

    RegisteredVarRef ref(AsciiString("conv.value"));
    ASSERT_TRUE(ref.Resolve());
    EXPECT_EQ(ref.GetInt(), c.asInt);
    EXPECT_EQ(ref.GetUInt(), c.asUInt);
    EXPECT_FLOAT_EQ(ref.GetFloat(), c.asFloat);
    EXPECT_STREQ(ref.GetString().CStr(), c.asString);
    EXPECT_EQ(ref.GetBool(), c.asBool);
}

// Must equal the name ExpectReads looks up.
const AsciiString kName("conv.value");

} // namespace

TEST(RegisteredVarRef, ConvertsEveryTypeByItsTag)
{
    // Floats are cut toward zero, so -2.75 reads as -2, and as unsigned it gives 0. An int keeps
    // its bits instead: -3 becomes 4294967296 - 3 = 4294967293. Strings yield their leading
    // number, so "12abc" is 12, and their unsigned read goes by the int result: " -7.5" gives the
    // unsigned form of -7, and the huge number stops at INT_MAX. A string is true only when it is
    // exactly "true"; even "1" is false.
    const ConversionCase cases[] = {
        {"int 42", [](auto& i, auto&, auto&, auto&, auto&) { i.Init(kName, 42); }, 42, 42u, 42.0f, "42", true},
        {"int -3", [](auto& i, auto&, auto&, auto&, auto&) { i.Init(kName, -3); }, -3, 4294967293u, -3.0f, "-3", true},
        {"int 0", [](auto& i, auto&, auto&, auto&, auto&) { i.Init(kName, 0); }, 0, 0u, 0.0f, "0", false},
        {"unsigned 4000000000", [](auto&, auto& u, auto&, auto&, auto&) { u.Init(kName, 4000000000u); },
         static_cast<int>(4000000000u), 4000000000u, 4000000000.0f, "4000000000", true},
        {"float 1.5", [](auto&, auto&, auto& f, auto&, auto&) { f.Init(kName, 1.5f); }, 1, 1u, 1.5f, "1.500000", true},
        {"float -2.75", [](auto&, auto&, auto& f, auto&, auto&) { f.Init(kName, -2.75f); }, -2, 0u, -2.75f,
         "-2.750000", true},
        {"float 0", [](auto&, auto&, auto& f, auto&, auto&) { f.Init(kName, 0.0f); }, 0, 0u, 0.0f, "0.000000", false},
        {"float 1e10 saturates", [](auto&, auto&, auto& f, auto&, auto&) { f.Init(kName, 1e10f); }, INT_MAX,
         UINT_MAX, 1e10f, "10000000000.000000", true},
        {"string 12abc", [](auto&, auto&, auto&, auto& s, auto&) { s.Init(kName, AsciiString("12abc")); }, 12, 12u,
         12.0f, "12abc", false},
        {"string ' -7.5'", [](auto&, auto&, auto&, auto& s, auto&) { s.Init(kName, AsciiString(" -7.5")); }, -7,
         static_cast<unsigned>(-7), -7.5f, " -7.5", false},
        {"string true", [](auto&, auto&, auto&, auto& s, auto&) { s.Init(kName, AsciiString("true")); }, 0, 0u, 0.0f,
         "true", true},
        {"string TRUE", [](auto&, auto&, auto&, auto& s, auto&) { s.Init(kName, AsciiString("TRUE")); }, 0, 0u, 0.0f,
         "TRUE", false},
        {"string 1", [](auto&, auto&, auto&, auto& s, auto&) { s.Init(kName, AsciiString("1")); }, 1, 1u, 1.0f, "1",
         false},
        {"string huge", [](auto&, auto&, auto&, auto& s, auto&) { s.Init(kName, AsciiString("99999999999")); },
         INT_MAX, static_cast<unsigned>(INT_MAX), 99999999999.0f, "99999999999", false},
        {"bool true", [](auto&, auto&, auto&, auto&, auto& b) { b.Init(kName, true); }, 1, 1u, 1.0f, "true", true},
        {"bool false", [](auto&, auto&, auto&, auto&, auto& b) { b.Init(kName, false); }, 0, 0u, 0.0f, "false",
         false},
    };
    for (const ConversionCase& c : cases)
    {
        ExpectReads(c);
    }
}

TEST(RegisteredVarRef, ResolvesLazilyAndLetsGoWhenTheOwnerWithdraws)
{
    // Created before the variable exists; a failed Resolve does not spoil it for later.
    RegisteredVarRef early(AsciiString("life.score"));
    EXPECT_FALSE(early.Resolve());

    RegisteredVarHandle<int> score(AsciiString("life.score"), 7);
    ASSERT_TRUE(early.Resolve());
    EXPECT_EQ(early.GetInt(), 7);
    // The reference reads the live value, so no new Resolve is needed after a write.
    score.Set(9);
    EXPECT_EQ(early.GetInt(), 9);

    score.Destroy();
    EXPECT_FALSE(early.Resolve());
    // With the variable gone a read falls back to 0.
    EXPECT_EQ(early.GetInt(), 0);

    // Published again under the same name: a later Resolve finds the new one.
    RegisteredVarHandle<int> again(AsciiString("life.score"), 11);
    ASSERT_TRUE(early.Resolve());
    EXPECT_EQ(early.GetInt(), 11);

    // Renaming must drop the old binding, or Resolve would still succeed through "life.score",
    // which is published at this point.
    early.SetName(AsciiString("life.missing"));
    EXPECT_FALSE(early.Resolve());
}

TEST(RegisteredVarRef, NamesMatchCaseSensitively)
{
    RegisteredVarHandle<bool> flag(AsciiString("case.Flag"), true);
    EXPECT_FALSE(RegisteredVarRef(AsciiString("case.flag")).Resolve());
    EXPECT_TRUE(RegisteredVarRef(AsciiString("case.Flag")).Resolve());
}

TEST(RegisteredVarHandle, DestroyingTheOlderOfTwoHandlesKeepsTheNewerPublished)
{
    RegisteredVarHandle<int> older(AsciiString("twice.value"), 1);
    // Takes over the name while the older handle still holds its own node.
    RegisteredVarHandle<int> newer(AsciiString("twice.value"), 2);

    RegisteredVarRef ref(AsciiString("twice.value"));
    ASSERT_TRUE(ref.Resolve());
    EXPECT_EQ(ref.GetInt(), 2); // the later registration wins

    // Withdrawal has to compare nodes and not just names, or the older handle would remove the
    // newer one's entry.
    older.Destroy();
    ASSERT_TRUE(ref.Resolve());
    EXPECT_EQ(ref.GetInt(), 2);
    EXPECT_TRUE(RegisteredVarRef(AsciiString("twice.value")).Resolve());

    newer.Destroy();
    EXPECT_FALSE(ref.Resolve());
    EXPECT_FALSE(RegisteredVarRef(AsciiString("twice.value")).Resolve());
}

TEST(RegisteredVarHandle, GoingOutOfScopeWithdrawsTheVariable)
{
    // Other handles may be registered, so the counts are compared with this one.
    const size_t before = RegisteredVarRegistry::GetInstance().GetCount();
    {
        RegisteredVarHandle<AsciiString> title(AsciiString("scope.title"), AsciiString("hello"));
        EXPECT_EQ(title.Get(), AsciiString("hello"));
        EXPECT_EQ(RegisteredVarRegistry::GetInstance().GetCount(), before + 1);
    }
    EXPECT_EQ(RegisteredVarRegistry::GetInstance().GetCount(), before);
    EXPECT_FALSE(RegisteredVarRef(AsciiString("scope.title")).Resolve());
}

TEST(RegisteredVarRegistry, ALockedNodeOutlivesItsOwnerButIsNoLongerFound)
{
    RegisteredVarHandle<unsigned> coins(AsciiString("lock.coins"), 5u);
    WeakPtr<IRegisteredVarNode> weak;
    ASSERT_TRUE(RegisteredVarRegistry::GetInstance().Find(AsciiString("lock.coins"), weak));
    // A strong reference taken before the owner lets go; this alone keeps the node alive below.
    SmartPtr<IRegisteredVarNode> held = weak.Lock();
    ASSERT_TRUE(held);

    coins.Destroy();
    // The node still answers with its value although its name has left the registry.
    EXPECT_EQ(held->GetUInt(), 5u);
    EXPECT_FALSE(RegisteredVarRef(AsciiString("lock.coins")).Resolve());

    held.Clear();
    // Dropping the last strong reference frees the node, which shows that neither the registry nor
    // the destroyed handle still held one.
    EXPECT_TRUE(weak.Expired());

    // A failed lookup leaves the caller's pointer as it was.
    WeakPtr<IRegisteredVarNode> untouched = weak;
    EXPECT_FALSE(RegisteredVarRegistry::GetInstance().Find(AsciiString("lock.none"), untouched));
    // Compares what lies behind both weak pointers, since neither can be locked any more.
    EXPECT_EQ(untouched.GetHandle().Get(), weak.GetHandle().Get());
}

TEST(RegisteredVarNode, RefusesWritesOfAnotherTypeAndConvertsReads)
{
    PelvaneTest::LogCapture capture;

    SmartPtr<IRegisteredVarNode> node = new RegisteredVarNode(2.5f);
    // A node keeps the type it was built with, here float, so this write and the next two are
    // logged as errors and leave 2.5 in place.
    node->SetInt(7);
    node->SetString(AsciiString("x"));
    node->SetBool(true);
    EXPECT_GT(capture.Count(LogLevel::Error), 0);
    EXPECT_FLOAT_EQ(node->GetFloat(), 2.5f);
    // Read as an int the float converts; its bits are not reinterpreted.
    EXPECT_EQ(node->GetInt(), 2);

    // Start from zero so that the count covers only the matching write.
    capture.Clear();
    node->SetFloat(-4.0f);
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    EXPECT_EQ(node->GetInt(), -4);

    SmartPtr<IRegisteredVarNode> text = new RegisteredVarNode(AsciiString("abc"));
    text->SetUInt(3u);
    EXPECT_STREQ(text->GetString().CStr(), "abc");
    EXPECT_EQ(text->GetType(), RegisteredVarTypeString);
}

TEST(RegisteredVarHandle, ReadsAndWritesItsOwnValueAndIgnoresBothBeforeInit)
{
    RegisteredVarHandle<float> speed(AsciiString("handle.speed"), 3.9f);
    EXPECT_FLOAT_EQ(speed.Get(), 3.9f);
    speed.Set(1.25f);
    RegisteredVarRef ref(AsciiString("handle.speed"));
    // Works without an explicit Resolve; the text has six decimals, and 1.25 is exact in binary,
    // so nothing is rounded.
    EXPECT_STREQ(ref.GetString().CStr(), "1.250000");

    RegisteredVarHandle<int> empty;
    // Without a node, reads give the type's zero value.
    EXPECT_EQ(empty.Get(), 0);
    empty.Set(3); // no node yet: nothing happens
    EXPECT_FALSE(empty.IsRegistered());
}
