// The schema of one UI component type, read from the type's definition file
// (root path + "/components/" + type name + ".xml", the whole path lower-cased):
// its property definitions with types, defaults, drop-down items and alias
// targets; the type it extends; the child components every instance carries;
// the editor's prefabs; and property aliases onto child components.
//
// The UI manager owns one definition per type name and loads it on the first
// request (UIManager::GetComponentDefinition). A definition is marked as
// loading before its file is read, so a base chain or a nested component that
// leads back to the type meets the mark and is refused with a log instead of
// loading the file again without end.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Definitions/PropertyDefinition.h"

#include <cstdint>
#include <utility>
#include <vector>

class TiXmlElement;

namespace KestUI
{

class ComponentDescription;

// One "propertyAlias" record: the type's property bound to a child's.
struct PropertyAlias
{
    Pelvane::AsciiString propertyName;
    PropertyAliasTarget target;
};

class ComponentDefinition
{
public:
    ComponentDefinition();
    explicit ComponentDefinition(const char* name);
    ~ComponentDefinition();

    ComponentDefinition(const ComponentDefinition&) = delete;
    ComponentDefinition& operator=(const ComponentDefinition&) = delete;

    const Pelvane::AsciiString& GetName() const { return typeName; }
    void SetName(const Pelvane::AsciiString& name) { typeName = name; }
    // True once Load has begun: a type's file is read at most once, whether
    // or not it exists.
    bool IsLoaded() const { return loaded; }
    // True while the file is being read (set before reading, cleared after).
    bool IsLoading() const { return loading; }
    ComponentDefinition* GetBase() const { return base; }
    // Sets the base unless its chain leads back to this definition (logged);
    // false then.
    bool SetBase(ComponentDefinition* definition);

    // The path Load reads: the components folder (the manager's when none is
    // given) + type name + ".xml", lower-cased whole (A to Z only).
    Pelvane::AsciiString GetFilePath(const char* folder = nullptr) const;

    // Reads the type's file once, from the manager's components folder or
    // the one given. A missing or unreadable file leaves the definition empty
    // but loaded. True when the file was read now.
    bool Load(const char* folder = nullptr);
    // Reads a "componentDefinition" element; anything else reads nothing.
    void ReadXml(const TiXmlElement* element);

    // The first property definition named name (ASCII case ignored) walking
    // from this definition's last property to its first, then its base's the
    // same way, and so on. owner receives the definition that holds it (null
    // when none). Null when there is none.
    PropertyDefinition* FindPropertyDefinition(const Pelvane::AsciiString& name, ComponentDefinition** owner) const;
    // The same, only when its value type is T.
    template <typename T>
    TypedPropertyDefinition<T>* FindTypedPropertyDefinition(const Pelvane::AsciiString& name,
                                                            ComponentDefinition** owner) const
    {
        PropertyDefinition* found = FindPropertyDefinition(name, owner);
        return found != nullptr ? found->AsType<T>() : nullptr;
    }
    bool HasProperty(const Pelvane::AsciiString& name) const;
    // The type id of the property, 255 when there is none.
    uint32_t GetPropertyType(const Pelvane::AsciiString& name) const;

    // The default of the property of value type T: its own when it has one,
    // else the first default found through its alias targets (each target's
    // nested definition asked for the target's property, in order); the
    // type's default value otherwise, with found false. Never null.
    template <typename T>
    const T* GetDefault(const Pelvane::AsciiString& name, bool* found) const;

    // The definition of the nested component the dotted path names, looked
    // for in this definition's nested components, then in each base's.
    ComponentDefinition* FindNestedDefinition(const Pelvane::AsciiString& path) const;

    // Appends this definition's aliases, then its base's, and so on.
    void CollectPropertyAliases(std::vector<const PropertyAlias*>& out) const;

    const std::vector<PropertyDefinition*>& GetPropertyDefinitions() const { return propertyDefinitions; }
    const std::vector<ComponentDescription*>& GetNestedComponents() const { return nestedComponents; }
    const std::vector<ComponentDescription*>& GetEditorPrefabs() const { return editorPrefabs; }
    const std::vector<PropertyAlias>& GetPropertyAliases() const { return propertyAliases; }

private:
    void ReadPropertyDefinition(const TiXmlElement* element);
    void ReadBase(const TiXmlElement* element);
    // Whether definition's base chain (itself included) reaches this one.
    bool LeadsBackHere(const ComponentDefinition* definition) const;
    void ReadNestedComponent(const TiXmlElement* element, std::vector<ComponentDescription*>& list,
                             uint32_t builtInFlag);
    // (definition, property name) pairs on the way of one default lookup.
    using DefaultWalk = std::vector<std::pair<const ComponentDefinition*, Pelvane::AsciiString>>;
    const PropertyDefinition* FindDefaultOwner(const Pelvane::AsciiString& name, uint32_t typeId,
                                               DefaultWalk& visiting) const;

    Pelvane::AsciiString typeName;
    std::vector<PropertyDefinition*> propertyDefinitions;
    ComponentDefinition* base = nullptr;
    bool loaded = false;
    bool loading = false;
    std::vector<ComponentDescription*> nestedComponents;
    std::vector<ComponentDescription*> editorPrefabs;
    std::vector<PropertyAlias> propertyAliases;
};

// Walks the property definitions of a definition chain: from the last
// property of the definition to its first, then its base's, and so on. The
// end is (null, -1).
class PropertyDefinitionCursor
{
public:
    explicit PropertyDefinitionCursor(const ComponentDefinition* definition);

    void Advance();
    bool AtEnd() const { return owner == nullptr; }
    PropertyDefinition* GetProperty() const;
    ComponentDefinition* GetOwner() const { return const_cast<ComponentDefinition*>(owner); }
    int32_t GetIndex() const { return index; }

private:
    // Moves from definition on to the first definition (itself included)
    // that has property definitions, at its last one.
    void Settle(const ComponentDefinition* definition);

    const ComponentDefinition* owner = nullptr;
    int32_t index = -1;
};

template <typename T>
const T* ComponentDefinition::GetDefault(const Pelvane::AsciiString& name, bool* found) const
{
    DefaultWalk visiting;
    const PropertyDefinition* owner = FindDefaultOwner(name, UIValueTraits<T>::kTypeId, visiting);
    if (found != nullptr)
        *found = owner != nullptr;
    if (owner == nullptr)
        return &UIValueTraits<T>::Default();
    return &static_cast<const TypedPropertyDefinition<T>*>(owner)->GetDefault();
}

} // namespace KestUI
