// Procedural textures. A recipe names a picture, gives its size and lists
// layers, each painted over the ones before it with straight-alpha "over"
// blending onto a transparent start. The layers (their attributes are
// documented in Data/generated/textures.xml):
//   fill     one colour everywhere;
//   radial   a gradient by distance from a centre (glows, vignettes);
//   noise    a colour whose alpha follows smooth fractal noise;
//   planks   wooden planks with grain, streaks, bevels and gaps;
//   circle, ring, polygon, rect   anti-aliased shapes.
// Positions are fractions of the width (x) and height (y), y down; lengths
// are fractions of the shorter side.
#pragma once

#include "RecipeReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

namespace GameData
{

// The largest side a recipe may ask for; every side is a power of two so
// that the game can repeat the texture on GLES 2.
constexpr uint32_t MaxTextureSide = 4096;

struct Canvas
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Colour> pixels;

    // Paints colour over the pixel with the given coverage (0 to 1).
    void Blend(uint32_t x, uint32_t y, const Colour& colour, float coverage);
};

class TextureLayer
{
public:
    virtual ~TextureLayer() = default;
    virtual void Paint(Canvas& canvas) const = 0;
};

struct TextureRecipe
{
    std::string name; // the file name, "NAME.tex"
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::unique_ptr<TextureLayer>> layers;
};

// Reads a <texture> element; false (with the causes in the log) when
// anything in it is wrong.
bool ReadTextureRecipe(const TiXmlElement& element, RecipeLog& log, TextureRecipe& out);

// Paints the recipe and encodes it as a ".tex" container (RGBA8).
bool MakeTexture(const TextureRecipe& recipe, std::vector<uint8_t>& tex);

} // namespace GameData
