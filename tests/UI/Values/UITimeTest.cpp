/*
 * Pins how UITime turns seconds into whole milliseconds, how two times compare, and how the stored
 * count reads back as seconds.
 */
#include "UI/Values/UITime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using KestUI::UITime;

TEST(UITimeTest, SecondsRoundToTheNearestMillisecondAndNeverGoNegative)
{
    // 1.2345 s is about 1234.5 ms and must give 1235; NaN and negative input give 0, while
    // positive infinity saturates.
    const struct
    {
        float seconds;
        uint32_t milliseconds;
    } cases[] = {
        {0.0f, 0},        {0.0004f, 0},    {0.0006f, 1},  {1.2345f, 1235},
        {2.5f, 2500},     {-0.25f, 0},     {NAN, 0},      {-INFINITY, 0},
        {INFINITY, std::numeric_limits<uint32_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UITime::FromSeconds(c.seconds).GetMilliseconds(), c.milliseconds) << c.seconds;
}

TEST(UITimeTest, OrdersByMillisecondsAndReadsBackAsSeconds)
{
    UITime a, b;
    a.SetMilliseconds(1500);
    b.SetMilliseconds(1501);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FLOAT_EQ(a.GetSeconds(), 1.5f);
    EXPECT_EQ(UITime().GetMilliseconds(), 0u);
}
