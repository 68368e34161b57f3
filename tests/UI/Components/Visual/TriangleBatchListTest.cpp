/*
 * Checks that fans and triangle lists end up in one array of independent triangles, split into
 * runs that share a texture and blend mode. Fan numbers its vertices through x and Xs reads those
 * numbers back, so the expected order can be written as plain lists.
 */
#include "UI/Components/Visual/TriangleBatchList.h"

#include "support/Graphics/TestTexture.h"

#include <gtest/gtest.h>

#include <vector>

using KestUI::TriangleBatchList;
using Pelvane::MeshVertex;
using Pelvane::SmartPtr;
using Pelvane::Texture;

namespace
{

// n vertices whose x is their index, so triangles can be read back.
std::vector<MeshVertex> Fan(size_t n, float first = 0)
{
    std::vector<MeshVertex> fan(n, MeshVertex{});
    for (size_t i = 0; i < n; ++i)
        fan[i].position[0] = first + static_cast<float>(i);
    return fan;
}

std::vector<float> Xs(const std::vector<MeshVertex>& vertices)
{
    std::vector<float> xs;
    for (const MeshVertex& v : vertices)
        xs.push_back(v.position[0]);
    return xs;
}

} // namespace

TEST(TriangleBatchListTest, FansBecomeIndependentTrianglesInMergedRuns)
{
    SmartPtr<Texture> frame(new TestTexture);
    SmartPtr<Texture> other(new TestTexture);
    TriangleBatchList list;

    list.AddTriangleFan(Fan(4), frame, 0);
    EXPECT_EQ(Xs(list.GetVertices()), (std::vector<float>{0, 1, 2, 0, 2, 3}));
    list.AddTriangleFan(Fan(4, 10), frame, 0);
    ASSERT_EQ(list.GetRuns().size(), 1u);
    // A fan of n vertices becomes 3 * (n - 2), so two fans of four give 6 + 6 = 12.
    EXPECT_EQ(list.GetRuns()[0].vertexCount, 12u);

    // Another texture or another blend mode opens a new run.
    list.AddTriangleFan(Fan(3, 20), other, 0);
    list.AddTriangleFan(Fan(3, 30), other, 1);
    list.AddTriangles(Fan(6, 40).data(), 2, other, 1);
    ASSERT_EQ(list.GetRuns().size(), 3u);
    EXPECT_EQ(list.GetRuns()[1].firstVertex, 12u);
    EXPECT_EQ(list.GetRuns()[1].vertexCount, 3u);
    EXPECT_EQ(list.GetRuns()[2].firstVertex, 15u);
    // The second argument of AddTriangles counts triangles: the fan's 3 vertices and 2 * 3 more
    // make 9, starting at 12 + 3 = 15.
    EXPECT_EQ(list.GetRuns()[2].vertexCount, 9u);
    EXPECT_EQ(list.GetRuns()[2].texture.Get(), other.Get());

    // Nothing to triangulate adds no run.
    list.AddTriangleFan(Fan(2), frame, 0);
    list.AddTriangleFan(std::vector<MeshVertex>{}, frame, 0);
    list.AddTriangles(nullptr, 0, frame, 0);
    EXPECT_EQ(list.GetRuns().size(), 3u);
    // 12 + 3 + 9 = 24, so the empty calls added no vertices either.
    EXPECT_EQ(list.GetVertices().size(), 24u);

    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.GetVertices().empty());
}
