/*
 * Finds child components and writes typed UI properties by name, so that callers need no null
 * checks of their own. Child's result can go straight into the setters, which share SetTyped and
 * do nothing when the component or the property is missing; SetOrAddText instead creates the
 * property it lacks.
 */
#include "Game/Menus/MenuComponents.h"

#include "UI/Component.h"
#include "UI/ComponentProperty.h"
#include "UI/UIScriptCommands.h"
#include "UI/UIValue.h"

using Pelvane::AsciiString;
using KestUI::Component;

namespace MenuComponents
{

namespace
{

template <typename T>
void SetTyped(Component* component, const char* name, const T& value)
{
    if (component == nullptr)
        return;
    KestUI::ComponentProperty* property =
        KestUI::FindTypedProperty(component, KestUI::UIValueTraits<T>::kTypeId, AsciiString(name));
    // The lookup was given T's type id, and this downcast relies on the property found being of
    // that type.
    if (property != nullptr)
        static_cast<KestUI::TypedComponentProperty<T>*>(property)->SetValue(value);
}

} // namespace

Component* Child(Component* parent, const char* name)
{
    return parent != nullptr ? parent->FindChild(AsciiString(name)) : nullptr;
}

void SetStringProperty(Component* component, const char* name, const AsciiString& value)
{
    SetTyped(component, name, value);
}

void SetStringProperty(Component* component, const char* name, const std::string& value)
{
    SetTyped(component, name, AsciiString(value.c_str()));
}

void SetBoolProperty(Component* component, const char* name, bool value)
{
    SetTyped(component, name, value);
}

void SetOrAddText(Component* component, const char* name, const std::string& value)
{
    if (component == nullptr)
        return;
    KestUI::ComponentPropertyList& strings = component->GetPropertyList(KestUI::UIValueTraits<AsciiString>::kTypeId);
    // The empty string is just the starting value of a newly added property; the text is set right
    // after, whether the property is new or old.
    if (KestUI::TypedComponentProperty<AsciiString>* property = strings.GetOrAdd<AsciiString>(name, AsciiString()))
        property->SetValue(AsciiString(value.c_str()));
}

} // namespace MenuComponents
