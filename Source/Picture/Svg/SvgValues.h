// The value syntaxes of vector images: numbers (with an optional percent
// sign), number lists, colours and colour keywords, paints, transform lists
// and path data.
//
// Numbers are read without the locale: a decimal point is always ".".
// Colours are four bytes B, G, R, A.
#pragma once

#include "Core/Math/Vector2.h"
#include "Picture/Svg/SvgElement.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

// Tab, line feed, carriage return and space.
inline bool IsSvgBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}
const char* SkipSvgBlanks(const char* text);

// A C-library style decimal number (leading white space, sign, digits with
// point and exponent, hexadecimal, "inf" and "nan"), read the same way in
// every locale. `end` is `text` when nothing was read.
double ParseSvgDouble(const char* text, const char** end);

bool ReadSvgNumberPercent(const char* text, float& value);
bool ParseSvgViewBox(const char* text, float out[4]);
// A length of the document element: a number with an optional unit (px, in,
// cm, mm, pt, pc, em, ex at 96 pixels an inch and 12 pixels an em) or a
// percentage. False, leaving `out` as it was, for anything else.
bool ParseSvgLength(const char* text, SvgLength& out);
// "[defer] <align> [meet | slice]"; false, leaving `out`, when not valid.
bool ParseSvgAspectRatio(const char* text, SvgAspectRatio& out);
void ReadSvgPoints(const char* text, std::vector<Vector2>& points);
// Changes the colour only when the text is one.
void ParseSvgColour(const char* text, uint8_t colour[4]);
bool ParseSvgPaint(const char* text, SvgPaint& paint);
// The output starts as the identity; false when the list is not valid.
bool ParseSvgTransform(const char* text, SvgMatrix& out);
// Path data to absolute commands: relative coordinates resolved, "h" and "v"
// as lines, "s" and "t" as curves with the reflected control point. Reading
// stops at the first error; the segments before it are kept (a path that does
// not begin with a move gives nothing).
void ReadSvgPathData(const char* text, SvgPathReceiver& sink);

struct SvgColourKeyword
{
    const char* name;
    uint8_t red, green, blue;
};
// The 147 colour keywords, sorted by name; matched with case ignored.
const SvgColourKeyword* FindSvgColourKeyword(const char* name);

} // namespace Pelvane
