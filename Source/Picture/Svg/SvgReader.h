// Builds the element tree of a vector image from the root element of an XML
// document. A subset of SVG is read; everything else is skipped silently.
//
// The caller owns the result (hand it to SvgDocument::SetRoot with ownership).
#pragma once

#include "Picture/Svg/SvgElement.h"

class TiXmlElement;

namespace Pelvane
{

// Null when the element is not named "svg".
SvgRootElement* ReadSvgDocument(const TiXmlElement& element);

// The three readers tried for every child of the document element, a `g` and
// a `defs`; each is true when the name is one of its own, even when it
// creates nothing.
bool ReadSvgShape(const TiXmlElement& element, SvgGroup& parent);
bool ReadSvgContainer(const TiXmlElement& element, SvgGroup& parent);
bool ReadSvgGradient(const TiXmlElement& element, SvgGroup& parent);

// False for a name that is not a presentation attribute.
bool ApplySvgPresentationAttribute(const char* name, const char* value, SvgStyle& style);
void ApplySvgStopAttribute(const char* name, const char* value, SvgGradientStop& stop);
void ReadSvgPresentationAttributes(const TiXmlElement& xml, SvgElement& element);
void ReadSvgStyleAttribute(const TiXmlElement& xml, SvgElement& element);
void RegisterSvgElementId(const TiXmlElement& xml, SvgElement& element);

} // namespace Pelvane
