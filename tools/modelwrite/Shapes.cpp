/*
 * Builds triangle-list geometry for round and flat solids, with unit normals and texture
 * coordinates mapped into a region. Rounded skins are grids of latitude rows and longitude
 * columns, flat ends are fans round a centre vertex, and Append joins such parts by shifting
 * indexes. Triangles run anticlockwise seen from the side they face: bands, discs, cylinders and
 * quads get that from fixed index orders, while octants, which are mirrored into place, test the
 * order triangle by triangle. Turning, moving or scaling by a positive factor keeps normals and
 * windings valid, so a shape can be placed after it is built.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;

// The normal may come in at any length and leaves at length 1: (0, 3, 4) has length 5 and becomes
// (0, 0.6, 0.8). A zero normal stays zero instead of dividing by zero.
ShapeVertex Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v, const float c[3])
{
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float s = length > 0 ? 1.0f / length : 0.0f;
    return ShapeVertex{{x, y, z}, {nx * s, ny * s, nz * s}, {u, v}, {c[0], c[1], c[2], 1.0f}};
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The rings of an ellipsoid from latitude lat0 to lat1 (radians, -pi/2 at
// the bottom).
Shape Band(const float r[3], float lat0, float lat1, int rings, const float colour[3], const Region& region, bool inward)
{
    Shape shape;
    // Both ends are included, so a whole ellipsoid has 17 rows of 25 vertices, 425 in all. rings
    // must be at least 1, as t divides by it.
    for (int ring = 0; ring <= rings; ++ring)
    {
        const float t = static_cast<float>(ring) / static_cast<float>(rings);
        // v is taken from this latitude and not from t, so a half keeps the part of the region it
        // has on the whole: latitude 0 lies midway between v0 and v1.
        const float lat = Lerp(lat0, lat1, t);
        const float c = std::cos(lat), s = std::sin(lat);
        // The last column repeats the first one's position with u at u1. Sharing one vertex would
        // run the texture backwards across the closing segment.
        for (int segment = 0; segment <= ShapeSegments; ++segment)
        {
            const float f = static_cast<float>(segment) / static_cast<float>(ShapeSegments);
            const float lon = f * 2.0f * kPi;
            const float x = std::cos(lon) * c, z = std::sin(lon) * c;
            // Mirrors only the normal; the winding is reversed separately below, and the two must
            // agree.
            const float sign = inward ? -1.0f : 1.0f;
            // The normal of an ellipsoid is the position over the squared radii.
            shape.vertices.push_back(Vertex(r[0] * x, r[1] * s, r[2] * z, sign * x / r[0], sign * s / r[1],
                                            sign * z / r[2], Lerp(region.u0, region.u1, f),
                                            Lerp(region.v0, region.v1, (lat + kPi / 2) / kPi), colour));
        }
    }
    const uint32_t row = ShapeSegments + 1;
    for (uint32_t ring = 0; ring < static_cast<uint32_t>(rings); ++ring)
    {
        for (uint32_t segment = 0; segment < static_cast<uint32_t>(ShapeSegments); ++segment)
        {
            // a and b are neighbours on the lower row, c and d lie above them: ring 1, segment 2
            // gives 27, 28, 52 and 53. At a pole one row shrinks to a point, so one triangle of
            // each pair there has practically no area.
            const uint32_t a = ring * row + segment, b = a + 1, c = a + row, d = c + 1;
            if (inward)
                shape.indexes.insert(shape.indexes.end(), {a, b, c, b, d, c});
            else
                shape.indexes.insert(shape.indexes.end(), {a, c, b, b, c, d});
        }
    }
    return shape;
}

// A flat disc at height y with radii rx, rz, facing up or down.
Shape Disc(float rx, float rz, float y, bool up, const float colour[3], const Region& region)
{
    Shape shape;
    const float ny = up ? 1.0f : -1.0f;
    shape.vertices.push_back(
        Vertex(0, y, 0, 0, ny, 0, (region.u0 + region.u1) / 2, (region.v0 + region.v1) / 2, colour));
    // The centre is vertex 0 and the rim takes 1 to ShapeSegments + 1, its last point repeating
    // the first, so segment + 1 below stays in range without wrapping.
    for (int segment = 0; segment <= ShapeSegments; ++segment)
    {
        const float lon = static_cast<float>(segment) / ShapeSegments * 2.0f * kPi;
        const float x = std::cos(lon), z = std::sin(lon);
        shape.vertices.push_back(Vertex(rx * x, y, rz * z, 0, ny, 0, Lerp(region.u0, region.u1, (x + 1) / 2),
                                        Lerp(region.v0, region.v1, (z + 1) / 2), colour));
    }
    for (uint32_t segment = 1; segment <= static_cast<uint32_t>(ShapeSegments); ++segment)
    {
        // Longitude runs from +x towards +z, which is clockwise seen from above, so the upward
        // face lists its rim backwards.
        if (up)
            shape.indexes.insert(shape.indexes.end(), {0, segment + 1, segment});
        else
            shape.indexes.insert(shape.indexes.end(), {0, segment, segment + 1});
    }
    return shape;
}

} // namespace

void Shape::Append(const Shape& other)
{
    // Read before the insert changes it. A half's skin has 9 * 25 = 225 vertices, so index 0 of
    // its disc becomes 225. other must be a different shape, as a vector cannot insert its own
    // range.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (uint32_t index : other.indexes)
        indexes.push_back(base + index);
}

void Shape::Scale(float factor)
{
    for (ShapeVertex& v : vertices)
    {
        for (float& coordinate : v.position)
            coordinate *= factor;
    }
}

void Shape::TurnUpToFront()
{
    for (ShapeVertex& v : vertices)
    {
        for (float* axis : {v.position, v.normal})
        {
            // (y, z) becomes (-z, y), a rotation and not a mirror, so the triangle order stays
            // valid. y is saved because the next line overwrites it.
            const float y = axis[1];
            axis[1] = -axis[2];
            axis[2] = y;
        }
    }
}

void Shape::Translate(float x, float y, float z)
{
    for (ShapeVertex& v : vertices)
    {
        v.position[0] += x;
        v.position[1] += y;
        v.position[2] += z;
    }
}

Shape MakeEllipsoid(const float r[3], const float colour[3], const Region& region, bool inward)
{
    return Band(r, -kPi / 2, kPi / 2, ShapeRings, colour, region, inward);
}

Shape MakeHalf(const float r[3], bool upper, const float skin[3], const float flesh[3], const Region& region,
               const Region& fleshRegion)
{
    // Half the rings over half the latitudes gives the same step as the whole ellipsoid.
    Shape shape = upper ? Band(r, 0, kPi / 2, ShapeRings / 2, skin, region, false)
                        : Band(r, -kPi / 2, 0, ShapeRings / 2, skin, region, false);
    // The cut face looks away from the half that is kept, hence !upper. Its rim has vertices of
    // its own, which keeps a hard edge between the skin's normals and the flat ones.
    shape.Append(Disc(r[0], r[2], 0.0f, !upper, flesh, fleshRegion));
    return shape;
}

namespace
{

constexpr int kOctantSteps = 6;

// Cosine and sine of step k of a quarter turn, exact at both ends so that
// the chunk's edges lie on its three planes.
void QuarterStep(int k, float& c, float& s)
{
    if (k == 0)
    {
        c = 1.0f;
        s = 0.0f;
        return;
    }
    if (k == kOctantSteps)
    {
        c = 0.0f;
        s = 1.0f;
        return;
    }
    // The steps are 15 degrees apart: k = 2 gives 30 degrees, with c about 0.866 and s 0.5.
    const float a = static_cast<float>(k) / kOctantSteps * kPi / 2;
    c = std::cos(a);
    s = std::sin(a);
}

// Appends a triangle facing along `outward`.
void Facing(Shape& shape, uint32_t a, uint32_t b, uint32_t c, const float outward[3])
{
    const float* p = shape.vertices[a].position;
    const float* q = shape.vertices[b].position;
    const float* t = shape.vertices[c].position;
    const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const float v[3] = {t[0] - p[0], t[1] - p[1], t[2] - p[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The cross product points to the side from which a, b, c runs anticlockwise. If that is
    // against outward, swapping b and c turns the triangle over. Only the sign matters, so outward
    // need not have length 1.
    if (n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] < 0)
        shape.indexes.insert(shape.indexes.end(), {a, c, b});
    else
        shape.indexes.insert(shape.indexes.end(), {a, b, c});
}

} // namespace

void PieceCorner(int n, int corner[3])
{
    // Piece 3 gives i = 2 and the corner (-1, -1, 1). Pieces 1 to 8 reach the eight corners once
    // each.
    const int i = n - 1;
    corner[0] = (i == 0 || i == 1 || i == 4 || i == 5) ? 1 : -1;
    corner[1] = i % 2 == 0 ? -1 : 1;
    corner[2] = i < 4 ? 1 : -1;
}

Shape MakeOctant(const float r[3], const int corner[3], const float skin[3], const float flesh[3],
                 const Region& region, const Region& fleshRegion)
{
    // The grid is computed for the positive eighth and mirrored by these factors.
    const float sx = corner[0] < 0 ? -1.0f : 1.0f, sy = corner[1] < 0 ? -1.0f : 1.0f,
                sz = corner[2] < 0 ? -1.0f : 1.0f;
    Shape shape;
    // The skin: latitude step i from the cut plane y = 0 to the pole, longitude
    // step j from the plane z = 0 to the plane x = 0.
    const uint32_t row = kOctantSteps + 1;
    // Makes 7 * 7 = 49 vertices, step (i, j) at index i * row + j; the cut faces below find their
    // edges by that layout.
    for (int i = 0; i <= kOctantSteps; ++i)
    {
        float cosLat, sinLat;
        QuarterStep(i, cosLat, sinLat);
        for (int j = 0; j <= kOctantSteps; ++j)
        {
            float cosLon, sinLon;
            QuarterStep(j, cosLon, sinLon);
            const float x = cosLon * cosLat, y = sinLat, z = sinLon * cosLat;
            shape.vertices.push_back(Vertex(sx * r[0] * x, sy * r[1] * y, sz * r[2] * z, sx * x / r[0],
                                            sy * y / r[1], sz * z / r[2],
                                            Lerp(region.u0, region.u1, static_cast<float>(j) / kOctantSteps),
                                            Lerp(region.v0, region.v1, static_cast<float>(i) / kOctantSteps),
                                            skin));
        }
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(kOctantSteps); ++i)
    {
        for (uint32_t j = 0; j < static_cast<uint32_t>(kOctantSteps); ++j)
        {
            const uint32_t a = i * row + j, b = a + 1, c = a + row, d = c + 1;
            const float* n = shape.vertices[a].normal;
            const float* m = shape.vertices[d].normal;
            // Summed from two opposite corners, this points out of the cell. A fixed winding would
            // not do: an odd number of negative signs mirrors the eighth and reverses it.
            const float outward[3] = {n[0] + m[0], n[1] + m[1], n[2] + m[2]};
            // The pole's row is one point: its triangles of two equal
            // corners are left out.
            if (i + 1 < static_cast<uint32_t>(kOctantSteps))
                Facing(shape, a, c, d, outward);
            Facing(shape, a, d, b, outward);
        }
    }
    // The three cut faces, each a fan from the centre over the skin's edge
    // on its plane.
    auto face = [&](const float normal[3], auto edgePoint) {
        // Each fan starts after the vertices already there: the first has its centre at 49 and its
        // edge at 50 to 56, the second its centre at 57.
        const uint32_t centre = static_cast<uint32_t>(shape.vertices.size());
        const float mid[2] = {(fleshRegion.u0 + fleshRegion.u1) / 2, (fleshRegion.v0 + fleshRegion.v1) / 2};
        shape.vertices.push_back(Vertex(0, 0, 0, normal[0], normal[1], normal[2], mid[0], mid[1], flesh));
        for (int k = 0; k <= kOctantSteps; ++k)
        {
            float p[3];
            edgePoint(k, p);
            const float f = static_cast<float>(k) / kOctantSteps;
            shape.vertices.push_back(Vertex(p[0], p[1], p[2], normal[0], normal[1], normal[2],
                                            Lerp(fleshRegion.u0, fleshRegion.u1, f), fleshRegion.v1, flesh));
        }
        for (uint32_t k = 1; k <= static_cast<uint32_t>(kOctantSteps); ++k)
            Facing(shape, centre, centre + k, centre + k + 1, normal);
    };
    const float downY[3] = {0, -sy, 0}, backZ[3] = {0, 0, -sz}, backX[3] = {-sx, 0, 0};
    // y = 0: the skin's first row.
    face(downY, [&](int k, float p[3]) {
        std::copy(shape.vertices[k].position, shape.vertices[k].position + 3, p);
    });
    // z = 0: the skin's first column, up to the pole.
    face(backZ, [&](int k, float p[3]) {
        // Row k starts at k * row, so k = 2 reads vertex 14; the x = 0 face adds kOctantSteps and
        // reads vertex 20.
        std::copy(shape.vertices[k * row].position, shape.vertices[k * row].position + 3, p);
    });
    // x = 0: the skin's last column.
    face(backX, [&](int k, float p[3]) {
        std::copy(shape.vertices[k * row + kOctantSteps].position, shape.vertices[k * row + kOctantSteps].position + 3,
                  p);
    });
    return shape;
}

// y0 must be below y1, as the side's winding and the directions of the caps rely on it. The side
// has 50 vertices and each cap 26 more, since radial and flat normals cannot share the rim.
Shape MakeCylinder(float radius, float y0, float y1, const float colour[3], const Region& region)
{
    Shape shape;
    for (int end = 0; end < 2; ++end)
    {
        for (int segment = 0; segment <= ShapeSegments; ++segment)
        {
            const float f = static_cast<float>(segment) / ShapeSegments;
            const float lon = f * 2.0f * kPi;
            const float x = std::cos(lon), z = std::sin(lon);
            shape.vertices.push_back(Vertex(radius * x, end == 0 ? y0 : y1, radius * z, x, 0, z,
                                            Lerp(region.u0, region.u1, f), end == 0 ? region.v0 : region.v1,
                                            colour));
        }
    }
    const uint32_t row = ShapeSegments + 1;
    for (uint32_t segment = 0; segment < static_cast<uint32_t>(ShapeSegments); ++segment)
    {
        const uint32_t a = segment, b = a + 1, c = a + row, d = c + 1;
        shape.indexes.insert(shape.indexes.end(), {a, c, b, b, c, d});
    }
    shape.Append(Disc(radius, radius, y1, true, colour, region));
    shape.Append(Disc(radius, radius, y0, false, colour, region));
    return shape;
}

Shape MakeQuad(float width, float height, const float colour[3], const Region& region)
{
    Shape shape;
    const float w = width / 2, h = height / 2;
    shape.vertices = {
        Vertex(-w, -h, 0, 0, 0, 1, region.u0, region.v0, colour),
        Vertex(w, -h, 0, 0, 0, 1, region.u1, region.v0, colour),
        Vertex(w, h, 0, 0, 0, 1, region.u1, region.v1, colour),
        Vertex(-w, h, 0, 0, 0, 1, region.u0, region.v1, colour),
    };
    // The corners run anticlockwise from the lower left seen from +z, and both triangles share the
    // diagonal from 0 to 2.
    shape.indexes = {0, 1, 2, 0, 2, 3};
    return shape;
}
