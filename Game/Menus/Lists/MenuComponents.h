// The few component edits the menu lists and commands make on the items their
// screens describe: a named child, and a string or boolean property set by
// name. Each does nothing for a null component or a property the component
// does not have, so a screen missing a part loses only that part.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <string>

namespace KestUI
{
class Component;
}

namespace MenuComponents
{

// The direct child of that name; null for a null parent or no such child.
KestUI::Component* Child(KestUI::Component* parent, const char* name);

// The string property of that name (case ignored), set when it exists.
void SetStringProperty(KestUI::Component* component, const char* name, const Pelvane::AsciiString& value);
void SetStringProperty(KestUI::Component* component, const char* name, const std::string& value);

// The boolean property of that name (case ignored), set when it exists.
void SetBoolProperty(KestUI::Component* component, const char* name, bool value);

// The string property of that name, added first when the component has none
// (a value the screen's commands read back, not one the type defines).
void SetOrAddText(KestUI::Component* component, const char* name, const std::string& value);

} // namespace MenuComponents
