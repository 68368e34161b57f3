// The fruit's shadow quads as the batch collects them: the whole fruit's and
// the halves' shadows with their opacities, where they lie in each mode,
// and a batch that fills up.
#include "Game/Session/Objects/Fruit.h"

#include "Game/Session/Core/GameWork.h"
#include "Render/Models/MeshVertex.h"

#include <gtest/gtest.h>

#include <vector>

using Pelvane::MeshVertex;
using Pelvane::Vector3;

namespace
{

// One shadow quad read back from its six vertices.
struct ShadowQuad
{
    float x, y, half, opacity;
};

std::vector<ShadowQuad> Shadows(const Fruit& fruit)
{
    std::vector<MeshVertex> batch(Fruit::kShadowBatchVertices);
    MeshVertex* cursor = batch.data();
    int32_t quads = 0;
    Fruit::AddShadow(&fruit, cursor, &quads);
    EXPECT_EQ(cursor - batch.data(), quads * 6);
    std::vector<ShadowQuad> out;
    for (int32_t q = 0; q < quads; ++q)
    {
        const MeshVertex* v = &batch[static_cast<size_t>(q) * 6];
        // Vertices 0 and 4 are the lower left and upper right corners.
        out.push_back({(v[0].position[0] + v[4].position[0]) * 0.5f, (v[0].position[1] + v[4].position[1]) * 0.5f,
                       (v[4].position[0] - v[0].position[0]) * 0.5f, v[0].colour[3]});
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(v[i].position[2], -5000.0f);
            EXPECT_EQ(v[i].colour[0], 255.0f);
        }
    }
    return out;
}

class FruitShadowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game_work.Reset();
        fruit.position = Vector3{100.0f, 50.0f, 0.0f};
        fruit.half1Position = Vector3{110.0f, 40.0f, 0.0f};
        fruit.scale = Vector3{0.5f, 0.5f, 0.5f};
        fruit.owner = 1;
    }

    void TearDown() override { game_work.Reset(); }

    Fruit fruit;
};

TEST_F(FruitShadowTest, TheWholeShadowFadesOutAsTheHalvesShadowsFadeIn)
{
    // Whole: half-size 82 x scale, 230 x (1 - alpha), 0.65 of its size
    // below. Halves: 50 x scale, 100 x alpha, 0.45 below and half a size
    // along each half's z axis (unturned: none in x and y).
    struct Case
    {
        float alpha;
        std::vector<ShadowQuad> expected;
    };
    const Case cases[] = {
        {0.0f, {{100.0f, 50.0f - 0.65f * 41.0f, 41.0f, 230.0f}}},
        {1.0f, {{100.0f, 50.0f - 0.45f * 25.0f, 25.0f, 100.0f}, {110.0f, 40.0f - 0.45f * 25.0f, 25.0f, 100.0f}}},
        {0.5f,
         {{100.0f, 50.0f - 0.65f * 41.0f, 41.0f, 115.0f},
          {100.0f, 50.0f - 0.45f * 25.0f, 25.0f, 50.0f},
          {110.0f, 40.0f - 0.45f * 25.0f, 25.0f, 50.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        fruit.alpha = c.alpha;
        const std::vector<ShadowQuad> quads = Shadows(fruit);
        ASSERT_EQ(quads.size(), c.expected.size());
        for (size_t i = 0; i < quads.size(); ++i)
        {
            EXPECT_NEAR(quads[i].x, c.expected[i].x, 1e-3f) << i;
            EXPECT_NEAR(quads[i].y, c.expected[i].y, 1e-3f) << i;
            EXPECT_NEAR(quads[i].half, c.expected[i].half, 1e-3f) << i;
            EXPECT_EQ(quads[i].opacity, c.expected[i].opacity) << i;
        }
    }
}

TEST_F(FruitShadowTest, AHalfShadowLeansAlongItsHalfsAxis)
{
    // Half 0 turned a quarter about y: its z axis (the third row of its
    // rotation) points along -x, and its shadow moves half a size that way.
    const float h = 0.70710678f;
    fruit.orientation[0] = Pelvane::Quaternion{0.0f, h, 0.0f, h};
    fruit.alpha = 1.0f;
    const std::vector<ShadowQuad> quads = Shadows(fruit);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[0].x, 100.0f - 12.5f, 1e-3f);
    EXPECT_NEAR(quads[1].x, 110.0f, 1e-3f);
}

TEST_F(FruitShadowTest, LocalVersusShadowsLieOutwards)
{
    struct Case
    {
        int32_t mode;
        int32_t owner;
        int32_t toyState;
        float x;
        float dx, dy; // the whole shadow's offset in sizes
    };
    const Case cases[] = {
        {0, 1, 0, 30.0f, 0.0f, -0.65f},   // normal play: below
        {5, 1, 0, 30.0f, 0.65f, 0.0f},    // local versus, right half: to the right
        {5, 2, 0, 20.0f, 0.65f, 0.0f},
        {5, 1, 0, -20.0f, -0.65f, 0.0f},  // left half: to the left
        {5, 1, 0, -10.0f, -0.325f, 0.0f}, // nearer the middle: partly
        {5, 1, 0, 0.0f, 0.0f, -0.65f},    // in the middle: below
        {5, 0, 0, 30.0f, 0.0f, -0.65f},   // nobody's fruit: below
        {6, 1, 0, 30.0f, 0.0f, -0.65f},   // online versus: below
        {7, 1, 1, 30.0f, 0.0f, 0.0f},     // toy versus, its state turns it off
        {7, 1, 2, 30.0f, 0.65f, 0.0f},
        {7, 1, 2, -30.0f, 0.0f, 0.0f},
    };
    fruit.alpha = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " owner " << c.owner << " x " << c.x);
        game_work.gameMode = c.mode;
        game_work.toyVersusState = c.toyState;
        fruit.owner = c.owner;
        fruit.position = Vector3{c.x, 0.0f, 0.0f};
        const std::vector<ShadowQuad> quads = Shadows(fruit);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_NEAR(quads[0].x, c.x + c.dx * 41.0f, 1e-3f);
        EXPECT_NEAR(quads[0].y, c.dy * 41.0f, 1e-3f);
    }
}

TEST_F(FruitShadowTest, AFullBatchLeavesTheRestOut)
{
    // Fruit being cut add three quads each: 30 of them would need 90 quads,
    // 540 vertices; the batch holds 85 and nothing is written past it.
    fruit.alpha = 0.5f;
    std::vector<MeshVertex> batch(Fruit::kShadowBatchVertices);
    MeshVertex* cursor = batch.data();
    int32_t quads = 0;
    for (int i = 0; i < 30; ++i)
        Fruit::AddShadow(&fruit, cursor, &quads);
    EXPECT_EQ(quads, Fruit::kShadowBatchQuads);
    EXPECT_EQ(quads, 85);
    EXPECT_EQ(cursor - batch.data(), 85 * 6);
}

} // namespace
