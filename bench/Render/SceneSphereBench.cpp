// The collision spheres' debug models: 100 spheres of one shared model drawn
// through a scene, the view turning every frame. The scene draws each sphere
// from the triangle order of the view's octant, an offset into the index
// buffer made once; the reference sorts each sphere's triangles along the
// view and uploads the indices before every draw, as a scene without the
// eight orders would have to. Same program, same buffers, same draws.
#include "support/Graphics/GLTestContext.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Collision/CollisionSphere.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Scene/Scene.h"
#include "Render/Scene/SkinnedCoreMaterial.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kSpheres = 100;

const Vector3 kLight[9] = {{0.6f, 0.6f, 0.6f}, {0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}};

struct Rig
{
    Rig()
    {
        gl = GLTestContext::Get();
        if (gl == nullptr)
            return;
        auto* data = new NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        for (int i = 0; i < kSpheres; ++i)
        {
            auto sphere = std::make_unique<CollisionSphere>();
            sphere->position = Vector3{static_cast<float>(i % 10) * 0.2f - 0.9f, static_cast<float>(i / 10) * 0.2f - 0.9f,
                                       0.0f};
            sphere->radius = 0.09f;
            sphere->ShowDebugModel(&scene);
            spheres.push_back(std::move(sphere));
        }
        lighting.diffuseCoefficients = kLight;
        context.lighting = &lighting;
        // Depth from -1 to 1 as z runs from 1 to -1.
        context.projection.m[10] = -1.0f;
    }

    // The frame's view: turning about y and x, so that every octant comes.
    void Turn(int frame)
    {
        const float a = 0.37f * static_cast<float>(frame);
        context.eyeDirection = Vector3{std::sin(a), 0.5f * std::cos(1.3f * a), -std::cos(a)};
        for (auto& sphere : spheres)
            sphere->DebugDraw();
    }

    GLTestContext* gl = nullptr;
    Scene scene;
    std::vector<std::unique_ptr<CollisionSphere>> spheres;
    SceneLighting lighting;
    SceneDrawContext context;
};

Rig& GetRig()
{
    static Rig rig;
    return rig;
}

void BM_DebugSpheresByOctantOffset(benchmark::State& state)
{
    Rig& rig = GetRig();
    if (rig.gl == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.Turn(frame++);
        rig.scene.Draw(rig.context);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_DebugSpheresByOctantOffset)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DebugSpheresSortedAndUploadedEachFrame(benchmark::State& state)
{
    Rig& rig = GetRig();
    if (rig.gl == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    const SceneMesh& mesh = *CollisionSphere::GetDebugSphereModel()->meshes[0];
    const std::vector<SceneTriangle>& triangles = mesh.orders[0];
    std::vector<uint32_t> sequence(triangles.size());
    std::vector<float> distance(triangles.size());
    std::vector<uint16_t> indices(triangles.size() * 3);
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.Turn(frame++);
        const Vector3& view = rig.context.eyeDirection;
        for (const auto& instance : rig.scene.GetInstances())
        {
            SkinnedCoreMaterial& material = *instance->parts[0]->drawingMaterial;
            // Back to front along the view, in the sphere's own turn.
            const Matrix4& w = instance->world;
            const Vector3 local{w.m[0] * view.x + w.m[1] * view.y + w.m[2] * view.z,
                                w.m[4] * view.x + w.m[5] * view.y + w.m[6] * view.z,
                                w.m[8] * view.x + w.m[9] * view.y + w.m[10] * view.z};
            for (size_t t = 0; t < triangles.size(); ++t)
                distance[t] = mesh.faceCentres[t].x * local.x + mesh.faceCentres[t].y * local.y +
                              mesh.faceCentres[t].z * local.z;
            std::iota(sequence.begin(), sequence.end(), 0u);
            std::sort(sequence.begin(), sequence.end(), [&](uint32_t a, uint32_t b) { return distance[a] > distance[b]; });
            for (size_t i = 0; i < sequence.size(); ++i)
                std::copy(std::begin(triangles[sequence[i]].index), std::end(triangles[sequence[i]].index),
                          &indices[i * 3]);
            SceneDrawRecord record;
            Matrix4::Multiply(instance->parts[0]->matrix, instance->world, record.world);
            record.octant = 0;
            material.PrepareGPUData(rig.context);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, material.indexBuffer);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                            indices.data());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            material.DrawHook(0, rig.context, record);
        }
        ShaderManager::GetInstance().UnbindProgram();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_DebugSpheresSortedAndUploadedEachFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
