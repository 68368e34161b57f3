/*
 * Small helpers that look up a component's child or write its properties by name. The plain
 * setters hand the component straight to SetTypedProperty, while SetOrAddText goes through the
 * property list itself so that it can create a property that is missing.
 */
#include "Game/Menus/Lists/MenuComponents.h"

#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

using Pelvane::AsciiString;
using KestUI::Component;

namespace MenuComponents
{

Component* Child(Component* parent, const char* name)
{
    return parent != nullptr ? parent->FindChild(AsciiString(name)) : nullptr;
}

void SetStringProperty(Component* component, const char* name, const AsciiString& value)
{
    KestUI::SetTypedProperty(component, AsciiString(name), value);
}

void SetStringProperty(Component* component, const char* name, const std::string& value)
{
    // The conversion goes through c_str(), so a value with an embedded null character is cut off
    // there.
    KestUI::SetTypedProperty(component, AsciiString(name), AsciiString(value.c_str()));
}

void SetBoolProperty(Component* component, const char* name, bool value)
{
    KestUI::SetTypedProperty(component, AsciiString(name), value);
}

void SetOrAddText(Component* component, const char* name, const std::string& value)
{
    // Needed here because the next step calls a method on the component.
    if (component == nullptr)
        return;
    KestUI::ComponentPropertyList& strings = component->GetPropertyList(KestUI::UIValueTraits<AsciiString>::kTypeId);
    // A new property starts out empty and an existing one keeps its old value, so the text is set
    // afterwards in both cases.
    if (KestUI::TypedComponentProperty<AsciiString>* property = strings.GetOrAdd<AsciiString>(name, AsciiString()))
        property->SetValue(AsciiString(value.c_str()));
}

} // namespace MenuComponents
