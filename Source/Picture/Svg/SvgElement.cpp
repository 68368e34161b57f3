// The element tree of a vector image: links, id tables, bounds of every
// element kind, path command recording and gradient reference resolution.
// (Drawing lives with the renderer, SvgRender.cpp.)
#include "Picture/Svg/SvgElement.h"

#include <algorithm>
#include <cmath>

namespace Pelvane
{

// ---------------------------------------------------------------- values

void SvgBox::Unite(const SvgBox& other)
{
    // An empty box has no place of its own, and its corners would stretch the union. The other box
    // is not tested, so callers skip empty ones, as SvgGroup::GetBounds does.
    if (IsEmpty())
    {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

// The result applies n first and this matrix second. Scaling by 2 times a shift of n by (3, 0)
// gives m[4] = 2 * 3 = 6, so the origin lands at 6.
SvgMatrix SvgMatrix::Multiply(const SvgMatrix& n) const
{
    const float* a = m;
    const float* b = n.m;
    SvgMatrix r;
    r.m[0] = a[0] * b[0] + a[2] * b[1];
    r.m[1] = a[1] * b[0] + a[3] * b[1];
    r.m[2] = a[0] * b[2] + a[2] * b[3];
    r.m[3] = a[1] * b[2] + a[3] * b[3];
    r.m[4] = a[0] * b[4] + a[2] * b[5] + a[4];
    r.m[5] = a[1] * b[4] + a[3] * b[5] + a[5];
    return r;
}

// ---------------------------------------------------------------- elements

SvgElement::SvgElement(SvgRootElement* root) : documentElement(root)
{
    // The root is used at once and must not be null. The root element itself is built through the
    // RootTag constructor instead and points documentElement at itself.
    root->AddElement(this);
}

// Gives the box around the four transformed corners. Each output side is the sum of the smallest
// or largest x term and y term, as the two vary independently. A quarter turn (0, 1, -1, 0, 0, 0)
// takes the box (0, 0, 2, 1) to (-1, 0, 0, 2). For a turned curve the box can be larger than the
// shape.
void SvgElement::GetTransformedBounds(SvgBox& out) const
{
    GetBounds(out);
    if (!style.hasTransform)
        return;
    const float* t = style.transform.m;
    // A copy, since out is overwritten while the old sides are still needed.
    const SvgBox r = out;
    out.x0 = t[4] + std::min(t[0] * r.x0, t[0] * r.x1) + std::min(t[2] * r.y0, t[2] * r.y1);
    out.x1 = t[4] + std::max(t[0] * r.x0, t[0] * r.x1) + std::max(t[2] * r.y0, t[2] * r.y1);
    out.y0 = t[5] + std::min(t[1] * r.x0, t[1] * r.x1) + std::min(t[3] * r.y0, t[3] * r.y1);
    out.y1 = t[5] + std::max(t[1] * r.x0, t[1] * r.x1) + std::max(t[3] * r.y0, t[3] * r.y1);
}

SvgElementLink SvgElementLink::Direct(SvgElement* element)
{
    SvgElementLink link;
    link.element = element;
    return link;
}

// Refers to a table entry rather than an element, so an id can be linked before its element is
// registered. The entry must outlive the link.
SvgElementLink SvgElementLink::To(SvgElementLink* entry)
{
    SvgElementLink link;
    link.indirect = true;
    link.target = entry;
    return link;
}

// Keeps only the pointer that the link's kind uses. A copy of a table entry, which targets itself,
// therefore holds no element but still leads to the entry in the table.
SvgElementLink& SvgElementLink::operator=(const SvgElementLink& other)
{
    indirect = other.indirect;
    element = other.indirect ? nullptr : other.element;
    target = other.indirect ? other.target : nullptr;
    return *this;
}

// The flag walking lives in the group and is set although the method is const, so two walks over
// the same tree must not run at the same time.
void SvgGroup::GetBounds(SvgBox& out) const
{
    out = {};
    if (walking)
        return; // a cyclic `use`: the way back adds nothing
    walking = true;
    for (const SvgElementLink& link : children)
    {
        const SvgElement* child = link.Get();
        if (!child)
            continue;
        SvgBox box;
        child->GetTransformedBounds(box);
        if (!box.IsEmpty())
            out.Unite(box);
    }
    walking = false;
}

// Starts from SVG's initial values, a stroke width of 1 and no stroke, and flags both as given.
SvgRootElement::SvgRootElement() : SvgGroup(RootTag{})
{
    documentElement = this;
    style.strokeWidth = 1.0f;
    style.hasStrokeWidth = true;
    style.stroke.kind = SvgPaintNone;
    style.hasStroke = true;
}

// The root owns the listed elements, so they must not be deleted elsewhere; links to them are dead
// once this has run.
SvgRootElement::~SvgRootElement()
{
    for (SvgElement* element : elements)
        delete element;
    elements.clear();
    elementIds.clear();
    gradients.clear();
}

SvgBox SvgRootElement::GetViewport(float pictureWidth, float pictureHeight) const
{
    const float viewBoxWidth = viewBox.x1 - viewBox.x0;
    const float viewBoxHeight = viewBox.y1 - viewBox.y0;
    // A missing or percentage length takes the viewBox side when there is a viewBox, whatever the
    // percentage; otherwise it is a share of the picture: 50 % of 200 is 100.
    auto resolve = [this](const SvgLength& length, float picture, float fromViewBox) {
        if (!length.given || length.percent)
            return hasViewBox ? fromViewBox : picture * length.value / 100.0f;
        return length.value;
    };
    const float w = resolve(width, pictureWidth, viewBoxWidth);
    const float h = resolve(height, pictureHeight, viewBoxHeight);
    // Written as a negated test so that NaN also ends in the empty box.
    if (!(w > 0.0f && h > 0.0f))
        return {};
    if (!hasViewBox)
        return {0.0f, 0.0f, w, h};
    if (!(viewBoxWidth > 0.0f && viewBoxHeight > 0.0f))
        return {};

    // The viewBox maps to the viewport by a scale and a translation; the
    // viewport seen from inside is that mapping undone.
    double sx = double(w) / viewBoxWidth;
    double sy = double(h) / viewBoxHeight;
    double tx = -double(viewBox.x0) * sx;
    double ty = -double(viewBox.y0) * sy;
    if (!aspectRatio.none)
    {
        // One scale serves both axes: the smaller shows the whole viewBox, the larger (slice)
        // fills the viewport and cuts it. An align of 0, 1 or 2 puts none, half or all of the
        // spare room in front. For a viewBox of 100 x 50 in 200 x 200, s is 2 and, with align 1,
        // ty is 50, so the result is (0, -25, 100, 75).
        const double s = aspectRatio.slice ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = s;
        tx = -double(viewBox.x0) * s + (w - viewBoxWidth * s) * aspectRatio.alignX / 2.0;
        ty = -double(viewBox.y0) * s + (h - viewBoxHeight * s) * aspectRatio.alignY / 2.0;
    }
    return {float(-tx / sx), float(-ty / sy), float((w - tx) / sx), float((h - ty) / sy)};
}

// The first element registered under an id wins and later ones are ignored. Links made earlier
// through GetElementLink see the element, because the same entry is filled in.
void SvgRootElement::RegisterElementId(const AsciiString& id, SvgElement* element)
{
    SvgElementLink* entry = GetElementLink(id);
    if (entry->Get())
        return;
    entry->indirect = true;
    entry->element = element;
    entry->target = entry;
}

SvgElementLink* SvgRootElement::GetElementLink(const AsciiString& id)
{
    // Entries are allocated one by one, so the pointer handed out stays valid while the table
    // grows.
    std::unique_ptr<SvgElementLink>& slot = elementIds[id];
    if (!slot)
        slot = std::make_unique<SvgElementLink>();
    // An entry that leads to no element is put into the waiting state: it targets itself and holds
    // null until RegisterElementId fills it.
    if (!slot->indirect || !slot->target || !slot->Get())
    {
        slot->indirect = true;
        slot->element = nullptr;
        slot->target = slot.get();
    }
    return slot.get();
}

void SvgLine::GetBounds(SvgBox& out) const
{
    out = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void SvgPolyline::ComputeBounds()
{
    bounds = {};
    if (points.empty())
        return;
    bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
    // The box starts at the first point, so a value below the minimum cannot also exceed the
    // maximum, and else-if is enough.
    for (size_t i = 1; i < points.size(); ++i)
    {
        const Vector2& p = points[i];
        if (p.x < bounds.x0)
            bounds.x0 = p.x;
        else if (p.x > bounds.x1)
            bounds.x1 = p.x;
        if (p.y < bounds.y0)
            bounds.y0 = p.y;
        else if (p.y > bounds.y1)
            bounds.y1 = p.y;
    }
}

// ---------------------------------------------------------------- path sink

namespace
{

SvgBox BoxOf(Vector2 a, Vector2 b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void Extend(float value, float& lo, float& hi)
{
    lo = std::min(lo, value);
    hi = std::max(hi, value);
}

// Widens lo and hi, which must already cover both ends, by the turning point of a quadratic on one
// axis. For 0, 10, 0 the derivative is zero at t = -10 / -20 = 0.5, where the value is 5. With den
// 0 the derivative is constant and the ends suffice.
void QuadAxis(float p0, float p1, float p2, float& lo, float& hi)
{
    const float den = p0 - 2.0f * p1 + p2;
    if (den == 0.0f)
        return;
    const float t = (p0 - p1) / den;
    if (t > 0.0f && t < 1.0f)
        Extend((1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * p1 + t * t * p2, lo, hi);
}

void CubicAxis(float p0, float p1, float p2, float p3, float& lo, float& hi)
{
    auto extend = [&](float t) {
        if (!(t > 0.0f && t < 1.0f))
            return;
        const float u = 1.0f - t;
        Extend(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3, lo, hi);
    };
    const float a = p0 - 3.0f * p1 + 3.0f * p2 - p3;
    const float b = p0 - 2.0f * p1 + p2;
    if (a == 0.0f)
    {
        // The derivative is linear here (a symmetric curve, for one): its
        // single root would otherwise be missed and the bulge left out.
        if (b != 0.0f)
            extend((p0 - p1) / (2.0f * b));
        return;
    }
    // The derivative vanishes where a t^2 - 2 b t + (p0 - p1) = 0, and d is b^2 - a (p0 - p1)
    // multiplied out. For 0, 10, -10, 0: a = -60, b = -30, d = 300, giving t of about 0.21 and
    // 0.79. A negative d means no turning point.
    const float d = p2 * p2 + p1 * (p1 - p2 - p3) + p0 * (p3 - p2);
    if (d < 0.0f)
        return;
    const float root = std::sqrt(d);
    extend((b + root) / a);
    extend((b - root) / a);
}

constexpr double Pi = 3.14159265358979323846;

// The direction angle of (u, v) in [0, 2 pi).
double DirectionAngle(double u, double v)
{
    const double length = std::sqrt(u * u + v * v);
    if (length == 0.0)
        return 0.0;
    // With v equal to 0 the minus sign still fits: u > 0 gives 2 pi, folded to 0, and u < 0 gives
    // pi.
    const double sigma = v > 0.0 ? 1.0 : -1.0;
    // The clamp keeps a rounding error in u / length from turning acos into NaN.
    return std::fmod(2.0 * Pi + sigma * std::acos(std::clamp(u / length, -1.0, 1.0)), 2.0 * Pi);
}

} // namespace

// Finds the centre, then the four extremes of the full ellipse, and keeps those that lie on the
// arc; the box of the end points supplies the other sides. The angle is in radians. A zero radius
// or equal end points give just the box of the end points.
SvgBox SvgArcBounds(Vector2 p0, Vector2 p1, float rxIn, float ryIn, float angle, bool largeArc, bool sweep)
{
    SvgBox ends = BoxOf(p0, p1);
    double rx = std::fabs(rxIn);
    double ry = std::fabs(ryIn);
    if (rx == 0.0 || ry == 0.0 || (p0.x == p1.x && p0.y == p1.y))
        return ends;

    // The centre, by the usual endpoint-to-centre conversion.
    const double cosPhi = std::cos(double(angle));
    const double sinPhi = std::sin(double(angle));
    const double hx = (double(p0.x) - p1.x) / 2.0;
    const double hy = (double(p0.y) - p1.y) / 2.0;
    const double xp = cosPhi * hx + sinPhi * hy;
    const double yp = -sinPhi * hx + cosPhi * hy;
    const double num = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp;
    const double den = rx * rx * yp * yp + ry * ry * xp * xp;
    const double q = den == 0.0 ? 0.0 : num / den;
    double cx = (double(p0.x) + p1.x) / 2.0;
    double cy = (double(p0.y) + p1.y) / 2.0;
    // A negative q means the radii are too small to reach both points. They grow in proportion
    // until they do, and the centre stays midway: (0, 0) to (10, 0) with radii 3 gives radii 5 and
    // centre (5, 0).
    if (q < 0.0)
    {
        const double scaledRy = std::sqrt(xp * xp * ry * ry / (rx * rx) + yp * yp);
        rx = rx * scaledRy / ry;
        ry = scaledRy;
    }
    else
    {
        // Two ellipses pass through both points; the sign picks the centre that suits the two
        // flags.
        double s = std::sqrt(q);
        if (largeArc == sweep)
            s = -s;
        const double cxp = s * rx * yp / ry;
        const double cyp = -s * ry * xp / rx;
        cx += cosPhi * cxp - sinPhi * cyp;
        cy += sinPhi * cxp + cosPhi * cyp;
    }

    // The extremes of the whole ellipse and their direction angles.
    struct Extreme
    {
        double value;
        double angle;
    } xmin, xmax, ymin, ymax;
    const float phi = angle;
    // Angles along the axes are handled directly, as the general branch divides by the tangent,
    // which is 0 for an unturned ellipse. At a quarter turn the radii change places.
    if (phi == 0.0f || phi == float(Pi) || phi == float(Pi / 2))
    {
        const double ex = phi == float(Pi / 2) ? ry : rx;
        const double ey = phi == float(Pi / 2) ? rx : ry;
        xmin = {cx - ex, Pi};
        xmax = {cx + ex, 0.0};
        ymin = {cy - ey, 3.0 * Pi / 2.0};
        ymax = {cy + ey, Pi / 2.0};
    }
    else
    {
        auto point = [&](double t, double& x, double& y) {
            x = cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi;
            y = cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi;
        };
        const double tanPhi = std::tan(double(phi));
        double ax, ay, bx, by;
        // The parameter where x stops changing; the opposite extreme lies half a turn further, and
        // the swap puts the smaller one first. The block for y works the same way.
        const double tx = -std::atan(ry * tanPhi / rx);
        point(tx, ax, ay);
        point(tx + Pi, bx, by);
        if (ax > bx)
        {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        xmin = {ax, DirectionAngle(ax - cx, ay - cy)};
        xmax = {bx, DirectionAngle(bx - cx, by - cy)};
        const double ty = std::atan(ry / (rx * tanPhi));
        point(ty, ax, ay);
        point(ty + Pi, bx, by);
        if (ay > by)
        {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        ymin = {ay, DirectionAngle(ax - cx, ay - cy)};
        ymax = {by, DirectionAngle(bx - cx, by - cy)};
    }

    // Extremes outside the swept part give way to the end points.
    const double a0 = DirectionAngle(p0.x - cx, p0.y - cy);
    const double a1 = DirectionAngle(p1.x - cx, p1.y - cy);
    // The range from first to second is the part of the turn the arc leaves out, and it may wrap
    // past 0. A sweep from 0 to pi / 2 gives first = pi / 2 and second = 0, so the extremes at pi
    // and 3 pi / 2 are off the arc and those at 0 and pi / 2 stay.
    const double first = sweep ? a1 : a0;
    const double second = sweep ? a0 : a1;
    auto offArc = [&](double t) { return second > first ? (first <= t && t <= second) : (t < second || t > first); };
    SvgBox out;
    out.x0 = offArc(xmin.angle) ? ends.x0 : float(xmin.value);
    out.x1 = offArc(xmax.angle) ? ends.x1 : float(xmax.value);
    out.y0 = offArc(ymin.angle) ? ends.y0 : float(ymin.value);
    out.y1 = offArc(ymax.angle) ? ends.y1 : float(ymax.value);
    return out;
}

// The current point is the last coordinate pair, which works because the recorded segments store
// their end point last. With nothing recorded it is the origin.
Vector2 SvgPathSink::Start() const
{
    const size_t n = coordinates.size();
    if (n < 2)
        return {0.0f, 0.0f};
    return {coordinates[n - 2], coordinates[n - 1]};
}

// Does not grow the bounds: a move alone draws nothing, and the next segment brings its start
// point into its own box.
void SvgPathSink::MoveTo(const Vector2& p)
{
    commands.push_back(SvgPathMove);
    coordinates.insert(coordinates.end(), {p.x, p.y});
}

void SvgPathSink::LineTo(const Vector2& p)
{
    // Read before the new coordinates are appended, or the start would be the segment's own end;
    // the curve and arc methods keep the same order.
    const Vector2 start = Start();
    commands.push_back(SvgPathLine);
    coordinates.insert(coordinates.end(), {p.x, p.y});
    Grow(BoxOf(start, p));
}

void SvgPathSink::QuadTo(const Vector2& c, const Vector2& e)
{
    const Vector2 s = Start();
    commands.push_back(SvgPathQuad);
    coordinates.insert(coordinates.end(), {c.x, c.y, e.x, e.y});
    // Control points stay out of the box, which covers the ends and then grows by the real turning
    // points, so it fits the curve closely.
    SvgBox box = BoxOf(s, e);
    QuadAxis(s.x, c.x, e.x, box.x0, box.x1);
    QuadAxis(s.y, c.y, e.y, box.y0, box.y1);
    Grow(box);
}

void SvgPathSink::CubicTo(const Vector2& c1, const Vector2& c2, const Vector2& e)
{
    const Vector2 s = Start();
    commands.push_back(SvgPathCubic);
    coordinates.insert(coordinates.end(), {c1.x, c1.y, c2.x, c2.y, e.x, e.y});
    SvgBox box = BoxOf(s, e);
    CubicAxis(s.x, c1.x, c2.x, e.x, box.x0, box.x1);
    CubicAxis(s.y, c1.y, c2.y, e.y, box.y0, box.y1);
    Grow(box);
}

// Stores seven numbers, with the flags as 1 or 0; Replay reads them back in this order, so the two
// must change together.
void SvgPathSink::ArcTo(const Vector2& radii, float angle, bool largeArc, bool sweep, const Vector2& end)
{
    const Vector2 s = Start();
    commands.push_back(SvgPathArc);
    coordinates.insert(coordinates.end(),
                       {radii.x, radii.y, angle, largeArc ? 1.0f : 0.0f, sweep ? 1.0f : 0.0f, end.x, end.y});
    Grow(SvgArcBounds(s, end, radii.x, radii.y, angle, largeArc, sweep));
}

// Walks commands and coordinates in step and stops early when fewer numbers remain than a command
// needs, so it does not read past the end.
void SvgPathSink::Replay(SvgPathReceiver& receiver) const
{
    const float* c = coordinates.data();
    const float* const last = c + coordinates.size();
    auto has = [&](size_t n) { return size_t(last - c) >= n; };
    for (uint8_t command : commands)
    {
        switch (command)
        {
        case SvgPathMove:
            if (!has(2))
                return;
            receiver.MoveTo({c[0], c[1]});
            c += 2;
            break;
        case SvgPathLine:
            if (!has(2))
                return;
            receiver.LineTo({c[0], c[1]});
            c += 2;
            break;
        case SvgPathQuad:
            if (!has(4))
                return;
            receiver.QuadTo({c[0], c[1]}, {c[2], c[3]});
            c += 4;
            break;
        case SvgPathCubic:
            if (!has(6))
                return;
            receiver.CubicTo({c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]});
            c += 6;
            break;
        case SvgPathArc:
            if (!has(7))
                return;
            receiver.ArcTo({c[0], c[1]}, c[2], c[3] != 0.0f, c[4] != 0.0f, {c[5], c[6]});
            c += 7;
            break;
        case SvgPathClose:
            receiver.Close();
            break;
        // Other command bytes end here; they use no coordinates and the loop goes on.
        default:
            receiver.End();
            break;
        }
    }
}

// ---------------------------------------------------------------- gradients

void RegisterSvgGradientId(SvgRootElement& root, const AsciiString& id, std::unique_ptr<SvgGradient> gradient)
{
    // Unlike element ids, a later gradient replaces and destroys an earlier one of the same id.
    // Resolved paints keep a plain pointer to their gradient, so registration has to come before
    // ResolveSvgPaint.
    root.gradients[id] = std::move(gradient);
}

void ResolveSvgGradientHref(SvgGradient& gradient, SvgRootElement& root)
{
    SvgGradient* found = nullptr;
    if (gradient.href.Length() != 0)
    {
        auto it = root.gradients.find(gradient.href);
        if (it != root.gradients.end())
            found = it->second.get();
        // Cleared before the recursion, so that gradients referring to each other in a circle come
        // to an end and a second call does not look the reference up again.
        gradient.href = AsciiString();
    }
    if (found)
    {
        // The referenced gradient is resolved first, so values pass down a whole chain. Only
        // stops, units and spread are taken over, and only where this gradient has none of its
        // own.
        ResolveSvgGradientHref(*found, root);
        if (gradient.stops.empty())
            gradient.stops = found->stops;
        if (gradient.units == 0)
            gradient.units = found->units;
        if (gradient.spread == 0)
            gradient.spread = found->spread;
    }
    // 0 stands for not given. The default is filled in after the inheritance, as an earlier 1
    // would block it.
    if (gradient.units == 0)
        gradient.units = 1;
    if (gradient.spread == 0)
        gradient.spread = 1;
}

// Looks the id up once and keeps the pointer; an unknown id leaves it null. Repeated calls do no
// harm, as the gradient's reference is already cleared.
void ResolveSvgPaint(SvgPaint& paint, SvgRootElement& root)
{
    if (paint.kind != SvgPaintUrl)
        return;
    if (!paint.gradient)
    {
        auto it = root.gradients.find(paint.id);
        if (it != root.gradients.end())
            paint.gradient = it->second.get();
    }
    if (paint.gradient)
        ResolveSvgGradientHref(*paint.gradient, root);
}

} // namespace Pelvane
