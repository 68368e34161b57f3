// The drawing material of one part of a scene model instance: a copy of the
// part's material that loads its textures, builds its program and owns the
// part's GPU vertex and index buffers.
//
// The buffers are made at the first draw: the mesh's vertices in the core
// layout and its eight triangle orders in one index buffer, so that a draw
// from another octant only starts at another offset. A mesh whose indices
// reach past its vertices is refused (logged, never drawn) until the
// material is invalidated. Losing the GL context drops the buffers and the
// program; the next draw makes them again. Main thread only.
#pragma once

#include "Render/Device/RenderResource.h"
#include "Render/Scene/CoreMaterial.h"
#include "Render/Scene/SceneDraw.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

struct SceneModelInstancePart;

class SkinnedCoreMaterial : public CoreMaterial, public RenderResource
{
public:
    // Copies source's settings, textures and texture names included.
    explicit SkinnedCoreMaterial(const MeshMaterial& source);
    ~SkinnedCoreMaterial() override;

    // Looks up the diffuse and toon textures by name (empty or "none": no
    // texture), then builds the program.
    void LoadTextures() override;
    // Collects the features and, when they changed, requests the program.
    bool BuildProgram() override;

    // Forgets the GPU data and marks the features for collecting again.
    void Invalidate();
    bool Rebuild() { return BuildProgram(); }

    void OnResourceLost() override;
    void OnResourceRestored() override { BuildProgram(); }

    // Draws the part in pass 0 while the context has drawing enabled.
    void DrawHook(int32_t pass, SceneDrawContext& context, const SceneDrawRecord& record);

    // Makes the buffers when they are not made yet; true when the part has
    // them (and may be drawn).
    bool PrepareGPUData(SceneDrawContext& context);
    void ReleaseGPUData();
    void DrawPart(SceneDrawContext& context, const SceneDrawRecord& record);

    // Set by the scene; null once the part has let the material go.
    SceneModelInstancePart* sourcePart = nullptr;
    // Twelve floats a vertex, in the core layout.
    std::vector<float> vertices;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint8_t gpuDataBuilt = 0;

    uint32_t GetIndicesPerOrder() const { return indicesPerOrder; }

private:
    // What the last PrepareGPUData found: the mesh is drawn only when set.
    bool drawable = false;
    uint32_t indicesPerOrder = 0;
    uint32_t vertexBytes = 0;
    uint32_t orderBytes = 0;
    bool reportedNoProgram = false;
};

} // namespace Pelvane
