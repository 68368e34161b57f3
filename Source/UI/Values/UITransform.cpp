/*
 * Builds, combines, inverts and applies 4 x 4 matrices that each carry a kind, a tag saying how
 * simple the matrix is. Points are row vectors, so the offset sits in m[12] to m[14] and the first
 * factor of a product acts first. Multiply, Invert and the rotation and scale readers trust the
 * kind to skip work, so it must never promise a simpler matrix than the one stored. Functions that
 * edit a matrix in place therefore set it to General. Build, Multiply and Invert also count their
 * calls in one shared, unsynchronised record.
 */
#include "UI/Values/UITransform.h"

#include "UI/Values/UIPolygon.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace KestUI
{

using Pelvane::Matrix4;
using Pelvane::MeshVertex;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

constexpr float kBuildEpsilon = 0.0001f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// |a - b| < epsilon on every axis; a NaN difference is not equal.
bool NearlyEqual(const Vector3& a, const Vector3& b, float epsilon)
{
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon &&
           std::fabs(a.z - b.z) < epsilon;
}

// The kind of a product, by the kinds of the first and the second factor.
UITransformKind ProductKind(UITransformKind first, UITransformKind second)
{
    // Rows are the first factor and columns the second. Kind 0 is neutral, so its row and column
    // return the other factor's kind, while 5 absorbs everything. The enum's numeric values are
    // the indices, so reordering the enum means reordering this table.
    static constexpr uint8_t table[6][6] = {
        {0, 1, 2, 3, 4, 5}, {1, 1, 5, 5, 5, 5}, {2, 5, 2, 5, 5, 5},
        {3, 5, 5, 3, 3, 5}, {4, 5, 5, 3, 4, 5}, {5, 5, 5, 5, 5, 5},
    };
    const auto a = static_cast<uint32_t>(first);
    const auto b = static_cast<uint32_t>(second);
    // A value outside the table would read past its end, so it falls back to the kind that
    // promises nothing.
    if (a > 5 || b > 5)
        return UITransformKind::General;
    return static_cast<UITransformKind>(table[a][b]);
}

float RowLength(const Matrix4& m, int row)
{
    const float x = m.At(row, 0), y = m.At(row, 1), z = m.At(row, 2);
    return std::sqrt(x * x + y * y + z * z);
}

bool HasScalePart(UITransformKind kind)
{
    // For the remaining kinds the rows are taken to have unit length, which lets GetScale answer
    // without measuring and SetScale skip normalising.
    return kind == UITransformKind::Scale || kind == UITransformKind::General;
}

// The inverse of a transform that stays in its plane: the fourth column is
// (0, 0, 0, 1) and z neither feeds nor takes x and y, so only the 2 x 2
// block, the z scale and the offset are inverted. Translations, scales and
// 2-D rotations with their offsets are all of this shape. False, out
// untouched, for any other matrix and whenever a value or the result is not
// finite or the block is singular: the elimination decides those.
bool InvertPlanar(Matrix4& out, const Matrix4& in)
{
    const float* m = in.m;
    // A NaN in any of these cells also compares as different and leaves the matrix to the
    // elimination.
    if (m[2] != 0.0f || m[3] != 0.0f || m[6] != 0.0f || m[7] != 0.0f || m[8] != 0.0f || m[9] != 0.0f ||
        m[11] != 0.0f || m[15] != 1.0f)
        return false;
    const float determinant = m[0] * m[5] - m[1] * m[4];
    if (determinant == 0.0f || m[10] == 0.0f)
        return false;
    const float r = 1.0f / determinant;
    // The result is assembled in a local matrix and copied only on success, so out and in may be
    // the same matrix.
    Matrix4 inverse = Matrix4::Identity();
    float* o = inverse.m;
    o[0] = m[5] * r;
    o[1] = -m[1] * r;
    o[4] = -m[4] * r;
    o[5] = m[0] * r;
    o[10] = 1.0f / m[10];
    // The inverse offset is the old one, negated and sent through the inverted block. For a scale
    // of 2 and an offset of 10, o[0] is 0.5 and o[12] is -5: the point 3 maps to 16, and 16 * 0.5
    // - 5 gives 3 again.
    o[12] = -(m[12] * o[0] + m[13] * o[4]);
    o[13] = -(m[12] * o[1] + m[13] * o[5]);
    o[14] = -m[14] * o[10];
    // A tiny determinant can overflow its reciprocal, and a NaN one passes the test against 0, so
    // the finished values are checked as well.
    for (const float value : {o[0], o[1], o[4], o[5], o[10], o[12], o[13], o[14]})
    {
        if (!std::isfinite(value))
            return false;
    }
    out = inverse;
    return true;
}

UITransform::CallCounts callCounts;

} // namespace

const UITransform::CallCounts& UITransform::GetCallCounts()
{
    return callCounts;
}

void UITransform::ResetCallCounts()
{
    callCounts = CallCounts{};
}

const UITransform& UITransform::GetIdentity()
{
    static const UITransform identity;
    return identity;
}

void UITransform::SetIdentity(UITransform& transform)
{
    transform.kind = UITransformKind::Identity;
    transform.matrix = Matrix4::Identity();
}

void UITransform::Build(UITransform& out, const Vector3& position, float rotationDegrees,
                        const Vector3& scale)
{
    ++callCounts.build;
    // Starting from the identity means only the cells that differ need writing, and the early
    // return below already has the right matrix and kind.
    SetIdentity(out);
    // Differences below the epsilon are dropped, not stored: a scale of 1.00005 is built as
    // exactly 1.
    const bool unitScale = NearlyEqual(scale, Vector3{1, 1, 1}, kBuildEpsilon);
    const bool noRotation = std::fabs(rotationDegrees) < kBuildEpsilon;
    const bool noOffset = NearlyEqual(position, Vector3{0, 0, 0}, kBuildEpsilon);
    if (unitScale && noRotation && noOffset)
        return;

    float* m = out.matrix.m;
    if (!noRotation)
    {
        const float angle = rotationDegrees * kDegreesToRadians;
        const float c = std::cos(angle);
        // A positive angle turns clockwise on screen: at 90 degrees the point (1, 0) goes to (0,
        // 1), which is downwards.
        const float s = std::sin(angle);
        // S x R: row i of R scaled by the scale factor of axis i.
        const float sx = unitScale ? 1.0f : scale.x;
        const float sy = unitScale ? 1.0f : scale.y;
        m[0] = sx * c;
        m[1] = sx * s;
        m[4] = -sy * s;
        m[5] = sy * c;
        if (!unitScale)
            m[10] = scale.z;
    }
    else if (!unitScale)
    {
        m[0] = scale.x;
        m[5] = scale.y;
        m[10] = scale.z;
    }
    if (!noOffset)
    {
        // The offset is applied after scale and rotation and is not affected by them: with scale 2
        // and offset 10, x = 3 gives 16.
        m[12] = position.x;
        m[13] = position.y;
        m[14] = position.z;
        // An offset combined with either a scale or a rotation has no narrower kind here, so it
        // becomes General.
        out.kind = unitScale && noRotation ? UITransformKind::Translation : UITransformKind::General;
    }
    else if (noRotation)
        out.kind = UITransformKind::Scale;
    else
        out.kind = unitScale ? UITransformKind::Rotation : UITransformKind::General;
}

void UITransform::Multiply(UITransform& out, const UITransform& first, const UITransform& second)
{
    ++callCounts.multiply;
    if (first.kind == UITransformKind::Identity)
    {
        out = second;
        return;
    }
    if (second.kind == UITransformKind::Identity)
    {
        out = first;
        return;
    }
    if (first.kind == UITransformKind::Translation && second.kind == UITransformKind::Translation)
    {
        // Two offsets: the full product would add the same sums and zeros.
        const float x = first.matrix.m[12] + second.matrix.m[12];
        const float y = first.matrix.m[13] + second.matrix.m[13];
        const float z = first.matrix.m[14] + second.matrix.m[14];
        // The sums are already held in locals, so out may be either factor.
        out.matrix = Matrix4::Identity();
        out.matrix.m[12] = x;
        out.matrix.m[13] = y;
        out.matrix.m[14] = z;
        out.kind = UITransformKind::Translation;
        return;
    }
    // The kind is worked out before out is written, because out may be one of the factors.
    const UITransformKind kind = ProductKind(first.kind, second.kind);
    Matrix4::Multiply(first.matrix, second.matrix, out.matrix); // reads before writing
    out.kind = kind;
}

void UITransform::SetTranslation(UITransform& transform, const Vector3& translation)
{
    // This replaces the offset instead of adding to it, and leaves the other rows alone.
    transform.matrix.m[12] = translation.x;
    transform.matrix.m[13] = translation.y;
    transform.matrix.m[14] = translation.z;
    transform.kind = UITransformKind::General;
}

float* UITransform::GetRow(UITransform& transform, int row)
{
    // The caller can write anything through the returned pointer, so the kind is given up in
    // advance. Rows run from 0 to 3, with the offset in row 3, and the index is not checked.
    transform.kind = UITransformKind::General;
    return &transform.matrix.m[row * 4];
}

bool UITransform::Invert(UITransform& out, const UITransform& in)
{
    ++callCounts.invert;
    if (in.kind == UITransformKind::Identity)
    {
        out = in;
        return true;
    }
    if (in.kind == UITransformKind::Translation)
    {
        // The offset taken back; 0 - t keeps a zero offset a positive zero.
        const float x = 0.0f - in.matrix.m[12], y = 0.0f - in.matrix.m[13], z = 0.0f - in.matrix.m[14];
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
        {
            out.matrix = Matrix4::Identity();
            out.matrix.m[12] = x;
            out.matrix.m[13] = y;
            out.matrix.m[14] = z;
            // The result is tagged General, so a later Multiply with it takes the full product
            // unless the other factor is the identity.
            out.kind = UITransformKind::General;
            return true;
        }
    }
    else if (InvertPlanar(out.matrix, in.matrix))
    {
        out.kind = UITransformKind::General;
        return true;
    }
    // The attempts above write nothing when they fail, so in is still intact here even if it is
    // the same object as out.
    return InvertByElimination(out, in);
}

// Gauss-Jordan elimination: row operations turn the copy t into the identity, and the same
// operations applied to an identity matrix turn that into the inverse. Working on copies lets out
// and in be the same object.
bool UITransform::InvertByElimination(UITransform& out, const UITransform& in)
{
    Matrix4 t = in.matrix;
    Matrix4 result = Matrix4::Identity();
    bool invertible = true;
    for (int c = 0; c < 4 && invertible; ++c)
    {
        // The largest remaining value in the column becomes the pivot, which limits rounding error
        // and avoids dividing by 0. Since best starts at 0, a column holding only zeros or NaNs
        // finds no pivot and the matrix counts as singular.
        int pivot = -1;
        float best = 0.0f;
        for (int row = c; row < 4; ++row)
        {
            if (std::fabs(t.At(row, c)) > best)
            {
                best = std::fabs(t.At(row, c));
                pivot = row;
            }
        }
        if (pivot < 0)
        {
            invertible = false;
            break;
        }
        if (pivot != c)
        {
            for (int j = 0; j < 4; ++j)
            {
                std::swap(t.At(pivot, j), t.At(c, j));
                std::swap(result.At(pivot, j), result.At(c, j));
            }
        }
        const float scale = 1.0f / t.At(c, c);
        for (int j = 0; j < 4; ++j)
        {
            t.At(c, j) *= scale;
            result.At(c, j) *= scale;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed. The pivot is now 1, so a row with 2 in this column takes the factor -2.
        for (int row = 0; row < 4; ++row)
        {
            if (row == c)
                continue;
            const float factor = -t.At(row, c);
            // Adding zero times a row changes nothing; UI transforms are
            // mostly zeros off the diagonal.
            if (factor == 0.0f)
                continue;
            for (int j = 0; j < 4; ++j)
            {
                t.At(row, j) += factor * t.At(c, j);
                result.At(row, j) += factor * result.At(c, j);
            }
        }
    }
    // A singular matrix leaves out as far as the elimination got.
    out.matrix = result;
    out.kind = UITransformKind::General;
    return invertible;
}

float UITransform::GetRotationDegrees(const UITransform& transform)
{
    if (transform.kind != UITransformKind::Rotation && transform.kind != UITransformKind::General)
        return 0.0f;
    Vector3 row{transform.matrix.m[0], transform.matrix.m[1], transform.matrix.m[2]};
    if (row.x == 1.0f && row.y == 0.0f && row.z == 0.0f)
        return 0.0f;
    // The first row is (cos, sin, 0) times the x scale, so normalising it leaves only the angle.
    Vector3::Normalise(row);
    // For a rotation in the plane, angles smaller than about 0.57 degrees, where the sine is below
    // 0.01, read as 0.
    if (NearlyEqual(row, Vector3{1, 0, 0}, 0.01f))
        return 0.0f;
    // Rounding can leave a unit row slightly above 1, for which acos would return NaN.
    const float angle = std::acos(std::clamp(row.x, -1.0f, 1.0f));
    // acos covers only 0 to 180 degrees, so the sign comes from the sine: a transform built with
    // 270 degrees reads back as -90.
    return (row.y >= 0.0f ? angle : -angle) * kRadiansToDegrees;
}

Vector3 UITransform::GetScale(const UITransform& transform)
{
    if (!HasScalePart(transform.kind))
        return Vector3{1, 1, 1};
    // Scale multiplies whole rows, so each row's length is the factor for that axis. A length has
    // no sign, so a scale of -2 reads as 2.
    return Vector3{RowLength(transform.matrix, 0), RowLength(transform.matrix, 1),
                   RowLength(transform.matrix, 2)};
}

void UITransform::SetScale(UITransform& transform, const Vector3& scale)
{
    const float factors[3] = {scale.x, scale.y, scale.z};
    const bool normalise = HasScalePart(transform.kind);
    for (int row = 0; row < 3; ++row)
    {
        Vector3 v{transform.matrix.At(row, 0), transform.matrix.At(row, 1), transform.matrix.At(row, 2)};
        // Removing the old scale first makes the new one replace it instead of multiplying it: the
        // row (2, 0, 0) with a factor of 3 becomes (3, 0, 0), not (6, 0, 0).
        if (normalise)
            Vector3::Normalise(v);
        transform.matrix.At(row, 0) = v.x * factors[row];
        transform.matrix.At(row, 1) = v.y * factors[row];
        transform.matrix.At(row, 2) = v.z * factors[row];
    }
    transform.kind = UITransformKind::General;
}

Vector3 UITransform::TransformPoint(const UITransform& transform, const Vector3& p)
{
    const float* m = transform.matrix.m;
    // The fourth column is ignored and there is no division by w, so a perspective matrix would
    // not be applied in full.
    return Vector3{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                   p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

Vector3 UITransform::TransformVector(const UITransform& transform, const Vector3& v)
{
    const float* m = transform.matrix.m;
    // The offset is left out, because a direction or size does not move with its origin.
    return Vector3{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

Vector2 UITransform::TransformPoint2D(const UITransform& transform, const Vector2& p)
{
    const float* m = transform.matrix.m;
    // The point is taken to lie at z = 0, and the resulting z is dropped.
    return Vector2{p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13]};
}

MeshVertex UITransform::TransformVertex(const UITransform& transform, const MeshVertex& vertex)
{
    // Copying first carries the normal, colour and texture coordinates over unchanged; the normal
    // is not rotated.
    MeshVertex out = vertex;
    const Vector3 p = TransformPoint(
        transform, Vector3{vertex.position[0], vertex.position[1], vertex.position[2]});
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    return out;
}

void UITransform::TransformPolygon(const UITransform& transform, const UIPolygon& in, UIPolygon& out)
{
    if (&out != &in)
    {
        out.Resize(in.GetVertexCount());
    }
    const size_t count = in.GetVertexCount();
    if (count == 0)
        return;
    const MeshVertex* source = in.GetVertices();
    // When in and out are the same polygon, both pointers refer to one array. That works because
    // each vertex is computed in full before it is stored, and no vertex depends on another.
    MeshVertex* target = out.GetMutableVertices();
    for (size_t i = 0; i < count; ++i)
        target[i] = TransformVertex(transform, source[i]);
}

UIRect UITransform::TransformRectBounds(const UITransform& transform, const UIRect& rect)
{
    // All four corners are needed, since a rotation can make any of them an extreme. Turning {0,
    // 0, 2, 1} by 90 degrees sends (x, y) to (-y, x), which gives the bounds {-1, 0, 0, 2}.
    const Vector2 corners[4] = {
        TransformPoint2D(transform, Vector2{rect.left, rect.top}),
        TransformPoint2D(transform, Vector2{rect.right, rect.bottom}),
        TransformPoint2D(transform, Vector2{rect.right, rect.top}),
        TransformPoint2D(transform, Vector2{rect.left, rect.bottom}),
    };
    // Starting from a transformed corner and not from the zero rectangle keeps the origin from
    // being drawn into the bounds.
    UIRect bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vector2& corner : corners)
        UIRect::Union(bounds, UIRect{corner.x, corner.y, corner.x, corner.y});
    return bounds;
}

} // namespace KestUI
