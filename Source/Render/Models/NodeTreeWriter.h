// Writes ".mmd" files: the counterpart of NodeTreeReader. The model record
// with its bones and inline meshes goes into the root node; every material
// and geometry is a child node of the root, textures and parameter lists
// children of their material.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Render/Models/Mesh.h"
#include "Render/Models/Skeleton.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

struct NodeTreeParameter
{
    uint32_t type = 10;  // 8 string, 10 floats, 19/20 unsigned integers
    uint32_t count = 1;
    AsciiString name;
    AsciiString text;           // type 8
    std::vector<float> floats;  // type 10
    std::vector<uint32_t> ints; // types 19, 20
};

struct NodeTreeMaterial
{
    AsciiString name;
    AsciiString textureLabel;
    AsciiString textureFile; // empty: no texture node
    uint32_t ambient = 0;    // packed RGBA bytes, red lowest
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0;
    float specularStrength = 1.0f;
    std::vector<NodeTreeParameter> parameters; // empty: no list node
};

struct NodeTreeGeometry
{
    uint16_t material = 0;
    uint8_t indexFlags = 0x21; // 16-bit triangle list
    std::vector<uint32_t> indexes;
    uint8_t skipWords = 0;
    uint32_t format = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertexBytes;
};

struct NodeTreeMesh
{
    AsciiString name;
    std::vector<MeshBoundsRecord> bounds;
    std::vector<NodeTreeMaterial> materials;
    std::vector<NodeTreeGeometry> geometries;
};

struct NodeTreeModel
{
    AsciiString name;
    std::vector<Bone> bones;
    std::vector<NodeTreeMesh> meshes;
};

std::vector<uint8_t> WriteNodeTreeModel(const NodeTreeModel& model);

} // namespace Pelvane
