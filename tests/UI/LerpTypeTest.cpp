/*
 * Checks the lerp curves by id and by name: the mapping between the two, sampled weights, the ends
 * of the curves, and what unknown ids give. The tests share no state. An unknown name gives -1,
 * and evaluating -1 returns t itself, so a failed lookup ends up as a linear curve.
 */
#include "UI/LerpType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using KestUI::EvaluateLerp;
using KestUI::GetLerpTypeFromName;
using KestUI::GetLerpTypeName;

TEST(LerpTypeTest, NamesAndIdsMatchExactly)
{
    std::set<std::string> names;
    for (KestUI::LerpType id = 0; id < KestUI::kLerpTypeCount; ++id)
    {
        const char* name = GetLerpTypeName(id);
        EXPECT_STRNE(name, "Invalid") << id;
        EXPECT_EQ(GetLerpTypeFromName(name), id) << name;
        names.insert(name);
    }
    // The set drops duplicates, so two ids sharing a name would bring the size below 39. The
    // number also pins the id range to 0..38, which makes 39 below the first invalid id.
    EXPECT_EQ(names.size(), 39u);
    EXPECT_STREQ(GetLerpTypeName(0), "Linear");
    EXPECT_STREQ(GetLerpTypeName(4), "EaseOutEaseIn");
    EXPECT_STREQ(GetLerpTypeName(38), "EaseInOutBounce");
    for (KestUI::LerpType id : {39, 1000, -1, -2})
        EXPECT_STREQ(GetLerpTypeName(id), "Invalid") << id;
    // Lookup needs the exact name: letter case and spaces count, the beginning of a longer name is
    // not enough, and the "Invalid" text of unknown ids leads to no id.
    for (const char* name : {"Invalid", "linear", "Linear ", " Linear", "", "EaseInOut"})
        EXPECT_EQ(GetLerpTypeFromName(name), -1) << name;
    EXPECT_EQ(GetLerpTypeFromName(nullptr), -1);
}

TEST(LerpTypeTest, CurveValues)
{
    const struct
    {
        const char* name;
        float t;
        float weight;
    } cases[] = {
        {"Sin", 0.0f, 0.0f},
        {"Sin", 0.5f, 0.5f},
        {"Sin", 1.0f, 1.0f},
        {"SCurve", 0.0f, 0.0024726f},
        {"SCurve", 1.0f, 0.9975274f},
        {"EaseInBack", 0.5f, -0.0876975f},
        {"EaseOutBack", 0.5f, 1.0876975f},
        {"EaseInQuad", 0.5f, 0.25f},
        {"EaseOutQuad", 0.5f, 0.75f},
        {"EaseInOutCubic", 0.25f, 0.0625f},
        {"EaseInOutCubic", 0.75f, 0.9375f},
        {"EaseOutBounce", 0.5f, 0.765625f},
        {"EaseInOutBounce", 0.5f, 0.5f},
        {"EaseInElastic", 0.5f, -0.015625f},
        {"EaseOutElastic", 0.5f, 1.015625f},
        {"EaseInOutSine", 0.5f, 0.5f},
        {"EaseOutEaseIn", 0.5f, (126.0f + 0.5f * 9.0f) / 255.0f},
        {"LinearOutEaseIn", 0.5f, 0.5f * (189.0f + 192.0f) / 255.0f},
        {"HardOutEaseIn", 0.01f, 34.0f / 255.0f * 0.99f},
        {"EaseOutHardIn", 2.0f, 1.0f},
    };
    // Check the spelling of a new row's name: an unknown one evaluates as linear, which shows up
    // just where the weight differs from t, as 0.25 does from 0.5 for EaseInQuad.
    for (const auto& c : cases)
        EXPECT_NEAR(EvaluateLerp(GetLerpTypeFromName(c.name), c.t), c.weight, 2e-6f) << c.name << " at " << c.t;

    // Ends that these curves give exactly.
    EXPECT_EQ(EvaluateLerp(GetLerpTypeFromName("EaseInExpo"), 0.0f), 0.0f);
    // The usual 1 - 2^(-10t) gives about 0.9990 at t = 1, hence the exact comparison.
    EXPECT_EQ(EvaluateLerp(GetLerpTypeFromName("EaseOutExpo"), 1.0f), 1.0f);
    EXPECT_EQ(EvaluateLerp(GetLerpTypeFromName("EaseOutBounce"), 1.0f), 1.0f);
}

TEST(LerpTypeTest, EveryCurveButSCurveAndSnapRunsFromZeroToOne)
{
    for (KestUI::LerpType id = 0; id < KestUI::kLerpTypeCount; ++id)
    {
        // SCurve misses both ends by about 0.0025, far outside the 1e-6 tolerance, and id 3 is
        // still 0 at t = 1.
        if (id == 2 || id == 3)
            continue;
        EXPECT_NEAR(EvaluateLerp(id, 0.0f), 0.0f, 1e-6f) << GetLerpTypeName(id);
        EXPECT_NEAR(EvaluateLerp(id, 1.0f), 1.0f, 1e-6f) << GetLerpTypeName(id);
    }
}

TEST(LerpTypeTest, UnknownIdsAreLinearAndSnapHoldsTheStart)
{
    // The 1.5 shows that the linear fallback does not clamp, whereas EaseOutHardIn above gives 1
    // for t = 2.
    for (KestUI::LerpType id : {39, 1000, -1, -1000})
        for (float t : {0.0f, 0.3f, 1.0f, 1.5f})
            EXPECT_EQ(EvaluateLerp(id, t), t) << id;
    for (float t : {0.0f, 0.5f, 0.999f, 1.0f})
        EXPECT_EQ(EvaluateLerp(3, t), 0.0f);
}
