/*
 * Supplies the default, parsed and formatted forms of each UI value type. Defaults are handed out
 * as references to long-lived constants, while parsers return by value and formatters replace the
 * caller's string. Only strings carry their content through: the other parsers ignore the text and
 * the other formatters ignore the value. Nothing here changes after its first use, so calls can
 * come in any order.
 */
#include "UI/UIValue.h"

namespace KestUI
{

const char* UIValue::TypeName(uint32_t)
{
    return "Invalid";
}
uint32_t UIValue::PropertyTypeFromName(const char*)
{
    return UIPT_Invalid;
}
// Sets UIPT_Invalid whatever type comes in, so a loop that runs until that value ends after one
// pass.
void UIValue::NextPropertyType(uint32_t& typeId)
{
    typeId = UIPT_Invalid;
}

// The constant is a function static because the result is a reference; a plain local would be gone
// by the time the caller read it.
const bool& UIValue::DefaultBool()
{
    static const bool value = false;
    return value;
}
const Pelvane::AsciiString& UIValue::DefaultString()
{
    return Pelvane::AsciiString::EmptyString;
}
const Pelvane::Vector3& UIValue::DefaultVector3()
{
    static const Pelvane::Vector3 value{};
    return value;
}
const Pelvane::Vector2& UIValue::DefaultVector2()
{
    static const Pelvane::Vector2 value{};
    return value;
}
const float& UIValue::DefaultFloat()
{
    static const float value = 0.0f;
    return value;
}
const UIRotation& UIValue::DefaultRotation()
{
    static const UIRotation value{};
    return value;
}
const int32_t& UIValue::DefaultInt()
{
    static const int32_t value = 0;
    return value;
}
const Pelvane::Colour& UIValue::DefaultColour()
{
    return Pelvane::Colour::White;
}
const uint32_t& UIValue::DefaultUnsigned()
{
    static const uint32_t value = 0;
    return value;
}

bool UIValue::ParseBool(const char*) { return false; }
// Null is turned into empty text before the string is built. Other text is kept as it is, so "abc"
// parsed here and passed to FormatString gives "abc" again.
Pelvane::AsciiString UIValue::ParseString(const char* text) { return Pelvane::AsciiString(text != nullptr ? text : ""); }
Pelvane::Vector3 UIValue::ParseVector3(const char*) { return {}; }
Pelvane::Vector2 UIValue::ParseVector2(const char*) { return {}; }
float UIValue::ParseFloat(const char*) { return 0.0f; }
UIRotation UIValue::ParseRotation(const char*) { return {}; }
int32_t UIValue::ParseInt(const char*) { return 0; }
uint32_t UIValue::ParseUnsigned(const char*) { return 0; }
// Copies the shared default, so the result is white whatever the text, null included.
Pelvane::Colour UIValue::ParseColour(const char*) { return DefaultColour(); }
int32_t UIValue::ParseLerpType(const char*) { return -1; }

// Assigns rather than appends, as the other formatters do, so text already in the string is lost.
void UIValue::FormatBool(Pelvane::AsciiString& out, bool) { out = ""; }
void UIValue::FormatString(Pelvane::AsciiString& out, const Pelvane::AsciiString& value) { out = value; }
void UIValue::FormatVector3(Pelvane::AsciiString& out, const Pelvane::Vector3&) { out = ""; }
void UIValue::FormatVector2(Pelvane::AsciiString& out, const Pelvane::Vector2&) { out = ""; }
void UIValue::FormatFloat(Pelvane::AsciiString& out, float) { out = ""; }
void UIValue::FormatRotation(Pelvane::AsciiString& out, const UIRotation&) { out = ""; }
void UIValue::FormatInt(Pelvane::AsciiString& out, int32_t) { out = ""; }
void UIValue::FormatColour(Pelvane::AsciiString& out, const Pelvane::Colour&) { out = ""; }
void UIValue::FormatLerpType(Pelvane::AsciiString& out, int32_t) { out = "Invalid"; }
void UIValue::FormatFloatTrimmed(Pelvane::AsciiString& out, float, unsigned) { out = ""; }
// Returns 0 and leaves the buffer unread and unchanged, so null is accepted too.
unsigned UIValue::TrimTrailingZeros(char*) { return 0; }

} // namespace KestUI
