/*
 * Turns the cut of a panel image into ten rectangles in the component's space and ten in texture
 * space. Reading fills two tables, one for pixels and one for texture coordinates, and falls back
 * to the built-in cut in both when the metadata cannot be used. The pixel table then goes through
 * GetNinePatchScales, whose xs and ys feed ComputeNinePatchRects, while the coordinate table goes
 * to ComputeNinePatchTextureRects. The tables and both outputs are indexed by NinePatchPiece, so
 * entry i means the same piece throughout. Nothing is remembered between calls; the caller owns
 * the tables and passes them on.
 */
#include "UI/Components/Visual/NinePatchLayout.h"

#include "Core/Log.h"
#include "Core/Strings/StringUtils.h"
#include "IO/Documents/XmlFile.h"
#include "UI/Screens/UIXmlUtil.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <tinyxml.h>

namespace KestUI
{

namespace
{

// The order must follow NinePatchPiece: ReadTable uses the index of the matching name directly as
// the index into the segmentation.
const char* const kPieceNames[NinePatchTableSize] = {"w", "tl", "t", "tr", "l", "m", "r", "bl", "b", "br"};

// Reads an integer the way the C conversion does, leading blanks and a sign
// allowed, trailing text ignored, without the locale. False when the text
// holds no number.
bool ParseInteger(const char* text, int32_t& out)
{
    if (text == nullptr)
        return false;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    // std::from_chars accepts a minus sign but no plus sign and no leading blanks, so both are
    // stepped over by hand.
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    int32_t value = 0;
    const auto result = std::from_chars(text, end, value);
    // Conversion stops at the first character that is not a digit, so "15px" gives 15. Empty text
    // and a number beyond 32 bits, such as "99999999999", both end here with out untouched, which
    // is what lets ReadTable keep the old side.
    if (result.ec != std::errc{})
        return false;
    out = value;
    return true;
}

// Reads the piece elements under one table element; a side whose attribute
// is missing or malformed keeps its value, with a warning.
void ReadTable(const TiXmlElement* table, NinePatchSegmentation& out)
{
    // Elements are applied in document order and side by side: a second "tl" that holds only
    // r="20" changes the right side and keeps the other three from the first, with a warning for
    // each of them.
    for (const TiXmlElement* piece = table->FirstChildElement(); piece != nullptr;
         piece = piece->NextSiblingElement())
    {
        for (uint32_t i = 0; i < NinePatchTableSize; ++i)
        {
            if (!XmlNameIs(piece, kPieceNames[i]))
                continue;
            NinePatchRect& rect = out[i];
            static const char* const kSides[4] = {"l", "t", "r", "b"};
            // The pointers stand in the same order as kSides, so one index picks both the
            // attribute and the field it fills.
            int32_t* fields[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
            for (int side = 0; side < 4; ++side)
            {
                const char* text = piece->Attribute(kSides[side]);
                if (!ParseInteger(text, *fields[side]))
                    XmlWarning(piece, "segmentation piece \"%s\": attribute \"%s\" %s, the side keeps %d",
                               kPieceNames[i], kSides[side], text == nullptr ? "is missing" : "is not a number",
                               *fields[side]);
            }
            break;
        }
    }
}

// Only a zero extent is refused, because the extents serve as divisors. A mirrored rectangle with
// left 32 and right 0 has extent -32 and passes.
bool HasArea(const NinePatchRect& rect)
{
    return rect.right != rect.left && rect.bottom != rect.top;
}

} // namespace

const NinePatchSegmentation& NinePatchSegmentation::GetBuiltIn()
{
    // Right and bottom are exclusive, so neighbours share a coordinate. The cuts lie at 0, 15, 16
    // and 32 on both axes: the left column is 15 pixels wide, the middle 1 and the right 16, and
    // the rows are divided likewise.
    static const NinePatchSegmentation builtIn{{
        {0, 0, 32, 32},
        {0, 0, 15, 15},
        {15, 0, 16, 15},
        {16, 0, 32, 15},
        {0, 15, 15, 16},
        {15, 15, 16, 16},
        {16, 15, 32, 16},
        {0, 16, 15, 32},
        {15, 16, 16, 32},
        {16, 16, 32, 32},
    }};
    return builtIn;
}

const char* GetNinePatchPieceName(uint32_t piece)
{
    // An index outside the table gives an empty string, so the result can be printed without a
    // null check.
    return piece < NinePatchTableSize ? kPieceNames[piece] : "";
}

bool ReadNinePatchSegmentation(const TiXmlDocument& document, NinePatchSegmentation& pixels,
                               NinePatchSegmentation& textureCoords)
{
    // Both tables are filled before the first check, so every return below leaves the caller with
    // a complete layout.
    pixels = NinePatchSegmentation::GetBuiltIn();
    textureCoords = pixels;
    const TiXmlElement* root = document.RootElement();
    if (!XmlNameIsExact(root, "segmentationmeta"))
    {
        XmlWarning(root, "segmentation metadata: the root element is not \"segmentationmeta\", built-in layout used");
        return false;
    }
    const TiXmlElement* segmentation = root->FirstChildElement("segmentation");
    // A document with the right root but no cut counts as read: the answer is true although both
    // tables hold the built-in layout.
    if (segmentation == nullptr)
        return true;
    ReadTable(segmentation, pixels);
    textureCoords = pixels;
    if (const TiXmlElement* uv = root->FirstChildElement("segmentationuv"))
        ReadTable(uv, textureCoords);

    // The whole-image rectangles divide the scales and the coordinates.
    const char* bad = !HasArea(pixels[NinePatchWhole])          ? "segmentation"
                      : !HasArea(textureCoords[NinePatchWhole]) ? "segmentationuv"
                                                                : nullptr;
    // One bad table resets both, so the pixel cut and the texture cut never come from different
    // sources. The pixel table is tested first and is the one named when both are bad.
    if (bad != nullptr)
    {
        XmlWarning(root, "segmentation metadata: the \"w\" rectangle of \"%s\" has no area, built-in layout used",
                   bad);
        pixels = NinePatchSegmentation::GetBuiltIn();
        textureCoords = pixels;
        return false;
    }
    return true;
}

bool ReadNinePatchSegmentationFile(const char* path, NinePatchSegmentation& pixels,
                                   NinePatchSegmentation& textureCoords)
{
    // A failed load returns before ReadNinePatchSegmentation can set the tables, so the defaults
    // are needed here as well.
    pixels = NinePatchSegmentation::GetBuiltIn();
    textureCoords = pixels;
    TiXmlDocument document;
    if (!Pelvane::XmlFile::Load(document, path))
    {
        PELVANE_LOG_WARNING("segmentation metadata \"%s\" could not be read (%s), built-in layout used", path,
                            document.ErrorDesc());
        return false;
    }
    return ReadNinePatchSegmentation(document, pixels, textureCoords);
}

void GetNinePatchScales(const NinePatchSegmentation& pixels, float width, float height, float componentScale,
                        bool scaleIfTooSmall, float& xs, float& ys)
{
    const NinePatchRect& w = pixels[NinePatchWhole];
    const auto imageWidth = static_cast<float>(w.right - w.left);
    const auto imageHeight = static_cast<float>(w.bottom - w.top);
    xs = componentScale;
    ys = componentScale;
    // Without the flag the corners keep the full component scale even in a component too small for
    // them, where opposite corners overlap.
    if (!scaleIfTooSmall)
        return;
    // Each axis shrinks by itself, so the picture may be squeezed one way only. With a 32-pixel
    // image and scale 1, width 16 gives xs = 16 / 32 = 0.5. A negative width mirrors the image,
    // but no further than the component scale: width -64 gives -2, which is raised to -1.
    if (imageWidth != 0.0f && width < xs * imageWidth)
        xs = std::max(width / imageWidth, -componentScale);
    if (imageHeight != 0.0f && height < ys * imageHeight)
        ys = std::max(height / imageHeight, -componentScale);
}

void ComputeNinePatchRects(const NinePatchSegmentation& pixels, float width, float height, float originX,
                           float originY, float xs, float ys, UIRect out[NinePatchTableSize])
{
    const NinePatchRect& w = pixels[NinePatchWhole];
    const auto imageWidth = static_cast<float>(w.right - w.left);
    const auto imageHeight = static_cast<float>(w.bottom - w.top);
    // X and Y measure from the whole image's own corner, so a cut whose "w" does not start at 0
    // still begins at the component's left and top.
    const auto X = [&](int32_t v) { return xs * static_cast<float>(v - w.left); };
    const auto Y = [&](int32_t v) { return ys * static_cast<float>(v - w.top); };
    // Edges anchored to the component's right and bottom sides.
    const auto Rr = [&](const NinePatchRect& k) {
        // Keeps the scaled distance between the piece's right edge and the image's right edge.
        // With the built-in cut, width 100 and xs 1, the top edge ends at 100 - (32 - 16) = 84,
        // exactly where the top right corner begins: 100 - 16 = 84.
        return width - xs * (imageWidth - static_cast<float>(k.right - w.left));
    };
    const auto Bb = [&](const NinePatchRect& k) {
        return height - ys * (imageHeight - static_cast<float>(k.bottom - w.top));
    };
    const auto pieceWidth = [&](const NinePatchRect& k) { return xs * static_cast<float>(k.right - k.left); };
    const auto pieceHeight = [&](const NinePatchRect& k) { return ys * static_cast<float>(k.bottom - k.top); };

    const NinePatchRect& tl = pixels[NinePatchTopLeft];
    const NinePatchRect& t = pixels[NinePatchTop];
    const NinePatchRect& tr = pixels[NinePatchTopRight];
    const NinePatchRect& l = pixels[NinePatchLeft];
    const NinePatchRect& m = pixels[NinePatchMiddle];
    const NinePatchRect& r = pixels[NinePatchRight];
    const NinePatchRect& bl = pixels[NinePatchBottomLeft];
    const NinePatchRect& b = pixels[NinePatchBottom];
    const NinePatchRect& br = pixels[NinePatchBottomRight];

    out[NinePatchWhole] = UIRect{0, 0, width, height};
    out[NinePatchTopLeft] = UIRect{X(tl.left), Y(tl.top), X(tl.right), Y(tl.bottom)};
    // The maximum stops the edge from inverting. At width 20 and xs 1, Rr gives 4 while the left
    // side is 15, so the edge becomes 15 to 15. With xs shrunk to 20 / 32 = 0.625 it runs from
    // 9.375 to 10 and the pieces meet again.
    out[NinePatchTop] = UIRect{X(t.left), Y(t.top), std::max(X(t.left), Rr(t)), Y(t.bottom)};
    // Pieces on the far sides are placed by their right or bottom edge and get the near edge by
    // subtracting their scaled size, so that size does not depend on the component's.
    out[NinePatchTopRight] = UIRect{Rr(tr) - pieceWidth(tr), Y(tr.top), Rr(tr), Y(tr.bottom)};
    out[NinePatchLeft] = UIRect{X(l.left), Y(l.top), X(l.right), std::max(Y(l.top), Bb(l))};
    out[NinePatchMiddle] = UIRect{X(m.left), Y(m.top), std::max(X(m.left), Rr(m)), std::max(Y(m.top), Bb(m))};
    out[NinePatchRight] = UIRect{Rr(r) - pieceWidth(r), Y(r.top), Rr(r), std::max(Y(r.top), Bb(r))};
    out[NinePatchBottomLeft] = UIRect{X(bl.left), Bb(bl) - pieceHeight(bl), X(bl.right), Bb(bl)};
    out[NinePatchBottom] = UIRect{X(b.left), Bb(b) - pieceHeight(b), std::max(X(b.left), Rr(b)), Bb(b)};
    out[NinePatchBottomRight] = UIRect{Rr(br) - pieceWidth(br), Bb(br) - pieceHeight(br), Rr(br), Bb(br)};

    // The origin is taken off last because Rr and Bb need coordinates that run from 0 to width and
    // height. With width 100 and originX 50 the whole piece ends up at -50 to 50.
    for (uint32_t i = 0; i < NinePatchTableSize; ++i)
    {
        out[i].left -= originX;
        out[i].right -= originX;
        out[i].top -= originY;
        out[i].bottom -= originY;
    }
}

void ComputeNinePatchTextureRects(const NinePatchSegmentation& textureCoords, float originU, float originV,
                                  float sizeU, float sizeV, UIRect out[NinePatchTableSize])
{
    const NinePatchRect& w = textureCoords[NinePatchWhole];
    const auto imageWidth = static_cast<float>(w.right - w.left);
    const auto imageHeight = static_cast<float>(w.bottom - w.top);
    // The reader refuses tables without area; a hand-built one maps to the
    // origin rather than dividing by zero.
    const float du = imageWidth != 0.0f ? sizeU / imageWidth : 0.0f;
    const float dv = imageHeight != 0.0f ? sizeV / imageHeight : 0.0f;
    // For an image that fills part of a larger texture, say originU 0.5 and sizeU 0.25, a 32-pixel
    // width makes du 0.0078125, and the built-in middle, 15 to 16, maps to 0.6171875 to 0.625.
    for (uint32_t i = 0; i < NinePatchTableSize; ++i)
    {
        const NinePatchRect& k = textureCoords[i];
        out[i] = UIRect{originU + du * static_cast<float>(k.left), originV + dv * static_cast<float>(k.top),
                        originU + du * static_cast<float>(k.right), originV + dv * static_cast<float>(k.bottom)};
    }
}

} // namespace KestUI
