// The god rays on the UI manager over the offscreen GL context (a 1024 x 768
// viewport): the rays' geometry read back from their vertices, the flash
// cycle with a fixed wait and with a random one, the ray counts and levels
// held in range, the reactions to property changes, and a lit ray's pixels.
#include "Game/App/Components/ComponentGodRays.h"

#include "Core/Math/RandomGenerator.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/UIFramebufferTest.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using KestUI::UIManager;

namespace
{

constexpr float kCentreX = 400.0f;
constexpr float kCentreY = 300.0f;

class ComponentGodRaysTest : public UITestSupport::UIFramebufferTest
{
protected:
    // The framebuffer's size.
    static constexpr float kWidth = 1024.0f;
    static constexpr float kHeight = 768.0f;

    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        if (HasFatalFailure())
            return;
        UIManager::AddComponentRegistrar(&RegisterGodRaysCreator);
        StartBatchedUI();
        Pelvane::RandomGenerator::Global().Seed(7);
    }

    // Rays at the centre on layer 1, loaded and refreshed once (dt 0).
    ComponentGodRays* Rays(int32_t count, float maxHighlight, float minWaitTime, float waitDiff, uint8_t alpha = 255)
    {
        auto* rays = static_cast<ComponentGodRays*>(UIManager::GetInstance().CreateByType("ComponentGodRays"));
        EXPECT_NE(rays, nullptr);
        if (rays == nullptr)
            return nullptr;
        rays->SetPosition({kCentreX, kCentreY, 0.0f});
        rays->SetColour(Pelvane::Colour{255, 255, 255, alpha});
        rays->SetMaxRays(count);
        rays->SetMaxHighlight(maxHighlight);
        rays->SetMinWaitTime(minWaitTime);
        rays->SetWaitDiff(waitDiff);
        Holder(1)->AddChild(rays);
        rays->FinishLoading();
        Step(0.0f);
        return rays;
    }

    static void Step(float dt) { UIManager::GetInstance().Update(dt); }

    static std::vector<float> Alphas(const ComponentGodRays* rays)
    {
        std::vector<float> alphas;
        const auto& vertices = rays->GetVertices();
        for (size_t ray = 0; ray * 3 < vertices.size(); ++ray)
        {
            // A ray's three corners always share the alpha.
            EXPECT_EQ(vertices[ray * 3].colour[3], vertices[ray * 3 + 1].colour[3]);
            EXPECT_EQ(vertices[ray * 3].colour[3], vertices[ray * 3 + 2].colour[3]);
            alphas.push_back(vertices[ray * 3].colour[3]);
        }
        return alphas;
    }

    // The angle of a vertex around the centre on the ellipse of the given
    // share of the viewport, and how far it lies from that ellipse.
    struct Polar
    {
        float angle;
        float radius;
    };
    static Polar PolarOf(const Pelvane::MeshVertex& vertex, float share, float centreX = kCentreX,
                         float centreY = kCentreY)
    {
        const float x = (vertex.position[0] - centreX) / (kWidth * share);
        const float y = (vertex.position[1] - centreY) / (kHeight * share);
        return {std::atan2(y, x), std::hypot(x, y)};
    }

    // The rays' angles from their inner tips, unwrapped to rise.
    static std::vector<float> Angles(const ComponentGodRays* rays, float centreX = kCentreX,
                                     float centreY = kCentreY)
    {
        std::vector<float> angles;
        const auto& vertices = rays->GetVertices();
        for (size_t at = 0; at < vertices.size(); at += 3)
        {
            float angle = PolarOf(vertices[at], 1.0f / 3.0f, centreX, centreY).angle;
            while (!angles.empty() && angle < angles.back())
                angle += 2.0f * std::numbers::pi_v<float>;
            while (angle < 0.0f)
                angle += 2.0f * std::numbers::pi_v<float>;
            angles.push_back(angle);
        }
        return angles;
    }
};

TEST_F(ComponentGodRaysTest, IsMadeByItsTypeNameAsAVisualAndMatchesItsDefinitionFile)
{
    KestUI::Component* made = UIManager::GetInstance().CreateByType("ComponentGodRays");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponentType(), &KestUI::ComponentTypes::ComponentGodRays);
    EXPECT_TRUE(made->IsOfType(&KestUI::ComponentTypes::ComponentVisual));
    EXPECT_EQ(static_cast<ComponentGodRays*>(made)->GetMaxRays(), 0);
    delete made;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentGodRays");
}

TEST_F(ComponentGodRaysTest, RaysFanOutFromAThirdOfTheViewportToItsEdgeOverPartOfTheCircle)
{
    float smallestStep = 1.0f;
    float largestStep = 0.0f;
    for (uint64_t seed = 1; seed <= 40; ++seed)
    {
        Pelvane::RandomGenerator::Global().Seed(seed);
        ComponentGodRays* rays = Rays(5, 2.0f, 3.0f, 2.0f);
        ASSERT_NE(rays, nullptr);
        const auto& vertices = rays->GetVertices();
        ASSERT_EQ(vertices.size(), 15u);
        const std::vector<float> angles = Angles(rays);
        float previous = 0.0f;
        for (size_t ray = 0; ray < 5; ++ray)
        {
            const float step = angles[ray] - previous;
            previous = angles[ray];
            EXPECT_GE(step, 0.1f - 1e-4f) << "seed " << seed << " ray " << ray;
            EXPECT_LE(step, 0.7f + 1e-4f) << "seed " << seed << " ray " << ray;
            smallestStep = std::min(smallestStep, step);
            largestStep = std::max(largestStep, step);

            const Polar tip = PolarOf(vertices[ray * 3], 1.0f / 3.0f);
            const Polar left = PolarOf(vertices[ray * 3 + 1], 1.0f);
            const Polar right = PolarOf(vertices[ray * 3 + 2], 1.0f);
            EXPECT_NEAR(tip.radius, 1.0f, 1e-3f);
            EXPECT_NEAR(left.radius, 1.0f, 1e-3f);
            EXPECT_NEAR(right.radius, 1.0f, 1e-3f);
            // The outer corners 0.02 radians either side of the ray.
            EXPECT_NEAR(std::remainder(left.angle - tip.angle, 2.0f * std::numbers::pi_v<float>), 0.02f, 1e-3f);
            EXPECT_NEAR(std::remainder(right.angle - tip.angle, 2.0f * std::numbers::pi_v<float>), -0.02f, 1e-3f);
            for (size_t corner = 0; corner < 3; ++corner)
            {
                const Pelvane::MeshVertex& v = vertices[ray * 3 + corner];
                EXPECT_EQ(v.position[2], 0.0f);
                EXPECT_EQ(v.normal[2], 1.0f);
                EXPECT_EQ(v.colour[0], 255.0f);
                EXPECT_EQ(v.colour[1], 255.0f);
                EXPECT_EQ(v.colour[2], 255.0f);
                EXPECT_EQ(v.uv[0], 0.0f);
                EXPECT_EQ(v.uv[1], 0.0f);
            }
        }
        // Five steps cover only part of the circle.
        EXPECT_GE(angles.back(), 0.5f - 1e-4f) << "seed " << seed;
        EXPECT_LE(angles.back(), 3.5f + 1e-4f) << "seed " << seed;
        // Fresh timers wait at least the highlight and at most the spread more.
        for (float timer : rays->GetTimers())
        {
            EXPECT_GE(timer, 2.0f);
            EXPECT_LE(timer, 4.0f);
        }
        EXPECT_EQ(Alphas(rays), std::vector<float>(5, 0.0f)) << "built rays are dark";
        delete rays;
    }
    // The random share of the step spans its range.
    EXPECT_LT(smallestStep, 0.15f);
    EXPECT_GT(largestStep, 0.65f);
}

TEST_F(ComponentGodRaysTest, WithAFixedWaitEveryRayPeaksAtTimerOneAtTheColoursShareOf128)
{
    // The alpha of "colour" scales the peak: 128 x A / 255, truncated.
    const struct
    {
        uint8_t colourAlpha;
        float peak;
    } cases[] = {{255, 128.0f}, {200, 100.0f}, {100, 50.0f}, {0, 0.0f}};
    for (const auto& c : cases)
    {
        // No spread: every timer starts at the highlight, 2.
        ComponentGodRays* rays = Rays(4, 2.0f, 3.0f, 0.0f, c.colourAlpha);
        ASSERT_NE(rays, nullptr);
        const float half = std::trunc(64.0f * c.colourAlpha / 255.0f);
        const std::vector<std::pair<float, float>> cycle = {
            {0.5f, half},   // timer 1.5
            {0.5f, c.peak}, // timer 1
            {0.5f, half},   // timer 0.5
            {0.5f, 0.0f},   // timer 0: a new wait of 3 begins
            {0.5f, 0.0f},   // 2.5
            {0.5f, 0.0f},   // 2
            {1.0f, c.peak}, // 1
        };
        for (const auto& [dt, alpha] : cycle)
        {
            Step(dt);
            EXPECT_EQ(Alphas(rays), std::vector<float>(4, alpha)) << "colour alpha " << int(c.colourAlpha);
        }
        delete rays;
    }
}

TEST_F(ComponentGodRaysTest, WithARandomWaitEachRayStaysDarkASecondThenFlashesUpTo128)
{
    // Highlight 2, wait 3 plus up to 2: every wait starts at 3 to 5 and runs
    // down past 2 before the ray shows.
    constexpr float kStep = 0.01f;
    ComponentGodRays* rays = Rays(6, 2.0f, 3.0f, 2.0f, 255);
    ASSERT_NE(rays, nullptr);
    std::vector<float> previousTimers = rays->GetTimers();
    std::vector<float> darkSince(6, 0.0f);
    std::vector<float> peak(6, 0.0f);
    std::vector<int> waits(6, 0);
    float now = 0.0f;
    for (int frame = 0; frame < 2500; ++frame)
    {
        Step(kStep);
        now += kStep;
        const std::vector<float> alphas = Alphas(rays);
        const std::vector<float>& timers = rays->GetTimers();
        for (size_t ray = 0; ray < 6; ++ray)
        {
            if (timers[ray] > previousTimers[ray])
            {
                // A new wait: from 3 to 5, and the flash before it peaked
                // near 128 (frames land within 0.005 of timer 1).
                EXPECT_GE(timers[ray], 3.0f - 1e-4f);
                EXPECT_LE(timers[ray], 5.0f + 1e-4f);
                EXPECT_GE(peak[ray], 126.0f) << "ray " << ray;
                peak[ray] = 0.0f;
                darkSince[ray] = now;
                ++waits[ray];
            }
            EXPECT_LE(alphas[ray], 128.0f);
            if (alphas[ray] > 0.0f && waits[ray] > 0)
            {
                EXPECT_GE(now - darkSince[ray], 1.0f - 1e-3f) << "ray " << ray << " lit too early";
            }
            peak[ray] = std::max(peak[ray], alphas[ray]);
        }
        previousTimers = timers;
    }
    for (size_t ray = 0; ray < 6; ++ray)
        EXPECT_GE(waits[ray], 4) << "ray " << ray << " flashed too seldom in 25 s";
    delete rays;
}

TEST_F(ComponentGodRaysTest, LevelRisesToTimerOneAndNeverLeavesZeroTo128)
{
    const struct
    {
        float timer;
        float maxHighlight;
        int32_t level;
    } cases[] = {
        {1.0f, 2.0f, 128}, {0.5f, 2.0f, 64},  {1.5f, 2.0f, 64}, {0.0f, 2.0f, 0},  {1.99f, 2.0f, 1},
        {2.0f, 2.0f, 0},   {1.0f, 1.0f, 0},   {0.5f, 1.0f, 64}, {-0.5f, 2.0f, 0}, {1.0f, 0.0f, 0},
        // A highlight past two seconds: the curve turns negative there.
        {2.5f, 4.0f, 0},   {3.9f, 4.0f, 0},   {2.01f, 3.0f, 0}, {40.0f, 50.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComponentGodRays::LevelAt(c.timer, c.maxHighlight), c.level)
            << "timer " << c.timer << ", highlight " << c.maxHighlight;

    // In a running component, a ray waiting at timer 3.5 of a highlight of
    // 4 is dark, not a wrapped byte.
    ComponentGodRays* rays = Rays(3, 4.0f, 3.0f, 0.0f, 255);
    ASSERT_NE(rays, nullptr);
    // Timers 3.5, 3, 2.5, 2, 1.5, 1.
    for (float expected : {0.0f, 0.0f, 0.0f, 0.0f, 64.0f, 128.0f})
    {
        Step(0.5f);
        EXPECT_EQ(Alphas(rays), std::vector<float>(3, expected)) << "timer " << rays->GetTimers()[0];
    }
    delete rays;
}

TEST_F(ComponentGodRaysTest, RayCountsAreHeldFromNoneTo1024)
{
    const struct
    {
        int32_t maxRays;
        size_t rays;
    } cases[] = {{-1, 0}, {-100000, 0}, {INT32_MIN, 0}, {0, 0}, {1, 1}, {1024, 1024}, {1025, 1024}, {INT32_MAX, 1024}};
    for (const auto& c : cases)
    {
        ComponentGodRays* rays = Rays(c.maxRays, 2.0f, 0.0f, 0.0f);
        ASSERT_NE(rays, nullptr);
        EXPECT_EQ(rays->GetRayCount(), static_cast<int32_t>(c.rays)) << c.maxRays;
        EXPECT_EQ(rays->GetTimers().size(), c.rays) << c.maxRays;
        EXPECT_EQ(rays->GetVertices().size(), c.rays * 3) << c.maxRays;
        // Updating and drawing any count is safe.
        Step(1.0f);
        UIManager::GetInstance().DrawLayer(1, 0, true, false);
        delete rays;
    }
}

TEST_F(ComponentGodRaysTest, CountChangesRebuildHighlightAndSpreadChangesRestartTimersMovesRebuild)
{
    ComponentGodRays* rays = Rays(4, 2.0f, 3.0f, 0.0f, 255);
    ASSERT_NE(rays, nullptr);
    Step(1.0f);
    ASSERT_EQ(Alphas(rays), std::vector<float>(4, 128.0f));

    // A new wait alone changes nothing yet.
    rays->SetMinWaitTime(10.0f);
    EXPECT_EQ(rays->GetTimers(), std::vector<float>(4, 1.0f));
    // A new highlight or spread restarts every timer from the highlight.
    rays->SetMaxHighlight(1.5f);
    EXPECT_EQ(rays->GetTimers(), std::vector<float>(4, 1.5f));
    rays->SetWaitDiff(1.0f);
    for (float timer : rays->GetTimers())
    {
        EXPECT_GE(timer, 1.5f);
        EXPECT_LE(timer, 2.5f);
    }

    // A new count: new arrays, new rays, new timers.
    rays->SetMaxRays(7);
    EXPECT_EQ(rays->GetTimers().size(), 7u);
    EXPECT_EQ(rays->GetVertices().size(), 21u);
    EXPECT_EQ(Angles(rays).size(), 7u);
    rays->SetMaxRays(-3);
    EXPECT_TRUE(rays->GetTimers().empty());
    EXPECT_TRUE(rays->GetVertices().empty());
    rays->SetMaxRays(5);

    // A move (its own, or by its parent) builds the rays around the new place.
    rays->SetPosition({600.0f, 200.0f, 0.0f});
    Step(0.0f);
    for (const Pelvane::MeshVertex& tip : {rays->GetVertices()[0], rays->GetVertices()[12]})
        EXPECT_NEAR(PolarOf(tip, 1.0f / 3.0f, 600.0f, 200.0f).radius, 1.0f, 1e-3f);
    auto* parent = static_cast<KestUI::ComponentVisual*>(UIManager::GetInstance().CreateByType("ComponentVisual"));
    ASSERT_NE(parent, nullptr);
    rays->GetParent()->AddChild(parent);
    parent->AddChild(rays);
    parent->FinishLoading();
    parent->SetPosition({-100.0f, 50.0f, 0.0f});
    Step(0.0f);
    EXPECT_NEAR(PolarOf(rays->GetVertices()[0], 1.0f / 3.0f, 500.0f, 250.0f).radius, 1.0f, 1e-3f);
}

TEST_F(ComponentGodRaysTest, ALitRayShowsHalfWhiteOverBlackAndDarkRaysShowNothing)
{
    ComponentGodRays* rays = Rays(3, 2.0f, 3.0f, 0.0f, 255);
    ASSERT_NE(rays, nullptr);
    const std::vector<float> angles = Angles(rays);
    // Halfway along each ray, on its middle line; and halfway between the
    // rays, where nothing is drawn.
    auto along = [](float angle) {
        const float reach = 2.0f / 3.0f;
        return std::pair<int, int>{static_cast<int>(std::lround(kCentreX + kWidth * reach * std::cos(angle))),
                                   static_cast<int>(std::lround(kCentreY + kHeight * reach * std::sin(angle)))};
    };
    auto draw = [&] {
        Clear();
        UIManager::GetInstance().DrawLayer(1, 0, true, false);
        ReadBack();
    };

    Step(1.0f); // timer 1: alpha 128
    draw();
    for (float angle : angles)
    {
        const auto [x, y] = along(angle);
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            continue;
        const UITestSupport::RGB seen = At(x, y);
        for (uint8_t channel : seen)
            EXPECT_NEAR(channel, 128, 2) << "ray at " << angle << ": " << x << ", " << y;
        const auto [bx, by] = along(angle - 0.05f);
        if (bx >= 0 && by >= 0 && bx < kWidth && by < kHeight)
        {
            EXPECT_EQ(At(bx, by), UITestSupport::kBlack) << "beside the ray at " << angle;
        }
    }
    EXPECT_EQ(At(static_cast<int>(kCentreX), static_cast<int>(kCentreY)), UITestSupport::kBlack)
        << "the rays start away from their centre";

    Step(1.0f); // timer 0: a new wait, dark
    draw();
    for (float angle : angles)
    {
        const auto [x, y] = along(angle);
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
        {
            EXPECT_EQ(At(x, y), UITestSupport::kBlack);
        }
    }
}

} // namespace
