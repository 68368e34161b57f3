/*
 * Tests a sphere against spheres and segments, and shows it for debugging in one of two ways.
 * Collide chooses the pair test and lets Settle set the hit flags. ShowDebugModel with a scene
 * adds an instance of a shared model there, and DebugDraw then only updates that instance's
 * matrix; without a scene, DebugDraw draws wire circles itself. The sphere remembers the scene it
 * was added to, so hiding, destruction and assignment can take the instance out again.
 */
#include "Render/Collision/CollisionSphere.h"

#include "Core/Math/Colour.h"
#include "Render/Collision/CollisionSegment.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Scene/CodeGenSphere.h"
#include "Render/Scene/Scene.h"

#include <cmath>

namespace Pelvane
{

namespace
{

// The debug instances turn about x by this much at every draw of any of
// them.
constexpr float kDebugSpin = 0.0016f;
// One angle serves all spheres, so it advances faster the more are drawn: five draws a frame add
// 0.008.
float g_debugAngle = 0.0f;

} // namespace

CollisionSphere::~CollisionSphere()
{
    // The scene pointer is used here, which is why the scene must still exist when a shown sphere
    // is destroyed.
    HideDebugModel(debugScene);
}

// The debug members keep their defaults. Sharing the instance would let one sphere's destructor
// remove the model the other still shows. The hit flag is copied with the base.
CollisionSphere::CollisionSphere(const CollisionSphere& other) : CollisionShape(other), radius(other.radius) {}

CollisionSphere& CollisionSphere::operator=(const CollisionSphere& other)
{
    // Without this test, assigning a sphere to itself would hide its model.
    if (this != &other)
    {
        HideDebugModel(debugScene);
        CollisionShape::operator=(other);
        radius = other.radius;
    }
    return *this;
}

const SmartPtr<SceneModel>& CollisionSphere::GetDebugSphereModel()
{
    // Never freed: instances may outlive every sphere.
    static const SmartPtr<SceneModel>* const model = []
    {
        auto* made = new SmartPtr<SceneModel>(new SceneModel);
        CodeGenSphere(**made, 1.0f, 8, 8);
        return made;
    }();
    return *model;
}

void CollisionSphere::ShowDebugModel(Scene* scene)
{
    // Set before the null test, so that a call without a scene still turns on the wire drawing.
    debugModelShown = 1;
    if (scene == nullptr)
        return;
    if (debugScene != nullptr && debugScene != scene)
        HideDebugModel(debugScene);
    // Set again because moving from another scene goes through HideDebugModel, which clears the
    // flag. It also drops the old instance, so a new one is made below.
    debugModelShown = 1;
    if (!debugInstance)
        debugInstance = CreateSceneModelInstance(GetDebugSphereModel());
    debugScene = scene;
    scene->AddInstance(debugInstance);
}

void CollisionSphere::HideDebugModel(Scene* scene)
{
    debugModelShown = 0;
    if (debugInstance)
    {
        // The caller may name a scene other than the remembered one, or none; the instance is
        // taken out of both.
        if (scene != nullptr)
            scene->RemoveInstance(debugInstance.Get());
        // Never left behind in the scene it was shown in.
        if (debugScene != nullptr && debugScene != scene)
            debugScene->RemoveInstance(debugInstance.Get());
    }
    debugScene = nullptr;
    debugInstance = nullptr;
}

bool CollisionSphere::Collide(CollisionShape* other, Vector3* pushOut)
{
    switch (other->GetType())
    {
    case TypeSphere:
        return Settle(other, TestSphere(*this, *static_cast<CollisionSphere*>(other), pushOut));
    case TypeSegment:
        return Settle(other, TestSegment(*this, *static_cast<CollisionSegment*>(other), pushOut));
    case TypeBox:
        return false;
    default:
        // As in the segment's Collide, an unlisted type must settle the pair itself.
        return other->Collide(this, pushOut);
    }
}

bool CollisionSphere::TestSphere(const CollisionSphere& a, const CollisionSphere& b, Vector3* pushOut)
{
    Vector3 d{a.position.x - b.position.x, a.position.y - b.position.y, a.position.z - b.position.z};
    const float dist2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (pushOut != nullptr)
        *pushOut = Vector3{0.0f, 0.0f, 0.0f};
    const float reach = a.radius + b.radius;
    // Written so that a NaN anywhere is a miss.
    if (!(dist2 < reach * reach))
        return false;
    if (pushOut == nullptr)
        return true;
    const float length = std::sqrt(dist2);
    // Equal centres have no direction: d stays zero, which avoids the division and gives a zero
    // push-out.
    if (length > 0.0f)
        d = Vector3{d.x / length, d.y / length, d.z / length};
    // Negative on a hit, which turns d, running from b to a, round toward b. Radii 2 and 3 with
    // centres 4 apart give 4 - 5 = -1, a push of one unit toward b.
    const float scale = length - reach;
    *pushOut = Vector3{scale * d.x, scale * d.y, scale * d.z};
    return true;
}

bool CollisionSphere::TestSegment(const CollisionSphere& sphere, const CollisionSegment& segment, Vector3* pushOut)
{
    // The foot of the perpendicular from the centre onto the line, by
    // projection onto the line's direction: exact for lines of any slope.
    const Vector3& a = segment.position;
    const Vector3& b = segment.second;
    const Vector3& centre = sphere.position;
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float length2 = ex * ex + ey * ey;
    Vector3 foot{centre.x, a.y, 0.0f}; // one point: taken as horizontal
    if (length2 > 0.0f)
    {
        // t is not clamped to 0..1, so the foot may lie beyond either end. For a segment from (0,
        // 0) to (4, 0) and a centre at (3, 1), t is 12 / 16 = 0.75 and the foot is (3, 0).
        const float t = ((centre.x - a.x) * ex + (centre.y - a.y) * ey) / length2;
        foot = Vector3{a.x + t * ex, a.y + t * ey, 0.0f};
    }
    else if (!(length2 == 0.0f))
    {
        return false; // NaN or infinite points
    }

    // The foot has z = 0, so a centre off that plane counts as further away.
    Vector3 d{foot.x - centre.x, foot.y - centre.y, foot.z - centre.z};
    const float dist2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(dist2 < sphere.radius * sphere.radius))
        return false;
    if (pushOut != nullptr)
    {
        const float length = std::sqrt(dist2);
        Vector3::Normalise(d);
        const float scale = std::fabs(sphere.radius - length);
        *pushOut = Vector3{scale * d.x, scale * d.y, scale * d.z};
    }
    return true;
}

void CollisionSphere::DebugDraw()
{
    if (debugModelShown == 0)
        return;
    // Nothing is drawn on this path: the new matrix takes effect when the scene draws the
    // instance.
    if (debugInstance)
    {
        // Scale, a turn about x, then the move to the centre (row vectors).
        g_debugAngle += kDebugSpin;
        const float c = std::cos(g_debugAngle);
        const float s = std::sin(g_debugAngle);
        Matrix4 scale = Matrix4::Identity();
        Matrix4::ScaleXYZ(scale, radius, radius, radius);
        const Matrix4 turn{{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
        Matrix4 move = Matrix4::Identity();
        move.m[12] = position.x;
        move.m[13] = position.y;
        move.m[14] = position.z;
        Matrix4 scaledTurn;
        Matrix4::Multiply(scale, turn, scaledTurn);
        Matrix4::Multiply(scaledTurn, move, debugInstance->world);
        return;
    }
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    // The circles have radius 1 about the origin; this matrix gives them the sphere's size and
    // place.
    Matrix4 world = Matrix4::Identity();
    Matrix4::ScaleXYZ(world, radius, radius, radius);
    world.m[12] = position.x;
    world.m[13] = position.y;
    world.m[14] = position.z;
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    // The draw helpers' sphere draws nothing: the circles are drawn here.
    DrawHelpers::DrawWireSphere(1.0f, DebugColour(hit != 0), 0);
    DrawDebugWireSphere(DebugColour(hit != 0));
}

} // namespace Pelvane
