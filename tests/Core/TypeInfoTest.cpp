/*
 * Checks that type ids are distinct, nonzero and repeatable, and that a mutex can be locked again
 * by its holder.
 */
#include "Core/Threads/Mutex.h"
#include "Core/TypeInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
struct A {};
struct B {};
struct C {};
} // namespace

TEST(TypeInfo, IdsAreDistinctStableAndNonZero)
{
    using Pelvane::TypeInfo;
    // The set drops duplicates, so a size of 4 proves four different ids.
    std::set<uint32_t> ids{TypeInfo<A>::ID, TypeInfo<B>::ID, TypeInfo<C>::ID, TypeInfo<int>::ID};
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.count(0u), 0u);
    EXPECT_EQ(TypeInfo<A>::ID, TypeInfo<A>::Get());
    EXPECT_EQ(TypeInfo<B>::Get(), TypeInfo<B>::Get());
}

TEST(Mutex, SameThreadMayLockAgainAndIsFreeAfterEqualUnlocks)
{
    Pelvane::Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    mutex.Unlock();
    // Free again: another thread can take it.
    bool taken = false;
    // The same thread could relock even a held mutex, so only another thread can show it is free.
    std::thread other([&] { mutex.Lock(); taken = true; mutex.Unlock(); });
    other.join();
    EXPECT_TRUE(taken);
}
