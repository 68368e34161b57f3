/*
 * Paints a texture from a recipe element, layer by layer. ReadTextureRecipe settles the size
 * first, because the layer readers turn fractions into pixels, then finds the reader of each child
 * element in LayerKinds and keeps the finished layers in document order. MakeTexture runs them in
 * that order over a transparent canvas of float colours and hands the rounded bytes to the texture
 * builder. The layers write pixels through Canvas::Blend, so later ones lie over earlier ones.
 * Colours stay straight, not premultiplied, throughout.
 */
#include "TexturePainter.h"

#include "Core/Math/RandomGenerator.h"
#include "Picture/Formats/TexBuilder.h"
#include "ValueNoise.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GameData
{

namespace
{

constexpr float Pi = 3.14159265358979f;

float Clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// Blends alpha along with the channels and does not clamp t; callers pass 0 to 1.
Colour Mix(const Colour& a, const Colour& b, float t)
{
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// What every layer reader gets: the element's attributes, the picture's
// size in pixels and the layer's seed.
struct LayerContext
{
    // A reference to the reader of the current element: the same object must later get Finish,
    // which knows what was read through it.
    RecipeReader& reader;
    float width;
    float height;
    float shortSide;
    uint32_t seed;

    // A point given as fractions of the width and height, in pixels.
    void Point(const char* name, float fallbackX, float fallbackY, float& x, float& y)
    {
        // The fallback stands when the attribute is absent. Values may lie outside 0 to 1, so a
        // centre can sit beyond the picture. "0.5 0.25" on 256 x 128 gives 128 and 32.
        double xy[2] = {fallbackX, fallbackY};
        if (reader.Numbers(name, xy, 2, -4.0, 4.0) == 1)
            reader.Fail(std::string(name) + " must be \"x y\"");
        x = float(xy[0]) * width;
        y = float(xy[1]) * height;
    }
    // A length given as a fraction of the shorter side, in pixels.
    float Length(const char* name, double fallback)
    {
        // Measured on the shorter side, so that a radius is one length in both directions: 0.25 on
        // 512 x 256 is 64 pixels.
        return float(reader.Number(name, fallback, 0.0, 4.0)) * shortSide;
    }
};

class FillLayer : public TextureLayer
{
public:
    Colour colour;

    void Paint(Canvas& canvas) const override
    {
        for (uint32_t y = 0; y < canvas.height; ++y)
            for (uint32_t x = 0; x < canvas.width; ++x)
                canvas.Blend(x, y, colour, 1.0f);
    }
};

// inner at the centre (and out to from x radius), outer at radius and
// beyond; between them the blend goes as t to the power given.
class RadialLayer : public TextureLayer
{
public:
    // Paint divides by radius and by 1 - from; ReadRadial keeps radius at 0.5 or more and from at
    // 0.99 or less.
    float cx = 0, cy = 0, radius = 0, from = 0, power = 1;
    Colour inner, outer;

    void Paint(Canvas& canvas) const override
    {
        for (uint32_t y = 0; y < canvas.height; ++y)
        {
            for (uint32_t x = 0; x < canvas.width; ++x)
            {
                // The distance of the pixel's centre, hence the half, as a fraction of the radius.
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / radius;
                // With from 0.5 and power 2, a pixel at 0.75 of the radius gets (0.25 / 0.5)
                // squared = 0.25, a quarter of the way to outer.
                const float t = std::pow(Clamp01((d - from) / (1.0f - from)), power);
                canvas.Blend(x, y, Mix(inner, outer, t), 1.0f);
            }
        }
    }
};

// Lays one colour over the canvas with noise as its coverage, so the layers below show through
// where the noise is low.
class NoiseLayer : public TextureLayer
{
public:
    Colour colour;
    float scale = 8, contrast = 1, shortSide = 1;
    int octaves = 4;
    uint32_t seed = 0;

    void Paint(Canvas& canvas) const override
    {
        const ValueNoise noise(seed);
        for (uint32_t y = 0; y < canvas.height; ++y)
        {
            for (uint32_t x = 0; x < canvas.width; ++x)
            {
                // Both axes are divided by the shorter side, so the pattern is not stretched in an
                // oblong picture; scale noise units fit along that side.
                const float n = noise.Fractal((float(x) + 0.5f) / shortSide * scale,
                                              (float(y) + 0.5f) / shortSide * scale, octaves);
                // Contrast spreads the noise around 0.5: 0.7 becomes 0.9 at contrast 2, while
                // contrast 0 gives an even coverage of 0.5.
                canvas.Blend(x, y, colour, Clamp01((n - 0.5f) * contrast + 0.5f));
            }
        }
    }
};

// Draws parallel boards with grain, streaks, bevelled edges and gaps. Each pixel is worked out
// from its position across and along its plank, so one formula serves both directions.
class PlanksLayer : public TextureLayer
{
public:
    int count = 6;
    bool vertical = true;
    Colour light, dark, gapColour;
    float gap = 2, bevel = 3, grain = 6, wobble = 1, variation = 0.12f, streaks = 0.35f;
    uint32_t seed = 0;

    void Paint(Canvas& canvas) const override
    {
        const ValueNoise noise(seed);
        Pelvane::RandomGenerator random;
        random.Seed(seed);
        std::vector<float> offsets(static_cast<size_t>(count));
        std::vector<float> shades(static_cast<size_t>(count));
        // Drawn once per plank before painting, so all pixels of a plank agree. The offset shifts
        // the grain so that neighbours differ; the shade is a brightness around 1, from 0.88 to
        // 1.12 at a variation of 0.12.
        for (int k = 0; k < count; ++k)
        {
            offsets[size_t(k)] = float(random.Below(10000)) / 100.0f;
            shades[size_t(k)] = 1.0f + variation * (float(random.Below(20001)) / 10000.0f - 1.0f);
        }
        const float acrossSide = float(vertical ? canvas.width : canvas.height);
        const float alongSide = float(vertical ? canvas.height : canvas.width);
        const float plankPixels = acrossSide / float(count);
        for (uint32_t y = 0; y < canvas.height; ++y)
        {
            for (uint32_t x = 0; x < canvas.width; ++x)
            {
                // Position counted in planks: 6 planks on 256 pixels are 42.67 wide, so x = 100
                // gives 2.36, which is plank 2 at u = 0.36.
                const float across = (float(vertical ? x : y) + 0.5f) / plankPixels;
                const float along = (float(vertical ? y : x) + 0.5f) / alongSide;
                // The minimum guards the array index should rounding carry the last pixel up to
                // count.
                const int k = std::min(count - 1, int(across));
                const float u = across - float(k);
                const float offset = offsets[size_t(k)];
                // Grain lines run along the plank and sway with slow noise.
                const float sway = noise.Fractal(along * 3.0f + offset, u * 1.5f + offset * 0.37f, 3) - 0.5f;
                // A wave from 0 to 1 with grain periods across the plank. The sway shifts its
                // phase, so wobble 0 leaves the lines straight.
                const float ring = 0.5f + 0.5f * std::sin(2.0f * Pi * (u * grain + wobble * 2.0f * sway + offset));
                // Moves one noise unit every 6 pixels across but only two over the whole length,
                // which makes thin, long streaks.
                const float streak = noise.Fractal(u * plankPixels / 6.0f + offset * 3.0f, along * 2.0f, 3);
                // Squaring ring narrows the dark lines, as t near 1 is dark. The streaks value
                // weighs the two patterns: 0 leaves pure grain, 1 pure streaks.
                const float t = Clamp01((1.0f - streaks) * ring * ring + streaks * streak);
                Colour c = Mix(light, dark, t);
                // Bevels darken towards the edges; the gap between planks is
                // anti-aliased over one pixel.
                const float edge = std::min(u, 1.0f - u) * plankPixels;
                // The edge factor is 0.65 at the rim of the gap and about 0.87 one bevel further
                // in. The lower bound on bevel avoids dividing by zero when the recipe gives 0.
                const float shade = shades[size_t(k)] * (1.0f - 0.35f * std::exp(-std::max(0.0f, edge - gap * 0.5f) /
                                                                                  std::max(bevel, 0.01f)));
                // The plank's shade can exceed 1, so each channel is clamped; alpha is left alone.
                c.r = Clamp01(c.r * shade);
                c.g = Clamp01(c.g * shade);
                c.b = Clamp01(c.b * shade);
                canvas.Blend(x, y, c, 1.0f);
                // Each plank carries half the gap on both sides, the picture's borders included.
                // With a gap of 2, coverage is 1 at 0.5 pixels from the edge, 0.5 at 1 and 0 at
                // 1.5.
                const float inGap = Clamp01(gap * 0.5f - edge + 0.5f);
                if (inGap > 0.0f)
                    canvas.Blend(x, y, gapColour, inGap);
            }
        }
    }
};

// Shapes by their signed distance in pixels: the coverage of a pixel is
// its distance inside the edge plus one half, clamped.
class ShapeLayer : public TextureLayer
{
public:
    enum Kind
    {
        Circle,
        Ring,
        Polygon,
        Rect,
    };
    Kind kind = Circle;
    Colour colour;
    // Lengths are in pixels and rotation in radians. Which fields count depends on kind: width is
    // the ring's, while halfW, halfH and round belong to the rectangle.
    float cx = 0, cy = 0, radius = 0, width = 0, halfW = 0, halfH = 0, round = 0, rotation = 0;
    int sides = 3;

    float Distance(float px, float py) const
    {
        const float dx = px - cx;
        const float dy = py - cy;
        switch (kind)
        {
        case Circle:
            return std::hypot(dx, dy) - radius;
        case Ring:
            // The band lies evenly around radius, half its width to each side.
            return std::fabs(std::hypot(dx, dy) - radius) - width * 0.5f;
        case Polygon: {
            // Distance to the nearest edge line of a regular polygon whose
            // first corner points up, turned by rotation.
            const float sector = 2.0f * Pi / float(sides);
            const float angle = std::atan2(dx, -dy) - rotation + sector * 0.5f;
            // Folds the direction into one sector, from minus to plus half of it, so a single edge
            // line serves all sides.
            const float a = angle - sector * std::floor(angle / sector) - sector * 0.5f;
            // radius reaches to the corners; the cosine turns it into the distance of the edges.
            // Six sides with radius 100 have their edges at 86.6.
            return std::cos(a) * std::hypot(dx, dy) - radius * std::cos(Pi / float(sides));
        }
        case Rect: {
            const float c = std::cos(rotation);
            const float s = std::sin(rotation);
            // Turns the point into the rectangle's own axes and measures it against a box shrunk
            // by round. Subtracting round again at the end grows that box back with rounded
            // corners. At the centre of a 100 x 40 rectangle with round 5 this gives -15 - 5 =
            // -20.
            const float qx = std::fabs(dx * c + dy * s) - halfW + round;
            const float qy = std::fabs(-dx * s + dy * c) - halfH + round;
            return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - round;
        }
        }
        // Positive, thus outside: a kind without a case would paint nothing.
        return 1.0f;
    }

    void Paint(Canvas& canvas) const override
    {
        for (uint32_t y = 0; y < canvas.height; ++y)
        {
            for (uint32_t x = 0; x < canvas.width; ++x)
            {
                const float coverage = Clamp01(0.5f - Distance(float(x) + 0.5f, float(y) + 0.5f));
                if (coverage > 0.0f)
                    canvas.Blend(x, y, colour, coverage);
            }
        }
    }
};

const Colour White{1, 1, 1, 1};
const Colour Black{0, 0, 0, 1};

std::unique_ptr<TextureLayer> ReadFill(LayerContext& c)
{
    auto layer = std::make_unique<FillLayer>();
    layer->colour = c.reader.ReadColour("colour", White);
    return layer;
}

std::unique_ptr<TextureLayer> ReadRadial(LayerContext& c)
{
    auto layer = std::make_unique<RadialLayer>();
    c.Point("centre", 0.5f, 0.5f, layer->cx, layer->cy);
    // At least half a pixel, as Paint divides by it and the recipe may give 0.
    layer->radius = std::max(0.5f, c.Length("radius", 0.5));
    layer->from = float(c.reader.Number("from", 0.0, 0.0, 0.99));
    layer->power = float(c.reader.Number("power", 1.0, 0.05, 20.0));
    layer->inner = c.reader.ReadColour("inner", White);
    layer->outer = c.reader.ReadColour("outer", Colour{1, 1, 1, 0});
    return layer;
}

std::unique_ptr<TextureLayer> ReadNoise(LayerContext& c)
{
    auto layer = std::make_unique<NoiseLayer>();
    layer->colour = c.reader.ReadColour("colour", Black);
    layer->scale = float(c.reader.Number("scale", 8.0, 0.01, 1024.0));
    // The cast drops fractions, so 4.7 means 4 octaves.
    layer->octaves = int(c.reader.Number("octaves", 4.0, 1.0, 8.0));
    layer->contrast = float(c.reader.Number("contrast", 1.0, 0.0, 16.0));
    layer->shortSide = c.shortSide;
    layer->seed = c.seed;
    return layer;
}

std::unique_ptr<TextureLayer> ReadPlanks(LayerContext& c)
{
    auto layer = std::make_unique<PlanksLayer>();
    layer->count = int(c.reader.Number("count", 6.0, 1.0, 256.0));
    layer->vertical = c.reader.Choice("direction", {"vertical", "horizontal"}, 0) == 0;
    layer->light = c.reader.ReadColour("light", Colour{0.45f, 0.3f, 0.18f, 1});
    layer->dark = c.reader.ReadColour("dark", Colour{0.2f, 0.12f, 0.07f, 1});
    layer->gapColour = c.reader.ReadColour("gapColour", Colour{0.05f, 0.03f, 0.02f, 1});
    layer->gap = c.Length("gap", 0.004);
    layer->bevel = c.Length("bevel", 0.006);
    layer->grain = float(c.reader.Number("grain", 6.0, 0.0, 100.0));
    layer->wobble = float(c.reader.Number("wobble", 1.0, 0.0, 10.0));
    layer->variation = float(c.reader.Number("variation", 0.12, 0.0, 1.0));
    layer->streaks = float(c.reader.Number("streaks", 0.35, 0.0, 1.0));
    layer->seed = c.seed;
    return layer;
}

// Reads what the shapes have in common. It returns the concrete type so that the callers can fill
// in their own measures.
std::unique_ptr<ShapeLayer> ReadShape(LayerContext& c, ShapeLayer::Kind kind)
{
    auto layer = std::make_unique<ShapeLayer>();
    layer->kind = kind;
    layer->colour = c.reader.ReadColour("colour", Black);
    c.Point("centre", 0.5f, 0.5f, layer->cx, layer->cy);
    layer->rotation = float(c.reader.Number("rotation", 0.0, -360.0, 360.0)) * Pi / 180.0f;
    return layer;
}

std::unique_ptr<TextureLayer> ReadCircle(LayerContext& c)
{
    auto layer = ReadShape(c, ShapeLayer::Circle);
    layer->radius = c.Length("radius", 0.25);
    return layer;
}

std::unique_ptr<TextureLayer> ReadRing(LayerContext& c)
{
    auto layer = ReadShape(c, ShapeLayer::Ring);
    layer->radius = c.Length("radius", 0.25);
    layer->width = c.Length("width", 0.02);
    return layer;
}

std::unique_ptr<TextureLayer> ReadPolygon(LayerContext& c)
{
    auto layer = ReadShape(c, ShapeLayer::Polygon);
    layer->radius = c.Length("radius", 0.25);
    layer->sides = int(c.reader.Number("sides", 3.0, 3.0, 64.0));
    return layer;
}

std::unique_ptr<TextureLayer> ReadRect(LayerContext& c)
{
    auto layer = ReadShape(c, ShapeLayer::Rect);
    double size[2] = {0.5, 0.5};
    if (c.reader.Numbers("size", size, 2, 0.0, 4.0) == 1)
        c.reader.Fail("size must be \"width height\"");
    // Unlike a radius, size goes by width and height separately, so "0.5 0.5" is half the picture
    // each way even when it is oblong.
    layer->halfW = float(size[0]) * c.width * 0.5f;
    layer->halfH = float(size[1]) * c.height * 0.5f;
    // Limited to the smaller half side, or the shrunken box in Distance would have a negative
    // size.
    layer->round = std::min(c.Length("round", 0.0), std::min(layer->halfW, layer->halfH));
    return layer;
}

struct LayerKind
{
    const char* element;
    std::unique_ptr<TextureLayer> (*read)(LayerContext&);
};

// The one place that ties element names to readers. The error for an unknown layer lists its names
// from here, so a new kind needs an entry only here.
const LayerKind LayerKinds[] = {
    {"fill", ReadFill},     {"radial", ReadRadial}, {"noise", ReadNoise},     {"planks", ReadPlanks},
    {"circle", ReadCircle}, {"ring", ReadRing},     {"polygon", ReadPolygon}, {"rect", ReadRect},
};

bool IsPowerOfTwo(double side)
{
    // The order matters: the range is checked before the casts, as casting a double too large for
    // uint32_t is undefined. A power of two shares no bit with the number below it: 256 & 255 is
    // 0, but 96 & 95 is 64.
    return side >= 1.0 && side <= double(MaxTextureSide) && side == std::floor(side) &&
           (uint32_t(side) & (uint32_t(side) - 1)) == 0;
}

} // namespace

// Paints colour over the pixel in straight alpha, with coverage scaling its alpha. There is no
// bounds check: x and y must lie inside the canvas.
void Canvas::Blend(uint32_t x, uint32_t y, const Colour& colour, float coverage)
{
    Colour& d = pixels[size_t(y) * width + x];
    const float sa = colour.a * coverage;
    const float oa = sa + d.a * (1.0f - sa);
    if (oa <= 0.0f)
    {
        // A wholly transparent pixel takes the colour painted on it, so that
        // filtering at the edge of a glow does not pull in black.
        d = Colour{colour.r, colour.g, colour.b, 0.0f};
        return;
    }
    // The share of the old colour that still shows. With sa and d.a both 0.5, oa is 0.75 and keep
    // 0.25, so the new colour weighs two thirds and the old one third.
    const float keep = d.a * (1.0f - sa);
    d.r = (colour.r * sa + d.r * keep) / oa;
    d.g = (colour.g * sa + d.g * keep) / oa;
    d.b = (colour.b * sa + d.b * keep) / oa;
    d.a = oa;
}

bool ReadTextureRecipe(const TiXmlElement& element, RecipeLog& log, TextureRecipe& out)
{
    const int errorsBefore = log.errors;
    RecipeReader reader(element, log);
    out.name = reader.FileName("name", ".tex");
    double size[2] = {0.0, 0.0};
    // The wide range lets oversized values through to the power-of-two check, whose message names
    // the real limit.
    const int sides = reader.Numbers("size", size, 2, 0.0, 1e9);
    if (sides == 1)
        size[1] = size[0];
    if (sides != 0 && !(IsPowerOfTwo(size[0]) && IsPowerOfTwo(size[1])))
        reader.Fail("size=\"" + reader.Text("size", "") + "\": each side must be a power of two from 1 to " +
                    std::to_string(MaxTextureSide));
    else if (sides == 0 && !reader.Has("size"))
        reader.Fail("size is missing");
    const uint32_t seed = uint32_t(reader.Number("seed", 1.0, 0.0, 4294967295.0));
    reader.Finish();
    // Stops here because the layers' lengths cannot be turned into pixels without a valid size.
    if (log.errors != errorsBefore)
        return false;
    out.width = uint32_t(size[0]);
    out.height = uint32_t(size[1]);

    uint32_t index = 0;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement(), ++index)
    {
        const LayerKind* kind = nullptr;
        for (const LayerKind& k : LayerKinds)
            if (std::strcmp(k.element, child->Value()) == 0)
                kind = &k;
        RecipeReader layerReader(*child, log);
        if (kind == nullptr)
        {
            std::string known;
            for (const LayerKind& k : LayerKinds)
                known += (known.empty() ? "" : ", ") + std::string(k.element);
            layerReader.Fail(std::string("unknown layer \"") + child->Value() + "\" (known: " + known + ")");
            // Skips Finish, so the attributes of an unknown layer are not reported as well.
            continue;
        }
        LayerContext context{layerReader, float(out.width), float(out.height),
                             float(std::min(out.width, out.height)), 0};
        // Unless the layer names a seed, its position sets it: with texture seed 1 the third layer
        // gets 1 + 2 x 7919 = 15839. Inserting a layer therefore changes the default noise of
        // those after it. The unsigned sum wraps and so stays within the allowed range.
        context.seed = uint32_t(layerReader.Number("seed", double(seed + 7919u * index), 0.0, 4294967295.0));
        // Must come before Finish, which reports the attributes that nobody has read.
        std::unique_ptr<TextureLayer> layer = kind->read(context);
        if (layerReader.Finish())
            out.layers.push_back(std::move(layer));
    }
    // index counts child elements, rejected ones included, so this is said only of a texture that
    // has none.
    if (index == 0)
        reader.Fail("a texture needs at least one layer");
    return log.errors == errorsBefore;
}

bool MakeTexture(const TextureRecipe& recipe, std::vector<uint8_t>& tex)
{
    Canvas canvas;
    canvas.width = recipe.width;
    canvas.height = recipe.height;
    // Starts wholly transparent; with alpha 0 the black has no weight in Blend and does not darken
    // the first layer.
    canvas.pixels.assign(size_t(recipe.width) * recipe.height, Colour{0, 0, 0, 0});
    for (const auto& layer : recipe.layers)
        layer->Paint(canvas);
    std::vector<uint8_t> rgba(canvas.pixels.size() * 4);
    for (size_t i = 0; i < canvas.pixels.size(); ++i)
    {
        const Colour& c = canvas.pixels[i];
        // Rounded to the nearest step, so 0.5 becomes 128. The clamp keeps the value within a
        // byte.
        rgba[4 * i] = uint8_t(std::lround(Clamp01(c.r) * 255.0f));
        rgba[4 * i + 1] = uint8_t(std::lround(Clamp01(c.g) * 255.0f));
        rgba[4 * i + 2] = uint8_t(std::lround(Clamp01(c.b) * 255.0f));
        rgba[4 * i + 3] = uint8_t(std::lround(Clamp01(c.a) * 255.0f));
    }
    tex.clear();
    return Pelvane::BuildTexFromRGBA8(rgba.data(), canvas.width, canvas.height, tex);
}

} // namespace GameData
