// The definition of one property of a component type, as a definition file
// gives it: name, value type, default, category, drop-down source and items,
// and alias targets onto properties of child components. One typed class per
// value type (TypedPropertyDefinition<T> over the value types of UIValue).
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Values/UIValue.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class SkuPropertyValue;

// A property of a child component: the child found by the dotted path under
// the component, and the property's name there.
struct PropertyAliasTarget
{
    Pelvane::AsciiString path;
    Pelvane::AsciiString property;

    // Splits the text at its last ".": path before, property after. A text
    // without "." gives an empty path (a target that is ignored wherever
    // targets are used) and the whole text as property.
    static PropertyAliasTarget Parse(const char* text);
};

template <typename T>
class TypedPropertyDefinition;

class PropertyDefinition
{
public:
    PropertyDefinition(const Pelvane::AsciiString& name, uint32_t typeId);
    virtual ~PropertyDefinition();

    PropertyDefinition(const PropertyDefinition&) = delete;
    PropertyDefinition& operator=(const PropertyDefinition&) = delete;

    // A new, empty per-SKU value of this type and name, owned by the caller.
    virtual SkuPropertyValue* CreateValue() const = 0;
    // The default in the type's text form.
    virtual void FormatDefault(Pelvane::AsciiString& out) const = 0;
    // default := the type's parse of text; has default := true.
    virtual void ParseDefault(const char* text) = 0;

    // Items: appends the type's parse of text; the count; default := the
    // first item (has default := true).
    virtual void AddItemFromText(const char* text) = 0;
    virtual uint32_t GetItemCount() const = 0;
    virtual void UseFirstItemAsDefault() = 0;

    const Pelvane::AsciiString& GetName() const { return name; }
    uint32_t GetType() const { return typeId; }
    bool HasDefault() const { return hasDefault == 1; }
    void SetHasDefault(bool value) { hasDefault = value ? 1 : 0; }
    const Pelvane::AsciiString& GetCategory() const { return category; }
    void SetCategory(const Pelvane::AsciiString& value) { category = value; }
    const Pelvane::AsciiString& GetDropDownSource() const { return dropDownSource; }
    void SetDropDownSource(const Pelvane::AsciiString& value) { dropDownSource = value; }
    const std::vector<PropertyAliasTarget>& GetAliasTargets() const { return aliasTargets; }
    void AddAliasTarget(const PropertyAliasTarget& target) { aliasTargets.push_back(target); }

    // This definition as the typed class of T, or null when its type id
    // is another.
    template <typename T>
    TypedPropertyDefinition<T>* AsType()
    {
        return typeId == UIValueTraits<T>::kTypeId ? static_cast<TypedPropertyDefinition<T>*>(this) : nullptr;
    }
    template <typename T>
    const TypedPropertyDefinition<T>* AsType() const
    {
        return typeId == UIValueTraits<T>::kTypeId ? static_cast<const TypedPropertyDefinition<T>*>(this) : nullptr;
    }

    // For the "fontnames" drop-down of a string definition: items := the
    // project's fonts, and when the project names a default font, default :=
    // it and has default := true. Definitions of other types are left alone.
    void FillFontNames();

    // A new typed definition of the id (1 to 8), or null for another id.
    static PropertyDefinition* Create(const Pelvane::AsciiString& name, uint32_t typeId);

protected:
    Pelvane::AsciiString name;
    uint32_t typeId;
    uint32_t hasDefault = 0;
    Pelvane::AsciiString category;
    Pelvane::AsciiString dropDownSource;
    std::vector<PropertyAliasTarget> aliasTargets;
};

template <typename T>
class TypedPropertyDefinition : public PropertyDefinition
{
public:
    using Traits = UIValueTraits<T>;
    using Value = T;

    explicit TypedPropertyDefinition(const Pelvane::AsciiString& propertyName)
        : PropertyDefinition(propertyName, Traits::kTypeId), defaultValue(Traits::Default())
    {
    }

    SkuPropertyValue* CreateValue() const override;
    void FormatDefault(Pelvane::AsciiString& out) const override { Traits::Format(out, defaultValue); }
    void ParseDefault(const char* text) override
    {
        defaultValue = Traits::Parse(text);
        hasDefault = 1;
    }
    void AddItemFromText(const char* text) override { items.push_back(Traits::Parse(text)); }
    uint32_t GetItemCount() const override { return static_cast<uint32_t>(items.size()); }
    void UseFirstItemAsDefault() override
    {
        if (items.empty())
            return;
        defaultValue = items.front();
        hasDefault = 1;
    }

    // Direct access: the game's start-up overrides a default in place.
    const Value& GetDefault() const { return defaultValue; }
    void SetDefault(const Value& value) { defaultValue = value; }
    std::vector<Value>& GetItems() { return items; }
    const std::vector<Value>& GetItems() const { return items; }

private:
    Value defaultValue;
    std::vector<Value> items;
};

using BoolPropertyDefinition = TypedPropertyDefinition<bool>;
using StringPropertyDefinition = TypedPropertyDefinition<Pelvane::AsciiString>;
using Vector3PropertyDefinition = TypedPropertyDefinition<Pelvane::Vector3>;
using Vector2PropertyDefinition = TypedPropertyDefinition<Pelvane::Vector2>;
using FloatPropertyDefinition = TypedPropertyDefinition<float>;
using RotationPropertyDefinition = TypedPropertyDefinition<UIRotation>;
using IntPropertyDefinition = TypedPropertyDefinition<int32_t>;
using ColourPropertyDefinition = TypedPropertyDefinition<Pelvane::Colour>;


} // namespace KestUI
