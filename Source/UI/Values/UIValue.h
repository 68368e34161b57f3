// The eight value types of UI component properties (bool, string, vector3,
// vector2, float, rotation, int, colour): their type ids and names, their
// one static default each, and their text forms, which are the property
// syntax of screen files, definition files and UI script commands.
//
// Every text form is read and written without the C locale: a decimal point
// is always ".", whatever LC_NUMERIC says.
//
// Parsing never fails loudly. A null or empty text gives the type's default.
// A text that leaves some of a value's components unread (the text "abc" as a
// float, "1" as a vector2, "10,20" as a colour) gives those components the
// type's default: 0 for numbers, 255 for a colour's bytes (so "10,20" is red
// 10, green 20, blue 255, alpha 255).
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace KestUI
{

// The type ids of property values. They also fix the order in which a
// component keeps its eight property lists (bool first, colour last).
enum UIPropertyType : uint32_t
{
    UIPT_bool = 1,
    UIPT_string = 2,
    UIPT_vector3 = 3,
    UIPT_vector2 = 4,
    UIPT_float = 5,
    UIPT_rotation = 6,
    UIPT_int = 7,
    UIPT_colour = 8,
    UIPT_Invalid = 255,
};

// Three angles in degrees. A type of its own (not a Vector3) so that
// rotation properties and vector3 properties stay apart.
struct UIRotation
{
    float x;
    float y;
    float z;
};

// Exact comparison, component by component (so 0 equals -0 and NaN equals
// nothing): the test a property's SetValue uses to decide whether it changed.
inline bool operator==(const UIRotation& a, const UIRotation& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

class UIValue
{
public:
    // --- Type ids and names.
    static constexpr uint32_t TypeIdBool() { return UIPT_bool; }
    static constexpr uint32_t TypeIdString() { return UIPT_string; }
    static constexpr uint32_t TypeIdVector3() { return UIPT_vector3; }
    static constexpr uint32_t TypeIdVector2() { return UIPT_vector2; }
    static constexpr uint32_t TypeIdFloat() { return UIPT_float; }
    static constexpr uint32_t TypeIdRotation() { return UIPT_rotation; }
    static constexpr uint32_t TypeIdInt() { return UIPT_int; }
    static constexpr uint32_t TypeIdColour() { return UIPT_colour; }

    // "bool" ... "colour" for the ids 1 to 8, else "Invalid".
    static const char* TypeName(uint32_t typeId);
    // The id named by either of a type's names ("float" or "UIPT_float"),
    // compared case-sensitively; UIPT_Invalid for anything else (a null
    // pointer included).
    static uint32_t PropertyTypeFromName(const char* name);
    // Steps an id through the types: 1 to 7 become the next id; 8 and every
    // other value become UIPT_Invalid. Loop with it starting from 1.
    static void NextPropertyType(uint32_t& typeId);

    // --- The one static default of each type.
    static const bool& DefaultBool();
    static const Pelvane::AsciiString& DefaultString();
    static const Pelvane::Vector3& DefaultVector3();
    static const Pelvane::Vector2& DefaultVector2();
    static const float& DefaultFloat();
    static const UIRotation& DefaultRotation();
    static const int32_t& DefaultInt();
    // Opaque white.
    static const Pelvane::Colour& DefaultColour();
    static const uint32_t& DefaultUnsigned();

    // --- Parsing. See the file comment for null, empty and short texts.
    // True only for "True" in any letter case ("true", "TRUE"); every other
    // text is false (" True", "1" and "yes" included).
    static bool ParseBool(const char* text);
    static Pelvane::AsciiString ParseString(const char* text);
    // No comma: the text's leading integer (so "5.7" gives (5, 0, 0)); one
    // comma: x and y; two or more: x, y and z.
    static Pelvane::Vector3 ParseVector3(const char* text);
    static Pelvane::Vector2 ParseVector2(const char* text);
    // Leading white space, then a decimal (or hexadecimal, "inf", "nan")
    // number; a number beyond the float range becomes an infinity.
    static float ParseFloat(const char* text);
    static UIRotation ParseRotation(const char* text);
    // Leading white space, a sign and decimal digits; a number beyond the
    // 32-bit range holds at its nearest end.
    static int32_t ParseInt(const char* text);
    // As for ParseInt into a u32: a negative number wraps as the C scanner's
    // unsigned conversion does ("-1" is 4294967295); one beyond the range
    // holds at 4294967295.
    static uint32_t ParseUnsigned(const char* text);
    // "r,g,b,a" as decimal integers; each number keeps its low 8 bits, so
    // "300,0,0,255" is red 44.
    static Pelvane::Colour ParseColour(const char* text);
    // The easing id of a name, -1 for a text that names no easing.
    static int32_t ParseLerpType(const char* text);

    // --- Formatting; each replaces the text of out.
    // "True" or "False".
    static void FormatBool(Pelvane::AsciiString& out, bool value);
    static void FormatString(Pelvane::AsciiString& out, const Pelvane::AsciiString& value);
    // Each component as FormatFloat, separated by commas.
    static void FormatVector3(Pelvane::AsciiString& out, const Pelvane::Vector3& value);
    static void FormatVector2(Pelvane::AsciiString& out, const Pelvane::Vector2& value);
    // Five decimals, then trailing zeros and a trailing point removed:
    // 2.0 gives "2", 1.234567 gives "1.23457", 0.000001 gives "0" and -0.0
    // gives "-0"; "inf" and "nan" stay as they are.
    static void FormatFloat(Pelvane::AsciiString& out, float value);
    static void FormatRotation(Pelvane::AsciiString& out, const UIRotation& value);
    static void FormatInt(Pelvane::AsciiString& out, int32_t value);
    // "r,g,b,a", each 0 to 255.
    static void FormatColour(Pelvane::AsciiString& out, const Pelvane::Colour& value);
    // The easing's name; "Invalid" for an id that names none.
    static void FormatLerpType(Pelvane::AsciiString& out, int32_t lerpType);

    // The value in fixed notation with the given number of decimals (at most
    // 63 characters; longer output is cut), then TrimTrailingZeros.
    static void FormatFloatTrimmed(Pelvane::AsciiString& out, float value, unsigned decimals);
    // Removes trailing "0" and "." characters back to the first "." of the
    // text; a text without a "." is left alone. Returns the new length.
    static unsigned TrimTrailingZeros(char* text);
};

// What a typed property needs to know of its value type: the id, the
// default, the text forms and the exact comparison.
template <typename T>
struct UIValueTraits;

template <>
struct UIValueTraits<bool>
{
    static constexpr uint32_t kTypeId = UIPT_bool;
    static const bool& Default() { return UIValue::DefaultBool(); }
    static bool Parse(const char* text) { return UIValue::ParseBool(text); }
    static void Format(Pelvane::AsciiString& out, const bool& value) { UIValue::FormatBool(out, value); }
    static bool Equal(const bool& a, const bool& b) { return a == b; }
};

template <>
struct UIValueTraits<Pelvane::AsciiString>
{
    static constexpr uint32_t kTypeId = UIPT_string;
    static const Pelvane::AsciiString& Default() { return UIValue::DefaultString(); }
    static Pelvane::AsciiString Parse(const char* text) { return UIValue::ParseString(text); }
    static void Format(Pelvane::AsciiString& out, const Pelvane::AsciiString& value)
    {
        UIValue::FormatString(out, value);
    }
    // Byte by byte, letter case counts.
    static bool Equal(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b) { return a == b; }
};

template <>
struct UIValueTraits<Pelvane::Vector3>
{
    static constexpr uint32_t kTypeId = UIPT_vector3;
    static const Pelvane::Vector3& Default() { return UIValue::DefaultVector3(); }
    static Pelvane::Vector3 Parse(const char* text) { return UIValue::ParseVector3(text); }
    static void Format(Pelvane::AsciiString& out, const Pelvane::Vector3& value)
    {
        UIValue::FormatVector3(out, value);
    }
    static bool Equal(const Pelvane::Vector3& a, const Pelvane::Vector3& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

template <>
struct UIValueTraits<Pelvane::Vector2>
{
    static constexpr uint32_t kTypeId = UIPT_vector2;
    static const Pelvane::Vector2& Default() { return UIValue::DefaultVector2(); }
    static Pelvane::Vector2 Parse(const char* text) { return UIValue::ParseVector2(text); }
    static void Format(Pelvane::AsciiString& out, const Pelvane::Vector2& value)
    {
        UIValue::FormatVector2(out, value);
    }
    static bool Equal(const Pelvane::Vector2& a, const Pelvane::Vector2& b) { return a.x == b.x && a.y == b.y; }
};

template <>
struct UIValueTraits<float>
{
    static constexpr uint32_t kTypeId = UIPT_float;
    static const float& Default() { return UIValue::DefaultFloat(); }
    static float Parse(const char* text) { return UIValue::ParseFloat(text); }
    static void Format(Pelvane::AsciiString& out, const float& value) { UIValue::FormatFloat(out, value); }
    static bool Equal(const float& a, const float& b) { return a == b; }
};

template <>
struct UIValueTraits<UIRotation>
{
    static constexpr uint32_t kTypeId = UIPT_rotation;
    static const UIRotation& Default() { return UIValue::DefaultRotation(); }
    static UIRotation Parse(const char* text) { return UIValue::ParseRotation(text); }
    static void Format(Pelvane::AsciiString& out, const UIRotation& value) { UIValue::FormatRotation(out, value); }
    static bool Equal(const UIRotation& a, const UIRotation& b) { return a == b; }
};

template <>
struct UIValueTraits<int32_t>
{
    static constexpr uint32_t kTypeId = UIPT_int;
    static const int32_t& Default() { return UIValue::DefaultInt(); }
    static int32_t Parse(const char* text) { return UIValue::ParseInt(text); }
    static void Format(Pelvane::AsciiString& out, const int32_t& value) { UIValue::FormatInt(out, value); }
    static bool Equal(const int32_t& a, const int32_t& b) { return a == b; }
};

template <>
struct UIValueTraits<Pelvane::Colour>
{
    static constexpr uint32_t kTypeId = UIPT_colour;
    static const Pelvane::Colour& Default() { return UIValue::DefaultColour(); }
    static Pelvane::Colour Parse(const char* text) { return UIValue::ParseColour(text); }
    static void Format(Pelvane::AsciiString& out, const Pelvane::Colour& value)
    {
        UIValue::FormatColour(out, value);
    }
    static bool Equal(const Pelvane::Colour& a, const Pelvane::Colour& b) { return a == b; }
};

} // namespace KestUI
