// Binding a child's property to its owner's: the child takes the owner's
// current value, then reads and writes through the owner's property.
#pragma once

#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"

namespace KestUI
{

// False, changing nothing, when either side lacks the property (of type T).
template <typename T>
bool BindChildProperty(Component* child, const char* childName, Component* owner, const char* ownerName)
{
    if (child == nullptr || owner == nullptr)
        return false;
    constexpr uint32_t typeId = UIValueTraits<T>::kTypeId;
    auto* childProperty = static_cast<TypedComponentProperty<T>*>(child->GetPropertyList(typeId).Find(childName));
    auto* ownerProperty = static_cast<TypedComponentProperty<T>*>(owner->GetPropertyList(typeId).Find(ownerName));
    if (childProperty == nullptr || ownerProperty == nullptr)
        return false;
    // A link the child had already goes (binding replaces it anyway), so the
    // value below lands in the child and not in its former source.
    childProperty->Unbind();
    childProperty->SetValue(T(ownerProperty->GetValue()));
    return childProperty->BindTo(owner, ownerProperty);
}

} // namespace KestUI
