/*
 * Holds one value on the heap behind a void pointer, with a type tag fixed at construction that
 * says how to cast it. Setters pass through Accepts and overwrite the value only when the tag
 * matches, while getters switch on the tag and convert through the parsing, truncating and
 * formatting helpers. Every cast relies on tag and pointer agreeing. Nothing here locks, so
 * callers must keep writes apart from other accesses.
 */
#include "Core/Vars/RegisteredVarNode.h"

#include "Core/Log.h"
#include "Core/Strings/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace Pelvane
{

namespace
{

// These six are what isspace accepts in the C locale; from_chars skips none of them itself.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// An int as atoi reads it, saturating instead of overflowing.
int ParseInt(const AsciiString& text)
{
    // The clamp runs in 64 bits before the narrowing cast, so a parsed 3000000000 becomes
    // 2147483647 instead of wrapping.
    return static_cast<int>(std::clamp<int64_t>(ParseLeadingInteger(text.CStr()), INT_MIN, INT_MAX));
}

// A decimal number as atof reads it (blanks, sign, digits, fraction,
// exponent, "inf", "nan"), independent of the locale.
double ParseDouble(const AsciiString& text)
{
    const char* p = text.CStr();
    const char* end = p + std::strlen(p);
    while (IsBlank(*p))
    {
        ++p;
    }
    // from_chars rejects a leading plus, so one is skipped here. In "+-5" it stays, so that
    // parsing fails and gives 0 instead of -5.
    if (*p == '+' && p[1] != '-' && p[1] != '+')
    {
        ++p;
    }
    double result = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, result, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large answers infinity, too small zero, as the C library does.
        const char* exponent = static_cast<const char*>(std::memchr(p, 'e', r.ptr - p));
        if (exponent == nullptr)
        {
            exponent = static_cast<const char*>(std::memchr(p, 'E', r.ptr - p));
        }
        const bool tiny = exponent != nullptr && exponent[1] == '-';
        const bool negative = (*p == '-');
        result = tiny ? 0.0 : HUGE_VAL;
        return negative ? -result : result;
    }
    return r.ec == std::errc() ? result : 0.0;
}

// Truncation toward zero that saturates at the type's range; NaN gives 0.
template <typename T>
T Truncate(float value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    const double v = std::trunc(static_cast<double>(value));
    // The range check must come before the cast, since converting an out-of-range floating value
    // to an integer is undefined. For int, 3e9 stops at 2147483647; for unsigned, -2.5 becomes 0.
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
    {
        return std::numeric_limits<T>::min();
    }
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
    {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(v);
}

// to_chars writes no terminator, so the length is passed along. The longest 32-bit result,
// -2147483648, takes 11 characters of the buffer.
template <typename T>
AsciiString Format(T value)
{
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return AsciiString(buffer, static_cast<unsigned>(r.ptr - buffer));
}

// Six decimals, as "%f" prints a float widened to double.
AsciiString FormatFloat(float value)
{
    // The largest float has 39 integer digits.
    char buffer[64];
    // At most a sign, 39 digits, a point and 6 decimals are written, 47 characters in all. 1.5
    // gives "1.500000".
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::fixed, 6);
    return AsciiString(buffer, static_cast<unsigned>(r.ptr - buffer));
}

const char* TypeName(int32_t type)
{
    switch (type)
    {
    case RegisteredVarTypeInt: return "int";
    case RegisteredVarTypeUInt: return "unsigned";
    case RegisteredVarTypeFloat: return "float";
    case RegisteredVarTypeString: return "string";
    case RegisteredVarTypeBool: return "bool";
    default: return "unknown";
    }
}

} // namespace

RegisteredVarNode::RegisteredVarNode(int v) : type(RegisteredVarTypeInt), value(new int(v)) {}
RegisteredVarNode::RegisteredVarNode(unsigned v) : type(RegisteredVarTypeUInt), value(new unsigned(v)) {}
RegisteredVarNode::RegisteredVarNode(float v) : type(RegisteredVarTypeFloat), value(new float(v)) {}
RegisteredVarNode::RegisteredVarNode(const AsciiString& v) : type(RegisteredVarTypeString), value(new AsciiString(v)) {}
// A bare string literal would land here, since pointer to bool is a standard conversion and beats
// the one to AsciiString; wrap text in AsciiString first.
RegisteredVarNode::RegisteredVarNode(bool v) : type(RegisteredVarTypeBool), value(new bool(v)) {}

RegisteredVarNode::~RegisteredVarNode()
{
    // Deleting through a void pointer is undefined, so the tag must restore the type that was
    // allocated; for a string this also runs its destructor.
    switch (type)
    {
    case RegisteredVarTypeInt: delete static_cast<int*>(value); break;
    case RegisteredVarTypeUInt: delete static_cast<unsigned*>(value); break;
    case RegisteredVarTypeFloat: delete static_cast<float*>(value); break;
    case RegisteredVarTypeString: delete static_cast<AsciiString*>(value); break;
    case RegisteredVarTypeBool: delete static_cast<bool*>(value); break;
    default: break;
    }
}

// Compares tags exactly, with no conversion: an int write to an unsigned variable is refused as
// well.
bool RegisteredVarNode::Accepts(int32_t wanted) const
{
    if (type == wanted)
    {
        return true;
    }
    PELVANE_LOG_ERROR("Registered variable: refused a %s write to a %s variable", TypeName(wanted), TypeName(type));
    return false;
}

// The write goes into the existing allocation, so a pointer from GetValuePointer stays valid; this
// holds for the other setters too.
void RegisteredVarNode::SetInt(const int& v)
{
    if (Accepts(RegisteredVarTypeInt))
    {
        *static_cast<int*>(value) = v;
    }
}

void RegisteredVarNode::SetUInt(const unsigned& v)
{
    if (Accepts(RegisteredVarTypeUInt))
    {
        *static_cast<unsigned*>(value) = v;
    }
}

void RegisteredVarNode::SetFloat(const float& v)
{
    if (Accepts(RegisteredVarTypeFloat))
    {
        *static_cast<float*>(value) = v;
    }
}

void RegisteredVarNode::SetString(const AsciiString& v)
{
    if (Accepts(RegisteredVarTypeString))
    {
        *static_cast<AsciiString*>(value) = v;
    }
}

void RegisteredVarNode::SetBool(const bool& v)
{
    if (Accepts(RegisteredVarTypeBool))
    {
        *static_cast<bool*>(value) = v;
    }
}

int RegisteredVarNode::GetInt() const
{
    switch (type)
    {
    case RegisteredVarTypeInt: return *static_cast<const int*>(value);
    // Unsigned values above INT_MAX wrap, so 4294967295 reads as -1, whereas a float out of range
    // saturates.
    case RegisteredVarTypeUInt: return static_cast<int>(*static_cast<const unsigned*>(value));
    case RegisteredVarTypeFloat: return Truncate<int>(*static_cast<const float*>(value));
    case RegisteredVarTypeString: return ParseInt(*static_cast<const AsciiString*>(value));
    case RegisteredVarTypeBool: return *static_cast<const bool*>(value) ? 1 : 0;
    default: return 0;
    }
}

unsigned RegisteredVarNode::GetUInt() const
{
    switch (type)
    {
    case RegisteredVarTypeInt: return static_cast<unsigned>(*static_cast<const int*>(value));
    case RegisteredVarTypeUInt: return *static_cast<const unsigned*>(value);
    case RegisteredVarTypeFloat: return Truncate<unsigned>(*static_cast<const float*>(value));
    // Text goes through the int parser, so it tops out at INT_MAX, and "-1" wraps to 4294967295.
    case RegisteredVarTypeString: return static_cast<unsigned>(ParseInt(*static_cast<const AsciiString*>(value)));
    case RegisteredVarTypeBool: return *static_cast<const bool*>(value) ? 1u : 0u;
    default: return 0;
    }
}

float RegisteredVarNode::GetFloat() const
{
    switch (type)
    {
    // Above 2^24 a float cannot hold each integer: 16777217 reads as 16777216.
    case RegisteredVarTypeInt: return static_cast<float>(*static_cast<const int*>(value));
    case RegisteredVarTypeUInt: return static_cast<float>(*static_cast<const unsigned*>(value));
    case RegisteredVarTypeFloat: return *static_cast<const float*>(value);
    case RegisteredVarTypeString: return static_cast<float>(ParseDouble(*static_cast<const AsciiString*>(value)));
    case RegisteredVarTypeBool: return *static_cast<const bool*>(value) ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

AsciiString RegisteredVarNode::GetString() const
{
    switch (type)
    {
    case RegisteredVarTypeInt: return Format(*static_cast<const int*>(value));
    case RegisteredVarTypeUInt: return Format(*static_cast<const unsigned*>(value));
    case RegisteredVarTypeFloat: return FormatFloat(*static_cast<const float*>(value));
    case RegisteredVarTypeString: return *static_cast<const AsciiString*>(value);
    case RegisteredVarTypeBool: return AsciiString(*static_cast<const bool*>(value) ? "true" : "false");
    default: return AsciiString();
    }
}

bool RegisteredVarNode::GetBool() const
{
    switch (type)
    {
    case RegisteredVarTypeInt: return *static_cast<const int*>(value) != 0;
    case RegisteredVarTypeUInt: return *static_cast<const unsigned*>(value) != 0;
    case RegisteredVarTypeFloat: return *static_cast<const float*>(value) != 0.0f;
    // Only the text "true" counts, which is what GetString gives for a true bool; "1" reads as
    // false here, though GetInt reads it as 1.
    case RegisteredVarTypeString: return *static_cast<const AsciiString*>(value) == AsciiString("true");
    case RegisteredVarTypeBool: return *static_cast<const bool*>(value);
    default: return false;
    }
}

} // namespace Pelvane
