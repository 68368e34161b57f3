/*
 * Pins down the random generator's exact output sequence and the weighted picks built on it. Below
 * scales one 32-bit output into a range, and WeightedPick draws from the global generator and
 * compares the draw with running totals. The expected values are literal numbers, so each test
 * first brings its generator to a known state by reset, seed or fresh construction. Tests that
 * touch the global one run in a fixture that restores it afterwards.
 */
#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pelvane;

namespace
{
// Keeps tests that draw from the global generator from disturbing each other,
// and catches what they log.
class GlobalRandom : public ::testing::Test
{
protected:
    void SetUp() override { saved = RandomGenerator::Global(); }
    void TearDown() override { RandomGenerator::Global() = saved; }

    // Filled in SetUp before the test body can reseed the global generator, and written back
    // whole, so state, multiplier and increment all return.
    RandomGenerator saved;
    PelvaneTest::LogCapture log;
};
} // namespace

TEST(RandomGenerator, FirstOutputsAfterReset)
{
    RandomGenerator generator;
    generator.Seed(12345);
    // Spoils a second field so that Reset has to restore more than the state; with only the state
    // put back, the increment check below would fail.
    generator.increment = 7;
    generator.Reset();
    EXPECT_EQ(generator.state, 0xDEADBEEFu);
    EXPECT_EQ(generator.multiplier, 0x5D588B656C078965u);
    EXPECT_EQ(generator.increment, 2531011u);
    EXPECT_EQ(generator.Next(), 0x0457F41Au);
    EXPECT_EQ(generator.Next(), 0xA48F2C2Eu);
    EXPECT_EQ(generator.Next(), 0x2B332719u);

    // A new generator starts where a reset one does.
    RandomGenerator fresh;
    EXPECT_EQ(fresh.Next(), 0x0457F41Au);
}

TEST(RandomGenerator, FirstOutputsFromStateZero)
{
    RandomGenerator generator;
    generator.Seed(0);
    EXPECT_EQ(generator.Next(), 0x00000000u);
    EXPECT_EQ(generator.Next(), 0x7188D00Cu);
    EXPECT_EQ(generator.Next(), 0x0AF528D3u);
}

TEST(RandomGenerator, BelowScalesTheOutput)
{
    RandomGenerator generator;
    // The result is the output times the limit, divided by 2^32: 0xA48F2C2E is about 0.643 of the
    // range, so the second draw gives 64.
    EXPECT_EQ(generator.Below(100), 1u);
    EXPECT_EQ(generator.Below(100), 64u);
    EXPECT_EQ(generator.Below(100), 16u);

    // 0 and 0xFFFFFFFF answer the raw output; 1 always answers 0.
    RandomGenerator a, b;
    for (uint32_t i = 0; i < 100; ++i)
    {
        ASSERT_EQ(a.Below(0), b.Next());
        ASSERT_EQ(a.Below(0xFFFFFFFFu), b.Next());
        // The answer is fixed, yet the draw still happens: b has to step once here to stay level
        // with a.
        ASSERT_EQ(a.Below(1), 0u);
        b.Next();
        uint32_t n = 2 + i * 40000000u;
        ASSERT_LT(a.Below(n), n);
        b.Next();
    }
}

TEST(RandomGenerator, CopiedOrReseededGeneratorsReplayTheSameSequence)
{
    RandomGenerator generator;
    generator.Seed(0x1234567890ull);
    for (int i = 0; i < 10; ++i)
        generator.Next();
    RandomGenerator copy = generator;
    std::vector<uint32_t> first, second;
    for (int i = 0; i < 50; ++i)
    {
        first.push_back(generator.Below(1000));
        second.push_back(copy.Below(1000));
    }
    EXPECT_EQ(first, second);

    generator.Seed(42);
    copy.Seed(43);
    EXPECT_NE(generator.Next(), copy.Next());
}

TEST_F(GlobalRandom, WeightedPickAfterSeedingFromZero)
{
    // Draws from state 0 are 0, 44 and 4 out of 100: 44 equals the second
    // threshold, so the third entry is chosen.
    const WeightedEntry entries[] = {{10, 1, 1}, {20, 43, 44}, {30, 1, 45}, {40, 55, 100}};
    const WeightedTable table{4, entries};
    RandomGenerator::Global().Seed(0);
    // Draw 0 lies below the first threshold, 1, so the first entry wins.
    EXPECT_EQ(WeightedPick(table), 10);
    EXPECT_EQ(WeightedPick(table), 30);
    EXPECT_EQ(WeightedPick(table), 20);
}

TEST_F(GlobalRandom, WeightedPickFollowsTheWeights)
{
    // Thresholds are running totals out of 400. Draws 0 to 99 pick value 1 and 100 to 399 pick
    // value 3; value 2 adds no width, as its threshold equals the one before it.
    const WeightedEntry entries[] = {{1, 100, 100}, {2, 0, 100}, {3, 300, 400}};
    const WeightedTable table{3, entries};
    RandomGenerator::Global().Seed(99);
    int counts[4] = {};
    for (int i = 0; i < 40000; ++i)
    {
        int32_t value = WeightedPick(table);
        ASSERT_TRUE(value >= 1 && value <= 3) << value;
        ++counts[value];
    }
    EXPECT_EQ(counts[2], 0);
    EXPECT_NEAR(counts[1], 10000, 500);
    EXPECT_NEAR(counts[3], 30000, 500);
}

TEST_F(GlobalRandom, WeightedPickOnEmptyOrWeightlessTables)
{
    RandomGenerator::Global().Seed(5);
    RandomGenerator before = RandomGenerator::Global();

    // Empty: refused, logged, 0, and the sequence is left alone.
    const WeightedEntry entries[] = {{7, 0, 0}, {8, 0, 0}};
    EXPECT_EQ(WeightedPick(WeightedTable{0, entries}), 0);
    EXPECT_EQ(WeightedPick(WeightedTable{-3, entries}), 0);
    EXPECT_EQ(WeightedPick(WeightedTable{2, nullptr}), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_EQ(RandomGenerator::Global().state, before.state);

    // All weights 0: the first value, whatever the draw.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(WeightedPick(WeightedTable{2, entries}), 7);
}
