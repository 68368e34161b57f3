/*
 * Checks how polygons become shared meshes. The registry hands out one arena per key id, building
 * its mesh from the first polygon seen with that id, and later calls return the same arena without
 * looking at the new polygon's points. A mesh keeps vertices, a point-to-index map and a base
 * variant holding the indices, and it tells registered listeners when it is rebuilt.
 */
#include "Picture/Outline/ArenaMesh.h"
#include "Picture/Outline/GeometryArena.h"
#include "Picture/Outline/GeometryArenaRegistry.h"
#include "Picture/Outline/TexturePolygon.h"

#include <gtest/gtest.h>

using namespace Pelvane;

namespace
{
class Polygon : public TexturePolygon
{
public:
    explicit Polygon(uint32_t id) : keyId(id) {}
    uint32_t GetKeyId() const override { return keyId; }
    uint32_t keyId;
};

class GeometryArenaTest : public testing::Test
{
protected:
    // The registry is shared by the whole process, so arenas left behind would answer for the same
    // ids in a later test.
    void TearDown() override { GeometryArenaRegistry::GetInstance().Clear(); }
    GeometryArenaRegistry& registry = GeometryArenaRegistry::GetInstance();
};
} // namespace

TEST_F(GeometryArenaTest, BaseMeshSharesRepeatedPointsAndCopiesIndicesAndValue)
{
    Polygon key(7);
    // Point 3 repeats point 0 but stays in the vertices, so the polygon's indices remain valid
    // unchanged: 4 vertices, 3 map entries.
    key.points = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    key.indices = {0, 1, 2, 3, 1, 2};
    key.value = 0xABCD;
    ArenaMesh* mesh = registry.GetArena(key)->GetMesh();
    ASSERT_EQ(mesh->vertices.size(), 4u);
    EXPECT_EQ(mesh->vertices[2].x, 1.0f);
    // The repeated point keeps its last index.
    EXPECT_EQ(mesh->vertexIndex.size(), 3u);
    EXPECT_EQ(mesh->vertexIndex.at(ArenaMesh::KeyOf({0, 0})), 3u);
    ArenaMeshVariant* base = mesh->GetBaseVariant();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(base->indices.begin(), base->indices.end()), key.indices);
    EXPECT_EQ(base->vertexCount, 4u);
    EXPECT_EQ(base->value, 0xABCDu);
    EXPECT_EQ(base->next, nullptr);
    for (ArenaMeshVariant* slot : mesh->slots)
        EXPECT_EQ(slot, base);
    EXPECT_FALSE(mesh->updating);
    EXPECT_FALSE(mesh->changePending);
}

TEST_F(GeometryArenaTest, OneArenaPerKeyIdUntilCleared)
{
    Polygon first(5), sameId(5), other(6);
    first.points = {{0, 0}, {1, 1}, {2, 0}};
    // With one point here against three above, the vertex count shows whose mesh came back.
    sameId.points = {{9, 9}};
    GeometryArena* arena = registry.GetArena(first);
    EXPECT_EQ(registry.GetArena(first), arena);
    // Same id: the first polygon's mesh, whatever the second holds.
    EXPECT_EQ(registry.GetArena(sameId), arena);
    EXPECT_EQ(arena->GetMesh()->vertices.size(), 3u);
    EXPECT_NE(registry.GetArena(other), arena);
    EXPECT_EQ(registry.GetCount(), 2u);

    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0u);
    // Pointers from before Clear must not be used again; the new arena could even have the old
    // address, so the test looks at the vertex count instead.
    GeometryArena* fresh = registry.GetArena(sameId);
    EXPECT_EQ(fresh->GetMesh()->vertices.size(), 1u);
}

TEST_F(GeometryArenaTest, EmptyPolygonGivesEmptyVerticesAndIndicesAsGiven)
{
    Polygon key(1);
    // Indices are copied without being checked against the vertex count.
    key.indices = {0, 1, 2};
    ArenaMesh* mesh = registry.GetArena(key)->GetMesh();
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_EQ(mesh->GetBaseVariant()->indices.size(), 3u);
    EXPECT_EQ(mesh->GetBaseVariant()->vertexCount, 0u);
}

TEST_F(GeometryArenaTest, RebuildingTellsListenersWithTheMesh)
{
    Polygon key(3);
    key.points = {{0, 0}};
    ArenaMesh* mesh = registry.GetArena(key)->GetMesh();
    struct Listener
    {
        void Changed(ArenaMesh* m)
        {
            seen = m;
            ++calls;
        }
        ArenaMesh* seen = nullptr;
        int calls = 0;
    } listener;
    mesh->changedEvent.Register(Delegate1<void, ArenaMesh*>(&listener, &Listener::Changed));
    key.points = {{0, 0}, {1, 0}};
    // GetArena would return the existing mesh for id 3, so new points need a direct rebuild. The
    // listener registered after the first build and therefore counts one call.
    mesh->BuildBase(key);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.seen, mesh);
    EXPECT_EQ(mesh->vertices.size(), 2u);
}
