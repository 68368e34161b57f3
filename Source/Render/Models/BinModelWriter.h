// Writes ".binmodel" files: the counterpart of BinModelReader.
//
// Values are given as the reader returns them: v in texture space (written
// as 1 - v), vertex colours from 0 to 1 (the reader multiplies by 255),
// material colours from 0 to 1 and levels in percent.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

struct BinModelVertex
{
    float position[3];
    float normal[3];
    float uv[2];
    float colour[4];
};

struct BinModelMaterial
{
    AsciiString name;
    float diffuse[3] = {1, 1, 1};
    float ambient[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float ambientLevel = 100.0f;
    float specularLevel = 100.0f;
    float glossLevel = 1.0f;
    float alpha = 1.0f;
    AsciiString diffuseTexture; // empty: none
};

struct BinModelMesh
{
    AsciiString name;
    float basis[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    BinModelMaterial material;
    std::vector<uint16_t> indexes; // a triangle list
    std::vector<BinModelVertex> vertices;
};

std::vector<uint8_t> WriteBinModel(const std::vector<BinModelMesh>& meshes);

} // namespace Pelvane
