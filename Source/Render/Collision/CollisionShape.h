// The collision primitives the blade and the fruit test against each other:
// a sphere and a line segment, with a pairwise test that reports a hit and a
// push-out vector.
//
// A shape belongs to the game object that made it; the owner writes the
// position (and radius or second point) directly. Collide sets the hit flag
// of both shapes on a hit; nothing clears it. Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"

#include <cstdint>

namespace Pelvane
{

class Scene;

class CollisionShape
{
public:
    static constexpr int TypeBox = 0; // reserved; no such shape exists
    static constexpr int TypeSphere = 1;
    static constexpr int TypeSegment = 2;

    CollisionShape() = default;
    virtual ~CollisionShape() = default;

    virtual int GetType() const = 0;
    // Tests this shape against other. True on a hit, with the push-out in
    // *pushOut (which may be null); on a miss *pushOut may hold anything.
    virtual bool Collide(CollisionShape* other, Vector3* pushOut) = 0;
    // Draws the shape for debugging, coloured by the hit flag.
    virtual void DebugDraw() = 0;
    // Shows the shape's debug model in scene (null: the debug drawing alone)
    // and hides it again. Only spheres have one.
    virtual void ShowDebugModel(Scene*) {}
    virtual void HideDebugModel(Scene*) {}

    // For a sphere the centre, for a segment its first point.
    Vector3 position{0.0f, 0.0f, 0.0f};
    uint8_t hit = 0;

    // The debug colour of a shape: teal, red once hit; alpha 100.
    static Colour DebugColour(bool hit);

protected:
    // Sets both hit flags when hit is true; answers hit.
    bool Settle(CollisionShape* other, bool hitNow);

    // The debug drawing's own geometry, blended and untextured, in the
    // current world transform: a band width wide from one point to another,
    // facing along facing; three great circles of the unit sphere.
    static void DrawDebugBand(const Vector3& from, const Vector3& to, float width, const Colour& colour,
                              const Vector3& facing);
    static void DrawDebugWireSphere(const Colour& colour);
};

} // namespace Pelvane
