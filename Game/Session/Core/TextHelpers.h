// The small text and number helpers the game's data readers share: colours,
// vectors and float lists from comma-separated text, game-mode lists, comma
// splitting, prefix and equality tests, formatting into a string, a colour
// ramp, a price text and screen pixels to centred game coordinates.
//
// Numbers are read as the C library's atoi and atof read them, but never
// through the locale: a decimal point is always '.'.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

class IPricedItem;
class IPriceSource;

// Loads the game texture "<baseName>.tex"; a null name gives null.
void LoadTextureByBaseName(Pelvane::SmartPtr<Pelvane::Texture>& out, const char* baseName);

// Up to four comma-separated integers r, g, b, a; a missing component is
// 255. A null or empty text leaves out unchanged.
void ParseColour(Pelvane::Colour& out, const char* text);

// Fills count floats from the comma-separated text; once the text is used
// up each further float repeats the one before. A null or empty text or a
// count below 1 writes nothing.
void ParseFloatList(const char* text, float* out, int32_t count);

// x, y, z from comma-separated text; components that are not there are 0.
void ParseVector3(Pelvane::Vector3& out, const char* text);

// v turned by angle radians about the z axis, in double precision.
void RotateAboutZ(Pelvane::Vector3& out, const Pelvane::Vector3& v, float angle);

// Byte equality; false when a is null or empty or b is null.
bool StringEquals(const char* a, const char* b);

// a-z to A-Z in place; null is ignored.
void ToUpperAscii(char* text);

// Appends the non-empty pieces of text between commas, each without the
// blanks that follow its comma (blanks before a comma stay), and returns how
// many were appended.
int32_t SplitCommaList(const char* text, std::vector<Pelvane::AsciiString>& out);

// False when either is null or text is shorter than prefix.
bool StartsWith(const char* text, const char* prefix);

// The game-mode masks of comma-separated mode names OR-ed together; blanks
// before a name are skipped, blanks after it are part of it. A null or
// empty text, or any unknown name, gives -1 (every mode).
int32_t ParseGameModeMask(const char* text);

// Text with every occurrence of marker replaced by replacement (only the
// first when firstOnly). The text itself is never read as a format.
std::string ReplaceMarker(const std::string& text, const char* marker, const std::string& replacement,
                          bool firstOnly);

// The colour at t (0 to 1) along a ramp of count colours, each channel
// interpolated and truncated. t at or beyond the ends gives the end
// colours; an empty ramp leaves out unchanged.
void SampleColourRamp(Pelvane::Colour& out, float t, const Pelvane::Colour* ramp, uint32_t count);

// printf into out, however long the result; a null or empty format gives
// the empty string.
void FormatAsciiString(Pelvane::AsciiString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Viewport pixels (y down, origin at the top left) to virtual units with the
// origin at the screen centre and y up; z is copied. The viewport is read on
// every call.
void ScreenToVirtualPoint(Pelvane::Vector3& out, const Pelvane::Vector3& pixels);

// The price text of an item (through the price source's conversion when one
// is given), with the item's currency in front when withCurrency is 1. No
// item gives the zero amount.
void SetTextFromItem(Pelvane::AsciiString& out, const IPricedItem* item, int32_t withCurrency, IPriceSource* source);
