/*
 * Keeps the level of the collision debug drawing and draws the shaded spheres of level 2.
 * SetCollisionDebugLevel hands the level on to the object manager, together with the session's
 * scene when the level is 2, and DrawCollisionDebugScene later draws that scene with a context
 * filled from the render transforms. The camera must have applied its mode before that draw,
 * because the view and projection are read back from the transforms and not computed here.
 */
#include "Game/Session/Core/CollisionDebug.h"

#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/ObjectManager.h"

#include "Core/Log.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Scene/Scene.h"

namespace
{

// SetCollisionDebugLevel stores nothing outside 0 to 2 here, so the draw can test it without a
// range check.
int32_t g_level = 0;

// A teal light, brighter from above and in front, so that the debug spheres
// read apart from any fruit: second-order coefficients L00, L1-1, L10, L11,
// L2-2, L2-1, L20, L21, L22.
const Pelvane::Vector3 kDebugLight[9] = {
    {0.05f, 0.55f, 0.55f}, {0.02f, 0.25f, 0.25f}, {0.02f, 0.20f, 0.20f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 0.0f},
};

} // namespace

void SetCollisionDebugLevel(int32_t level)
{
    if (level < 0 || level > 2)
    {
        PELVANE_LOG_WARNING("drawCollision %d is not 0, 1 or 2: collision debug drawing stays off", level);
        level = 0;
    }
    g_level = level;
    // Below level 2 the scene argument is null and GetSessionScene is not called, so this line
    // does not create the scene.
    ObjectManager::GetInstance().SetCollisionDebug(level >= 1, level >= 2 ? &GetSessionScene() : nullptr);
    if (level != 0)
        PELVANE_LOG_INFO("Collision debug drawing at level %d (drawCollision in the debug settings)", level);
}

int32_t GetCollisionDebugLevel()
{
    return g_level;
}

Pelvane::Scene& GetSessionScene()
{
    // Never destroyed: a sphere destroyed at exit still leaves it.
    static Pelvane::Scene* const scene = new Pelvane::Scene;
    return *scene;
}

void FillSceneDrawContext(Pelvane::SceneDrawContext& context, const GameCamera* camera)
{
    // Static because the context leaves this function holding a pointer to it; all contexts filled
    // here share the one object.
    static Pelvane::SceneLighting lighting;
    lighting.ambientScale = 0.0f;
    lighting.diffuseCoefficients = kDebugLight;
    const Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    context.view = transforms.GetMatrix(Pelvane::RenderTransforms::ViewSlot);
    context.projection = transforms.GetMatrix(Pelvane::RenderTransforms::ProjectionSlot);
    const Pelvane::Vector3 at = camera != nullptr ? camera->viewPosition : Pelvane::Vector3{0.0f, 0.0f, 0.0f};
    // Only x and y follow the camera. The depth is the near plane constant, and a null camera
    // counts as standing at the origin.
    context.eyePosition = Pelvane::Vector3{at.x, at.y, GameCamera::kDepthNear};
    context.eyeDirection = Pelvane::Vector3{0.0f, 0.0f, -1.0f};
    context.lightDirection = Pelvane::Vector3{0.4f, -0.6f, -0.7f};
    context.specularDirection = context.lightDirection;
    context.lighting = &lighting;
}

void DrawCollisionDebugScene()
{
    if (g_level < 2)
        return;
    Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
    const bool depthTest = device.GetDepthTest();
    const bool depthWrite = device.GetDepthWrite();
    const bool blend = device.GetBlendEnabled();
    const uint32_t cull = device.GetCullMode();
    Pelvane::SceneDrawContext context;
    FillSceneDrawContext(context, game_work.camera);
    GetSessionScene().Draw(context);
    // The scene set the shader manager's matrices itself.
    Pelvane::RenderTransforms::GetInstance().Apply(false);
    device.SetDepthTest(depthTest);
    device.SetDepthWrite(depthWrite);
    device.SetBlendEnabled(blend);
    device.SetCullMode(cull);
}
