// Small C-string helpers shared by the whole engine: comparison, list
// search, bounded formatting, 64-bit integer parsing and path joining.
//
// Case-insensitive helpers fold only ASCII A-Z, whatever the locale. Null
// pointers are read as empty strings where a helper reads a text.
#pragma once

#include <cstdint>

namespace Pelvane
{

class AsciiString;

// The length of a C string; 0 for a null pointer.
unsigned StrLength(const char* text);

// Copies text up to and including its NUL into dst, which must hold it.
// Returns dst.
char* StrCopy(char* dst, const char* text);

// Byte-wise comparison, bytes read as signed chars: -1, 0 or 1.
int StrCompare(const char* a, const char* b);

// The same with A-Z folded to a-z.
int StrCompareNoCase(const char* a, const char* b);

// Lowers A-Z in place. A null pointer is ignored.
void StrToLowerInPlace(char* text);

// Whether item is one whole element of list, whose elements are separated
// by the byte sep (for example "ab,abc" holds "abc" but "abc,d" does not
// hold "ab"). Case-sensitive, no trimming. An empty list or item gives false.
bool StrListContains(const char* list, const char* item, char sep);

// printf into dst, writing at most size bytes including the NUL (longer
// output is cut). Returns the length the whole output would have had.
int StrPrintf(char* dst, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Skips leading spaces and tabs, then reads an optional sign and decimal
// digits, stopping at the first non-digit; no digit gives 0. A value beyond
// the 64-bit range saturates at INT64_MAX or INT64_MIN instead of wrapping.
// When end is given it receives the position after the last digit (after
// the sign when no digit follows).
int64_t StrToInt64(const char* text, const char** end = nullptr);

// The number at the front of text as the C library's atoi reads it (any
// leading white space, a sign, digits), without the locale and saturating
// at the 64-bit range instead of overflowing. Null reads as 0.
int64_t ParseLeadingInteger(const char* text);

// Joins dir and name into one normalised path: components are split at '/'
// and '\\', empty ones are dropped (so leading, trailing and repeated
// separators vanish), "." and ".." are kept as they are, and one '/' goes
// between components. "a\\b//" joined with "/c.zip" gives "a/b/c.zip".
//
// Writes at most outSize bytes including the NUL and returns the length.
// A result that does not fit is never cut (a cut path names another file):
// out becomes empty, the failure is logged and -1 is returned.
int JoinPath(const char* dir, const char* name, char* out, unsigned outSize);

// The same joined into a string of whatever length it needs.
AsciiString JoinPath(const char* dir, const char* name);

} // namespace Pelvane
