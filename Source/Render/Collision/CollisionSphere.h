// A collision sphere: fruit and bombs own one, centred on the object with
// z = 0.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Collision/CollisionShape.h"
#include "Render/Scene/SceneModelInstance.h"

namespace Pelvane
{

class CollisionSegment;

// The debug model: once shown (ShowDebugModel), DebugDraw draws the sphere
// coloured by its hit flag; shown in a scene, a shared, shaded sphere model
// is placed there at the sphere's centre and radius instead, slowly turning,
// and drawn with the scene. A sphere leaves the scene it was shown in when
// it is hidden, destroyed or assigned over; the scene must outlive it.
class CollisionSphere : public CollisionShape
{
public:
    CollisionSphere() = default;
    ~CollisionSphere() override;
    // A copy is a new sphere at the same place, not shown.
    CollisionSphere(const CollisionSphere& other);
    CollisionSphere& operator=(const CollisionSphere& other);

    int GetType() const override { return TypeSphere; }
    bool Collide(CollisionShape* other, Vector3* pushOut) override;
    void DebugDraw() override;
    void ShowDebugModel(Scene* scene) override;
    void HideDebugModel(Scene* scene) override;

    // Overlap of two spheres (touching is a miss). The push-out points from
    // a's centre toward b's, as long as the overlap; (0, 0, 0) for equal
    // centres. Hit flags untouched.
    static bool TestSphere(const CollisionSphere& a, const CollisionSphere& b, Vector3* pushOut);
    // Whether the infinite line through the segment, taken in the x-y plane
    // (z = 0), reaches inside the sphere. The push-out runs from the centre
    // toward the line, as long as the line reaches inside. A segment whose
    // points are equal is taken as horizontal. Hit flags untouched.
    static bool TestSegment(const CollisionSphere& sphere, const CollisionSegment& segment, Vector3* pushOut);

    // The sphere model every debug instance shares: radius 1, 8 rings and 8
    // segments, built on first use and kept for the rest of the process.
    static const SmartPtr<SceneModel>& GetDebugSphereModel();

    Scene* GetDebugScene() const { return debugScene; }

    float radius = 1.0f;
    SmartPtr<SceneModelInstance> debugInstance;
    uint8_t debugModelShown = 0;

private:
    // The scene the debug instance was added to.
    Scene* debugScene = nullptr;
};

} // namespace Pelvane
