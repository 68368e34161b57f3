/*
 * Supplies the parts of property definitions that need more than the header offers: splitting
 * alias targets, making a typed definition from a type id, making per-SKU values and filling a
 * font list from the UI manager. Create picks the typed class, and the id stored by its
 * constructor is what AsType later checks before casting.
 */
#include "UI/Definitions/PropertyDefinition.h"

#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Manager/UIManager.h"

#include <cstring>

namespace KestUI
{

PropertyAliasTarget PropertyAliasTarget::Parse(const char* text)
{
    PropertyAliasTarget target;
    if (text == nullptr)
        return target;
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr)
    {
        target.property = text;
        return target;
    }
    // The length stops before the dot: "a.b.c" has its last dot at index 3, giving path "a.b" and
    // property "c".
    target.path.Assign(text, static_cast<unsigned>(dot - text));
    target.property = dot + 1;
    return target;
}

PropertyDefinition::PropertyDefinition(const Pelvane::AsciiString& propertyName, uint32_t type)
    : name(propertyName), typeId(type)
{
}

PropertyDefinition::~PropertyDefinition() = default;

// Defined here because the header only forward-declares SkuPropertyValue.
template <typename T>
SkuPropertyValue* TypedPropertyDefinition<T>::CreateValue() const
{
    return new TypedSkuPropertyValue<T>(name);
}

// These instantiations emit CreateValue for other source files. A new value type needs a line here
// and a case in Create.
template class TypedPropertyDefinition<bool>;
template class TypedPropertyDefinition<Pelvane::AsciiString>;
template class TypedPropertyDefinition<Pelvane::Vector3>;
template class TypedPropertyDefinition<Pelvane::Vector2>;
template class TypedPropertyDefinition<float>;
template class TypedPropertyDefinition<UIRotation>;
template class TypedPropertyDefinition<int32_t>;
template class TypedPropertyDefinition<Pelvane::Colour>;

// The caller owns the result and must handle null for an unknown id.
PropertyDefinition* PropertyDefinition::Create(const Pelvane::AsciiString& propertyName, uint32_t typeId)
{
    switch (typeId)
    {
    case UIPT_bool:
        return new BoolPropertyDefinition(propertyName);
    case UIPT_string:
        return new StringPropertyDefinition(propertyName);
    case UIPT_vector3:
        return new Vector3PropertyDefinition(propertyName);
    case UIPT_vector2:
        return new Vector2PropertyDefinition(propertyName);
    case UIPT_float:
        return new FloatPropertyDefinition(propertyName);
    case UIPT_rotation:
        return new RotationPropertyDefinition(propertyName);
    case UIPT_int:
        return new IntPropertyDefinition(propertyName);
    case UIPT_colour:
        return new ColourPropertyDefinition(propertyName);
    default:
        return nullptr;
    }
}

void PropertyDefinition::FillFontNames()
{
    StringPropertyDefinition* strings = AsType<Pelvane::AsciiString>();
    if (strings == nullptr)
        return;
    const UIManager& manager = UIManager::GetInstance();
    // Replaces earlier items rather than adding to them.
    strings->GetItems() = manager.GetFonts();
    const Pelvane::AsciiString& defaultFont = manager.GetDefaultFont();
    if (!defaultFont.IsEmpty())
    {
        strings->SetDefault(defaultFont);
        // SetDefault changes the value alone, so the flag is set separately. Without a default
        // font both keep their earlier state.
        strings->SetHasDefault(true);
    }
}

} // namespace KestUI
