// One placed copy of a SceneModel: a world matrix and one part per mesh.
// Each part copies its mesh's material, bounds and local matrix; it gets a
// drawing material (SkinnedCoreMaterial) when the instance joins a Scene.
//
// The instance holds its model, so the model lives as long as any instance
// of it. Main thread only.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Models/MeshMaterial.h"
#include "Render/Scene/SceneModel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

class SceneModelInstance;
class SkinnedCoreMaterial;

struct SceneModelInstancePart
{
    SceneModelInstance* instance = nullptr;
    uint32_t index = 0;
    AsciiString name;
    MeshMaterial material;
    SmartPtr<SkinnedCoreMaterial> drawingMaterial;
    SceneMeshBounds bounds;
    Matrix4 matrix = Matrix4::Identity();
    uint8_t flag = 1;

    // The mesh this part stands for, or null when the model has none there.
    const SceneMesh* GetMesh() const;
};

class SceneModelInstance : public virtual __ReferenceCounterData
{
public:
    explicit SceneModelInstance(const SmartPtr<SceneModel>& model);
    ~SceneModelInstance() override;

    SceneModelInstance(const SceneModelInstance&) = delete;
    SceneModelInstance& operator=(const SceneModelInstance&) = delete;

    const SmartPtr<SceneModel>& GetModel() const { return model; }

    Matrix4 world = Matrix4::Identity();
    // One per mesh, in mesh order. Parts never move: a drawing material
    // keeps a pointer to its part.
    std::vector<std::unique_ptr<SceneModelInstancePart>> parts;

private:
    SmartPtr<SceneModel> model;
};

// A new instance of model (null model: an instance without parts).
SmartPtr<SceneModelInstance> CreateSceneModelInstance(const SmartPtr<SceneModel>& model);

} // namespace Pelvane
