/*
 * Cuts one triangle by a plane, working only from its corners' signed distances. A triangle lying
 * on one side is kept or dropped whole. A mixed one gets two new corners from Lerp and becomes a
 * quad of two triangles plus a single triangle, appended as keepBoth and the side allow.
 */
#include "Text/TextClipping.h"

namespace Pelvane
{

namespace
{

constexpr float Tolerance = 0.0001f;

// Blends twelve consecutive floats counted from position, so MeshVertex must keep them contiguous.
MeshVertex Lerp(const MeshVertex& first, const MeshVertex& second, float t)
{
    MeshVertex out;
    const float* a = &first.position[0];
    const float* b = &second.position[0];
    float* o = &out.position[0];
    for (int i = 0; i < 12; ++i)
    {
        o[i] = (1.0f - t) * a[i] + t * b[i];
    }
    return out;
}

} // namespace

// The corners must not be elements of out: the first insert can reallocate it before c is read
// again.
void ClipTriangle(const MeshVertex& a0, const MeshVertex& b0, const MeshVertex& c0, float da0, float db0, float dc0,
                  bool keepBoth, const float* bandColour, std::vector<MeshVertex>& out)
{
    const bool ia = da0 >= -Tolerance, ib = db0 >= -Tolerance, ic = dc0 >= -Tolerance;
    if (ia && ib && ic)
    {
        out.insert(out.end(), {a0, b0, c0});
        return;
    }
    if (!(da0 > Tolerance || db0 > Tolerance || dc0 > Tolerance))
    {
        if (keepBoth)
        {
            out.insert(out.end(), {a0, b0, c0});
        }
        return;
    }
    // Rotate so that a and b share a side and c is alone.
    const MeshVertex* v[3] = {&a0, &b0, &c0};
    float d[3] = {da0, db0, dc0};
    int odd = 2;
    if (ia == ib)
    {
        odd = 2;
    }
    else if (ib == ic)
    {
        odd = 0;
    }
    else
    {
        odd = 1;
    }
    const int ai = (odd + 1) % 3, bi = (odd + 2) % 3, ci = odd;
    const MeshVertex& a = *v[ai];
    const MeshVertex& b = *v[bi];
    const MeshVertex& c = *v[ci];
    const float da = d[ai], db = d[bi], dc = d[ci];
    // The two ends of each cut edge lie on opposite sides here, so neither divisor is zero. With
    // db = 3 and dc = -1, t is 0.75.
    MeshVertex p = Lerp(b, c, db / (db - dc));
    MeshVertex q = Lerp(c, a, dc / (dc - da));
    if (bandColour != nullptr)
    {
        for (int i = 0; i < 4; ++i)
        {
            p.colour[i] = bandColour[i];
            q.colour[i] = bandColour[i];
        }
    }
    const bool abInside = da >= -Tolerance;
    if (keepBoth || abInside)
    {
        out.insert(out.end(), {a, b, p, a, p, q});
    }
    if (keepBoth || !abInside)
    {
        out.insert(out.end(), {q, p, c});
    }
}

} // namespace Pelvane
