// One TrueType font file, opened with FreeType, which reads from the open
// file only the tables and glyphs it needs.
// Hands out glyphs for (code point, size, effect) from the shared glyph atlas
// of the font manager, rendering and filtering them on a miss; chains to
// fallback faces for code points it lacks; measures glyphs without rendering
// and answers kerning. Owned by the font manager.
//
// The effect filters work in place on a working image of 16-bit pixels
// (luminance in the low byte, alpha in the high byte), rows top to bottom,
// and change only alpha.
#pragma once

#include "Core/Threads/Mutex.h"
#include "Text/Glyph.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;

namespace Pelvane
{

class FontManager;
struct FontFileSource;
struct AtlasNode;
struct AtlasKeyBuilder;

// Copies a rendered glyph's coverage (8-bit gray, or 1-bit when mono) into
// a working image at (padX, padY) as luminance 255 and alpha = coverage.
// Rows are pitch bytes apart, and a negative pitch means the buffer starts
// with the bottom row.
void CopyGlyphCoverage(const uint8_t* buffer, uint32_t width, uint32_t rows, int32_t pitch, bool mono,
                       uint16_t* image, int32_t imageWidth, int32_t padX, int32_t padY);

class FontFace
{
public:
    // Font sizes are above 0 and below MaxFontSize: the glyph key holds the
    // size in 1/64 units in 16 bits, so a larger one would share the keys
    // of a smaller size. Scales likewise.
    static constexpr float MaxFontSize = 1024.0f;
    static constexpr float MaxScale = 1024.0f;
    // Effect sizes (outline, blur and inner glow radii; bevel sizes) are
    // from 0 to MaxEffectSize raster pixels: the filters' tables and discs
    // grow with the square of the radius, and an outline or blur any wider
    // no longer fits an atlas page.
    static constexpr int32_t MaxEffectSize = 127;

    // Loads the file unless the manager is not initialised or has handed out
    // all its face ids (then the face stays unloaded; a log says why).
    FontFace(const char* fileName, FontManager* manager);
    ~FontFace();

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    void AddFallback(FontFace* face) { fallbacks.push_back(face); }
    bool HasFallback(const FontFace* face) const;

    // A new glyph placed in the atlas; null when the manager is not
    // initialised, this face did not load, no candidate fits the atlas, or
    // the size or effect is out of range (not a number, infinite, negative,
    // too large: logged once for each value in a row).
    Glyph* GetGlyph(uint32_t codePoint, float size, const GlyphEffect* effect);
    // A new glyph with metrics only (no page, no node); null as above.
    Glyph* GetGlyphMetrics(uint32_t codePoint, float size);
    // 0 for a size out of range.
    float GetKerning(uint32_t left, uint32_t right, float size);
    // Whether a glyph of the size and effect can be keyed and rendered;
    // false (logged as above) otherwise.
    bool CheckRequest(float size, const GlyphEffect* effect);

    // A scale that is not a number, not above 0 or not below MaxScale is
    // refused (logged); the face keeps its scale.
    void SetScale(float value);
    void InvalidateSize();

    bool IsLoaded() const { return loaded; }
    bool HasCodePoint(uint32_t codePoint) const;
    uint32_t GetId() const { return id; }
    float GetScale() const { return scale; }
    float GetInverseScale() const { return inverseScale; }
    const char* GetFileName() const { return fileName; }

    // The 96-bit atlas key of a glyph of this face.
    void BuildKey(uint32_t codePoint, float size, const GlyphEffect* effect, uint8_t key[12]) const;

    // Effect filters. A radius above MaxEffectSize is refused (logged): the
    // image stays as it is and the answer is false.
    bool ApplyOutline(uint16_t* image, int32_t w, int32_t h, uint32_t radius);
    // Radii below 1 leave the image as it is.
    bool ApplyBlur(uint16_t* image, int32_t w, int32_t h, int32_t radius);
    bool ApplyInnerGlow(uint16_t* image, int32_t w, int32_t h, int32_t radius);
    void ApplyBevel(uint16_t* image, int32_t w, int32_t h, const GlyphEffect& effect);
    void CollectEdgePixels(const uint16_t* image, int32_t w, int32_t h);

    struct EdgePixel
    {
        uint16_t x;
        uint16_t y;
        uint16_t value;
    };
    const std::vector<EdgePixel>& GetEdgePixels() const { return edgePixels; }

private:
    // With the FreeType lock held.
    void SetSize(float size);
    AtlasNode* RasteriseGlyph(uint32_t codePoint, float size, const GlyphEffect* effect, const uint8_t key[12]);
    Glyph* WrapNode(AtlasNode* node, uint32_t codePoint, float size) const;
    const std::vector<float>& GetBlurKernel(int32_t radius);
    // Logs a refused request unless it repeats the last one refused.
    void LogRefusal(const char* what, float value);

    bool loaded = false;
    char fileName[256] = {};
    FontManager* manager;
    std::vector<FontFace*> fallbacks;
    // The open file FreeType reads from; it outlives the face.
    std::unique_ptr<FontFileSource> source;
    FT_Face face = nullptr;
    float cachedSize = -100.0f;
    int32_t cachedResolution = -100;
    uint32_t id = 0;
    Mutex filterLock;
    std::vector<EdgePixel> edgePixels;
    std::vector<uint8_t> discs;
    uint64_t discsComputed = 0;
    int32_t discRadius = 0;
    int32_t discCapacity = 0;
    std::map<int32_t, std::vector<float>> blurKernels;
    float scale = 1.0f;
    float inverseScale = 1.0f;
    // The last refusal logged: its kind and the bits of its value.
    const char* lastRefusal = nullptr;
    uint32_t lastRefusedBits = 0;
};

} // namespace Pelvane
