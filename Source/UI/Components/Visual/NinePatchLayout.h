// Where the nine pieces of a panel image lie, and where they land on screen.
//
// A nine-patch image is cut into corners that keep their pixel size (times a
// scale), edges that stretch along one axis and a middle that stretches both
// ways. `NinePatchSegmentation` holds the cut as ten pixel rectangles, the
// whole image first; without a metadata file the built-in layout of a
// 32 x 32 image with 15-pixel corners and 1-pixel edges applies.
//
// The metadata file (root "segmentationmeta") lists the pieces under
// "segmentation" and, optionally, the texture-coordinate cut under
// "segmentationuv":
//   <segmentationmeta>
//     <segmentation>
//       <w l="0" t="0" r="32" b="32"/> <tl l="0" t="0" r="15" b="15"/> ...
//     </segmentation>
//   </segmentationmeta>
#pragma once

#include "UI/Values/UIRect.h"

#include <cstdint>

class TiXmlDocument;

namespace KestUI
{

// The pieces, in the order of the tables: the whole image, then the nine.
enum NinePatchPiece : uint32_t
{
    NinePatchWhole = 0,
    NinePatchTopLeft,
    NinePatchTop,
    NinePatchTopRight,
    NinePatchLeft,
    NinePatchMiddle,
    NinePatchRight,
    NinePatchBottomLeft,
    NinePatchBottom,
    NinePatchBottomRight,
    NinePatchTableSize
};

// A rectangle in image pixels.
struct NinePatchRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    friend bool operator==(const NinePatchRect&, const NinePatchRect&) = default;
};

struct NinePatchSegmentation
{
    NinePatchRect pieces[NinePatchTableSize];

    // The layout of a 32 x 32 image: corners 15 pixels, edges and middle 1.
    static const NinePatchSegmentation& GetBuiltIn();

    const NinePatchRect& operator[](uint32_t piece) const { return pieces[piece]; }
    NinePatchRect& operator[](uint32_t piece) { return pieces[piece]; }
    friend bool operator==(const NinePatchSegmentation&, const NinePatchSegmentation&) = default;
};

// The element names of the pieces, in table order ("w", "tl", ... "br").
const char* GetNinePatchPieceName(uint32_t piece);

// Reads a segmentation metadata document into the pixel and coordinate
// tables. Both start as the built-in layout; "segmentationuv" starts as a
// copy of the "segmentation" just read and is read only when that exists.
// Piece names compare without regard to case, later duplicates win, unknown
// elements are skipped; an attribute that is missing or not a number leaves
// that side as it was. A table whose whole-image rectangle has no area would
// divide by zero when coordinates are computed: then both tables return to
// the built-in layout and the function logs a warning naming the document
// and answers false. False too, tables built in, for a document whose root
// is not "segmentationmeta".
bool ReadNinePatchSegmentation(const TiXmlDocument& document, NinePatchSegmentation& pixels,
                               NinePatchSegmentation& textureCoords);

// The same from a file of the mounted file systems; a file that does not
// open or parse leaves both tables built in, logs and answers false.
bool ReadNinePatchSegmentationFile(const char* path, NinePatchSegmentation& pixels,
                                   NinePatchSegmentation& textureCoords);

// The scales of the image pixels on screen along x and y: the component
// scale, shrunk on an axis where the whole image does not fit when
// scaleIfTooSmall is set.
void GetNinePatchScales(const NinePatchSegmentation& pixels, float width, float height, float componentScale,
                        bool scaleIfTooSmall, float& xs, float& ys);

// The destination rectangles of the nine pieces in the component's space
// (out[NinePatchWhole] is the whole component) for a component of the given
// size and effective origin. Corners keep their scaled size anchored to
// their corner; edges and the middle stretch between them and never turn
// inside out (a too-small component gives them zero extent).
void ComputeNinePatchRects(const NinePatchSegmentation& pixels, float width, float height, float originX,
                           float originY, float xs, float ys, UIRect out[NinePatchTableSize]);

// The texture-coordinate rectangles of all ten pieces of the coordinate
// table, inside the coordinate rectangle (originU, originV) + (sizeU, sizeV)
// that the whole image covers.
void ComputeNinePatchTextureRects(const NinePatchSegmentation& textureCoords, float originU, float originV,
                                  float sizeU, float sizeV, UIRect out[NinePatchTableSize]);

} // namespace KestUI
