/*
 * Finds how one triangle must be turned to lie on another and how badly it then fits.
 * MidMoveToCenter must run on both first, because polar angles and rotations are taken about the
 * origin. MidUpdateVertexMatr then pairs the vertices by winding and side ratios, and
 * MidGetMinDistanceSquare uses those pairs to try a range of rotations and keep the best. The
 * pairs, misfit and angle are stored in the polygon the methods are called on.
 */
#include "Game/Toy/MidPolygon.h"

#include <cmath>
#include <limits>

namespace
{

constexpr double kTwoPi = 6.2831852;

// A float sum as the unsigned misfit: truncated, and held at the largest
// value when it does not fit (or is not a number), never converted out of
// range.
uint32_t TruncateMisfit(float sum)
{
    if (!(sum < 4294967040.0f))
        return std::numeric_limits<uint32_t>::max();
    if (sum <= 0.0f)
        return 0;
    return static_cast<uint32_t>(sum);
}

} // namespace

MidPolygon::MidPolygon(int32_t capacity_)
    : capacity(capacity_ < 0 ? 0 : (capacity_ > kMaxPoints ? kMaxPoints : capacity_))
{
}

void MidPolygon::SetPoints(const SGPoint* points, int32_t count)
{
    SetPointCount(count);
    for (int32_t i = 0; i < pointCount; ++i)
    {
        x[i] = points[i].x;
        y[i] = points[i].y;
    }
}

void MidPolygon::SetPoint(int32_t index, float px, float py)
{
    if (index < 0 || index >= capacity)
        return;
    x[index] = px;
    y[index] = py;
}

void MidPolygon::SetPointCount(int32_t count)
{
    pointCount = count < 0 ? 0 : (count > capacity ? capacity : count);
}

void MidPolygon::MidMoveToCenter()
{
    if (pointCount <= 0)
        return;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (int32_t i = 0; i < pointCount; ++i)
    {
        sumX += x[i];
        sumY += y[i];
    }
    // Overwritten by each call: a second one on centred points would replace the original centroid
    // with about (0, 0).
    centre.x = sumX / static_cast<float>(pointCount);
    centre.y = sumY / static_cast<float>(pointCount);
    for (int32_t i = 0; i < pointCount; ++i)
    {
        x[i] -= centre.x;
        y[i] -= centre.y;
    }
}

int32_t MidPolygon::WindingRow() const
{
    float smallest = 6.283185f;
    float largest = 0.0f;
    int32_t smallestIndex = 0;
    int32_t largestIndex = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        double angle = std::atan2(static_cast<double>(y[i]), static_cast<double>(x[i]));
        if (angle < 0.0)
            angle += kTwoPi;
        const float polar = static_cast<float>(angle);
        if (polar < smallest)
        {
            smallest = polar;
            smallestIndex = i;
        }
        if (polar > largest)
        {
            largest = polar;
            largestIndex = i;
        }
    }
    // The three indices add up to 3, so subtracting two leaves the third. If smallest and largest
    // are the same vertex, the result fits no row.
    const int32_t middleIndex = 3 - smallestIndex - largestIndex;
    for (int32_t row = 0; row < 6; ++row)
        if (kWinding[row][0] == smallestIndex && kWinding[row][1] == middleIndex && kWinding[row][2] == largestIndex)
            return row;
    return 3;
}

void MidPolygon::ComputeSides()
{
    // Side 0 joins vertices 0 and 1, side 1 vertices 1 and 2, side 2
    // vertices 0 and 2.
    static constexpr int32_t kEnds[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (int32_t side = 0; side < 3; ++side)
    {
        const float dx = x[kEnds[side][0]] - x[kEnds[side][1]];
        const float dy = y[kEnds[side][0]] - y[kEnds[side][1]];
        sides[side] = std::sqrt(dx * dx + dy * dy);
    }
}

int32_t MidPolygon::MidUpdateVertexMatr(MidPolygon& other)
{
    auto take = [this](int32_t row) {
        for (int32_t i = 0; i < 3; ++i)
        {
            correspondence[0][i] = kCorrespondence[row][i];
            correspondence[1][i] = kCorrespondence[row][3 + i];
        }
    };
    if (pointCount < 3 || other.pointCount < 3)
    {
        take(0);
        return 0;
    }

    const bool opposite = (WindingRow() < 3) != (other.WindingRow() < 3);
    const int32_t half = opposite ? 3 : 0;
    ComputeSides();
    other.ComputeSides();

    float ratios[3][3];
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
        {
            // Folded to at most 1 so that longer and shorter count alike: 3/4 and 4/3 both give
            // 0.75. Two zero sides give NaN, which fails every threshold below.
            float ratio = sides[c] / other.sides[kSides[half + r][c]];
            if (ratio > 1.0f)
                ratio = 1.0f / ratio;
            ratios[r][c] = ratio;
        }

    // The row whose smallest ratio is greatest, to 0.01; ties to the lower.
    for (int32_t t = 100; t >= 0; --t)
    {
        // Rows with smallest ratios 0.62, 0.953 and 0.958 give the second one: at 0.95 it is the
        // first to pass.
        const float threshold = static_cast<float>(t) / 100.0f;
        for (int32_t r = 0; r < 3; ++r)
            if (ratios[r][0] >= threshold && ratios[r][1] >= threshold && ratios[r][2] >= threshold)
            {
                take(half + r);
                return 1;
            }
    }
    take(0);
    return 0;
}

int32_t MidPolygon::MidGetMinDistanceSquare(const MidPolygon& other)
{
    misfit = kNoMisfit;
    if (pointCount < 3 || other.pointCount < 3)
        return 1;

    // The reference pair: the correspondence entry of the other polygon's
    // vertex farthest from its centre. A degenerate pattern (every vertex
    // within one unit of its centre) chooses none; vertex 0 stands in.
    uint32_t farthest = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        const uint32_t distance = TruncateMisfit(other.x[i] * other.x[i] + other.y[i] * other.y[i]);
        if (distance > farthest)
        {
            farthest = distance;
            k = i;
        }
    }
    const int32_t ownRef = correspondence[0][k];
    const int32_t otherRef = correspondence[1][k];
    // The turn between the paired vertices, undone by rotating by minus this angle: own at 1.2 and
    // other at 0.5 give 0.7. It is not wrapped, so bestAngle may lie beyond pi.
    const float base = static_cast<float>(std::atan2(static_cast<double>(y[ownRef]), static_cast<double>(x[ownRef])) -
                                          std::atan2(static_cast<double>(other.y[otherRef]),
                                                     static_cast<double>(other.x[otherRef])));

    float rotatedX[kMaxPoints];
    float rotatedY[kMaxPoints];
    // The forty candidates run from 0.2 below the base to about 0.19 above it.
    float offset = -0.2f;
    for (int32_t candidate = 0; candidate < 40; ++candidate, offset += 0.01f)
    {
        const float angle = base + offset;
        const float* ownX = x;
        const float* ownY = y;
        // Within 0.01 of zero the vertices are compared unrotated, though the angle itself is
        // still what gets stored.
        if (angle <= -0.01f || angle >= 0.01f)
        {
            MidRotateToBuffer(rotatedX, rotatedY, angle, 3);
            ownX = rotatedX;
            ownY = rotatedY;
        }
        uint32_t sum = 0;
        for (int32_t i = 0; i < 3; ++i)
        {
            const float dx = ownX[correspondence[0][i]] - other.x[correspondence[1][i]];
            const float dy = ownY[correspondence[0][i]] - other.y[correspondence[1][i]];
            // Fractions are dropped after each vertex: three squared distances of 0.9 sum to 0.
            sum = TruncateMisfit(static_cast<float>(sum) + dx * dx + dy * dy);
        }
        // Strict, so ties keep the earlier angle; if no sum falls below kNoMisfit, bestAngle keeps
        // its former value.
        if (misfit > sum)
        {
            misfit = sum;
            bestAngle = angle;
        }
    }
    return 1;
}

// Goes through polar form, keeping each radius: (0, 2) with an angle of pi/2 becomes (2, 0). Both
// buffers need room for n floats, or for the points held if those are fewer.
int32_t MidPolygon::MidRotateToBuffer(float* outX, float* outY, float angle, int32_t n) const
{
    if (n > pointCount)
        n = pointCount;
    for (int32_t i = 0; i < n; ++i)
    {
        const float a = static_cast<float>(std::atan2(static_cast<double>(y[i]), static_cast<double>(x[i])) - angle);
        const float r = std::sqrt(x[i] * x[i] + y[i] * y[i]);
        outX[i] = static_cast<float>(r * std::cos(static_cast<double>(a)));
        outY[i] = static_cast<float>(r * std::sin(static_cast<double>(a)));
    }
    return 1;
}
