/*
 * Reduces a picture to the few pixel corners that can bound its opaque area, then sorts and sweeps
 * them into a convex hull. The work is done in whole pixel units, so the turn tests are exact, and
 * only the finished hull is scaled to texture space and cut into triangles. The old polygon is
 * cleared first, so each early return leaves the image without one.
 */
#include "Picture/Formats/TexOutline.h"

#include <algorithm>
#include <vector>

namespace Pelvane
{

namespace
{

// A point on the pixel grid, ordered by x and then y as the hull sweeps need.
struct Corner
{
    int64_t x;
    int64_t y;
    bool operator<(const Corner& o) const { return x != o.x ? x < o.x : y < o.y; }
};

int64_t Cross(const Corner& o, const Corner& a, const Corner& b)
{
    // The sign gives the turn from o through a to b, and zero means the three are in line: (0,0),
    // (1,0), (1,1) gives 1.
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

} // namespace

void ComputeOpaqueOutline(ImageData& image, const uint8_t* rgba, uint8_t alphaThreshold)
{
    image.points.clear();
    image.indices.clear();
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    // Only the outer corners of each row's first and last opaque pixel can
    // lie on the hull.
    std::vector<Corner> corners;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = rgba + size_t(y) * width * 4;
        int64_t first = -1;
        int64_t last = -1;
        for (uint32_t x = 0; x < width; ++x)
        {
            if (row[x * 4 + 3] > alphaThreshold)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        corners.push_back({first, int64_t(y)});
        corners.push_back({first, int64_t(y) + 1});
        // The right edge is one past the last pixel: opaque pixels 2 to 4 span x from 2 to 5.
        corners.push_back({last + 1, int64_t(y)});
        corners.push_back({last + 1, int64_t(y) + 1});
    }
    if (corners.empty())
        return;

    // Andrew's monotone chain; collinear points are dropped.
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end(),
                              [](const Corner& a, const Corner& b) { return a.x == b.x && a.y == b.y; }),
                  corners.end());
    std::vector<Corner> hull(corners.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], corners[i]) <= 0)
            --k;
        hull[k++] = corners[i];
    }
    // The way back starts beside the last corner, which is already on the hull; the lower bound
    // keeps this sweep from popping the first chain.
    for (size_t i = corners.size() - 1, lower = k + 1; i > 0; --i)
    {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], corners[i - 1]) <= 0)
            --k;
        hull[k++] = corners[i - 1];
    }
    // The second sweep ends on the starting corner again, so that repeat is dropped.
    hull.resize(k - 1);
    if (hull.size() < 3 || hull.size() > 0xFFFF)
        return;

    for (const Corner& c : hull)
    {
        image.points.push_back({float(c.x) / float(width), float(c.y) / float(height)});
    }
    // Every triangle shares point 0: four points give 0,1,2 and 0,2,3.
    for (size_t i = 1; i + 1 < hull.size(); ++i)
    {
        image.indices.push_back(0);
        image.indices.push_back(uint16_t(i));
        image.indices.push_back(uint16_t(i + 1));
    }
}

} // namespace Pelvane
