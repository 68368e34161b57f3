// Scene models: a second model path beside Model, drawn with the core
// material. A SceneModel is a named list of SceneMesh triangle lists; each
// mesh has its own material and holds its triangles in eight orders, one per
// octant of viewing directions, so that a transparent mesh is drawn back to
// front from any side by choosing an order rather than sorting.
//
// Models are reference-counted: the instances placed in a scene hold theirs.
// Main thread only.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Math/Vector3.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Models/MeshMaterial.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

// Twelve floats: position, normal, texture coordinates u and v, colour
// red, green, blue, alpha (255.0 is full).
struct SceneVertex
{
    float position[3];
    float normal[3];
    float uv[2];
    float colour[4];
};
static_assert(sizeof(SceneVertex) == 48, "a scene vertex is twelve floats");

struct SceneTriangle
{
    uint16_t index[3];
};

struct SceneMeshBounds
{
    float minimum[3] = {1e9f, 1e9f, 1e9f};
    float maximum[3] = {-1e9f, -1e9f, -1e9f};
    float extra[6] = {};
    // Carried along with the bounds; nothing reads them.
    uint8_t reservedFlag = 0;
    uint16_t reservedWord = 0;
    uint8_t reservedMask = 255;
    uint8_t reservedEnabled = 1;
};

// The viewing directions of the eight triangle orders. Bit 2 of k is the
// sign of x, bit 1 of y, bit 0 of z (a set bit is negative).
inline constexpr Vector3 CubeCorner[8] = {
    {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1},
};

// The order to draw in, back to front, for a viewer looking along
// direction: the corner with the same signs (a zero counts as positive).
uint32_t SceneOctantFor(const Vector3& direction);

class SceneMesh
{
public:
    static constexpr uint32_t OrderCount = 8;
    // Triangle indices are 16-bit: a mesh has at most this many vertices.
    static constexpr uint32_t MaxVertices = 65535;

    SceneMesh() = default;

    // When the first order is empty, fills all eight with the vertices taken
    // as plain triangles (0, 1, 2), (3, 4, 5), ...; then computes the face
    // centres and sorts order k by decreasing distance along CubeCorner[k].
    // A mesh with more vertices than 16-bit indices reach is refused: the
    // orders stay empty and the answer is false (logged).
    bool BuildTriangleOrders();

    uint32_t GetTriangleCount() const { return static_cast<uint32_t>(orders[0].size()); }

    std::vector<Vector3> faceCentres;
    std::array<std::vector<SceneTriangle>, OrderCount> orders;
    std::vector<SceneVertex> vertices;
    SceneMeshBounds bounds;
    AsciiString name;
    MeshMaterial material;
    Matrix4 local = Matrix4::Identity();
};

class SceneModel : public virtual __ReferenceCounterData
{
public:
    SceneModel() = default;
    ~SceneModel() override = default;

    SceneModel(const SceneModel&) = delete;
    SceneModel& operator=(const SceneModel&) = delete;

    AsciiString name;
    std::vector<std::unique_ptr<SceneMesh>> meshes;
    uint8_t flag = 0;
};

} // namespace Pelvane
