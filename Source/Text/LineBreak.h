// Where lines of text may end, and cutting a text into lines that fit a
// width. Western text breaks at spaces and after hyphens; Chinese and
// Japanese text between any two ideographs, except before closing and after
// opening punctuation (a table of 146 entries).
#pragma once

#include "Text/Utf8Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class FontFace;

enum : uint32_t
{
    LineBreakPunctuationTable = 1,
    LineBreakKorean = 4,
};

// The options word; bit 0 the punctuation table, bit 2 Korean mode.
uint32_t GetLineBreakOptions();
void SetLineBreakOptions(uint32_t options);

bool IsCJK(uint32_t codePoint);
bool NoBreakBefore(uint32_t codePoint);
// Whether a line may end just before the character the cursor stands on, in
// a text that starts at start.
bool CanBreakBefore(const Utf8Text::Cursor& cursor, const char* start);

// Cuts the first line off text at maxWidth (-1: up to the first line feed).
// line and rest receive the parts; lineWidth, forced and consumed may be null.
void FitLine(FontFace* face, const std::string& text, std::string& line, std::string& rest, float size,
             int32_t letterSpacing, int32_t maxWidth, float* lineWidth, bool* forced, uint32_t* consumed);

// True when any line had to be broken inside a word. lineStarts is filled
// only together with lineStrings.
bool WrapText(FontFace* face, float size, const char* text, int32_t letterSpacing, int32_t maxWidth,
              std::vector<std::string>* lineStrings, std::vector<uint32_t>* lineStarts);

} // namespace Pelvane
