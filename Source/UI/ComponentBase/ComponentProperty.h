// The named, typed properties of UI components ("enabled", "position",
// "text" ...) and the per-type lists that hold them.
//
// A property may be bound to a source property of the same type (usually a
// property of an ancestor component): it then follows the source. The end of
// a property's binding chain is its root; the value that counts is always
// the root's, and a bound property's own value is a copy the root keeps up
// to date. Setting any property of a chain sets the root, notifies the
// root's component, then refreshes the dependents depth first in the order
// in which they were bound, notifying each component whose copy changed.
//
// Rules a caller keeps: main thread only; a property belongs to exactly one
// list, which owns and deletes it. Binding that would close a cycle (a
// property bound, directly or through others, to itself) is refused.
// Destroying a property unlinks it from its source and detaches the
// properties bound to it (they keep their current value and become roots).
#pragma once

#include "UI/Values/UIValue.h"

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class Component;
class ComponentProperty;
class ComponentPropertyList;

// A bound property's link to its source.
struct ComponentPropertyLink
{
    Component* owner = nullptr; // the component that owns the source
    ComponentProperty* source = nullptr;
};

class ComponentProperty
{
public:
    virtual ~ComponentProperty();

    ComponentProperty(const ComponentProperty&) = delete;
    ComponentProperty& operator=(const ComponentProperty&) = delete;

    // UIPT_bool ... UIPT_colour.
    uint32_t GetType() const { return m_typeId; }
    const Pelvane::AsciiString& GetName() const { return m_name; }
    // Position in the owning list; -1 until added.
    int32_t GetIndex() const { return m_index; }
    ComponentPropertyList* GetOwnerList() const { return m_ownerList; }
    // The component of the owning list; null without a list or owner.
    Component* GetOwnerComponent() const;

    // --- Text forms and reset support.
    // Formats the value that counts (the root's).
    virtual void ToString(Pelvane::AsciiString& out) const = 0;
    // Parses the text with the type's parser and sets the result.
    virtual void FromString(const char* text) = 0;
    // Reset value := the root's value.
    virtual void StoreResetValue() = 0;
    // Sets the root's reset value.
    virtual void RestoreResetValue() = 0;

    // --- Binding.
    // Makes this property follow source, a property of owner. Nothing is
    // copied and nobody is notified: give the source the starting value
    // first. Refused (false, logged) for a null source, a source of another
    // type, or one whose chain leads back to this property.
    bool BindTo(Component* owner, ComponentProperty* source);
    // Leaves the source; the property keeps its current value.
    void Unbind();

    bool IsBound() const { return m_link != nullptr; }
    // The link to the source; null while not bound.
    const ComponentPropertyLink* GetSourceLink() const { return m_link; }
    ComponentProperty* GetSource() const { return m_link != nullptr ? m_link->source : nullptr; }
    // The end of the binding chain (this property when it is not bound).
    ComponentProperty* GetRoot();
    const ComponentProperty* GetRoot() const;
    // The properties bound to this one, in the order they were bound.
    const std::vector<ComponentProperty*>& GetDependents() const { return m_dependents; }

    // Brings this property's copy up to the root's value (notifying its
    // component when it changed), then refreshes its own dependents.
    void Refresh();

protected:
    explicit ComponentProperty(uint32_t typeId) : m_typeId(typeId) {}

    // Copies the root's value into this property's own value when they
    // differ; true when it did.
    virtual bool CopyRootValue() = 0;

    // Calls the owning component's property-changed handler with this
    // property, when there is a list with an owner.
    void NotifyOwner();
    // Refreshes every dependent, in order.
    void RefreshDependents();

private:
    friend class ComponentPropertyList;

    void RemoveDependent(ComponentProperty* dependent);

    uint32_t m_typeId = UIPT_Invalid;
    Pelvane::AsciiString m_name;
    int32_t m_index = -1;
    ComponentPropertyList* m_ownerList = nullptr;
    ComponentPropertyLink* m_link = nullptr; // owned
    std::vector<ComponentProperty*> m_dependents;
};

// A property holding a value of type T: bool, AsciiString, Vector3, Vector2,
// float, UIRotation, int32_t or Colour.
template <typename T>
class TypedComponentProperty final : public ComponentProperty
{
public:
    using ValueType = T;
    using Traits = UIValueTraits<T>;

    TypedComponentProperty()
        : ComponentProperty(Traits::kTypeId), m_value(Traits::Default()), m_resetValue(Traits::Default())
    {
    }

    // The root's value.
    const T& GetValue() const { return Root()->m_value; }
    // This property's own copy: the root's value once refreshed (binding
    // copies nothing, so it may lag until the source is next set).
    const T& GetOwnValue() const { return m_value; }
    const T& GetResetValue() const { return m_resetValue; }

    // Stores the value in the root when it differs from the root's (then
    // notifies the root's component), and in any case refreshes the root's
    // dependents.
    void SetValue(const T& value)
    {
        TypedComponentProperty* root = Root();
        if (!Traits::Equal(root->m_value, value))
        {
            root->m_value = value;
            root->NotifyOwner();
        }
        root->RefreshDependents();
    }

    void ToString(Pelvane::AsciiString& out) const override { Traits::Format(out, GetValue()); }
    void FromString(const char* text) override { SetValue(Traits::Parse(text)); }
    void StoreResetValue() override { m_resetValue = GetValue(); }
    void RestoreResetValue() override { SetValue(T(Root()->m_resetValue)); }

protected:
    bool CopyRootValue() override
    {
        const TypedComponentProperty* root = Root();
        if (root == this || Traits::Equal(m_value, root->m_value))
            return false;
        m_value = root->m_value;
        return true;
    }

private:
    // Binding accepts only sources of the same type id, so every property of
    // the chain is of this class.
    TypedComponentProperty* Root() { return static_cast<TypedComponentProperty*>(GetRoot()); }
    const TypedComponentProperty* Root() const { return static_cast<const TypedComponentProperty*>(GetRoot()); }

    T m_value;
    T m_resetValue;
};

using BoolProperty = TypedComponentProperty<bool>;
using StringProperty = TypedComponentProperty<Pelvane::AsciiString>;
using Vector3Property = TypedComponentProperty<Pelvane::Vector3>;
using Vector2Property = TypedComponentProperty<Pelvane::Vector2>;
using FloatProperty = TypedComponentProperty<float>;
using RotationProperty = TypedComponentProperty<UIRotation>;
using IntProperty = TypedComponentProperty<int32_t>;
using ColourProperty = TypedComponentProperty<Pelvane::Colour>;

// The properties of one value type of one component, in the order of
// addition. Owns its properties. A component builds its eight lists with
// capacity 8 each.
class ComponentPropertyList
{
public:
    static constexpr uint32_t kDefaultCapacity = 8;

    ComponentPropertyList() = default;
    ComponentPropertyList(Component* owner, uint32_t typeId, uint32_t capacity = kDefaultCapacity);
    ~ComponentPropertyList();

    ComponentPropertyList(const ComponentPropertyList&) = delete;
    ComponentPropertyList& operator=(const ComponentPropertyList&) = delete;

    // Sets the owner (may be null) and the value type (with its name).
    void SetOwner(Component* owner) { m_owner = owner; }
    void SetType(uint32_t typeId);

    Component* GetOwner() const { return m_owner; }
    bool HasOwner() const { return m_owner != nullptr; }
    uint32_t GetType() const { return m_typeId; }
    // The type's first name: "bool", "string" ...
    const Pelvane::AsciiString& GetTypeName() const { return m_typeName; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_properties.size()); }
    uint32_t GetCapacity() const { return m_capacity; }
    // Null for an index out of range.
    ComponentProperty* At(uint32_t index) const;

    // Linear search; names compared without regard to ASCII case.
    bool FindIndex(const char* name, uint32_t& index) const;
    ComponentProperty* Find(const char* name) const;

    // Grows to hold at least n properties: the new capacity is the larger
    // of 1 + capacity * 3 / 2 and n (so 8 grows to 13, then 20).
    void Reserve(uint32_t n);

    // The property of that name (in any letter case), its value untouched;
    // else a new one with the default as value and reset value. Nobody is
    // notified. Null (logged) when T is not the list's type.
    template <typename T>
    TypedComponentProperty<T>* GetOrAdd(const char* name, const T& defaultValue);
    // The same with the type's default, for callers that know the type only
    // by the list's id. Null (logged) for a list without a valid type.
    ComponentProperty* GetOrAddDefault(const char* name);

    // Calls the owner's property-changed handler with the property; nothing
    // without an owner.
    void NotifyOwner(ComponentProperty* property);

private:
    template <typename T>
    TypedComponentProperty<T>* Add(const char* name, const T& defaultValue);
    // Logs a request for a property of another type than the list's.
    bool CheckType(uint32_t typeId, const char* name) const;

    Component* m_owner = nullptr;
    Pelvane::AsciiString m_typeName;
    uint32_t m_capacity = kDefaultCapacity;
    uint32_t m_typeId = UIPT_Invalid;
    std::vector<ComponentProperty*> m_properties; // owned
};

template <typename T>
TypedComponentProperty<T>* ComponentPropertyList::GetOrAdd(const char* name, const T& defaultValue)
{
    if (!CheckType(UIValueTraits<T>::kTypeId, name))
        return nullptr;
    uint32_t index = 0;
    if (FindIndex(name, index))
        return static_cast<TypedComponentProperty<T>*>(m_properties[index]);
    return Add(name, defaultValue);
}

template <typename T>
TypedComponentProperty<T>* ComponentPropertyList::Add(const char* name, const T& defaultValue)
{
    Reserve(GetCount() + 1);
    auto* property = new TypedComponentProperty<T>();
    property->m_name = name != nullptr ? name : "";
    property->SetValue(defaultValue); // no list yet: nobody is notified
    property->m_index = static_cast<int32_t>(GetCount());
    property->StoreResetValue();
    property->m_ownerList = this;
    m_properties.push_back(property);
    return property;
}

} // namespace KestUI
