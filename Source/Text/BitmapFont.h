// A font in the BMFont text format: glyph rectangles on pre-drawn page
// pictures, with advances, offsets and kerning pairs. Lengths are stored in
// line heights; the caller multiplies by its own size.
//
// Page pictures are loaded through the texture cache as ".tex" files of the
// same base name, next to the description.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"
#include "Text/Utf8Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

struct BitmapGlyph
{
    uint16_t id = 0;
    float u = 0.0f;
    float v = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float xoffset = 0.0f;
    float yoffset = 0.0f;
    float xadvance = 0.0f;
    uint32_t page = 0;
};

struct BitmapFontPage
{
    std::string fileName;
    SmartPtr<Texture> texture;
};

struct BitmapKerning
{
    int32_t first = 0;
    int32_t second = 0;
    float amount = 0.0f;
};

class BitmapFont
{
public:
    BitmapFont() = default;
    ~BitmapFont() = default;

    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // False, with a log line, for a file that cannot be read, a negative
    // count, or a line height that is not positive; the font is then empty.
    bool Load(const char* fileName);
    // Reads a description already in memory; pages are looked for in folder.
    bool LoadDescription(const char* text, size_t size, const char* folder);

    // Negative ids count from 256; null when there is no such glyph.
    const BitmapGlyph* FindGlyph(int32_t id) const;
    // The sum of the advances up to the end or the first line feed, in line
    // heights.
    float MeasureText(Utf8Text::Cursor cursor) const;

    int32_t GetGlyphCount() const { return static_cast<int32_t>(glyphs.size()); }
    int32_t GetPageCount() const { return static_cast<int32_t>(pages.size()); }
    int32_t GetKerningCount() const { return static_cast<int32_t>(kernings.size()); }
    const BitmapFontPage& GetPage(int32_t index) const { return pages[static_cast<size_t>(index)]; }
    const std::vector<BitmapKerning>& GetKernings() const { return kernings; }
    int32_t GetScaleW() const { return scaleW; }
    int32_t GetScaleH() const { return scaleH; }
    float GetLineHeight() const { return lineHeight; }
    float GetBase() const { return base; }
    const std::vector<std::vector<MeshVertex>>& GetPageVertices() const { return pageVertices; }

private:
    void Clear();

    std::vector<BitmapGlyph> glyphs;
    const BitmapGlyph* byId[256] = {};
    std::vector<BitmapFontPage> pages;
    std::vector<BitmapKerning> kernings;
    int32_t scaleW = 0;
    int32_t scaleH = 0;
    float lineHeight = 0.0f;
    float base = 0.0f;
    std::vector<std::vector<MeshVertex>> pageVertices;
};

} // namespace Pelvane
