#include "Services/Analytics/AnalyticParameters.h"

#include "Services/Analytics/AnalyticParameterFactory.h"
#include "Services/Framework/Event.h"

#include <json/json.h>
#include <tinyxml.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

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

// One compact writer, made once: making a writer costs more than writing a
// small object. Events are delivered on the main thread only.
Json::StreamWriter& CompactWriter()
{
    static const std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    return *writer;
}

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
    return event.GetParameterAsString(arg.CStr());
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
    Json::Value object(Json::nullValue);
    for (size_t i = 0; i < members.Size(); ++i)
    {
        const IAnalyticParameter* member = members.Get(i);
        if (!member->IsValid())
            continue;
        const AsciiString value = member->GetValue(event);
        if (!value.IsEmpty())
            object[member->GetKey().CStr()] = value.CStr();
    }
    std::ostringstream text;
    CompactWriter().write(object, &text);
    text << '\n';
    return AsciiString(text.str().c_str());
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
