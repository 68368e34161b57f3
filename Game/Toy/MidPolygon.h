// A small polygon of 2-D points that compares two triangles: which vertex of
// one corresponds to which of the other (by winding and side lengths), the
// rotation that lays one best onto the other, and the misfit left over as a
// sum of squared distances. The recogniser builds one from three touches and
// one from a toy's pattern, centres both, then calls MidUpdateVertexMatr and
// MidGetMinDistanceSquare on the touch polygon with the pattern as the other.
//
// The polygon holds at most three points; it owns no heap memory, so the
// comparison of a frame's triples allocates nothing.
#pragma once

#include "Game/Toy/SGPoint.h"

#include <cstdint>

class MidPolygon
{
public:
    static constexpr int32_t kMaxPoints = 3;
    // The misfit before any candidate rotation was tried.
    static constexpr uint32_t kNoMisfit = 3276700;

    // Winding table: the vertex indices in increasing polar angle. Rows 0-2
    // are one winding, rows 3-5 the other.
    static constexpr int32_t kWinding[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
    // Side table: column c is the side of the other triangle that side c of
    // this one is compared with. Rows 0-2 equal winding, 3-5 opposite.
    static constexpr int32_t kSides[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    // Correspondence table {a0, a1, a2, b0, b1, b2}; row r belongs to row r
    // of the side table.
    static constexpr int32_t kCorrespondence[6][6] = {
        {0, 1, 2, 0, 1, 2}, {0, 1, 2, 1, 2, 0}, {0, 1, 2, 2, 0, 1},
        {0, 1, 2, 1, 0, 2}, {0, 1, 2, 2, 1, 0}, {0, 1, 2, 0, 2, 1},
    };

    // The capacity is clamped to 0..3.
    explicit MidPolygon(int32_t capacity = kMaxPoints);

    // Sets the points in use (at most the capacity; the rest are ignored).
    void SetPoints(const SGPoint* points, int32_t count);
    void SetPoint(int32_t index, float px, float py);
    void SetPointCount(int32_t count);

    // Stores the centroid of the points in use as the centre and subtracts it
    // from every vertex. With no points nothing changes.
    void MidMoveToCenter();

    // Both polygons centred triangles: fills both polygons' side lengths and
    // this one's correspondence. 1 when the side test chose it, 0 when no
    // row passed (a ratio that is not a number) and the identity was taken.
    int32_t MidUpdateVertexMatr(MidPolygon& other);

    // Both centred, the correspondence set: searches forty rotations around
    // the angle of one corresponding pair and keeps the smallest misfit and
    // its angle. Returns 1.
    int32_t MidGetMinDistanceSquare(const MidPolygon& other);

    // Writes the first n vertices rotated by minus the angle. Returns 1, also
    // for n below 1 (nothing written); n is clamped to the points held.
    int32_t MidRotateToBuffer(float* outX, float* outY, float angle, int32_t n) const;

    int32_t PointCount() const { return pointCount; }
    int32_t Capacity() const { return capacity; }
    float X(int32_t i) const { return x[i]; }
    float Y(int32_t i) const { return y[i]; }
    float SideLength(int32_t i) const { return sides[i]; }
    uint32_t Misfit() const { return misfit; }
    float BestAngle() const { return bestAngle; }
    // Vertex A(i) of this polygon corresponds to vertex B(i) of the other.
    int32_t A(int32_t i) const { return correspondence[0][i]; }
    int32_t B(int32_t i) const { return correspondence[1][i]; }
    SGPoint Centre() const { return centre; }

private:
    // The winding table row of this triangle's polar order; 3 when none
    // matches (such a triangle counts as the second winding).
    int32_t WindingRow() const;
    void ComputeSides();

    float x[kMaxPoints] = {};
    float y[kMaxPoints] = {};
    int32_t pointCount = 0;
    float sides[kMaxPoints] = {};
    uint32_t misfit = kNoMisfit;
    float bestAngle = 0.0f;
    int32_t correspondence[2][3] = {{0, 1, 2}, {0, 1, 2}};
    SGPoint centre;
    int32_t capacity = kMaxPoints;
};
