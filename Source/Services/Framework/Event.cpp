#include "Services/Framework/Event.h"

#include "Core/Strings/StringHash.h"
#include "Services/Framework/EventDispatcher.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace Pelvane
{

namespace
{

uint32_t KeyHash(const char* key)
{
    return key != nullptr ? HashString(key, unsigned(std::strlen(key))) : 0;
}

// The number part of a text as the C scanners take it: leading blanks and a
// '+' are skipped.
const char* NumberStart(const AsciiString& text)
{
    const char* at = text.CStr();
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f' || *at == '\v')
        ++at;
    if (*at == '+' && at[1] != '-')
        ++at;
    return at;
}

bool ReadInt(const AsciiString& text, int& out)
{
    const char* first = NumberStart(text);
    const char* last = text.CStr() + text.Length();
    long long value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ptr == first)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        value = first[0] == '-' ? LLONG_MIN : LLONG_MAX;
    out = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : int(value);
    return true;
}

bool ReadFloat(const AsciiString& text, float& out)
{
    const char* first = NumberStart(text);
    const char* last = text.CStr() + text.Length();
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ptr == first)
        return false;
    const bool negative = first[0] == '-';
    if (result.ec == std::errc::result_out_of_range)
    {
        // Beyond a double: a negative exponent is a value too small, any
        // other a value too large.
        const char* exponent = std::find_if(first, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent != result.ptr && exponent + 1 != result.ptr && exponent[1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
        if (negative)
            value = -value;
    }
    if (value > FLT_MAX)
        out = INFINITY;
    else if (value < -FLT_MAX)
        out = -INFINITY;
    else
        out = float(value);
    return true;
}

int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= float(INT_MIN))
        return INT_MIN;
    if (value >= float(INT_MAX))
        return INT_MAX;
    return int(value);
}

// A parameter's value as text, empty for none.
AsciiString ParameterText(const EventParameter* parameter)
{
    if (parameter == nullptr)
        return AsciiString();
    switch (parameter->GetType())
    {
    case EventParameter::TypeFloat:
    {
        // Written again in full: a value cut to a fixed width would read as
        // another number.
        AsciiString text;
        text.AppendFloat(parameter->GetFloat());
        return text;
    }
    case EventParameter::TypeInteger:
    case EventParameter::TypeText:
        // Only SetParameter(int) makes an integer, and its text is already
        // the "%d" of the value.
        return parameter->GetText();
    default:
        return AsciiString();
    }
}

} // namespace

int EventParameter::GetInt() const
{
    if (type == TypeFloat)
    {
        float value = 0.0f;
        return ReadFloat(text, value) ? TruncateToInt(value) : 0;
    }
    if (type == TypeInteger)
    {
        int value = 0;
        return ReadInt(text, value) ? value : 0;
    }
    return 0;
}

float EventParameter::GetFloat() const
{
    if (type == TypeFloat)
    {
        float value = 0.0f;
        return ReadFloat(text, value) ? value : 0.0f;
    }
    if (type == TypeInteger)
    {
        int value = 0;
        return ReadInt(text, value) ? float(value) : 0.0f;
    }
    return 0.0f;
}

Event::Event(const char* eventName) : name(eventName != nullptr ? eventName : "")
{
}

void Event::SetParameter(const char* key, const char* value)
{
    parameters[KeyHash(key)] = EventParameter(EventParameter::TypeText, AsciiString(value != nullptr ? value : ""));
}

void Event::SetParameter(const char* key, const AsciiString& value)
{
    parameters[KeyHash(key)] = EventParameter(EventParameter::TypeText, value);
}

void Event::SetParameter(const char* key, int value)
{
    AsciiString text;
    text.AppendInt(value);
    parameters[KeyHash(key)] = EventParameter(EventParameter::TypeInteger, std::move(text));
}

void Event::SetParameter(const char* key, float value)
{
    AsciiString text;
    text.AppendFloat(value);
    parameters[KeyHash(key)] = EventParameter(EventParameter::TypeFloat, std::move(text));
}

const EventParameter* Event::FindParameter(const char* key) const
{
    const auto found = parameters.find(KeyHash(key));
    return found != parameters.end() ? &found->second : nullptr;
}

const EventParameter* Event::FindParameter(const AsciiString& key) const
{
    // A string's hash is the HashString of its text up to the first NUL,
    // the same as KeyHash of its CStr().
    const auto found = parameters.find(key.GetHash());
    return found != parameters.end() ? &found->second : nullptr;
}

AsciiString Event::GetParameterAsString(const char* key) const
{
    return ParameterText(FindParameter(key));
}

AsciiString Event::GetParameterAsString(const AsciiString& key) const
{
    return ParameterText(FindParameter(key));
}

void Event::Send()
{
    EventDispatcher::GetInstance().Dispatch(*this);
}

} // namespace Pelvane
