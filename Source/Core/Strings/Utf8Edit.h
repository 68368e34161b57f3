// Edits of UTF-8 byte strings that keep whole characters: cutting to a byte
// limit, dropping the last character and counting characters. A character
// here is a lead byte with the continuation bytes (10xxxxxx) after it, so
// malformed input is cut and counted without reading past its end.
#pragma once

#include <cstddef>
#include <string_view>

namespace Pelvane
{

// The longest prefix of text, at most limit bytes long, that does not end
// inside a character: "日本" (six bytes) cut to 4 keeps the three of "日".
size_t Utf8CutLength(std::string_view text, size_t limit);

// Where the last character of text starts; 0 for an empty text.
size_t Utf8LastCharacterStart(std::string_view text);

// The characters of text: its bytes that are not continuation bytes.
size_t Utf8CountCharacters(std::string_view text);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF, no NUL).
bool Utf8IsValid(std::string_view text);

} // namespace Pelvane
