#include "Services/Analytics/AnalyticParameters.h"

#include "Services/Analytics/AnalyticParameterFactory.h"
#include "Services/Framework/Event.h"

#include <json/json.h>
#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Pelvane
{

namespace
{

AsciiString AttributeText(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return AsciiString(text != nullptr ? text : "");
}

// "mod" counts only as a whole int written in decimal; anything else is none
// (0).
int32_t ReadMod(const TiXmlElement& element)
{
    const char* text = element.Attribute("mod");
    if (text == nullptr)
        return 0;
    const char* end = text + std::strlen(text);
    int32_t value = 0;
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end ? value : 0;
}

// Whether a text stands in a JSON string as it is: printable ASCII other
// than '"' and '\\'.
bool IsPlainJsonText(const char* bytes, size_t length)
{
    return std::all_of(bytes, bytes + length, [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; });
}

// Writes a text as a JSON string at out (when out is not null) and answers
// its size. Plain text is quoted here; any other is quoted by the JSON
// library, so that escapes and bytes beyond ASCII come out as its writers put
// them.
size_t WriteJsonString(const char* text, char* out)
{
    const size_t length = std::strlen(text);
    if (IsPlainJsonText(text, length))
    {
        if (out != nullptr)
        {
            out[0] = '"';
            std::memcpy(out + 1, text, length);
            out[length + 1] = '"';
        }
        return length + 2;
    }
    const std::string quoted = Json::valueToQuotedString(text);
    if (out != nullptr)
        std::memcpy(out, quoted.data(), quoted.size());
    return quoted.size();
}

// Up to this many members of a "Json" parameter are gathered without a heap
// block.
constexpr size_t kInlineJsonMembers = 8;

} // namespace

// --- AnalyticParameterBase

void AnalyticParameterBase::LoadKey(const TiXmlElement& element)
{
    key = AttributeText(element, "key");
}

bool AnalyticParameterBase::Accepts(const IAnalyticParameter& other) const
{
    return &other != this && other.GetKey() == key && std::strcmp(other.GetKindName(), GetKindName()) == 0;
}

// --- Basic

void AnalyticParameter_Basic::Load(const TiXmlElement& element)
{
    LoadKey(element);
    value = AttributeText(element, "value");
}

void AnalyticParameter_Basic::Override(const IAnalyticParameter& other)
{
    if (Accepts(other))
        value = static_cast<const AnalyticParameter_Basic&>(other).value;
}

AsciiString AnalyticParameter_Basic::GetValue(const Event&) const
{
    return value;
}

// --- EventArg

void AnalyticParameter_EventArg::Load(const TiXmlElement& element)
{
    LoadKey(element);
    arg = AttributeText(element, "arg");
}

void AnalyticParameter_EventArg::Override(const IAnalyticParameter& other)
{
    if (Accepts(other))
        arg = static_cast<const AnalyticParameter_EventArg&>(other).arg;
}

AsciiString AnalyticParameter_EventArg::GetValue(const Event& event) const
{
    return event.GetParameterAsString(arg);
}

// --- Json

void AnalyticParameter_Json::Load(const TiXmlElement& element)
{
    LoadKey(element);
    members.Clear();
    for (const TiXmlElement* child = element.FirstChildElement("param"); child != nullptr;
         child = child->NextSiblingElement("param"))
    {
        members.Append(AnalyticParameterFactory::Load(*child));
    }
}

void AnalyticParameter_Json::Override(const IAnalyticParameter& other)
{
    if (Accepts(other))
        members.Merge(static_cast<const AnalyticParameter_Json&>(other).members);
}

bool AnalyticParameter_Json::IsValid() const
{
    if (key.IsEmpty())
        return false;
    for (size_t i = 0; i < members.Size(); ++i)
    {
        if (!members.Get(i)->IsValid())
            return false;
    }
    return true;
}

AsciiString AnalyticParameter_Json::GetValue(const Event& event) const
{
    // The object of the members that are valid and not empty, written
    // compactly with its keys in byte order (unsigned, a key before those it
    // starts); of a key given more than once, the last such member's value
    // stands.
    const size_t count = members.Size();
    AsciiString inlineValues[kInlineJsonMembers];
    uint32_t inlineOrder[kInlineJsonMembers];
    std::vector<AsciiString> heapValues;
    std::vector<uint32_t> heapOrder;
    AsciiString* values = inlineValues;
    uint32_t* order = inlineOrder;
    if (count > kInlineJsonMembers)
    {
        heapValues.resize(count);
        heapOrder.resize(count);
        values = heapValues.data();
        order = heapOrder.data();
    }
    size_t used = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const IAnalyticParameter* member = members.Get(i);
        if (!member->IsValid())
            continue;
        values[i] = member->GetValue(event);
        if (!values[i].IsEmpty())
            order[used++] = uint32_t(i);
    }
    if (used == 0)
        return AsciiString("null\n");

    const auto key = [this](uint32_t index) { return std::string_view(members.Get(index)->GetKey().CStr()); };
    // By key, then by place in the list, so that the last of equal keys is
    // the last of its run.
    std::sort(order, order + used, [&key](uint32_t a, uint32_t b) {
        const int byKey = key(a).compare(key(b));
        return byKey != 0 ? byKey < 0 : a < b;
    });
    size_t kept = 0;
    for (size_t i = 0; i < used; ++i)
    {
        if (i + 1 < used && key(order[i]) == key(order[i + 1]))
            continue;
        order[kept++] = order[i];
    }

    // '{', '}' and the line feed, then per member its key, ':', its value
    // and a ',' after all but the last.
    size_t length = 3 + 2 * kept - 1;
    for (size_t i = 0; i < kept; ++i)
    {
        length += WriteJsonString(members.Get(order[i])->GetKey().CStr(), nullptr);
        length += WriteJsonString(values[order[i]].CStr(), nullptr);
    }
    AsciiString text;
    text.Resize(unsigned(length));
    char* out = text.GetWriteBuffer();
    *out++ = '{';
    for (size_t i = 0; i < kept; ++i)
    {
        if (i != 0)
            *out++ = ',';
        out += WriteJsonString(members.Get(order[i])->GetKey().CStr(), out);
        *out++ = ':';
        out += WriteJsonString(values[order[i]].CStr(), out);
    }
    *out++ = '}';
    *out = '\n';
    return text;
}

// --- RegisteredVar

AnalyticParameter_RegisteredVar::AnalyticParameter_RegisteredVar(const AnalyticParameter_RegisteredVar& other)
    : AnalyticParameterBase(other), variable(other.variable.GetName()), mod(other.mod)
{
}

void AnalyticParameter_RegisteredVar::Load(const TiXmlElement& element)
{
    LoadKey(element);
    variable.SetName(AttributeText(element, "value"));
    mod = ReadMod(element);
}

void AnalyticParameter_RegisteredVar::Override(const IAnalyticParameter& other)
{
    if (!Accepts(other))
        return;
    const auto& that = static_cast<const AnalyticParameter_RegisteredVar&>(other);
    variable.SetName(that.variable.GetName());
    mod = that.mod;
}

bool AnalyticParameter_RegisteredVar::IsValid() const
{
    return !key.IsEmpty() && !variable.GetName().IsEmpty() && variable.Resolve();
}

AsciiString AnalyticParameter_RegisteredVar::GetValue(const Event&) const
{
    if (variable.GetName().IsEmpty() || !variable.Resolve())
        return AsciiString();
    if (mod == 0)
        return variable.GetString();
    AsciiString text;
    text.AppendInt(Remainder(variable.GetInt(), mod));
    return text;
}

int AnalyticParameter_RegisteredVar::Remainder(int value, int divisor)
{
    // |result| < |divisor|, so it fits an int again.
    return int(int64_t(value) % int64_t(divisor));
}

} // namespace Pelvane
