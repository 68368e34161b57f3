// Small helpers shared by the UI's XML readers (descriptions, definitions,
// animation definitions): element names matched without regard to ASCII
// case, attributes that count only when present and not empty, and warnings
// that name the file and line of the element they are about.
#pragma once

#include "UI/Scripts/UICommandCall.h"

#include <tinyxml.h>

namespace KestUI
{

// Whether the element's name equals name, ASCII case ignored. A null element
// or an element without a name matches nothing.
bool XmlNameIs(const TiXmlElement* element, const char* name);

// Whether the element's name equals name exactly.
bool XmlNameIsExact(const TiXmlElement* element, const char* name);

// The attribute's text when it is present and not empty, else null.
const char* XmlNonEmptyAttribute(const TiXmlElement* element, const char* name);

// The attribute's text, or "" when it is missing.
const char* XmlAttributeOrEmpty(const TiXmlElement* element, const char* name);

// One "command" element as a call: its "name" (empty when missing) and the
// "value" of each of its "parameter" children in order (empty when missing).
// Both element names must match exactly.
UICommandCall XmlCommandCall(const TiXmlElement* command);

// Logs one warning "<file>:<line>: <message>" for the element; the file is
// the document's value (the path it was loaded from), "<memory>" when it has
// none.
void XmlWarning(const TiXmlElement* element, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace KestUI
