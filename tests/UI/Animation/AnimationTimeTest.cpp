/*
 * Checks that an AnimationTime keeps its seconds and whole milliseconds in agreement, whichever is
 * set.
 */
#include "UI/Animation/AnimationTime.h"

#include <gtest/gtest.h>

#include <cmath>

using KestUI::AnimationTime;

TEST(AnimationTimeTest, SecondsAndMillisecondsStayInStep)
{
    const struct
    {
        float seconds;
        float storedSeconds;
        // Rounded to the nearest: 1.2345 s is 1234.5 ms and gives 1235.
        uint32_t milliseconds;
    } cases[] = {
        {1.2345f, 1.2345f, 1235}, {0.0004f, 0.0004f, 0}, {0.0005f, 0.0005f, 1},
        {-2.0f, 0.0f, 0},         {NAN, 0.0f, 0},          {1e10f, 1e10f, 4294967295u}, // held, not undefined
    };
    for (const auto& c : cases)
    {
        const AnimationTime time = AnimationTime::FromSeconds(c.seconds);
        EXPECT_EQ(time.GetSeconds(), c.storedSeconds) << c.seconds;
        EXPECT_EQ(time.GetMilliseconds(), c.milliseconds) << c.seconds;
    }
    // The seconds decide, although the milliseconds round to 0.
    EXPECT_FALSE(AnimationTime::FromSeconds(0.0004f).IsZero());

    AnimationTime time;
    time.SetMilliseconds(1500);
    EXPECT_FLOAT_EQ(time.GetSeconds(), 1.5f);
    // 1.5 less 2 stops at zero instead of going negative.
    time.SubtractSeconds(2.0f);
    EXPECT_TRUE(time.IsZero());
    EXPECT_EQ(time.Plus(0.25f).GetMilliseconds(), 250u);
    time.SetSeconds(3.0f);
    time.Reset();
    EXPECT_EQ(time, AnimationTime());
}
