#include "UI/Components/Visual/EarClipping.h"

namespace KestUI
{

namespace
{

// Products of two floats are exact in double, so the signs below do not
// flip on rounding for UI-sized coordinates.
struct Point
{
    double x;
    double y;
};

Point At(const Pelvane::MeshVertex* outline, uint32_t index)
{
    return Point{outline[index].position[0], outline[index].position[1]};
}

double Cross(const Point& a, const Point& b, const Point& c)
{
    // (b - a) x (c - a)
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The turn at b on the way a -> b -> c: (b - a) x (c - b).
double Turn(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// p inside or on the triangle (a, b, c), whose orientation has the sign of
// orientation.
bool InsideOrOn(const Point& a, const Point& b, const Point& c, const Point& p, double orientation)
{
    return orientation * Cross(a, b, p) >= 0.0 && orientation * Cross(b, c, p) >= 0.0 &&
           orientation * Cross(c, a, p) >= 0.0;
}

} // namespace

double OutlineDoubleArea(const Pelvane::MeshVertex* outline, uint32_t n)
{
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Point a = At(outline, i);
        const Point b = At(outline, i + 1 < n ? i + 1 : 0);
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

void EarClipOutline(const Pelvane::MeshVertex* outline, uint32_t n, std::vector<OutlineTriangle>& out,
                    EarClippingScratch& scratch)
{
    if (n == 0 || outline == nullptr)
        return;
    const double area = OutlineDoubleArea(outline, n);
    const double orientation = area > 0.0 ? 1.0 : (area < 0.0 ? -1.0 : 0.0);

    std::vector<uint32_t>& next = scratch.next;
    std::vector<uint32_t>& prev = scratch.prev;
    std::vector<uint8_t>& convex = scratch.convex;
    std::vector<uint8_t>& listed = scratch.listed;
    std::vector<uint32_t>& reflex = scratch.reflex;
    next.resize(n);
    prev.resize(n);
    convex.resize(n);
    listed.assign(n, 0);
    reflex.clear();
    for (uint32_t i = 0; i < n; ++i)
    {
        next[i] = i + 1 < n ? i + 1 : 0;
        prev[i] = i > 0 ? i - 1 : n - 1;
    }
    // Corners that are not convex are listed for the containment test; a
    // corner leaves the list once it turns convex or leaves the ring.
    const auto classify = [&](uint32_t i) {
        convex[i] = orientation * Turn(At(outline, prev[i]), At(outline, i), At(outline, next[i])) > 0.0 ? 1 : 0;
        if (!convex[i] && !listed[i])
        {
            listed[i] = 1;
            reflex.push_back(i);
        }
    };
    for (uint32_t i = 0; i < n; ++i)
        classify(i);

    const uint32_t first = 0;
    uint32_t count = n;
    while (count >= 2)
    {
        // An ear: a convex corner whose triangle holds no other corner of
        // the ring. Only corners that are not convex can lie in the
        // triangle of a convex corner of a simple outline, so only the
        // listed ones are tested.
        uint32_t ear = n;
        uint32_t cur = next[first];
        for (uint32_t k = 1; k < count && ear == n; ++k, cur = next[cur])
        {
            if (!convex[cur])
                continue;
            const uint32_t before = prev[cur];
            const uint32_t after = next[cur];
            const Point a = At(outline, before);
            const Point b = At(outline, cur);
            const Point c = At(outline, after);
            bool blocked = false;
            size_t kept = 0;
            for (size_t r = 0; r < reflex.size(); ++r)
            {
                const uint32_t q = reflex[r];
                if (!listed[q] || convex[q])
                {
                    listed[q] = 0;
                    continue;
                }
                reflex[kept++] = q;
                if (!blocked && q != before && q != after && InsideOrOn(a, b, c, At(outline, q), orientation))
                    blocked = true;
            }
            reflex.resize(kept);
            if (!blocked)
                ear = cur;
        }
        if (ear == n)
        {
            // No ear: a straight corner goes as a triangle of no area.
            cur = next[first];
            for (uint32_t k = 1; k < count && ear == n; ++k, cur = next[cur])
            {
                if (Turn(At(outline, prev[cur]), At(outline, cur), At(outline, next[cur])) == 0.0)
                    ear = cur;
            }
        }
        if (ear == n)
            return;

        const uint32_t before = prev[ear];
        const uint32_t after = next[ear];
        out.push_back(OutlineTriangle{before, ear, after});
        listed[ear] = 0;
        next[before] = after;
        prev[after] = before;
        --count;
        if (count < 3)
            return;
        classify(before);
        classify(after);
    }
}

} // namespace KestUI
