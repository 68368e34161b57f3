// The value syntaxes of vector images: numbers (with an optional percent
// sign), number lists, colours and colour keywords, paints, transform lists
// and path data.
//
// Numbers are read without the locale: a decimal point is always ".".
// Colours are four bytes B, G, R, A.
#pragma once

#include "Core/Vector2.h"
#include "Picture/SvgElement.h"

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
void ReadSvgPoints(const char* text, std::vector<Vector2>& points);
// Changes the colour only when the text is one.
void ParseSvgColour(const char* text, uint8_t colour[4]);
bool ParseSvgPaint(const char* text, SvgPaint& paint);
// The output starts as the identity; false when the list is not valid.
bool ParseSvgTransform(const char* text, SvgMatrix& out);
void ReadSvgPathData(const char* text, SvgPathReceiver& sink);

struct SvgColourKeyword
{
    const char* name;
    uint8_t red, green, blue;
};
// The 147 colour keywords, sorted by name; matched with case ignored.
const SvgColourKeyword* FindSvgColourKeyword(const char* name);

// Splits path data into commands and numbers.
class SvgPathTokenizer
{
public:
    explicit SvgPathTokenizer(const char* text) : position(text) {}

    // False at the end of the data or at a character of no set.
    bool Next();
    // Next, then the number when the command is still `command`; else 0.
    double NextFor(char command);
    char GetCommand() const { return command; }
    double GetNumber() const { return number; }

private:
    void ReadNumber();

    const char* position;
    char command = 0;
    double number = 0.0;
};

} // namespace Pelvane
