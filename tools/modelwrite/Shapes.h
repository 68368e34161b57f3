// The shapes the model writer builds models from: ellipsoids, halves closed
// by a flat cut face, eighths closed by three, outline shells, cylinders and flat quads, as indexed
// triangle lists with normals, colours (0 to 1) and texture coordinates
// mapped into a region of a texture.
#pragma once

#include <cstdint>
#include <vector>

struct ShapeVertex
{
    float position[3];
    float normal[3];
    float uv[2];
    float colour[4];
};

struct Shape
{
    std::vector<ShapeVertex> vertices;
    std::vector<uint32_t> indexes;

    // Appends other, its indexes moved past this shape's vertices.
    void Append(const Shape& other);
    void Translate(float x, float y, float z);
    // Every position times factor (a positive factor keeps the normals).
    void Scale(float factor);
    // A quarter turn about x that takes +y to +z (positions and normals).
    void TurnUpToFront();
};

// u0, v0, u1, v1 of a texture region.
struct Region
{
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

constexpr int ShapeSegments = 24;
constexpr int ShapeRings = 16;

// An ellipsoid of radii r about the origin, mapped around its equator onto
// the region. inward turns the normals and windings inside out (a shell
// seen from inside, as outlines are drawn).
Shape MakeEllipsoid(const float r[3], const float colour[3], const Region& region, bool inward = false);
// The half of the ellipsoid above (upper) or below y = 0, closed at y = 0 by
// a flat face of flesh colour mapped onto fleshRegion.
Shape MakeHalf(const float r[3], bool upper, const float skin[3], const float flesh[3], const Region& region,
               const Region& fleshRegion);
// The eighth of the ellipsoid on the side of the corner (sx, sy, sz) (each
// +1 or -1), closed by three flat faces of flesh colour on the planes x = 0,
// y = 0 and z = 0.
Shape MakeOctant(const float r[3], const int corner[3], const float skin[3], const float flesh[3],
                 const Region& region, const Region& fleshRegion);
// The corner of burst piece n (1 to 8): x +1 for pieces 1, 2, 5 and 6, y +1
// for even n, z +1 for pieces 1 to 4; -1 otherwise.
void PieceCorner(int n, int corner[3]);
// A capped cylinder along y from y0 to y1.
Shape MakeCylinder(float radius, float y0, float y1, const float colour[3], const Region& region);
// A quad in the z = 0 plane, width by height, facing +z.
Shape MakeQuad(float width, float height, const float colour[3], const Region& region);
