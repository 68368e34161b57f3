// The drawing side of vector images: the state an element inherits while
// drawing, the AGG-backed target that elements draw into, its pixel format
// (our own integer blend over B, G, R, A bytes, colour multiplied by alpha) and the
// paints that cover what the rasteriser holds.
#pragma once

#include "Picture/Svg/SvgElement.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

#include <cstdint>

namespace Pelvane
{

struct SvgRenderState
{
    float strokeWidth = 0.0f;
    SvgPaint stroke;
    SvgPaint fill;
    float fillOpacity = 1.0f;
    uint32_t fillRule = 0;
    SvgMatrix transform; // element coordinates to image pixels

    // Takes the style's transform (applied first) and its present fields.
    void Merge(const SvgStyle& style);
};

// Blends a colour with an 8-bit coverage into one B, G, R, A pixel:
// alpha = colour alpha x (coverage + 1) / 256; an alpha of 255 replaces the
// pixel, otherwise each colour channel moves by (source - pixel) x alpha / 256
// and the pixel's alpha a becomes a + alpha - (a x alpha + 255) / 256.
void BlendSvgPixel(uint8_t* pixel, const agg::rgba8& colour, unsigned cover);

// The AGG pixel format over a B, G, R, A buffer with the blend above.
class SvgPixelFormat
{
public:
    using color_type = agg::rgba8;
    using value_type = agg::int8u;
    using row_data = agg::rendering_buffer::row_data;

    explicit SvgPixelFormat(agg::rendering_buffer& buffer) : buffer(&buffer) {}

    unsigned width() const { return buffer->width(); }
    unsigned height() const { return buffer->height(); }

    void blend_hline(int x, int y, unsigned len, const color_type& c, agg::int8u cover);
    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers);
    void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const agg::int8u* covers,
                           agg::int8u cover);

private:
    uint8_t* At(int x, int y) { return buffer->row_ptr(y) + x * 4; }

    agg::rendering_buffer* buffer;
};

// Curves are flattened to a tolerance in pixels. The largest extent, in
// pixels, flattened at full precision; a larger shape or stroke is flattened
// with the same number of segments as one of this size.
constexpr double SvgFlattenLimit = 100000.0;

using SvgRasteriser = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

// What elements draw into during one render.
class SvgRenderTarget : public SvgPathReceiver
{
public:
    SvgRenderTarget(uint8_t* pixels, int width, int height);

    void MoveTo(const Vector2& p) override;
    void LineTo(const Vector2& p) override;
    void QuadTo(const Vector2& control, const Vector2& end) override;
    void CubicTo(const Vector2& control1, const Vector2& control2, const Vector2& end) override;
    void ArcTo(const Vector2& radii, float angle, bool largeArc, bool sweep, const Vector2& end) override;
    void Close() override;
    void End() override {}

    // Copies the state, stores the shape's bounds and empties the path.
    int BeginShape(const SvgRenderState& state, float x0, float y0, float x1, float y1);
    // Fills then strokes the path when it holds two vertices or more.
    void Finish();
    // Begins a shape with the ellipse's bounds and fills then strokes it.
    void DrawEllipse(const SvgRenderState& state, const Vector2& centre, float rx, float ry);

    agg::rendering_buffer buffer;
    SvgPixelFormat pixelFormat;
    agg::renderer_base<SvgPixelFormat> base;
    // Clipped in double precision before the conversion to 24.8 fixed point,
    // so that coordinates far outside the picture cannot overflow it.
    SvgRasteriser rasteriser;
    // Packed: a run of equal coverage comes as one span, which the pixel
    // format covers in one go.
    // Gradients are covered span by span as the unpacked scanline splits
    // them (each span interpolates its own places, so the split shows in
    // the pixels); solid colours through the packed one, whose runs of equal
    // coverage the pixel format covers in one go.
    agg::scanline_u8 scanline;
    agg::scanline_p8 packedScanline;
    SvgBox shapeBounds;
    SvgRenderState state;
    agg::path_storage path;

private:
    template <typename VertexSource>
    void FillThenStroke(VertexSource& shape);

    // Pixels a unit of the shape's coordinates spans, less for shapes and
    // strokes larger than SvgFlattenLimit pixels.
    double approximationScale = 1.0;
};

// A gradient's 256 colours (R, G, B, A) built from its stops. Stops closer
// than one entry, at one position or out of order still give entries that are
// each a blend of two neighbouring stops.
struct SvgColourTable
{
    agg::rgba8 entries[256];

    static unsigned size() { return 256; }
    const agg::rgba8& operator[](unsigned i) const { return entries[i]; }
};
void BuildSvgColourTable(const SvgGradient& gradient, SvgColourTable& table);

// Covers what the target's rasteriser holds with the paint; the opacity
// applies to solid colours only.
void FillSvgPaint(SvgRenderTarget& target, const SvgPaint& paint, float opacity);

} // namespace Pelvane
