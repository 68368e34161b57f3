/*
 * Reads names, attributes and command lines out of TinyXML elements and writes warnings about
 * them. The two name tests share one rule, that a null element or an empty name matches nothing,
 * and differ in how they treat letter case. XmlCommandCall builds on the exact test and on
 * XmlAttributeOrEmpty, and needs a command element that is not null.
 */
#include "UI/Screens/UIXmlUtil.h"

#include "Core/Log.h"
#include "Core/Strings/StringUtils.h"

#include <cstdarg>
#include <cstdio>

namespace KestUI
{

bool XmlNameIs(const TiXmlElement* element, const char* name)
{
    if (element == nullptr)
        return false;
    const char* value = element->Value();
    return value != nullptr && value[0] != '\0' && Pelvane::StrCompareNoCase(value, name) == 0;
}

bool XmlNameIsExact(const TiXmlElement* element, const char* name)
{
    if (element == nullptr)
        return false;
    const char* value = element->Value();
    return value != nullptr && value[0] != '\0' && Pelvane::StrCompare(value, name) == 0;
}

const char* XmlNonEmptyAttribute(const TiXmlElement* element, const char* name)
{
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

const char* XmlAttributeOrEmpty(const TiXmlElement* element, const char* name)
{
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr ? value : "";
}

UICommandCall XmlCommandCall(const TiXmlElement* command)
{
    std::vector<Pelvane::AsciiString> arguments;
    // Children with other names are passed over, but a parameter without a value still adds an
    // empty argument, so the later ones keep their positions: "a", missing, "c" give three
    // arguments, not two.
    for (const TiXmlElement* parameter = command->FirstChildElement(); parameter != nullptr;
         parameter = parameter->NextSiblingElement())
        if (XmlNameIsExact(parameter, "parameter"))
            arguments.emplace_back(XmlAttributeOrEmpty(parameter, "value"));
    return UICommandCall(XmlAttributeOrEmpty(command, "name"), arguments);
}

void XmlWarning(const TiXmlElement* element, const char* format, ...)
{
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    // The text is cut at 511 characters plus the terminator, so a long message is logged
    // shortened.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    const TiXmlDocument* document = element != nullptr ? element->GetDocument() : nullptr;
    const char* file = document != nullptr && document->Value() != nullptr && document->Value()[0] != '\0'
                           ? document->Value()
                           : "<memory>";
    const int line = element != nullptr ? element->Row() : 0;
    PELVANE_LOG_WARNING("%s:%d: %s", file, line, message);
}

} // namespace KestUI
