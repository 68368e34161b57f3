// Scene models without GL: the triangle orders, the generated sphere, the
// vertex layout of the core material, instances and the scene's list.
#include "Render/Collision/CollisionSphere.h"
#include "Render/Scene/CodeGenSphere.h"
#include "Render/Scene/CoreMaterial.h"
#include "Render/Scene/Scene.h"
#include "Render/Scene/SceneModel.h"
#include "Render/Scene/SceneModelInstance.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using namespace Pelvane;

namespace
{

// Normal, texture coordinates and colour are the same for every vertex, so the tests that use it
// differ by position alone.
SceneVertex At(float x, float y, float z)
{
    return SceneVertex{{x, y, z}, {0, 0, 1}, {0, 0}, {255, 255, 255, 255}};
}

// Two triangles, the first around (0, 0, 5), the second around (0, 0, -5).
SceneMesh TwoTriangles()
{
    // The orders stay empty here, so BuildTriangleOrders has to take the vertices three at a time
    // as plain triangles: 0, 1, 2 and 3, 4, 5.
    SceneMesh mesh;
    mesh.vertices = {At(0, 0, 5), At(1, 0, 5), At(0, 1, 5), At(0, 0, -5), At(1, 0, -5), At(0, 1, -5)};
    return mesh;
}

std::tuple<int, int, int> Indices(const SceneTriangle& t)
{
    return {t.index[0], t.index[1], t.index[2]};
}

} // namespace

TEST(SceneMesh, PlainTrianglesFillEveryOrderSortedAlongItsCorner)
{
    SceneMesh mesh = TwoTriangles();
    ASSERT_TRUE(mesh.BuildTriangleOrders());
    ASSERT_EQ(mesh.faceCentres.size(), 2u);
    EXPECT_FLOAT_EQ(mesh.faceCentres[0].z, 5.0f);
    // The x values of the second triangle's corners are 0, 1 and 0, which average to 1/3.
    EXPECT_FLOAT_EQ(mesh.faceCentres[1].x, 1.0f / 3.0f);
    // Both centres share x and y (1/3 each), so the sign of the corner's z alone settles each
    // order. Along (1, 1, 1) the triangles score 5.67 and -4.33, along (1, 1, -1) they score -4.33
    // and 5.67, and the higher score comes first.
    for (uint32_t k = 0; k < SceneMesh::OrderCount; ++k)
    {
        ASSERT_EQ(mesh.orders[k].size(), 2u) << "order " << k;
        // Bit 0 set: the corner's z is negative, so the far side (-5) comes
        // first.
        const bool negativeZ = (k & 1u) != 0;
        EXPECT_EQ(Indices(mesh.orders[k][0]), negativeZ ? std::make_tuple(3, 4, 5) : std::make_tuple(0, 1, 2))
            << "order " << k;
        EXPECT_EQ(Indices(mesh.orders[k][1]), negativeZ ? std::make_tuple(0, 1, 2) : std::make_tuple(3, 4, 5))
            << "order " << k;
    }
}

TEST(SceneMesh, CubeCornersCarryTheirSignsInTheBitsOfTheirNumber)
{
    // Bit 2 stands for x, bit 1 for y and bit 0 for z, set when negative: corner 6 has x and y
    // negative and z positive. SceneOctantFor must invert this numbering, and a zero component
    // leaves its bit clear, as the (0, 0, -1) check below relies on.
    for (uint32_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ(CubeCorner[k].x < 0, (k & 4u) != 0);
        EXPECT_EQ(CubeCorner[k].y < 0, (k & 2u) != 0);
        EXPECT_EQ(CubeCorner[k].z < 0, (k & 1u) != 0);
        EXPECT_EQ(SceneOctantFor(CubeCorner[k]), k);
    }
    // A camera looking down -z draws order 1.
    EXPECT_EQ(SceneOctantFor(Vector3{0, 0, -1}), 1u);
}

TEST(SceneMesh, GivenOrderIsKeptAndAnIndexPastTheVerticesAddsNothingToItsCentre)
{
    SceneMesh mesh = TwoTriangles();
    // Only order 0 is given; the other orders have to be made from its triangles. Index 40 lies
    // past the six vertices, yet it must survive in the order unchanged.
    mesh.orders[0] = {SceneTriangle{{3, 4, 5}}, SceneTriangle{{0, 1, 40}}};
    ASSERT_TRUE(mesh.BuildTriangleOrders());
    // The given triangles, sorted along (1, 1, 1) like every order.
    EXPECT_EQ(Indices(mesh.orders[0][0]), std::make_tuple(0, 1, 40));
    EXPECT_EQ(Indices(mesh.orders[0][1]), std::make_tuple(3, 4, 5));
    // Along (1, 1, -1) the centre of 3, 4, 5 scores 1/3 + 1/3 + 5 = 5.67 and the other one 1/3 -
    // 10/3 = -3, so the order flips.
    EXPECT_EQ(Indices(mesh.orders[1][0]), std::make_tuple(3, 4, 5));
    // (0, 0, 5) + (1, 0, 5) + nothing, divided by 3.
    EXPECT_FLOAT_EQ(mesh.faceCentres[1].z, 10.0f / 3.0f);
    // The centres stay in the order the triangles were given: entry 1 belongs to 0, 1, 40 although
    // the sort moved that triangle to the front of order 0.
    EXPECT_FLOAT_EQ(mesh.faceCentres[1].x, 1.0f / 3.0f);
    for (const auto& order : mesh.orders)
        EXPECT_EQ(order.size(), 2u);
}

TEST(SceneMesh, MoreVerticesThanShortIndicesReachAreRefused)
{
    PelvaneTest::LogCapture log;
    SceneMesh mesh;
    // A refused mesh must be left with every order empty, so that nothing can draw from indices
    // cut down to 16 bits.
    mesh.vertices.assign(SceneMesh::MaxVertices + 3, At(0, 0, 0));
    EXPECT_FALSE(mesh.BuildTriangleOrders());
    for (const auto& order : mesh.orders)
        EXPECT_TRUE(order.empty());
    EXPECT_TRUE(log.Contains("16-bit"));
}

TEST(CodeGenSphere, EightRingsAndSegmentsGiveTheExpectedCounts)
{
    SceneModel model;
    ASSERT_TRUE(CodeGenSphere(model, 1.0f, 8, 8));
    EXPECT_EQ(model.name, "CodeGenSphere");
    ASSERT_EQ(model.meshes.size(), 1u);
    const SceneMesh& mesh = *model.meshes[0];
    // Eight rings make 7 bands of 8 quads, 56 quads in all. Each quad has two triangles with
    // vertices of their own, which gives 112 triangles and 336 vertices.
    EXPECT_EQ(mesh.vertices.size(), 336u);
    for (const auto& order : mesh.orders)
        EXPECT_EQ(order.size(), 112u);
    EXPECT_EQ(mesh.name.Length(), 0u);
    EXPECT_FLOAT_EQ(mesh.material.specularPower, 22.0f);
}

TEST(CodeGenSphere, EveryVertexLiesOnTheSphereWithItsNormalOutward)
{
    // A radius other than 1 tells the normal from the position: a position copied into the normal
    // unscaled would have length 2.5 and fail below.
    const float radius = 2.5f;
    SceneModel model;
    ASSERT_TRUE(CodeGenSphere(model, radius, 8, 8));
    // Collects the distinct texture coordinates. Every quad spans the whole texture, so the 336
    // vertices leave just the four corner pairs.
    std::set<std::pair<float, float>> uvs;
    for (const SceneVertex& v : model.meshes[0]->vertices)
    {
        const float distance = std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                                         v.position[2] * v.position[2]);
        EXPECT_NEAR(distance, radius, 1e-5f);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v.normal[c], v.position[c] / radius, 1e-6f);
        EXPECT_FLOAT_EQ(v.colour[3], 255.0f);
        uvs.insert({v.uv[0], v.uv[1]});
    }
    EXPECT_EQ(uvs, (std::set<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // Ring 0 is the pole at y = -r, whatever the segment: the first corner
    // of every quad of the first band.
    const auto& vertices = model.meshes[0]->vertices;
    // A quad takes six vertices, so j * 6 is the first corner of quad j in the first band.
    for (uint32_t j = 0; j < 8; ++j)
    {
        EXPECT_NEAR(vertices[j * 6].position[0], 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(vertices[j * 6].position[1], -radius);
    }
}

TEST(CodeGenSphere, TwoRingsMakeOneBandOfFlatTriangles)
{
    SceneModel model;
    ASSERT_TRUE(CodeGenSphere(model, 1.0f, 2, 5));
    const SceneMesh& mesh = *model.meshes[0];
    // The two rings are the two poles, so the single band of 5 quads has its 30 vertices on just
    // two points.
    EXPECT_EQ(mesh.vertices.size(), 5u * 6u);
    for (const SceneVertex& v : mesh.vertices)
        EXPECT_NEAR(std::fabs(v.position[1]), 1.0f, 1e-6f) << "a vertex off the poles";
}

TEST(CodeGenSphere, RefusesTooFewRingsOrSegmentsAndTooManyVertices)
{
    struct Case
    {
        uint32_t rings;
        uint32_t segments;
        bool built;
    };
    // 6 x 42 x 260 is 65,520 and 6 x 1 x 10,923 is 65,538. The last case asks for about 25.8
    // billion vertices, a product that does not fit in 32 bits.
    for (const Case& c : {Case{1, 8, false}, Case{8, 1, false}, Case{0, 0, false}, Case{2, 2, true},
                          // 6 x (rings - 1) x segments: 65,520 fits, 65,538 does not.
                          Case{43, 260, true}, Case{2, 10923, false}, Case{65536, 65536, false}})
    {
        // A fresh capture for each case, so a message from an earlier refusal cannot count for a
        // later one.
        PelvaneTest::LogCapture log;
        SceneModel model;
        model.name = "before";
        const bool built = CodeGenSphere(model, 1.0f, c.rings, c.segments);
        EXPECT_EQ(built, c.built) << c.rings << " x " << c.segments;
        EXPECT_EQ(model.meshes.size(), c.built ? 1u : 0u) << c.rings << " x " << c.segments;
        EXPECT_EQ(log.Contains("CodeGenSphere"), !c.built) << c.rings << " x " << c.segments;
    }
}

TEST(CoreMaterial, ReorderedVertexPutsColourBeforeTextureCoordinates)
{
    // Each float holds its own place, counted from 1, so the expected array reads as the mapping:
    // 7 and 8 (texture coordinates) move to the end, and 9 to 12 (colour) move up by two.
    const float source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    float destination[12] = {};
    ReorderCoreVertex(destination, source);
    const float expected[12] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 7, 8};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(destination[i], expected[i]) << "float " << i;
}

TEST(SceneModelInstance, PartsCopyTheirMeshesAndTheInstanceKeepsItsModel)
{
    SmartPtr<SceneModel> model(new SceneModel);
    for (const char* name : {"body", "lid"})
    {
        auto mesh = std::make_unique<SceneMesh>();
        mesh->name = name;
        mesh->material.diffuseTextureName = "skin.tex";
        mesh->material.alphaLevel = 0.5f;
        mesh->local.m[13] = 3.0f;
        model->meshes.push_back(std::move(mesh));
    }
    SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
    // A plain pointer for comparing only; it does not keep the model alive once the reference
    // below is dropped.
    SceneModel* const raw = model.Get();
    model = nullptr;
    // The instance alone keeps the model alive.
    ASSERT_EQ(instance->GetModel().Get(), raw);
    ASSERT_EQ(instance->parts.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const SceneModelInstancePart& part = *instance->parts[i];
        EXPECT_EQ(part.instance, instance.Get());
        EXPECT_EQ(part.index, i);
        EXPECT_EQ(part.name, i == 0 ? "body" : "lid");
        EXPECT_EQ(part.material.diffuseTextureName, "skin.tex");
        EXPECT_FLOAT_EQ(part.material.alphaLevel, 0.5f);
        EXPECT_FLOAT_EQ(part.matrix.m[13], 3.0f);
        // A part has no drawing material until its instance is added to a scene.
        EXPECT_FALSE(part.drawingMaterial);
        EXPECT_EQ(part.flag, 1);
        // Geometry is not copied: the part refers to the model's own mesh, while name, material
        // and matrix were copied above.
        EXPECT_EQ(part.GetMesh(), raw->meshes[i].get());
    }
}

TEST(Scene, RemovingTakesTheFirstEntryAndAnAbsentOneIsIgnored)
{
    Scene scene;
    // An instance can be made without a model, which is enough to test the list and needs no GL.
    SmartPtr<SceneModelInstance> a = CreateSceneModelInstance(nullptr);
    SmartPtr<SceneModelInstance> b = CreateSceneModelInstance(nullptr);
    scene.AddInstance(a);
    scene.AddInstance(b);
    scene.AddInstance(a);
    // The second add of a is ignored, so the list holds a and b rather than three entries.
    ASSERT_EQ(scene.GetInstances().size(), 2u);
    scene.RemoveInstance(a.Get());
    ASSERT_EQ(scene.GetInstances().size(), 1u);
    EXPECT_EQ(scene.GetInstances()[0].Get(), b.Get());
    scene.RemoveInstance(a.Get());
    EXPECT_EQ(scene.GetInstances().size(), 1u);
}
