// Rendering a vector image: the document's Render, the state merge, the
// drawing of each element kind and the fill-then-stroke pipeline on AGG.
#include "Picture/Svg/SvgDocument.h"
#include "Picture/Svg/SvgRenderTarget.h"

#include "Core/Log.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pelvane
{

// ---------------------------------------------------------------- image and document

SvgImage::SvgImage(uint16_t w, uint16_t h)
{
    format = PixelFormatBGRA8;
    width = w;
    height = h;
    apparentWidth = w;
    apparentHeight = h;
    byteSize = uint32_t(w) * h * 4;
    // The empty parentheses zero the buffer, so an image nobody draws on is fully transparent.
    // Render relies on this in its early returns.
    pixels.reset(new uint8_t[byteSize]());
}

const uint8_t* SvgImage::GetLevel(uint32_t, uint32_t, uint32_t& size)
{
    // There is a single level, so the level arguments are ignored. The image keeps ownership of
    // the returned pixels.
    size = byteSize;
    return pixels.get();
}

SvgDocument::~SvgDocument()
{
    if (ownsRoot)
        delete root;
}

void SvgDocument::SetBoundsOverride(const SvgBox* bounds)
{
    // The box is copied, so the caller's need not outlive the call. Null switches the override off
    // and Render goes back to the root's viewport.
    hasBoundsOverride = bounds != nullptr;
    if (bounds)
        boundsOverride = *bounds;
}

void SvgDocument::SetRoot(SvgRootElement* element, bool owns)
{
    // Passing the current root again must not delete it; such a call only changes who owns it.
    if (ownsRoot && root != element)
        delete root;
    root = element;
    ownsRoot = owns;
}

void SvgDocument::ReleaseImage(ImageData* image)
{
    // Render allocates with new and leaves the image to its caller; this is the matching delete.
    delete image;
}

SvgImage* SvgDocument::Render(const SvgRenderOptions& options)
{
    const int32_t w = options.width;
    const int32_t h = options.height;
    // The range is checked before the sides are narrowed to 16 bits, where 65537 would turn into
    // 1. This is the only case that returns null; a document without a root gives a blank image.
    if (w < 1 || h < 1 || w > SvgMaxImageSide || h > SvgMaxImageSide)
    {
        PELVANE_LOG_ERROR("Vector image: cannot render at %d x %d (sides from 1 to %d)", w, h, SvgMaxImageSide);
        return nullptr;
    }
    SvgImage* image = new SvgImage(uint16_t(w), uint16_t(h));
    if (!root)
        return image;

    SvgBox bounds;
    if (hasBoundsOverride)
        bounds = boundsOverride;
    else
        bounds = root->GetViewport(float(w), float(h));
    const float spanX = bounds.x1 - bounds.x0;
    const float spanY = bounds.y1 - bounds.y0;
    // Keeps the divisions below from a zero span and keeps NaN or infinity out of the matrix.
    if (spanX == 0.0f || spanY == 0.0f || !std::isfinite(spanX) || !std::isfinite(spanY))
        return image; // nothing to scale from: a transparent image

    // Normalise to the centred unit square, apply the placement, scale to pixels.
    const float rx = float(1.0 / double(spanX));
    const float ry = float(1.0 / double(spanY));
    const float* p = options.placement;
    const float W = float(w);
    const float H = float(h);
    const float g = -bounds.x0 * rx - 0.5f;
    const float hh = -bounds.y0 * ry - 0.5f;
    SvgRenderState state;
    // With an identity placement the bounds fill the image: for x from 0 to 24 and a width of 48,
    // m[0] is 48/24 = 2, g is -0.5 and m[4] is -24 + 24 = 0, so 24 maps to 48.
    state.transform.m[0] = p[0] * W * rx;
    state.transform.m[1] = p[1] * H * rx;
    state.transform.m[2] = p[2] * W * ry;
    state.transform.m[3] = p[3] * H * ry;
    state.transform.m[4] = (p[4] + p[0] * g + p[2] * hh) * W + W / 2;
    state.transform.m[5] = (p[5] + p[1] * g + p[3] * hh) * H + H / 2;

    SvgRenderTarget target(image->GetPixels(), w, h);
    root->Draw(state, target);
    return image;
}

// ---------------------------------------------------------------- state

void SvgRenderState::Merge(const SvgStyle& style)
{
    // Transforms accumulate, with the inherited matrix on the left. Everything below replaces
    // instead: a child's fill opacity of 0.8 under a group's 0.5 gives 0.8, not 0.4.
    if (style.hasTransform)
        transform = transform.Multiply(style.transform);
    if (style.hasStrokeWidth)
        strokeWidth = style.strokeWidth;
    if (style.hasStroke)
        stroke = style.stroke;
    if (style.hasFillOpacity)
        fillOpacity = style.fillOpacity;
    if (style.hasFill)
        fill = style.fill;
    if (style.hasFillRule)
        fillRule = style.fillRule;
}

// ---------------------------------------------------------------- target

namespace
{

// Ends a shape at its first vertex that is not a finite point, so that no
// infinity or NaN reaches the rasteriser's integer conversions.
template <typename Source>
class FiniteVertices
{
public:
    explicit FiniteVertices(Source& source) : source(source) {}
    void rewind(unsigned id) { source.rewind(id); }
    unsigned vertex(double* x, double* y)
    {
        const unsigned command = source.vertex(x, y);
        // Reporting a stop keeps the vertices already delivered and drops the rest of the shape.
        // The check sits after the transform, which can itself overflow finite coordinates.
        if (agg::is_vertex(command) && !(std::isfinite(*x) && std::isfinite(*y)))
            return agg::path_cmd_stop;
        return command;
    }

private:
    Source& source;
};

// Pixels a unit of the shape's coordinates spans at most: curves are
// flattened to a tolerance in pixels, whatever the document's units.
double DeviceScale(const SvgMatrix& transform)
{
    const float* m = transform.m;
    // Each hypot is the length a unit step along one axis has in pixels, and the larger wins: m =
    // (3, 4, 0, 2) gives 5 and 2, so 5. A result that is not finite becomes 0, which the callers
    // handle.
    const double x = std::hypot(double(m[0]), double(m[1]));
    const double y = std::hypot(double(m[2]), double(m[3]));
    const double scale = std::max(x, y);
    return std::isfinite(scale) ? scale : 0.0;
}

// The approximation scale for a shape of the given extent: the device scale,
// but no finer than a shape of SvgFlattenLimit pixels takes, and never zero.
double ApproximationScale(const SvgMatrix& transform, double extent)
{
    // The larger the extent, the lower the cap, so the flattening work stays bounded. The floor on
    // the extent avoids dividing by zero.
    const double scale = std::min(DeviceScale(transform), SvgFlattenLimit / std::max(extent, 1e-30));
    return scale > 0.0 ? scale : 1e-30;
}

// The shape's vertices into the rasteriser (which was reset for it).
template <typename Source>
void AddShape(SvgRasteriser& rasteriser, Source& shape)
{
    FiniteVertices<Source> finite(shape);
    finite.rewind(0);
    double x = 0.0;
    double y = 0.0;
    unsigned command;
    // The stop command ends the loop before it is added, so the rasteriser receives only real path
    // commands.
    while (!agg::is_stop(command = finite.vertex(&x, &y)))
        rasteriser.add_vertex(x, y, command);
}

} // namespace

// Wraps the caller's pixels without copying, at four bytes per pixel and no padding between rows;
// they must outlive the target. Each AGG layer is built on the one before, so the members must be
// declared in this order.
SvgRenderTarget::SvgRenderTarget(uint8_t* pixels, int width, int height)
    : buffer(pixels, unsigned(width), unsigned(height), width * 4), pixelFormat(buffer), base(pixelFormat)
{
    // Set once for all shapes: the reset before each one clears the outline but keeps the clip
    // box.
    rasteriser.clip_box(0, 0, width, height);
}

void SvgRenderTarget::MoveTo(const Vector2& p)
{
    // Path calls only record, in the shape's own coordinates. Curves are flattened in Finish and
    // the transform is applied in FillThenStroke.
    path.move_to(p.x, p.y);
}

void SvgRenderTarget::LineTo(const Vector2& p)
{
    path.line_to(p.x, p.y);
}

void SvgRenderTarget::QuadTo(const Vector2& c, const Vector2& e)
{
    path.curve3(c.x, c.y, e.x, e.y);
}

void SvgRenderTarget::CubicTo(const Vector2& c1, const Vector2& c2, const Vector2& e)
{
    path.curve4(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
}

void SvgRenderTarget::ArcTo(const Vector2& radii, float angle, bool largeArc, bool sweep, const Vector2& end)
{
    // AGG takes the angle in radians.
    path.arc_to(radii.x, radii.y, angle, largeArc, sweep, end.x, end.y);
}

void SvgRenderTarget::Close()
{
    if (path.total_vertices() >= 2)
        path.close_polygon();
}

int SvgRenderTarget::BeginShape(const SvgRenderState& s, float x0, float y0, float x1, float y1)
{
    // A shape is drawn as BeginShape, path calls, Close or End, then Finish. The state is copied
    // here and the previous path dropped, so nothing carries over between shapes.
    state = s;
    shapeBounds = {x0, y0, x1, y1};
    path.remove_all();
    return 0;
}

template <typename VertexSource>
void SvgRenderTarget::FillThenStroke(VertexSource& shape)
{
    const float* m = state.transform.m;
    agg::trans_affine transform(m[0], m[1], m[2], m[3], m[4], m[5]);
    const agg::filling_rule_e rule = state.fillRule == 1 ? agg::fill_even_odd : agg::fill_non_zero;
    // Fill comes first so that the stroke, centred on the outline, covers its inner edge. Both
    // passes share one rasteriser, which is why each starts with a reset.
    if (state.fill.kind != SvgPaintNone)
    {
        rasteriser.reset();
        rasteriser.filling_rule(rule);
        agg::conv_transform<VertexSource> placed(shape, transform);
        AddShape(rasteriser, placed);
        FillSvgPaint(*this, state.fill, state.fillOpacity);
    }
    if (state.stroke.kind != SvgPaintNone)
    {
        rasteriser.reset();
        rasteriser.filling_rule(rule);
        auto style = [](auto& stroke, double width, double scale) {
            stroke.width(width);
            stroke.approximation_scale(scale);
            stroke.line_cap(agg::round_cap);
            stroke.line_join(agg::round_join);
            stroke.inner_join(agg::inner_round);
            stroke.miter_limit(2.0);
        };
        if (state.strokeWidth > 0.0f)
        {
            // The stroke scales with the transform.
            agg::conv_stroke<VertexSource> stroke(shape);
            style(stroke, state.strokeWidth, approximationScale);
            // Stroking before transforming means a non-uniform scale also stretches the line
            // width.
            agg::conv_transform<decltype(stroke)> placed(stroke, transform);
            AddShape(rasteriser, placed);
        }
        else
        {
            // A hairline of 0.6 pixels whatever the transform.
            agg::conv_transform<VertexSource> placed(shape, transform);
            // Here the order is reversed: the outline is already in pixels when it is stroked, so
            // the width is not scaled.
            agg::conv_stroke<decltype(placed)> stroke(placed);
            style(stroke, 0.6, 1.0); // already in pixels
            AddShape(rasteriser, stroke);
        }
        FillSvgPaint(*this, state.stroke, 1.0f);
    }
}

void SvgRenderTarget::Finish()
{
    if (path.total_vertices() < 2)
        return;
    // A shape with a coordinate that is no number is not drawn, and one far
    // larger than any picture is flattened as coarsely as one of the largest
    // size: curve subdivision would otherwise run for billions of steps.
    double low = 0.0;
    double high = 0.0;
    for (unsigned i = 0; i < path.total_vertices(); ++i)
    {
        double x = 0.0;
        double y = 0.0;
        if (!agg::is_vertex(path.vertex(i, &x, &y)))
            continue;
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        // Both limits start at 0 and take x and y together, so the extent reaches back to the
        // origin: a shape lying between 100 and 110 counts as 110, not 10.
        low = std::min({low, x, y});
        high = std::max({high, x, y});
    }
    agg::conv_curve<agg::path_storage> curves(path);
    // The stroke width is included because a wide stroke on a tiny shape has large round joins and
    // caps to flatten. The scale is kept in a member, as FillThenStroke uses it again for the
    // stroke.
    approximationScale = ApproximationScale(state.transform, std::max(high - low, double(state.strokeWidth)));
    curves.approximation_scale(approximationScale);
    FillThenStroke(curves);
}

void SvgRenderTarget::DrawEllipse(const SvgRenderState& s, const Vector2& centre, float rx, float ry)
{
    // Called before the finite check so that the old path is cleared even when nothing is drawn.
    BeginShape(s, centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry);
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(rx) || !std::isfinite(ry))
        return;
    // The steps keep the chords within 1/8 pixel of the curve; radii beyond
    // any picture's size take the steps of the largest size.
    const double ra = std::min((std::fabs(double(rx)) + std::fabs(double(ry))) / 2.0 * DeviceScale(state.transform),
                               SvgFlattenLimit);
    // Solves for the chord angle from the mean pixel radius: 100 gives about 0.1 radians and 63
    // steps. A radius of 0 falls back to half a turn, or 2 steps, which the minimum below raises
    // to 4.
    const double da = ra > 0.0 ? 2.0 * std::acos(ra / (ra + 0.125)) : 3.14159265358979323846;
    const double steps = std::round(2.0 * 3.14159265358979323846 / da);
    agg::ellipse ellipse(centre.x, centre.y, rx, ry, std::max(4u, unsigned(steps)));
    // The ellipse is already a polygon with its own step count, so only the stroke's extent
    // matters.
    approximationScale = ApproximationScale(state.transform, double(state.strokeWidth));
    FillThenStroke(ellipse);
}

// ---------------------------------------------------------------- elements

void SvgGroup::Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const
{
    if (walking)
        return; // a `use` that leads back to this group draws nothing
    // Marks the group for the duration of the walk and is cleared at the end, so the same group
    // can be drawn again by a later `use`. Since the mark lives in the group, a tree must be drawn
    // by one thread at a time.
    walking = true;
    SvgRenderState state = inherited;
    // Merging into a copy keeps this group's style from leaking to its siblings.
    state.Merge(style);
    for (const SvgElementLink& link : children)
    {
        if (const SvgElement* child = link.Get())
            child->Draw(state, target);
    }
    walking = false;
}

void SvgRect::Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const
{
    SvgRenderState state = inherited;
    state.Merge(style);
    target.BeginShape(state, x0, y0, x1, y1);
    if (rx == 0.0f || ry == 0.0f)
    {
        target.MoveTo({x0, y0});
        target.LineTo({x1, y0});
        target.LineTo({x1, y1});
        target.LineTo({x0, y1});
    }
    else
    {
        // Radii are limited to half a side so that opposite corners cannot overlap: a width of 10
        // with rx 8 uses 5, and the top edge shrinks to a single point.
        const float rx2 = std::min(rx, (x1 - x0) / 2);
        const float ry2 = std::min(ry, (y1 - y0) / 2);
        const Vector2 radii{rx2, ry2};
        target.MoveTo({x0, y0 + ry2});
        target.ArcTo(radii, 0.0f, false, true, {x0 + rx2, y0});
        target.LineTo({x1 - rx2, y0});
        target.ArcTo(radii, 0.0f, false, true, {x1, y0 + ry2});
        target.LineTo({x1, y1 - ry2});
        target.ArcTo(radii, 0.0f, false, true, {x1 - rx2, y1});
        target.LineTo({x0 + rx2, y1});
        target.ArcTo(radii, 0.0f, false, true, {x0, y1 - ry2});
    }
    target.Close();
    target.Finish();
}

void SvgEllipse::Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const
{
    if (!(rx > 0.0f && ry > 0.0f))
        return;
    SvgRenderState state = inherited;
    state.Merge(style);
    target.DrawEllipse(state, {cx, cy}, rx, ry);
    // DrawEllipse fills and strokes by itself and leaves the path empty, so this call returns at
    // once.
    target.Finish();
}

void SvgLine::Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const
{
    // Lines are stroked by default (black, from the colour a "none" paint
    // keeps) and never filled.
    SvgRenderState state = inherited;
    // Defaults are placed in the inherited state before the merge, so a stroke set on the line
    // itself still replaces them.
    state.fill.kind = SvgPaintNone;
    if (state.stroke.kind == SvgPaintNone)
        state.stroke.kind = SvgPaintColour;
    state.Merge(style);
    SvgBox box;
    GetBounds(box);
    target.BeginShape(state, box.x0, box.y0, box.x1, box.y1);
    target.MoveTo({x1, y1});
    target.LineTo({x2, y2});
    target.End();
    target.Finish();
}

void SvgPath::Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const
{
    SvgRenderState state = inherited;
    state.Merge(style);
    target.BeginShape(state, bounds.x0, bounds.y0, bounds.x1, bounds.y1);
    // Sends the stored path commands to the target, which collects them until Finish.
    Replay(target);
    target.End();
    target.Finish();
}

void SvgPolyline::DrawPoints(const SvgRenderState& inherited, SvgRenderTarget& target, bool closed) const
{
    if (points.size() < 2)
        return;
    SvgRenderState state = inherited;
    state.Merge(*GetStyle());
    target.BeginShape(state, bounds.x0, bounds.y0, bounds.x1, bounds.y1);
    target.MoveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        target.LineTo(points[i]);
    // Closing adds the edge from the last point back to the first, with a join instead of two
    // caps; this is the only difference between polygon and polyline.
    if (closed)
        target.Close();
    else
        target.End();
    target.Finish();
}

void SvgPolyline::Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const
{
    DrawPoints(inherited, target, false);
}

void SvgPolygon::Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const
{
    DrawPoints(inherited, target, true);
}

} // namespace Pelvane
