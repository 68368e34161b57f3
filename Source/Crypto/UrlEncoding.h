// Percent-encoding for query strings and form bodies.
//
// Both functions clear `out`, write the result into it and return its text,
// which callers append to their query strings at once (the pointer lives only
// as long as `out` is unchanged).
#pragma once

#include <string>

namespace Pelvane
{

// Keeps ASCII letters and digits and "-.*_"; a space becomes '+' when
// formSpaces is 1; '&' and '=' are kept when encodeAll is 0; every other byte
// becomes "%" and two upper-case hexadecimal digits. A null text encodes to "".
const char* UrlEncode(const char* text, std::string& out, int encodeAll, int formSpaces);

// Decodes "%XY" (either case of hexadecimal digit) to its byte and '+' to a
// space; every other character, reserved and non-ASCII bytes included, is kept
// as it is. A '%' not followed by two hexadecimal digits is kept literally.
const char* UrlDecode(const char* text, std::string& out);

} // namespace Pelvane
