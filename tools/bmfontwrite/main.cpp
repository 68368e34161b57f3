// bmfontwrite: rasterises a character set of a TrueType face into page
// pictures (".tex") and writes their description in the BMFont text format
// ("info", "common", "page", "chars", "char", "kernings", "kerning").
//
//   bmfontwrite FONT.ttf PIXEL_SIZE OUTPUT.fnt [--chars FIRST-LAST[,FIRST-LAST...]] [--page SIDE]
//
// Pages are written next to OUTPUT.fnt as <name>_<n>.tex, white with the
// glyph coverage in alpha. The default set is printable ASCII.
#include "Picture/Formats/TexContainer.h"
#include "Picture/Pixels/BufferImage.h"
#include "Picture/Pixels/PixelFormat.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// One rendered character. The metrics and coverage are filled while rendering, x, y and page only
// by the packing pass. All measures are whole pixels.
struct GlyphBitmap
{
    uint32_t codePoint = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t xoffset = 0;
    int32_t yoffset = 0;
    int32_t xadvance = 0;
    // One byte per pixel, width * height of them, rows from the top with no padding between them.
    std::vector<uint8_t> coverage;
    int32_t x = 0;
    int32_t y = 0;
    int32_t page = 0;
};

// The number has to fill the whole text, so empty text fails. A minus sign is accepted, which is
// why the callers check the range themselves.
bool ParseNumber(const std::string& text, int32_t& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Appends the code points of comma-separated decimal ranges: "65-67,97" adds 65, 66, 67 and 97.
// Overlapping ranges add a code point again, and on failure the ranges before the bad one stay in
// out.
bool ParseRanges(const std::string& text, std::vector<uint32_t>& out)
{
    size_t at = 0;
    // The comparison includes the end of the text so that a trailing comma yields one more, empty
    // range, which ParseNumber refuses. Without a trailing comma, at ends up one past the size and
    // the loop stops.
    while (at <= text.size())
    {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
        {
            comma = text.size();
        }
        const std::string range = text.substr(at, comma - at);
        const size_t dash = range.find('-');
        int32_t first = 0, last = 0;
        if (dash == std::string::npos ? !ParseNumber(range, first)
                                      : !ParseNumber(range.substr(0, dash), first) ||
                                            !ParseNumber(range.substr(dash + 1), last))
        {
            return false;
        }
        if (dash == std::string::npos)
        {
            last = first;
        }
        // 0x10FFFF is the last Unicode code point. The limit also keeps the counter below from
        // overflowing on its final increment.
        if (first < 0 || last < first || last > 0x10FFFF)
        {
            return false;
        }
        for (int32_t c = first; c <= last; ++c)
        {
            out.push_back(static_cast<uint32_t>(c));
        }
        at = comma + 1;
    }
    return !out.empty();
}

// Expands side * side coverage bytes, top row first, into an RGBA picture and writes it as a
// container file. Returns false when the layout, the encoding or the write fails.
bool WritePage(const std::vector<uint8_t>& alpha, int32_t side, const std::filesystem::path& path)
{
    Pelvane::BufferImage image;
    image.format = Pelvane::PixelFormatRGBA8;
    image.width = static_cast<uint16_t>(side);
    image.height = static_cast<uint16_t>(side);
    image.apparentWidth = static_cast<uint32_t>(side);
    image.apparentHeight = static_cast<uint32_t>(side);
    if (!image.Layout())
    {
        return false;
    }
    uint32_t size = 0;
    uint8_t* pixels = image.GetWritableLevel(0, 0, size);
    // The loop below writes four bytes for each coverage byte, so the level must have exactly that
    // size: a side of 256 has 65536 coverage bytes and needs 262144 pixel bytes.
    if (pixels == nullptr || size != alpha.size() * 4)
    {
        return false;
    }
    for (size_t i = 0; i < alpha.size(); ++i)
    {
        pixels[i * 4 + 0] = 255;
        pixels[i * 4 + 1] = 255;
        pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = alpha[i];
    }
    std::vector<uint8_t> bytes;
    if (!Pelvane::WriteTexContainer(image, bytes))
    {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The close comes before the test so that a failed flush counts as a failed write.
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: bmfontwrite FONT.ttf PIXEL_SIZE OUTPUT.fnt [--chars A-B,...] [--page SIDE]\n");
        return 2;
    }
    int32_t pixelSize = 0;
    if (!ParseNumber(argv[2], pixelSize) || pixelSize < 1 || pixelSize > 1024)
    {
        std::fprintf(stderr, "bmfontwrite: %s is not a pixel size\n", argv[2]);
        return 2;
    }
    std::vector<uint32_t> characters;
    int32_t side = 256;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--chars") == 0 && i + 1 < argc)
        {
            if (!ParseRanges(argv[++i], characters))
            {
                std::fprintf(stderr, "bmfontwrite: bad character ranges %s\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc)
        {
            if (!ParseNumber(argv[++i], side) || side < 16 || side > 4096)
            {
                std::fprintf(stderr, "bmfontwrite: bad page side %s\n", argv[i]);
                return 2;
            }
        }
        else
        {
            std::fprintf(stderr, "bmfontwrite: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // The list is still empty only when no --chars option was given, since ParseRanges fails
    // rather than return an empty list.
    if (characters.empty())
    {
        for (uint32_t c = 32; c < 127; ++c)
        {
            characters.push_back(c);
        }
    }

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0)
    {
        std::fprintf(stderr, "bmfontwrite: cannot open the font %s\n", argv[1]);
        return 1;
    }
    // A width of 0 tells FreeType to use the height for both directions.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // FreeType gives these metrics in 64ths of a pixel; the shift by 6 keeps the whole pixels, so
    // 1180 becomes 18.
    const int32_t lineHeight = static_cast<int32_t>(face->size->metrics.height >> 6);
    const int32_t base = static_cast<int32_t>(face->size->metrics.ascender >> 6);

    // Render, then pack on shelves, tallest first, one pixel apart.
    std::vector<GlyphBitmap> glyphs;
    for (uint32_t c : characters)
    {
        // Index 0 means that the face has no glyph for the character. Such characters, and those
        // that fail to load, are left out without a message, so everything later counts glyphs and
        // not characters.
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
        {
            continue;
        }
        // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, so the
        // metrics and pixels have to be copied out within this turn.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        GlyphBitmap g;
        g.codePoint = c;
        g.width = static_cast<int32_t>(bitmap.width);
        g.height = static_cast<int32_t>(bitmap.rows);
        g.xoffset = slot->bitmap_left;
        // Turns the height above the baseline into a distance down from the top of the line: with
        // a base of 12 and a bitmap_top of 9 the glyph starts 3 pixels down.
        g.yoffset = base - slot->bitmap_top;
        g.xadvance = static_cast<int32_t>(slot->advance.x >> 6);
        // Leaves a free pixel on both sides, so a 256 page takes glyphs of up to 254. The packing
        // below relies on this: a glyph that passes fits on an empty page.
        if (g.width + 2 > side || g.height + 2 > side)
        {
            std::fprintf(stderr, "bmfontwrite: U+%04X does not fit a %d page\n", c, side);
            return 1;
        }
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        // Rows in the FreeType buffer lie pitch bytes apart, which can be more than the width, so
        // they are copied one by one to drop the padding.
        const uint32_t pitch = static_cast<uint32_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
        for (int32_t y = 0; y < g.height; ++y)
        {
            std::memcpy(&g.coverage[static_cast<size_t>(y * g.width)], bitmap.buffer + static_cast<size_t>(y) * pitch,
                        static_cast<size_t>(g.width));
        }
        glyphs.push_back(std::move(g));
    }
    // Sorting pointers leaves glyphs itself in character order for the "char" lines. The pointers
    // hold only while glyphs neither grows nor is reordered.
    std::vector<GlyphBitmap*> order;
    for (GlyphBitmap& g : glyphs)
    {
        order.push_back(&g);
    }
    // Glyphs of equal height keep their character order, so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(),
                     [](const GlyphBitmap* a, const GlyphBitmap* b) { return a->height > b->height; });
    // x and y are the next free position, and shelf is the height of the tallest glyph in the
    // current row. All start one pixel in from the edge.
    int32_t page = 0, x = 1, y = 1, shelf = 0;
    for (GlyphBitmap* g : order)
    {
        // With a side of 64 and x at 50, a glyph 14 wide would need 65 pixels, so it opens a new
        // row below the tallest glyph of this one.
        if (x + g->width + 1 > side)
        {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        // Tested after the row change, because that is what moves y down. Once a new page is
        // begun, the earlier ones get no more glyphs.
        if (y + g->height + 1 > side)
        {
            ++page;
            x = 1;
            y = 1;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        g->page = page;
        x += g->width + 1;
        shelf = std::max(shelf, g->height);
    }
    // With no glyph rendered there is still one blank page, so the description has a page to name.
    const int32_t pageCount = glyphs.empty() ? 1 : page + 1;

    const std::filesystem::path output(argv[3]);
    const std::string stem = output.stem().string();
    // A bare file name has an empty parent path, so the working folder stands in for it.
    std::filesystem::create_directories(output.parent_path().empty() ? "." : output.parent_path());
    // The pages start at zero, so the gaps between glyphs stay fully transparent.
    std::vector<std::vector<uint8_t>> pages(static_cast<size_t>(pageCount),
                                            std::vector<uint8_t>(static_cast<size_t>(side) * static_cast<size_t>(side)));
    for (const GlyphBitmap& g : glyphs)
    {
        std::vector<uint8_t>& target = pages[static_cast<size_t>(g.page)];
        for (int32_t row = 0; row < g.height; ++row)
        {
            // The target offset is in page rows of side bytes, the source offset in glyph rows of
            // width bytes. At x 1, y 1 on a 256 page, the first row lands at byte 257.
            std::memcpy(&target[static_cast<size_t>((g.y + row) * side + g.x)], &g.coverage[static_cast<size_t>(row * g.width)],
                        static_cast<size_t>(g.width));
        }
    }
    for (int32_t p = 0; p < pageCount; ++p)
    {
        const std::filesystem::path pagePath = output.parent_path() / (stem + "_" + std::to_string(p) + ".tex");
        if (!WritePage(pages[static_cast<size_t>(p)], side, pagePath))
        {
            std::fprintf(stderr, "bmfontwrite: cannot write %s\n", pagePath.string().c_str());
            return 1;
        }
    }

    std::string text;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                  "padding=0,0,0,0 spacing=1,1\n",
                  face->family_name != nullptr ? face->family_name : "", pixelSize);
    text += line;
    std::snprintf(line, sizeof(line), "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d packed=0\n",
                  lineHeight, base, side, side, pageCount);
    text += line;
    for (int32_t p = 0; p < pageCount; ++p)
    {
        // The name has to match the one built for pagePath above; it carries no folder because the
        // pages lie beside the description.
        std::snprintf(line, sizeof(line), "page id=%d file=\"%s_%d.tex\"\n", p, stem.c_str(), p);
        text += line;
    }
    std::snprintf(line, sizeof(line), "chars count=%zu\n", glyphs.size());
    text += line;
    for (const GlyphBitmap& g : glyphs)
    {
        std::snprintf(line, sizeof(line),
                      "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d chnl=15\n",
                      g.codePoint, g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance, g.page);
        text += line;
    }
    // Collected before being added to the text, because the line with their count has to come
    // first.
    std::vector<std::string> kernings;
    if (FT_HAS_KERNING(face))
    {
        // Tries every ordered pair, a glyph with itself included, since kerning depends on which
        // comes first. The 95 default characters make up to 9025 lookups.
        for (const GlyphBitmap& left : glyphs)
        {
            for (const GlyphBitmap& right : glyphs)
            {
                FT_Vector kerning;
                // The distance is in 64ths of a pixel too, so -64 is written as -1. Pairs that
                // come to zero whole pixels are left out.
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left.codePoint), FT_Get_Char_Index(face, right.codePoint),
                                   FT_KERNING_DEFAULT, &kerning) == 0 &&
                    (kerning.x >> 6) != 0)
                {
                    std::snprintf(line, sizeof(line), "kerning first=%u second=%u amount=%ld\n", left.codePoint,
                                  right.codePoint, static_cast<long>(kerning.x >> 6));
                    kernings.push_back(line);
                }
            }
        }
    }
    std::snprintf(line, sizeof(line), "kernings count=%zu\n", kernings.size());
    text += line;
    for (const std::string& k : kernings)
    {
        text += k;
    }
    // The face goes before the library that owns it, and only now, since the family name and the
    // kerning were read from it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // The description is written last, so a page that cannot be written ends the run before this
    // file is touched.
    std::ofstream out(output, std::ios::binary);
    out << text;
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "bmfontwrite: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
