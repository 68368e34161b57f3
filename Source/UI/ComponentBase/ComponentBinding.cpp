// The component's properties and their binding: the typed property lists,
// lookup by name and by index, reset values; definitions (defaults and
// nested components), property aliases bound to other components' properties,
// descriptions applied with their values and events, loaded values, the
// binding of a property to another component's, and the copies a clone is
// made from (description, properties, children, events, animation
// definitions).
//
// Sections: properties; definitions, descriptions and cloning.
#include "UI/ComponentBase/Component.h"

#include "UI/Animation/UIAnimation.h"
#include "UI/Animation/UIAnimationDefinition.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/PropertyDefinition.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"
#include "UI/Values/UIValueVisit.h"

#include <memory>

namespace KestUI
{

namespace
{

// A list for type ids outside 1..8: it has no type, so it holds nothing and
// refuses to add.
ComponentPropertyList& InvalidList()
{
    // One static list serves both GetPropertyList overloads, so a bad type id still gives a valid
    // reference and callers need no null check: a lookup by name finds nothing there and the count
    // is zero.
    static ComponentPropertyList list;
    return list;
}

// Sets dst (a property of the same type as src, or a new one of src's name in
// list) to the value at the end of src's chain.
template <typename T>
void CopyTypedValue(const ComponentProperty& src, ComponentPropertyList& list, ComponentProperty* dst)
{
    // GetValue follows a binding to its end, so the copy receives a plain value and not the
    // binding. The cast holds only if T matches src's type id, which the switch in CopyValue sees
    // to.
    const T& value = static_cast<const TypedComponentProperty<T>&>(src).GetValue();
    if (dst != nullptr)
    {
        static_cast<TypedComponentProperty<T>*>(dst)->SetValue(value);
    }
    else
    {
        list.GetOrAdd<T>(src.GetName().CStr(), value);
    }
}

// Turns the runtime type id into the template type. A non-null dst must have the same type as src,
// because it is cast without a check; the callers here ensure that by looking dst up in the list
// of the same type id.
void CopyValue(const ComponentProperty& src, ComponentPropertyList& list, ComponentProperty* dst)
{
    switch (src.GetType())
    {
    case UIPT_bool:
        CopyTypedValue<bool>(src, list, dst);
        break;
    case UIPT_string:
        CopyTypedValue<Pelvane::AsciiString>(src, list, dst);
        break;
    case UIPT_vector3:
        CopyTypedValue<Pelvane::Vector3>(src, list, dst);
        break;
    case UIPT_vector2:
        CopyTypedValue<Pelvane::Vector2>(src, list, dst);
        break;
    case UIPT_float:
        CopyTypedValue<float>(src, list, dst);
        break;
    case UIPT_rotation:
        CopyTypedValue<UIRotation>(src, list, dst);
        break;
    case UIPT_int:
        CopyTypedValue<int32_t>(src, list, dst);
        break;
    case UIPT_colour:
        CopyTypedValue<Pelvane::Colour>(src, list, dst);
        break;
    // A type with no case copies nothing: dst keeps its value and the list gains no entry.
    default:
        break;
    }
}

} // namespace

// ----- Properties -----

ComponentPropertyList& Component::GetPropertyList(uint32_t typeId)
{
    // Type ids start at 1 and the array at 0, so id 1 gives propertyLists[0]. Id 0 and ids above
    // kPropertyTypeCount fall to the invalid list instead of reading outside the array.
    return typeId >= 1 && typeId <= kPropertyTypeCount ? propertyLists[typeId - 1] : InvalidList();
}

const ComponentPropertyList& Component::GetPropertyList(uint32_t typeId) const
{
    return typeId >= 1 && typeId <= kPropertyTypeCount ? propertyLists[typeId - 1] : InvalidList();
}

uint32_t Component::GetPropertyType(const Pelvane::AsciiString& name) const
{
    // The definition's type first; a property it does not declare (one a
    // class adds by itself) is found in the lists.
    if (definition != nullptr)
    {
        const uint32_t declared = definition->GetPropertyType(name);
        if (declared != kNoPropertyType)
        {
            return declared;
        }
    }
    // FindIndex needs somewhere to write the position; only its true or false result matters here.
    uint32_t index = 0;
    for (uint32_t i = 0; i < kPropertyTypeCount; ++i)
    {
        if (propertyLists[i].FindIndex(name.CStr(), index))
        {
            // The list's place gives the type: a name found in propertyLists[2] has type 3. If two
            // lists held the same name, the lower type id would win.
            return i + 1;
        }
    }
    return kNoPropertyType;
}

ComponentProperty* Component::FindProperty(const Pelvane::AsciiString& name) const
{
    const uint32_t type = GetPropertyType(name);
    if (type == kNoPropertyType)
    {
        return nullptr;
    }
    // This can still be null for a known type: the definition may declare a property that has not
    // been added yet. Only the list of the resolved type is searched.
    return GetPropertyList(type).Find(name.CStr());
}

uint32_t Component::GetPropertyCount() const
{
    uint32_t count = 0;
    for (const ComponentPropertyList& list : propertyLists)
    {
        count += list.GetCount();
    }
    return count;
}

// Treats the typed lists as one sequence in type order, with valid indices from 0 to
// GetPropertyCount() - 1. With lists of 3, 0 and 2 entries, index 4 becomes 1 after the first
// list, stays 1 after the empty one, and gives entry 1 of the third.
ComponentProperty* Component::GetPropertyAt(uint32_t index) const
{
    for (const ComponentPropertyList& list : propertyLists)
    {
        if (index < list.GetCount())
        {
            return list.At(index);
        }
        // The index is at least this list's count here, so the unsigned subtraction cannot wrap.
        index -= list.GetCount();
    }
    return nullptr;
}

// Returns whether the property was found, not whether its value changed.
bool Component::ResetProperty(const Pelvane::AsciiString& name)
{
    ComponentProperty* property = FindProperty(name);
    if (property == nullptr)
    {
        return false;
    }
    property->RestoreResetValue();
    return true;
}

// Records a reset value for each property now in the lists. ResetProperty later restores one of
// them by name, RestoreResetValues all at once.
void Component::StoreResetValues()
{
    for (const ComponentPropertyList& list : propertyLists)
    {
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            list.At(i)->StoreResetValue();
        }
    }
}

void Component::RestoreResetValues()
{
    for (const ComponentPropertyList& list : propertyLists)
    {
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            list.At(i)->RestoreResetValue();
        }
    }
}

// ----- Definitions, descriptions and cloning -----

void Component::SetDefinition(ComponentDefinition* newDefinition)
{
    // Null leaves the current definition and its values in place; it does not clear them.
    if (newDefinition == nullptr)
    {
        return;
    }
    // The deepest base first; each level then walks its whole chain, so where
    // a definition and its base both give a default, the base's stays.
    if (newDefinition->GetBase() != nullptr)
    {
        SetDefinition(newDefinition->GetBase());
    }
    // Must come after the recursive call, which leaves the member pointing at the base. As each
    // level returns, the member moves one step towards the most derived definition and ends there.
    definition = newDefinition;
    for (PropertyDefinitionCursor cursor(newDefinition); !cursor.AtEnd(); cursor.Advance())
    {
        SetPropertyFromDefinition(*cursor.GetProperty());
    }
    UIManager& manager = UIManager::GetInstance();
    // The recursive call has already run this loop for the base, so the base's nested components
    // are created before the derived definition's own.
    for (ComponentDescription* nested : newDefinition->GetNestedComponents())
    {
        manager.CreateFromDescription(this, nested);
    }
}

void Component::ApplyDefinition(ComponentDefinition* newDefinition)
{
    SetDefinition(newDefinition);
    // Aliases come last because BindAlias looks its target up by path: a nested component that
    // SetDefinition had not yet created would not be found, and its alias would be skipped
    // silently.
    ApplyAliases(true);
}

void Component::SetPropertyFromDefinition(const PropertyDefinition& propertyDefinition)
{
    ComponentPropertyList& list = GetPropertyList(propertyDefinition.GetType());
    const char* name = propertyDefinition.GetName().CStr();
    // VisitValueType picks T from the definition's type id, the same id that chose the list, so
    // both casts inside agree with the stored type.
    VisitValueType(propertyDefinition.GetType(), [&]<typename T>() {
        const T& value = static_cast<const TypedPropertyDefinition<T>&>(propertyDefinition).GetDefault();
        if (ComponentProperty* property = list.Find(name))
        {
            static_cast<TypedComponentProperty<T>*>(property)->SetValue(value);
        }
        else
        {
            list.GetOrAdd<T>(name, value);
        }
    });
}

void Component::ApplyAliases(bool applyDefaults)
{
    if (definition == nullptr)
    {
        return;
    }
    // Aliases come from two places: the targets each property definition carries itself, handled
    // here, and the separate aliases collected below, which name their property and are dropped if
    // the definition has none of that name.
    for (PropertyDefinitionCursor cursor(definition); !cursor.AtEnd(); cursor.Advance())
    {
        const PropertyDefinition& property = *cursor.GetProperty();
        for (const PropertyAliasTarget& target : property.GetAliasTargets())
        {
            BindAlias(property, target, applyDefaults);
        }
    }
    std::vector<const PropertyAlias*> aliases;
    definition->CollectPropertyAliases(aliases);
    for (const PropertyAlias* alias : aliases)
    {
        if (const PropertyDefinition* property = definition->FindPropertyDefinition(alias->propertyName, nullptr))
        {
            BindAlias(*property, alias->target, applyDefaults);
        }
    }
}

void Component::BindAlias(const PropertyDefinition& propertyDefinition, const PropertyAliasTarget& target,
                          bool applyDefaults)
{
    if (target.path.IsEmpty())
    {
        return;
    }
    Component* targetComponent = FindComponent(target.path);
    // An alias that resolves to this component or to nothing is ignored, so one missing target
    // does not stop the others from binding.
    if (targetComponent == nullptr || targetComponent == this)
    {
        return;
    }
    // The target's property becomes the follower and this component's property the source, so
    // later changes made here show through on the target.
    BindPropertyTo(targetComponent, propertyDefinition.GetType(), target.property, this,
                   propertyDefinition.GetName());
    // Must follow the binding, which first pulls the target's value into this component's
    // property. If the target held 5 and the default is 2, the property goes to 5 and then to 2,
    // and the bound target reads 2. Without a default, 5 stays.
    if (applyDefaults && propertyDefinition.HasDefault())
    {
        SetPropertyFromDefinition(propertyDefinition);
    }
}

void Component::SetDescription(ComponentDescription* node)
{
    // Only the pointer is stored. Values, animations and events take effect when ApplyDescription
    // is called.
    description = node;
}

void Component::ApplyDescription(bool useDefinitionDefaults, bool withEvents)
{
    if (description == nullptr)
    {
        return;
    }
    for (const auto& entry : description->GetPropertyValues())
    {
        SetPropertyFromValue(entry.first, *entry.second, useDefinitionDefaults);
    }
    // The current SKU's definition of each animation is kept and built into
    // a running animation.
    for (auto& entry : description->GetAnimations())
    {
        if (const UIAnimationDefinition* animation = description->FindAnimationForCurrentSku(entry.first))
        {
            SetAnimationDefinition(entry.first, *animation);
            animation->CreateAnimation(this);
        }
    }
    if (withEvents)
    {
        for (const auto& entry : description->GetEvents())
        {
            ComponentEventBase* event = FindEvent(entry.first);
            // Calls for an event this component does not have are skipped.
            if (event == nullptr)
            {
                continue;
            }
            for (const UICommandCall& call : entry.second)
            {
                // Nothing here clears the calls already on the event, so applying a description
                // with events a second time adds its calls again.
                event->AddCall(call);
            }
        }
    }
}

bool Component::SetPropertyFromValue(const Pelvane::AsciiString& name, const SkuPropertyValue& value,
                                     bool useDefinitionDefaults)
{
    bool set = false;
    VisitValueType(value.GetType(), [&]<typename T>() {
        const T* found = static_cast<const TypedSkuPropertyValue<T>&>(value).FindValueForSku(GetCurrentSku());
        // With no value for the current SKU, the definition's default is used only if the caller
        // asked for it. Otherwise the return leaves just the lambda, the property keeps its value
        // and the function reports false.
        if (found == nullptr)
        {
            if (!useDefinitionDefaults || definition == nullptr)
            {
                return;
            }
            found = definition->GetDefault<T>(name, nullptr);
        }
        // A name that neither the definition nor a list knows is refused, so a description cannot
        // invent new properties.
        if (GetPropertyType(name) == kNoPropertyType)
        {
            return;
        }
        ComponentPropertyList& list = GetPropertyList(UIValueTraits<T>::kTypeId);
        if (ComponentProperty* property = list.Find(name.CStr()))
        {
            static_cast<TypedComponentProperty<T>*>(property)->SetValue(*found);
        }
        else
        {
            // Reached, for example, when the definition declares the property but it has not been
            // added to this component yet.
            list.GetOrAdd<T>(name.CStr(), *found);
        }
        set = true;
    });
    return set;
}

void Component::SetSerialisable(bool serialisable)
{
    if (description != nullptr)
    {
        description->SetSerialisable(serialisable);
    }
}

bool Component::GetLoadedPropertyValue(const Pelvane::AsciiString& name, PropertyValueMap& values)
{
    // Without a description the answer is false, even for a property the definition declares.
    if (description == nullptr)
    {
        return false;
    }
    // A value stored in the description wins over the declaration, and it is copied whole rather
    // than reduced to the current SKU.
    if (const SkuPropertyValue* stored = description->GetPropertyValues().Find(name.CStr()))
    {
        values.InsertCopy(*stored);
        return true;
    }
    const PropertyDefinition* property =
        definition != nullptr ? definition->FindPropertyDefinition(name, nullptr) : nullptr;
    if (property == nullptr)
    {
        return false;
    }
    // An empty value of the declared name and type: no SKU value and not the
    // definition's default.
    std::unique_ptr<SkuPropertyValue> empty(property->CreateValue());
    if (empty != nullptr)
    {
        values.InsertCopy(*empty);
    }
    // True means the property is declared. It is returned even if CreateValue gave nothing and the
    // map received no entry.
    return true;
}

void Component::BindPropertyTo(Component* target, uint32_t typeId, const Pelvane::AsciiString& targetName,
                               Component* owner, const Pelvane::AsciiString& ownerName)
{
    if (target == nullptr || owner == nullptr || typeId < 1 || typeId > kPropertyTypeCount)
    {
        return;
    }
    ComponentProperty* targetProperty = target->GetPropertyList(typeId).Find(targetName.CStr());
    ComponentPropertyList& ownerList = owner->GetPropertyList(typeId);
    ComponentProperty* ownerProperty = ownerList.Find(ownerName.CStr());
    // Both properties must already exist with the given type; binding never creates one.
    if (targetProperty == nullptr || ownerProperty == nullptr)
    {
        return;
    }
    // A binding that would close a cycle (an alias onto an ancestor whose
    // property already follows this one) is refused by BindTo with a log;
    // the owner then keeps its value too.
    bool closesCycle = false;
    // The walk starts at the owner's property itself, so binding a property to itself counts as a
    // cycle too. If the owner follows Q and Q follows the target, the third step meets the target
    // and the copy below is skipped.
    for (const ComponentProperty* p = ownerProperty; p != nullptr && !closesCycle; p = p->GetSource())
    {
        closesCycle = p == targetProperty;
    }
    if (!closesCycle)
    {
        // Must run before BindTo: once bound, the target would read the owner's value and its own
        // would be lost to the copy. With the target at 5 and the owner at 0, the owner becomes 5
        // and the target still reads 5 after binding.
        CopyValue(*targetProperty, ownerList, ownerProperty);
    }
    targetProperty->BindTo(owner, ownerProperty);
}

void Component::CopyDescriptionTo(Component* source, Component* destination)
{
    if (source->description == nullptr)
    {
        return;
    }
    if (destination->description == nullptr)
    {
        // The destination gets its own copy, so a later change such as SetSerialisable on one
        // component does not reach the other. An existing description is overwritten in place
        // instead.
        destination->description = source->description->Copy();
    }
    else
    {
        destination->description->CopyFrom(*source->description);
    }
}

void Component::CopyPropertiesTo(Component* source, Component* destination)
{
    for (uint32_t type = 1; type <= kPropertyTypeCount; ++type)
    {
        const ComponentPropertyList& from = source->GetPropertyList(type);
        ComponentPropertyList& to = destination->GetPropertyList(type);
        for (uint32_t i = 0; i < from.GetCount(); ++i)
        {
            const ComponentProperty* property = from.At(i);
            // Properties the destination lacks are added, and those only it has are left alone.
            // Bound properties arrive as plain values, so the clone's bindings have to be made
            // separately.
            CopyValue(*property, to, to.Find(property->GetName().CStr()));
        }
    }
}

void Component::CopyChildrenTo(Component* source, Component* destination)
{
    for (size_t i = 0; i < source->children.size(); ++i)
    {
        Component* child = source->children[i];
        // Children are matched by id. One that the destination already has, such as a nested
        // component its definition created, is updated in place; cloning it as well would give two
        // children with the same id.
        Component* existing = destination->FindChild(child->m_id);
        if (existing != nullptr)
        {
            CopyDescriptionTo(child, existing);
            CopyPropertiesTo(child, existing);
            CopyChildrenTo(child, existing);
            continue;
        }
        Component* copy = child->Clone();
        // A child that yields no clone is left out and the rest are still copied.
        if (copy != nullptr)
        {
            destination->AddChild(copy);
        }
    }
}

void Component::CopyEventsTo(Component* source, Component* destination)
{
    // The command calls only: delegates belong to whoever registered them.
    for (const auto& entry : source->events)
    {
        ComponentEventBase* event = destination->FindEvent(entry.first);
        if (event == nullptr)
        {
            continue;
        }
        // The calls are appended after those the destination's event already holds, so copying
        // twice adds them twice.
        for (uint32_t i = 0; i < entry.second->GetCallCount(); ++i)
        {
            event->AddCall(entry.second->GetCall(i));
        }
    }
}

const UIAnimationDefinition* Component::FindAnimationDefinition(const Pelvane::AsciiString& name) const
{
    for (const auto& entry : animationDefinitions)
    {
        if (entry.first == name)
        {
            // Points at the stored entry itself. Setting the same name again changes what it
            // points at, and adding a new name may move the entries, so do not keep it across
            // SetAnimationDefinition.
            return &entry.second;
        }
    }
    return nullptr;
}

void Component::SetAnimationDefinition(const Pelvane::AsciiString& name, const UIAnimationDefinition& animation)
{
    for (auto& entry : animationDefinitions)
    {
        if (entry.first == name)
        {
            // Replacing in place keeps one entry per name. An animation already built from the old
            // definition is not touched here; ApplyDescription builds the new one itself after
            // this call.
            entry.second = animation;
            return;
        }
    }
    animationDefinitions.emplace_back(name, animation);
}

} // namespace KestUI
