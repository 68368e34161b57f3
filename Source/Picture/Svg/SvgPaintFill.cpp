// Paints of vector images: the integer blend of our pixel format, gradient
// colour tables, and covering the rasterised area with a solid colour or a
// linear, radial or focal radial gradient (pad, reflect, repeat).
#include "Picture/Svg/SvgRenderTarget.h"

#include <agg_renderer_scanline.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pelvane
{

// ---------------------------------------------------------------- blending

namespace
{

// BlendSvgPixel, inlined into the span loops.
inline void Blend(uint8_t* p, const agg::rgba8& c, unsigned cover)
{
    if (c.a == 0)
        return;
    const int alpha = int((unsigned(c.a) * (cover + 1)) >> 8);
    if (alpha == 255)
    {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = 255;
        return;
    }
    auto channel = [alpha](uint8_t& d, int s) { d = uint8_t(((s - int(d)) * alpha + int(d) * 256) / 256); };
    channel(p[0], c.b);
    channel(p[1], c.g);
    channel(p[2], c.r);
    const int a = p[3];
    p[3] = uint8_t(a + alpha - (a * alpha + 255) / 256);
}

// The B, G, R, A bytes of an opaque colour as one pixel.
inline void Store(uint8_t* p, const agg::rgba8& c)
{
    const uint8_t bytes[4] = {c.b, c.g, c.r, 255};
    std::memcpy(p, bytes, 4);
}

} // namespace

void BlendSvgPixel(uint8_t* p, const agg::rgba8& c, unsigned cover)
{
    Blend(p, c, cover);
}

void SvgPixelFormat::blend_hline(int x, int y, unsigned len, const color_type& c, agg::int8u cover)
{
    uint8_t* p = At(x, y);
    if (c.a == 255 && cover == 255)
    {
        // Every pixel of the run becomes the colour.
        const uint8_t bytes[4] = {c.b, c.g, c.r, 255};
        uint32_t pixel;
        std::memcpy(&pixel, bytes, 4);
        for (unsigned i = 0; i < len; ++i, p += 4)
            std::memcpy(p, &pixel, 4);
        return;
    }
    for (unsigned i = 0; i < len; ++i, p += 4)
        Blend(p, c, cover);
}

void SvgPixelFormat::blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers)
{
    uint8_t* p = At(x, y);
    for (unsigned i = 0; i < len; ++i, p += 4)
        Blend(p, c, covers[i]);
}

void SvgPixelFormat::blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const agg::int8u* covers,
                                       agg::int8u cover)
{
    uint8_t* p = At(x, y);
    if (covers != nullptr)
    {
        for (unsigned i = 0; i < len; ++i, p += 4)
        {
            // Both 255: an opaque colour over a covered pixel.
            if ((covers[i] & colors[i].a) == 255)
                Store(p, colors[i]);
            else
                Blend(p, colors[i], covers[i]);
        }
        return;
    }
    if (cover == 255)
    {
        // A fully covered run: opaque colours are stored as they are.
        for (unsigned i = 0; i < len; ++i, p += 4)
        {
            if (colors[i].a == 255)
                Store(p, colors[i]);
            else
                Blend(p, colors[i], 255);
        }
        return;
    }
    for (unsigned i = 0; i < len; ++i, p += 4)
        Blend(p, colors[i], cover);
}

// ---------------------------------------------------------------- colour tables

namespace
{

// A stop's place in the table: entry k stands at 8 k, offset 1 at 2040.
// An offset outside 0..1 is held to it, as SVG says (a stop without one
// reads as far below 0): an infinite place would make the span between two
// stops, and every entry between them, not a number.
float StopPosition(float offset)
{
    if (std::isnan(offset))
        return 0.0f;
    return std::trunc((std::clamp(offset, 0.0f, 1.0f) * 255.0f) * 8.0f);
}

agg::rgba8 StopColour(const SvgGradientStop& stop)
{
    return agg::rgba8(stop.colour[2], stop.colour[1], stop.colour[0], stop.colour[3]);
}

} // namespace

void BuildSvgColourTable(const SvgGradient& gradient, SvgColourTable& table)
{
    const std::vector<SvgGradientStop>& stops = gradient.stops;
    if (stops.empty())
        return;
    unsigned k = 0;
    const float first = StopPosition(stops[0].offset);
    for (; k < 256 && float(8 * k) <= first; ++k)
        table.entries[k] = StopColour(stops[0]);

    size_t prev = 0;
    size_t next = 0;
    const size_t last = stops.size() - 1;
    for (; k < 256; ++k)
    {
        const float at = float(8 * k);
        // Pass every stop behind this entry (there may be several between
        // two entries), so that prev lies behind the entry and next at or
        // ahead of it: the span between them is never zero or negative.
        bool beyond = false;
        while (at > StopPosition(stops[next].offset))
        {
            if (next == last)
            {
                beyond = true;
                break;
            }
            prev = next;
            ++next;
        }
        if (beyond)
            break;
        const float p0 = StopPosition(stops[prev].offset);
        const float p1 = StopPosition(stops[next].offset);
        const float span = p1 - p0;
        const float t = span > 0.0f ? std::clamp((at - p0) / span, 0.0f, 1.0f) : 1.0f;
        const SvgGradientStop& a = stops[prev];
        const SvgGradientStop& b = stops[next];
        auto mix = [t](uint8_t to, uint8_t from) { return agg::int8u(float(to) * t + float(from) * (1.0f - t)); };
        table.entries[k] = agg::rgba8(mix(b.colour[2], a.colour[2]), mix(b.colour[1], a.colour[1]),
                                      mix(b.colour[0], a.colour[0]), mix(b.colour[3], a.colour[3]));
    }
    for (; k < 256; ++k)
        table.entries[k] = StopColour(stops[last]);
}

// ---------------------------------------------------------------- paints

namespace
{

using Interpolator = agg::span_interpolator_linear<>;
using SpanAllocator = agg::span_allocator<agg::rgba8>;

// The gradient functions answer a place along the gradient in 1/16 table
// entries (4096 the whole table). A padded gradient's answers are held to
// this either way before they become an entry: past the table's ends it
// shows its end colours, so holding changes nothing it draws.
constexpr int kMostGradientValue = 1 << 22;
constexpr int kGradientSubpixelShift = agg::gradient_subpixel_shift;
// The functions' sub-pixels a table entry.
constexpr double kGradientSubpixels = agg::gradient_subpixel_scale;
constexpr int kTableSpan = 256 << kGradientSubpixelShift;
// The interpolator's sub-pixels are finer than the functions'.
constexpr int kDownscaleShift = Interpolator::subpixel_shift - kGradientSubpixelShift;

// The linear gradient: the place along its vector.
struct LinearGradient
{
    void Calculate(const int* x, const int*, int* out, unsigned n) const
    {
        for (unsigned i = 0; i < n; ++i)
            out[i] = x[i];
    }
};

// The radial gradient with its focus at its centre: the distance from it,
// rounded half up (the coordinates keep it within 31 bits, see StaysInRange).
struct RadialGradient
{
    void Calculate(const int* x, const int* y, int* out, unsigned n) const
    {
        for (unsigned i = 0; i < n; ++i)
        {
            const double dx = x[i];
            const double dy = y[i];
            out[i] = int(std::sqrt(dx * dx + dy * dy) + 0.5);
        }
    }
};

// The focal radial gradient, by the filler's own formula, its answer held
// in range before it is made an integer: unheld, it overflows far from a
// focus near the circle, where the divisor tends to zero. The focus must lie
// inside the circle (see FillGradient).
class FocalRadialGradient
{
public:
    FocalRadialGradient(double r, double fx, double fy)
        : r(agg::iround(r * kGradientSubpixels)), fx(agg::iround(fx * kGradientSubpixels)),
          fy(agg::iround(fy * kGradientSubpixels)), r2(double(this->r) * this->r),
          mul(this->r / (r2 - (double(this->fx) * this->fx + double(this->fy) * this->fy)))
    {
    }

    void Calculate(const int* x, const int* y, int* out, unsigned n) const
    {
        const double focusX = fx;
        const double focusY = fy;
        for (unsigned i = 0; i < n; ++i)
        {
            const double dx = double(x[i]) - focusX;
            const double dy = double(y[i]) - focusY;
            const double d2 = dx * focusY - dy * focusX;
            const double d3 = r2 * (dx * dx + dy * dy) - d2 * d2;
            double value = (dx * focusX + dy * focusY + std::sqrt(std::fabs(d3))) * mul;
            value = std::clamp(value, -double(kMostGradientValue), double(kMostGradientValue));
            out[i] = int(value < 0.0 ? value - 0.5 : value + 0.5);
        }
    }

private:
    int r;
    int fx;
    int fy;
    double r2;
    double mul;
};

// The table entry of a function's answer under a spread method (1 pad,
// 2 reflect, 3 repeat).
template <uint32_t Spread>
int TableIndex(int d)
{
    if constexpr (Spread == 1)
    {
        d = std::clamp(d, -kMostGradientValue, kMostGradientValue);
        return d <= 0 ? 0 : std::min(d >> kGradientSubpixelShift, 255);
    }
    else if constexpr (Spread == 2)
    {
        int place = d % (2 * kTableSpan);
        if (place < 0)
            place += 2 * kTableSpan;
        if (place >= kTableSpan)
            place = 2 * kTableSpan - place;
        return std::min(place >> kGradientSubpixelShift, 255);
    }
    else
    {
        int place = d % kTableSpan;
        if (place < 0)
            place += kTableSpan;
        return place >> kGradientSubpixelShift;
    }
}

// The colours of a gradient along a span, a run of pixels at a time: their
// places first, then the function over all of them (a loop the compiler can
// widen), then their table entries.
template <typename Function, uint32_t Spread>
class GradientSpans
{
public:
    GradientSpans(Interpolator& interpolator, const Function& function, const SvgColourTable& table)
        : interpolator(interpolator), function(function), table(table)
    {
    }

    void prepare() {}

    void generate(agg::rgba8* span, int x, int y, unsigned len)
    {
        interpolator.begin(x + 0.5, y + 0.5, len);
        int xs[kRun];
        int ys[kRun];
        int places[kRun];
        while (len > 0)
        {
            const unsigned n = std::min(len, kRun);
            for (unsigned i = 0; i < n; ++i)
            {
                interpolator.coordinates(&xs[i], &ys[i]);
                xs[i] >>= kDownscaleShift;
                ys[i] >>= kDownscaleShift;
                ++interpolator;
            }
            function.Calculate(xs, ys, places, n);
            for (unsigned i = 0; i < n; ++i)
                span[i] = table.entries[TableIndex<Spread>(places[i])];
            span += n;
            len -= n;
        }
    }

private:
    static constexpr unsigned kRun = 256;

    Interpolator& interpolator;
    const Function& function;
    const SvgColourTable& table;
};

template <uint32_t Spread, typename Function>
void RenderGradient(SvgRenderTarget& target, agg::trans_affine mapping, const Function& function,
                    const SvgColourTable& table)
{
    Interpolator interpolator(mapping);
    GradientSpans<Function, Spread> spans(interpolator, function, table);
    SpanAllocator allocator;
    agg::render_scanlines_aa(target.rasteriser, target.scanline, target.base, allocator, spans);
}

template <typename Function>
void RenderWithSpread(SvgRenderTarget& target, uint32_t spread, const agg::trans_affine& mapping,
                      const Function& function, const SvgColourTable& table)
{
    switch (spread)
    {
    case 1:
        RenderGradient<1>(target, mapping, function, table);
        break;
    case 2:
        RenderGradient<2>(target, mapping, function, table);
        break;
    case 3:
        RenderGradient<3>(target, mapping, function, table);
        break;
    default:
        break; // an unknown spread draws nothing
    }
}

bool IsFinite(const agg::trans_affine& m)
{
    return std::isfinite(m.sx) && std::isfinite(m.shy) && std::isfinite(m.shx) && std::isfinite(m.sy) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The span machinery works in 32-bit sub-pixel integers: a mapping that
// sends some image pixel past this many table lengths cannot be evaluated.
bool StaysInRange(const agg::trans_affine& m, double width, double height)
{
    const double limit = 1 << 22; // in table entries; x 256 sub-pixels stays in 31 bits
    for (double x : {0.0, width})
    {
        for (double y : {0.0, height})
        {
            double u = x;
            double v = y;
            m.transform(&u, &v);
            if (!(std::fabs(u) < limit && std::fabs(v) < limit))
                return false;
        }
    }
    return true;
}

void FillGradient(SvgRenderTarget& target, const SvgGradient& gradient)
{
    if (gradient.stops.size() < 2)
        return;
    if (gradient.kind != SvgGradientLinear && gradient.kind != SvgGradientRadial)
        return;
    if (gradient.spread < 1 || gradient.spread > 3)
        return;

    // From image pixels back into the gradient's own space, scaled by the
    // table length: out of the shape's transform, out of the gradient
    // transform, into the bounding box (objectBoundingBox units), onto the
    // gradient vector.
    const float* s = target.state.transform.m;
    agg::trans_affine mapping(s[0], s[1], s[2], s[3], s[4], s[5]);
    mapping.invert();
    const float* g = gradient.transform.m;
    agg::trans_affine own(g[0], g[1], g[2], g[3], g[4], g[5]);
    own.invert();
    mapping *= own;
    if (gradient.units == 1)
    {
        const SvgBox& b = target.shapeBounds;
        mapping *= agg::trans_affine_translation(-b.x0, -b.y0);
        mapping *= agg::trans_affine_scaling(1.0 / (double(b.x1) - b.x0), 1.0 / (double(b.y1) - b.y0));
    }
    const float* v = gradient.geometry;
    const bool radial = gradient.kind == SvgGradientRadial;
    if (!radial)
    {
        const double dx = double(v[2]) - v[0];
        const double dy = double(v[3]) - v[1];
        agg::trans_affine vector(dx, dy, -dy, dx, v[0], v[1]);
        vector.invert();
        mapping *= vector;
    }
    else
    {
        mapping *= agg::trans_affine_translation(-double(v[0]), -double(v[1]));
        mapping *= agg::trans_affine_scaling(1.0 / double(v[2]));
    }
    mapping *= agg::trans_affine_scaling(256.0);
    if (!IsFinite(mapping) || !StaysInRange(mapping, target.buffer.width(), target.buffer.height()))
        return;

    SvgColourTable table;
    BuildSvgColourTable(gradient, table);
    if (!radial)
    {
        RenderWithSpread(target, gradient.spread, mapping, LinearGradient(), table);
    }
    else if (v[3] == v[0] && v[4] == v[1])
    {
        RenderWithSpread(target, gradient.spread, mapping, RadialGradient(), table);
    }
    else
    {
        double fx = (double(v[3]) - v[0]) / v[2];
        double fy = (double(v[4]) - v[1]) / v[2];
        if (!std::isfinite(fx) || !std::isfinite(fy))
            return;
        // A focus outside the circle is moved onto it, along the line from
        // the centre, as SVG says: to the last sub-pixel inside it, where
        // the function's divisor is not zero (nor, rounded, below it).
        constexpr double kInside = 1.0 - 1.0 / (256.0 * kGradientSubpixels);
        const double reach = std::hypot(fx, fy);
        if (reach > kInside)
        {
            fx *= kInside / reach;
            fy *= kInside / reach;
        }
        RenderWithSpread(target, gradient.spread, mapping, FocalRadialGradient(256.0, fx * 256.0, fy * 256.0),
                         table);
    }
}

} // namespace

void FillSvgPaint(SvgRenderTarget& target, const SvgPaint& paint, float opacity)
{
    switch (paint.kind)
    {
    case SvgPaintColour: {
        const float scale = std::min(1.0f, opacity);
        const uint8_t alpha = opacity > 0.0f ? uint8_t(float(paint.colour[3]) * scale) : 0;
        const agg::rgba8 colour(paint.colour[2], paint.colour[1], paint.colour[0], alpha);
        agg::render_scanlines_aa_solid(target.rasteriser, target.packedScanline, target.base, colour);
        break;
    }
    case SvgPaintUrl:
        if (paint.gradient)
            FillGradient(target, *paint.gradient);
        break;
    default:
        break;
    }
}

} // namespace Pelvane
