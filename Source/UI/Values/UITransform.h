// The UI's affine transform: a 4 x 4 float matrix (row vectors, p' = p x m,
// translation in elements 12..14) tagged with a kind word that says which
// parts it holds, so the common cases (identity, a plain offset) can be
// recognised and skipped. A default-constructed transform is the identity.
//
// Operations take the transform first, as in every other place of the UI:
// Multiply (out, first, second) applies first, then second; Invert (out, in).
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Values/UIRect.h"

#include <cstdint>

namespace KestUI
{

class UIPolygon;

enum class UITransformKind : uint32_t
{
    Identity = 0,     // every operation may treat the transform as absent
    Translation = 1,  // only elements 12..14 differ from the identity
    Rotation = 2,     // a rotation about z, nothing else
    Scale = 3,        // a diagonal scale, nothing else
    UniformScale = 4, // three equal scale factors (only reached by products)
    General = 5,      // anything else
};

struct UITransform
{
    UITransformKind kind = UITransformKind::Identity;
    Pelvane::Matrix4 matrix = Pelvane::Matrix4::Identity();

    // How often Build, Multiply and Invert have run since the last reset (a
    // call that copies counts too). The UI runs on the main thread; the
    // counters serve the checks that a still tree does no matrix work.
    struct CallCounts
    {
        uint64_t build = 0;
        uint64_t multiply = 0;
        uint64_t invert = 0;
    };
    static const CallCounts& GetCallCounts();
    static void ResetCallCounts();

    // The shared identity instance.
    static const UITransform& GetIdentity();

    static void SetIdentity(UITransform& transform);
    // Scale, then rotation about z (degrees), then translation. Parts within
    // 0.0001 of doing nothing are skipped, so a near-identity gives kind 0.
    static void Build(UITransform& out, const Pelvane::Vector3& position, float rotationDegrees,
                      const Pelvane::Vector3& scale);
    // out = first x second: first is applied first. out may be either input.
    static void Multiply(UITransform& out, const UITransform& first, const UITransform& second);
    // Writes elements 12..14; the kind becomes General.
    static void SetTranslation(UITransform& transform, const Pelvane::Vector3& translation);
    // A writable row (4 floats); the kind becomes General.
    static float* GetRow(UITransform& transform, int row);
    static Pelvane::Matrix4 GetMatrix(const UITransform& transform) { return transform.matrix; }
    // The inverse; false when the matrix is singular. out may be in. A
    // translation, and any transform that stays in its plane (2 x 2 block,
    // z scale, offset), takes a closed form; the rest, and whatever the
    // closed form refuses (singular or not finite), InvertByElimination.
    static bool Invert(UITransform& out, const UITransform& in);
    // Gauss-Jordan elimination with partial pivoting, whatever the kind
    // (not counted); a singular matrix leaves out as far as it got.
    static bool InvertByElimination(UITransform& out, const UITransform& in);
    static float GetRotationDegrees(const UITransform& transform);
    static Pelvane::Vector3 GetScale(const UITransform& transform);
    // Replaces the scale part; the translation stays.
    static void SetScale(UITransform& transform, const Pelvane::Vector3& scale);

    static Pelvane::Vector3 TransformPoint(const UITransform& transform, const Pelvane::Vector3& point);
    static Pelvane::Vector3 TransformVector(const UITransform& transform, const Pelvane::Vector3& vector);
    // TransformPoint with z = 0, z' dropped.
    static Pelvane::Vector2 TransformPoint2D(const UITransform& transform, const Pelvane::Vector2& point);
    // The position through TransformPoint, every other field copied.
    static Pelvane::MeshVertex TransformVertex(const UITransform& transform,
                                               const Pelvane::MeshVertex& vertex);
    // out gets in's vertices transformed; in place is allowed.
    static void TransformPolygon(const UITransform& transform, const UIPolygon& in, UIPolygon& out);
    // The bounding rectangle of the four transformed corners.
    static UIRect TransformRectBounds(const UITransform& transform, const UIRect& rect);
};

} // namespace KestUI
