/*
 * Builds one part per mesh of a model and lets a part find its mesh again through its instance and
 * its index, so the model's meshes must keep their order while instances exist.
 */
#include "Render/Scene/SceneModelInstance.h"

#include "Render/Scene/SkinnedCoreMaterial.h"

namespace Pelvane
{

const SceneMesh* SceneModelInstancePart::GetMesh() const
{
    if (instance == nullptr || !instance->GetModel())
        return nullptr;
    const auto& meshes = instance->GetModel()->meshes;
    // A mesh list that has become shorter than the index gives null rather than a read past its
    // end.
    return index < meshes.size() ? meshes[index].get() : nullptr;
}

SceneModelInstance::SceneModelInstance(const SmartPtr<SceneModel>& model_) : model(model_)
{
    if (!model)
        return;
    parts.reserve(model->meshes.size());
    for (size_t i = 0; i < model->meshes.size(); ++i)
    {
        const SceneMesh& mesh = *model->meshes[i];
        auto part = std::make_unique<SceneModelInstancePart>();
        part->instance = this;
        part->index = static_cast<uint32_t>(i);
        part->name = mesh.name;
        MeshMaterial::CopySettings(mesh.material, part->material, true);
        part->bounds = mesh.bounds;
        part->matrix = mesh.local;
        parts.push_back(std::move(part));
    }
}

SceneModelInstance::~SceneModelInstance()
{
    // The drawing materials point back at their parts: drop them first.
    for (auto& part : parts)
    {
        // A material still held elsewhere is left with null instead of a pointer to a part about
        // to be deleted.
        if (part->drawingMaterial)
            part->drawingMaterial->sourcePart = nullptr;
        part->drawingMaterial = nullptr;
    }
}

SmartPtr<SceneModelInstance> CreateSceneModelInstance(const SmartPtr<SceneModel>& model)
{
    return SmartPtr<SceneModelInstance>(new SceneModelInstance(model));
}

} // namespace Pelvane
