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

// A text of a "Json" parameter's object and how it is written: as it is
// between quotes when it is printable ASCII other than '"' and '\\' (nearly
// always), otherwise quoted by the JSON library, so that escapes and bytes
// beyond ASCII come out as its writers put them.
struct JsonText
{
    JsonText() = default;
    explicit JsonText(const char* text)
        : bytes(text), plain(std::all_of(bytes.begin(), bytes.end(), [](char c) {
              return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
          }))
    {
    }

    // The quoted text's size.
    size_t Size() const { return plain ? bytes.size() + 2 : Json::valueToQuotedString(bytes.data()).size(); }

    // Writes the quoted text at out and answers the end.
    char* WriteTo(char* out) const
    {
        if (!plain)
        {
            const std::string quoted = Json::valueToQuotedString(bytes.data());
            return std::copy(quoted.begin(), quoted.end(), out);
        }
        *out++ = '"';
        out = std::copy(bytes.begin(), bytes.end(), out);
        *out++ = '"';
        return out;
    }

    // Up to the first NUL, like the C string the library would be given.
    std::string_view bytes;
    bool plain = true;
};

// One member of a "Json" parameter's object: its key, its value and its
// place in the parameter's list.
struct JsonMember
{
    JsonText key;
    JsonText value;
    uint32_t place = 0;
};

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
    JsonMember inlineObject[kInlineJsonMembers];
    std::vector<AsciiString> heapValues;
    std::vector<JsonMember> heapObject;
    AsciiString* values = inlineValues;
    JsonMember* object = inlineObject;
    if (count > kInlineJsonMembers)
    {
        heapValues.resize(count);
        heapObject.resize(count);
        values = heapValues.data();
        object = heapObject.data();
    }
    size_t used = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const IAnalyticParameter* member = members.Get(i);
        if (!member->IsValid())
            continue;
        values[i] = member->GetValue(event);
        if (!values[i].IsEmpty())
            object[used++] = JsonMember{JsonText(member->GetKey().CStr()), JsonText(values[i].CStr()), uint32_t(i)};
    }
    if (used == 0)
        return AsciiString("null\n");

    // By key, then by place, so that the last of equal keys ends its run.
    std::sort(object, object + used, [](const JsonMember& a, const JsonMember& b) {
        const int byKey = a.key.bytes.compare(b.key.bytes);
        return byKey != 0 ? byKey < 0 : a.place < b.place;
    });
    size_t kept = 0;
    for (size_t i = 0; i < used; ++i)
    {
        if (i + 1 == used || object[i].key.bytes != object[i + 1].key.bytes)
            object[kept++] = object[i];
    }

    // '{', '}' and the line feed, then per member its key, ':', its value
    // and a ',' after all but the last.
    size_t length = 3 + 2 * kept - 1;
    for (size_t i = 0; i < kept; ++i)
        length += object[i].key.Size() + object[i].value.Size();
    // Beyond what a string holds the text is empty, as a string refuses it.
    if (length > AsciiString::kMaxLength)
        return AsciiString();
    AsciiString text;
    text.Resize(unsigned(length));
    char* out = text.GetWriteBuffer();
    *out++ = '{';
    for (size_t i = 0; i < kept; ++i)
    {
        if (i != 0)
            *out++ = ',';
        out = object[i].key.WriteTo(out);
        *out++ = ':';
        out = object[i].value.WriteTo(out);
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
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof(digits), Remainder(variable.GetInt(), mod));
    return AsciiString(digits, unsigned(written.ptr - digits));
}

int AnalyticParameter_RegisteredVar::Remainder(int value, int divisor)
{
    // |result| < |divisor|, so it fits an int again.
    return int(int64_t(value) % int64_t(divisor));
}

} // namespace Pelvane
