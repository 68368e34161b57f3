// The one global set of transforms every drawing path writes before it
// draws: projection, view, world and texture. Nothing is drawn with a matrix
// passed as an argument; code sets the slots here and hands them to the
// shader manager with Apply. Also builds the standard projection and view
// matrices (row vectors, translation in row 3, see Matrix4).
//
// Main thread only, like all drawing.
#pragma once

#include "Core/Math/Matrix34.h"
#include "Core/Math/Matrix4.h"

#include <cstdint>

namespace Pelvane
{

// One transform slot. Only the current matrix matters: nothing saves or
// restores, so the saved matrices keep only the first, written by a reset.
struct MatrixStack
{
    static constexpr int SavedCount = 32;

    MatrixStack();

    // The current matrix becomes the identity, as does the first saved one.
    void Reset();

    Matrix4 saved[SavedCount];
    Matrix4 current;
    uint8_t depth = 0;
    // Grows by one with every replacement of the current matrix; code that
    // writes `current` directly must increase it too.
    uint32_t changeCount = 1;
};

class RenderTransforms
{
public:
    // The slots in their fixed order.
    enum Slot : int
    {
        ProjectionSlot = 0,
        ViewSlot = 1,
        WorldSlot = 2,
        TextureSlot = 3,
        SlotCount = 4,
    };

    RenderTransforms() = default;
    virtual ~RenderTransforms() = default;

    static RenderTransforms& GetInstance();

    void ResetAll();
    void SetMatrix(int slot, const Matrix4& matrix);
    void LoadIdentity(int slot);
    const Matrix4& GetMatrix(int slot) const { return slots[slot].current; }
    const MatrixStack& GetSlot(int slot) const { return slots[slot]; }

    // Hands view and projection (unless worldAndTextureOnly), then world and
    // texture, to the shader manager, which uploads them when a program is
    // used.
    void Apply(bool worldAndTextureOnly);

    // Build the matrix, copy it to out when given, make it the projection
    // and Apply(false). Inputs that would give infinities (a zero sine or
    // aspect, equal near and far, an empty rectangle) are refused and logged;
    // the projection then stays as it was and the answer is false.
    bool SetPerspective(float sinHalf, float cosHalf, float aspect, float zNear, float zFar, Matrix4* out);
    bool SetOrtho(float top, float bottom, float left, float right, float zNear, float zFar, Matrix4* out);

    // Builds the look-at view, copies it to out when given and makes it the
    // current view. Does not Apply.
    void SetLookAt(const float eye[3], const float up[3], const float target[3], Matrix34* out);

    // The builders alone, with the same refusals as the setters.
    static bool BuildPerspective(float sinHalf, float cosHalf, float aspect, float zNear, float zFar, Matrix4& out);
    static bool BuildOrtho(float top, float bottom, float left, float right, float zNear, float zFar, Matrix4& out);

private:
    MatrixStack slots[SlotCount];
};

// The right-handed look-at view (the camera looks along -z) without touching
// the transforms.
void BuildLookAt(const float eye[3], const float up[3], const float target[3], Matrix34& out);

} // namespace Pelvane
