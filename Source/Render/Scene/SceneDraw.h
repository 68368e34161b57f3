// What one scene draw hands to each part it draws: the context (camera,
// lights, statistics) and, per instance, the draw record (world matrix and
// the triangle order to use).
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Math/Vector3.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <cstdint>

namespace Pelvane
{

// The scene's light. The nine coefficients of the diffuse lighting are
// second-order spherical harmonics in the order L00, L1-1, L10, L11, L2-2,
// L2-1, L20, L21, L22 (null: no image-based light reaches the programs).
struct SceneLighting
{
    float ambientScale = 1.0f;
    // Bound wherever a material has no texture of its own.
    SmartPtr<Texture> defaultTexture;
    SmartPtr<Texture> skymapTexture;
    const Vector3* diffuseCoefficients = nullptr;
};

struct SceneDrawStatistics
{
    uint32_t trianglesDrawn = 0;
    uint32_t indicesDrawn = 0;
    uint32_t drawCalls = 0;
    uint32_t programChanges = 0;
    uint32_t vertexBytesDrawn = 0;
    uint32_t indexBytesDrawn = 0;
    uint32_t vertexBytesUploaded = 0;
    uint32_t indexBytesUploaded = 0;
    uint32_t vertexBuffersCreated = 0;
    uint32_t indexBuffersCreated = 0;
    uint32_t partsDrawn = 0;
};

struct SceneDrawContext
{
    uint8_t drawEnabled = 1;
    SceneDrawStatistics statistics;
    Vector3 eyePosition{0.0f, 0.0f, 0.0f};
    // The way the camera looks; it also picks the triangle order.
    Vector3 eyeDirection{0.0f, 0.0f, -1.0f};
    // The way the light travels; the toon direction is its negation.
    Vector3 lightDirection{0.0f, 0.0f, -1.0f};
    Vector3 specularDirection{0.0f, 0.0f, 1.0f};
    Matrix4 view = Matrix4::Identity();
    Matrix4 projection = Matrix4::Identity();
    const SceneLighting* lighting = nullptr;
};

struct SceneDrawRecord
{
    // Its translation row is the model's origin.
    Matrix4 world = Matrix4::Identity();
    // 0 to 7: the triangle order drawn.
    uint32_t octant = 0;
};

} // namespace Pelvane
