// A scene: the model instances drawn together with the core material.
//
// Adding an instance gives each of its parts a drawing material of its own
// (a SkinnedCoreMaterial copied from the part's material, its textures
// loaded and its program built); adding one the scene already holds does
// nothing. The scene holds its instances. Main thread only, with a current
// GL context for adding and drawing.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Scene/SceneDraw.h"
#include "Render/Scene/SceneModelInstance.h"

#include <vector>

namespace Pelvane
{

class Scene
{
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void AddInstance(const SmartPtr<SceneModelInstance>& instance);
    // Removes the first entry of instance; nothing when absent.
    void RemoveInstance(const SceneModelInstance* instance);

    const std::vector<SmartPtr<SceneModelInstance>>& GetInstances() const { return instances; }

    // Draws every part of every instance, in the order of addition, with
    // the context's camera and light: the world matrix of a part is its
    // mesh's local matrix times the instance's, and the triangle order is
    // the one for the context's eye direction. Leaves no program current.
    void Draw(SceneDrawContext& context);

private:
    std::vector<SmartPtr<SceneModelInstance>> instances;
};

} // namespace Pelvane
