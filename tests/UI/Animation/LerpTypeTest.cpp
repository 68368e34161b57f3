/*
 * Checks the easing curves: the two-way match of names and ids, and the weight that EvaluateLerp
 * gives for an id and a time t. Ids run from 0 to 38, and -1 is the answer for an unknown name.
 * The curves fall into closed forms, compared with formulas, and five sampled ones with ids 4 to
 * 8, which are checked by how they step. Together the two groups cover the whole range. Evaluating
 * an id outside it does not fail but gives a straight line.
 */
#include "UI/Animation/LerpType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using KestUI::EvaluateLerp;
using KestUI::GetLerpTypeFromName;
using KestUI::GetLerpTypeName;

TEST(LerpTypeTest, NamesAndIdsMatchExactly)
{
    // Collects the names so that two ids sharing one would show up as a set smaller than 39.
    std::set<std::string> names;
    for (KestUI::LerpType id = 0; id < KestUI::kLerpTypeCount; ++id)
    {
        const char* name = GetLerpTypeName(id);
        EXPECT_STRNE(name, "Invalid") << id;
        EXPECT_EQ(GetLerpTypeFromName(name), id) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 39u);
    EXPECT_STREQ(GetLerpTypeName(0), "Linear");
    EXPECT_STREQ(GetLerpTypeName(4), "EaseOutEaseIn");
    EXPECT_STREQ(GetLerpTypeName(38), "EaseInOutBounce");
    for (KestUI::LerpType id : {39, 1000, -1, -2})
        EXPECT_STREQ(GetLerpTypeName(id), "Invalid") << id;
    // The match is exact: another case, a space on either side or a mere beginning of a longer
    // name is refused. "Invalid" is the answer for bad ids, not a name, so it gives -1 too.
    for (const char* name : {"Invalid", "linear", "Linear ", " Linear", "", "EaseInOut"})
        EXPECT_EQ(GetLerpTypeFromName(name), -1) << name;
    EXPECT_EQ(GetLerpTypeFromName(nullptr), -1);
}

TEST(LerpTypeTest, CurveValues)
{
    // Worked values. The Back and Elastic curves leave the range 0 to 1 on purpose, and SCurve
    // does not reach its ends: at 0 it is 1 / (1 + e^6), about 0.00247.
    const struct
    {
        const char* name;
        float t;
        // For the sampled curves this is written as bytes over 255. The position is x = t * 99,
        // and the fraction of x blends two neighbouring bytes: EaseOutEaseIn at 0.5 has x = 49.5,
        // halfway from 126 to 135, so 130.5 / 255.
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
        {"HardOutEaseIn", 0.25f, 0.7460784f}, // x = 24.75 between 188 and 191
        {"EaseOutHardIn", 0.75f, (64.0f + 0.25f * 3.0f) / 255.0f},  // x = 74.25
        {"EaseOutLinearIn", 0.25f, (14.0f + 0.75f * 2.0f) / 255.0f}, // x = 24.75
        {"EaseOutHardIn", 2.0f, 1.0f},
        {"EaseOutLinearIn", -0.5f, 0.0f}, // before the start the first step extrapolates
        {"Sin", 0.25f, 0.1464466f},
        {"Sin", 0.75f, 0.8535534f},
        {"EaseInElastic", 0.25f, -0.0055243f},
        {"EaseInElastic", 0.75f, 0.0883883f},
        {"EaseOutElastic", 0.25f, 0.9116117f},
        {"EaseOutElastic", 0.75f, 1.0055243f},
        {"EaseInOutElastic", 0.25f, 0.0119694f},
        {"EaseInOutElastic", 0.75f, 0.9880306f},
        {"EaseInOutBack", 0.25f, -0.0996818f},
        {"EaseInOutBack", 0.75f, 1.0996818f},
        {"EaseInBounce", 0.25f, 0.0273438f},
        {"EaseInBounce", 0.75f, 0.5273438f},
        {"EaseInOutCirc", 0.25f, 0.0669873f},
        {"EaseInOutCirc", 0.75f, 0.9330127f},
        {"EaseInOutExpo", 0.25f, 0.015625f},
        {"EaseInOutExpo", 0.75f, 0.984375f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EvaluateLerp(GetLerpTypeFromName(c.name), c.t), c.weight, 2e-6f) << c.name << " at " << c.t;

    // Ends that these curves give exactly.
    EXPECT_EQ(EvaluateLerp(GetLerpTypeFromName("EaseInExpo"), 0.0f), 0.0f);
    // The bare formula 1 - 2^(-10t) would give about 0.999 at t = 1, so this end has to be exact
    // by a rule of its own. The same holds for EaseInExpo at 0.
    EXPECT_EQ(EvaluateLerp(GetLerpTypeFromName("EaseOutExpo"), 1.0f), 1.0f);
    EXPECT_EQ(EvaluateLerp(GetLerpTypeFromName("EaseOutBounce"), 1.0f), 1.0f);
}

TEST(LerpTypeTest, EveryCurveButSCurveAndSnapRunsFromZeroToOne)
{
    for (KestUI::LerpType id = 0; id < KestUI::kLerpTypeCount; ++id)
    {
        // SCurve (2) ends at about 0.0025 and 0.9975, and Snap (3) stays at 0, so neither meets
        // the check below.
        if (id == 2 || id == 3)
            continue;
        EXPECT_NEAR(EvaluateLerp(id, 0.0f), 0.0f, 1e-6f) << GetLerpTypeName(id);
        EXPECT_NEAR(EvaluateLerp(id, 1.0f), 1.0f, 1e-6f) << GetLerpTypeName(id);
    }
}

TEST(LerpTypeTest, UnknownIdsAreLinearAndSnapHoldsTheStart)
{
    // Includes -1, the id that a failed name lookup returns. The line is not clamped either: t =
    // 1.5 gives 1.5.
    for (KestUI::LerpType id : {39, 1000, -1, -1000})
        for (float t : {0.0f, 0.3f, 1.0f, 1.5f})
            EXPECT_EQ(EvaluateLerp(id, t), t) << id;
    // Snap does not jump at the end: its weight is still 0 at t = 1.
    for (float t : {0.0f, 0.5f, 0.999f, 1.0f})
        EXPECT_EQ(EvaluateLerp(3, t), 0.0f);
}

// Each closed form against its textbook formula, worked in double here.
TEST(LerpTypeTest, EachClosedFormFollowsItsFormula)
{
    using Formula = double (*)(double);
    constexpr double pi = 3.14159265358979323846;
    // s sets how far the Back curves overshoot. The in-out form squeezes each half into half the
    // time and uses the larger S, about 2.595.
    constexpr double s = 1.70158, S = 1.70158 * 1.525;
    // Four parabolas joined end to end, the later ones with their lowest points at 0.75, 0.9375
    // and 0.984375. At t = 0.5 the second applies: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 =
    // 0.765625. It is static so that the lambdas below can call it without a capture; with one
    // they would not convert to Formula.
    static constexpr Formula bounce = [](double t) {
        if (t < 1 / 2.75)
            return 7.5625 * t * t;
        if (t < 2 / 2.75)
            return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
        if (t < 2.5 / 2.75)
            return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
        return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
    };
    const struct
    {
        const char* name;
        Formula f;
    } curves[] = {
        {"Linear", [](double t) { return t; }},
        {"Sin", [](double t) { return (std::sin(pi * (t + 1.5)) + 1) / 2; }},
        {"SCurve", [](double t) { return 1 / (1 + std::exp(6 * (1 - 2 * t))); }},
        {"Snap", [](double) { return 0.0; }},
        {"EaseInSine", [](double t) { return 1 - std::cos(t * pi / 2); }},
        {"EaseInCubic", [](double t) { return std::pow(t, 3); }},
        {"EaseInQuint", [](double t) { return std::pow(t, 5); }},
        {"EaseInCirc", [](double t) { return -(std::sqrt(1 - t * t) - 1); }},
        {"EaseInBack", [](double t) { return t * t * ((s + 1) * t - s); }},
        {"EaseInQuad", [](double t) { return t * t; }},
        {"EaseInQuart", [](double t) { return std::pow(t, 4); }},
        {"EaseInExpo", [](double t) { return std::pow(2.0, 10 * (t - 1)); }},
        {"EaseInElastic", [](double t) { return -(std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1 - 0.075) * 2 * pi / 0.3)); }},
        {"EaseInBounce", [](double t) { return 1 - bounce(1 - t); }},
        {"EaseOutSine", [](double t) { return std::sin(t * pi / 2); }},
        {"EaseOutCubic", [](double t) { return std::pow(t - 1, 3) + 1; }},
        {"EaseOutQuint", [](double t) { return std::pow(t - 1, 5) + 1; }},
        {"EaseOutCirc", [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
        {"EaseOutBack", [](double t) { return (t - 1) * (t - 1) * ((s + 1) * (t - 1) + s) + 1; }},
        {"EaseOutQuad", [](double t) { return -t * (t - 2); }},
        {"EaseOutQuart", [](double t) { return -(std::pow(t - 1, 4) - 1); }},
        {"EaseOutExpo", [](double t) { return 1 - std::pow(2.0, -10 * t); }},
        {"EaseOutElastic", [](double t) { return std::pow(2.0, -10 * t) * std::sin((t - 0.075) * 2 * pi / 0.3) + 1; }},
        {"EaseOutBounce", [](double t) { return bounce(t); }},
        {"EaseInOutSine", [](double t) { return -(std::cos(pi * t) - 1) / 2; }},
        {"EaseInOutCubic", [](double t) { return t < 0.5 ? std::pow(2 * t, 3) / 2 : (std::pow(2 * t - 2, 3) + 2) / 2; }},
        {"EaseInOutQuint", [](double t) { return t < 0.5 ? std::pow(2 * t, 5) / 2 : (std::pow(2 * t - 2, 5) + 2) / 2; }},
        {"EaseInOutCirc",
         [](double t) {
             // u runs from 0 to 2: below 1 it drives the ease-in shape at half height, and from 1
             // on the ease-out shape in the upper half. The other in-out entries with a u work
             // alike.
             const double u = 2 * t;
             return u < 1 ? -(std::sqrt(1 - u * u) - 1) / 2 : (std::sqrt(1 - (u - 2) * (u - 2)) + 1) / 2;
         }},
        {"EaseInOutBack",
         [](double t) {
             const double u = 2 * t;
             return u < 1 ? u * u * ((S + 1) * u - S) / 2 : ((u - 2) * (u - 2) * ((S + 1) * (u - 2) + S) + 2) / 2;
         }},
        {"EaseInOutQuad",
         [](double t) {
             const double u = 2 * t;
             return u < 1 ? u * u / 2 : -((u - 1) * (u - 3) - 1) / 2;
         }},
        {"EaseInOutQuart", [](double t) { return t < 0.5 ? std::pow(2 * t, 4) / 2 : -(std::pow(2 * t - 2, 4) - 2) / 2; }},
        {"EaseInOutExpo",
         [](double t) {
             const double u = 2 * t;
             return u < 1 ? std::pow(2.0, 10 * (u - 1)) / 2 : (2 - std::pow(2.0, -10 * (u - 1))) / 2;
         }},
        {"EaseInOutElastic",
         [](double t) {
             // v is negative in the first half and positive in the second. The period here is 0.45
             // instead of the 0.3 of the one-sided Elastic curves, and the shift a is a quarter of
             // it, as 0.075 is of 0.3.
             const double v = 2 * t - 1, a = 0.45 / 4;
             return v < 0 ? -(std::pow(2.0, 10 * v) * std::sin((v - a) * 2 * pi / 0.45)) / 2
                          : std::pow(2.0, -10 * v) * std::sin((v - a) * 2 * pi / 0.45) / 2 + 1;
         }},
        {"EaseInOutBounce", [](double t) { return t < 0.5 ? (1 - bounce(1 - 2 * t)) / 2 : bounce(2 * t - 1) / 2 + 0.5; }},
    };
    std::set<KestUI::LerpType> covered;
    for (const auto& curve : curves)
    {
        const KestUI::LerpType id = GetLerpTypeFromName(curve.name);
        // A misspelt name would give -1, which evaluates as a straight line, so it is caught
        // before any value is compared.
        ASSERT_NE(id, -1) << curve.name;
        covered.insert(id);
        // The ends are left out because the Expo curves are exact there and their formulas are
        // not. The times lie on both sides of 0.5, where the in-out forms change over. The formula
        // gets t after rounding to float, so both sides work from the same input.
        for (double t : {0.05, 0.1, 0.25, 0.3, 0.45, 0.5, 0.55, 0.7, 0.75, 0.9, 0.95})
            EXPECT_NEAR(EvaluateLerp(id, static_cast<float>(t)), curve.f(static_cast<float>(t)), 2e-6)
                << curve.name << " at " << t;
    }
    // With the five sampled curves (4 to 8) that is every id.
    EXPECT_EQ(covered.size() + 5, static_cast<size_t>(KestUI::kLerpTypeCount));
    // None of the sampled ids may be among the curves above, or the sum of 34 and 5 could hide a
    // missing one.
    for (KestUI::LerpType id = 4; id <= 8; ++id)
        EXPECT_EQ(covered.count(id), 0u) << id;
}

// The sampled curves read their bytes: at each sample position the curve is
// that byte / 255, in between a straight line, and the tables start at 0,
// never fall and end at 255.
TEST(LerpTypeTest, SampledCurvesStepBetweenTheirBytes)
{
    for (KestUI::LerpType id = 4; id <= 8; ++id)
    {
        // Below any weight, so the first sample passes the check against falling.
        float previous = -1.0f;
        for (int i = 0; i < 100; ++i)
        {
            // 100 samples span 99 steps, so t = i / 99 lands on sample i.
            const float atSample = EvaluateLerp(id, static_cast<float>(i) / 99.0f);
            const float bytes = atSample * 255.0f;
            // At a sample the weight times 255 has to be a whole number; 0.02 allows for float
            // rounding.
            EXPECT_NEAR(bytes, std::round(bytes), 0.02f) << GetLerpTypeName(id) << " sample " << i;
            EXPECT_GE(atSample, previous - 1e-6f) << GetLerpTypeName(id) << " sample " << i;
            previous = atSample;
            // The last sample has no step after it.
            if (i < 99)
            {
                const float next = EvaluateLerp(id, (static_cast<float>(i) + 1.0f) / 99.0f);
                const float mid = EvaluateLerp(id, (static_cast<float>(i) + 0.5f) / 99.0f);
                // Halfway through a step a straight line gives the mean of its two ends.
                EXPECT_NEAR(mid, (atSample + next) / 2.0f, 2e-3f) << GetLerpTypeName(id) << " sample " << i;
            }
        }
        EXPECT_EQ(EvaluateLerp(id, 0.0f), 0.0f) << GetLerpTypeName(id);
        EXPECT_NEAR(EvaluateLerp(id, 1.0f), 1.0f, 1e-6f) << GetLerpTypeName(id);
        // Far past the end the last sample is held, with no extrapolation.
        EXPECT_NEAR(EvaluateLerp(id, 7.0f), 1.0f, 1e-6f) << GetLerpTypeName(id);
    }
}
