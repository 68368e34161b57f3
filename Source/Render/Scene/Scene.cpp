/*
 * Keeps a list of model instances and draws their parts one by one. AddInstance prepares what Draw
 * needs, a drawing material on each part, and Draw passes one record through all of them, changing
 * its world matrix each time.
 */
#include "Render/Scene/Scene.h"

#include "Render/Device/ShaderManager.h"
#include "Render/Scene/SkinnedCoreMaterial.h"

#include <algorithm>

namespace Pelvane
{

void Scene::AddInstance(const SmartPtr<SceneModelInstance>& instance)
{
    if (!instance)
        return;
    // Compared by pointer, so two instances of the same model both get in.
    if (std::find(instances.begin(), instances.end(), instance) != instances.end())
        return;
    instances.push_back(instance);
    for (auto& part : instance->parts)
    {
        SmartPtr<SkinnedCoreMaterial> material(new SkinnedCoreMaterial(part->material));
        material->sourcePart = part.get();
        // The replaced material may still be held elsewhere, so its pointer back to the part is
        // cleared.
        if (part->drawingMaterial)
            part->drawingMaterial->sourcePart = nullptr;
        part->drawingMaterial = material;
        material->LoadTextures();
    }
}

void Scene::RemoveInstance(const SceneModelInstance* instance)
{
    const auto found = std::find_if(instances.begin(), instances.end(),
                                    [instance](const SmartPtr<SceneModelInstance>& held) { return held.Get() == instance; });
    // The parts keep their drawing materials; adding the instance again replaces them.
    if (found != instances.end())
        instances.erase(found);
}

void Scene::Draw(SceneDrawContext& context)
{
    SceneDrawRecord record;
    // Chosen once, as the eye direction is the same for all parts.
    record.octant = SceneOctantFor(context.eyeDirection);
    for (const SmartPtr<SceneModelInstance>& instance : instances)
    {
        for (auto& part : instance->parts)
        {
            if (!part->drawingMaterial)
                continue;
            // With row vectors the left matrix applies first: mesh to instance, then instance to
            // world.
            Matrix4::Multiply(part->matrix, instance->world, record.world);
            part->drawingMaterial->DrawHook(0, context, record);
        }
    }
    // The parts set uniforms and texture units of their own in GL.
    ShaderManager::GetInstance().UnbindProgram();
    Texture::Unbind(0);
}

} // namespace Pelvane
