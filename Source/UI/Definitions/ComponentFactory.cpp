// The component factory: type registration, definitions, prototypes and the
// building of components and component trees from description nodes.
//
// Every type is made once by its creator (or the creator of its nearest base
// definition that has one), receives its definition and is kept as the
// type's prototype; every component of the type is a clone of it.
#include "Core/Log.h"
#include "Core/VersionNumber.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

#include <algorithm>

namespace KestUI
{

namespace
{

// A root child's "screenPriority"; 0 for a child without one.
int32_t GetScreenPriority(const Component& component)
{
    const ComponentProperty* property = component.FindProperty(Pelvane::AsciiString("screenPriority"));
    if (property == nullptr || property->GetType() != UIValueTraits<int32_t>::kTypeId)
        return 0;
    return static_cast<const TypedComponentProperty<int32_t>*>(property)->GetValue();
}

// A component's string property of that name; empty when it has none.
Pelvane::AsciiString GetStringValue(const Component& component, const char* name)
{
    const ComponentProperty* property = component.FindProperty(Pelvane::AsciiString(name));
    if (property == nullptr || property->GetType() != UIValueTraits<Pelvane::AsciiString>::kTypeId)
        return Pelvane::AsciiString();
    return static_cast<const TypedComponentProperty<Pelvane::AsciiString>*>(property)->GetValue();
}

} // namespace

ComponentDefinition* UIManager::RegisterComponentType(const char* typeName, ComponentCreator* creator)
{
    if (typeName == nullptr || typeName[0] == '\0')
        return nullptr;
    const Pelvane::AsciiString name(typeName);
    // The first creator of a name stays. A name entered without a creator
    // (a type described before its class registered) takes the first real one.
    auto [entry, added] = creators.try_emplace(name, creator);
    if (!added && entry->second == nullptr)
        entry->second = creator;

    auto found = definitions.find(name);
    if (found == definitions.end())
        found = definitions.emplace(name, new ComponentDefinition(typeName)).first;
    return found->second;
}

ComponentDefinition* UIManager::GetComponentDefinition(const char* typeName)
{
    ComponentDefinition* definition = FindComponentDefinition(typeName);
    if (definition == nullptr)
        definition = RegisterComponentType(typeName, nullptr);
    if (definition != nullptr && !definition->IsLoaded())
        definition->Load(GetComponentsFolder().CStr());
    return definition;
}

ComponentDefinition* UIManager::FindComponentDefinition(const char* typeName) const
{
    if (typeName == nullptr)
        return nullptr;
    auto found = definitions.find(Pelvane::AsciiString(typeName));
    return found != definitions.end() ? found->second : nullptr;
}

Component* UIManager::FindPrototype(const char* typeName) const
{
    if (typeName == nullptr)
        return nullptr;
    auto found = prototypes.find(Pelvane::AsciiString(typeName));
    return found != prototypes.end() ? found->second : nullptr;
}

ComponentCreator* UIManager::GetCreatorForDefinition(const char* typeName) const
{
    if (typeName == nullptr)
        return nullptr;
    auto found = creators.find(Pelvane::AsciiString(typeName));
    if (found != creators.end() && found->second != nullptr)
        return found->second;
    return GetCreatorForDefinition(FindComponentDefinition(typeName));
}

ComponentCreator* UIManager::GetCreatorForDefinition(const ComponentDefinition* definition) const
{
    // Each step goes one base further; a chain longer than the number of
    // definitions has a cycle and serves nothing.
    size_t steps = definitions.size() + 1;
    for (; definition != nullptr && steps > 0; --steps)
    {
        auto found = creators.find(definition->GetName());
        if (found != creators.end() && found->second != nullptr)
            return found->second;
        const ComponentDefinition* base = definition->GetBase();
        if (base == nullptr)
            break;
        // The definition registered under the base's name, when there is one.
        const ComponentDefinition* registered = FindComponentDefinition(base->GetName().CStr());
        definition = registered != nullptr ? registered : base;
    }
    return nullptr;
}

Component* UIManager::CreateByType(const char* typeName)
{
    if (typeName == nullptr || typeName[0] == '\0')
    {
        PELVANE_LOG_ERROR("UIManager: a component without a type name cannot be created");
        return nullptr;
    }
    Component* prototype = FindPrototype(typeName);
    if (prototype == nullptr)
    {
        ComponentDefinition* definition = GetComponentDefinition(typeName);
        ComponentCreator* creator = GetCreatorForDefinition(definition);
        if (creator == nullptr)
        {
            PELVANE_LOG_ERROR("UIManager: no creator serves the component type \"%s\" or its bases", typeName);
            return nullptr;
        }
        // A type whose prefab children lead back to it would build its
        // prototype without end.
        const Pelvane::AsciiString name(typeName);
        if (std::find(prototypesBuilding.begin(), prototypesBuilding.end(), name) != prototypesBuilding.end())
        {
            PELVANE_LOG_ERROR("UIManager: the component type \"%s\" contains itself; refused", typeName);
            return nullptr;
        }
        prototype = creator->Create();
        if (prototype == nullptr)
        {
            PELVANE_LOG_ERROR("UIManager: the creator of \"%s\" made nothing", typeName);
            return nullptr;
        }
        prototypesBuilding.push_back(name);
        prototype->ApplyDefinition(definition);
        prototypesBuilding.pop_back();
        prototypes[name] = prototype;
    }
    return prototype->Clone();
}

Component* UIManager::CreateComponent(Component* parent, const ComponentType& type, const char* name)
{
    ComponentDescription node;
    node.SetTypeName(type.GetName().CStr());
    node.SetName(name != nullptr ? name : "");
    Component* component = CreateFromDescription(parent, &node);
    if (component != nullptr && parent != nullptr && parent->IsLoaded())
        component->FinishLoading();
    return component;
}

Component* UIManager::CreateFromDescription(Component* parent, ComponentDescription* node)
{
    if (node == nullptr)
        return nullptr;
    node->SetBuiltIn(true);
    return BuildFromDescription(parent, node);
}

Component* UIManager::BuildFromDescription(Component* parent, ComponentDescription* node)
{
    if (node == nullptr)
        return nullptr;
    Component* component = CreateByType(node->GetTypeName().CStr());
    if (component == nullptr)
        return nullptr;

    OnBeforeBuildRename(component);
    component->SetName(node->GetName());
    OnAfterBuildRename(component);

    // Children are built and attached before the component takes its own
    // values.
    for (ComponentDescription* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        BuildFromDescription(component, child);

    component->SetDescription(node);
    component->ApplyDescription(false, true);
    component->OnDescriptionApplied();
    component->SetDescription(nullptr);

    if (parent == nullptr)
        return component;
    if (parent != root || !component->IsOfType(&ComponentTypes::ComponentScreen))
    {
        parent->AddChild(component);
        return component;
    }

    // A screen under the root.
    static_cast<ComponentScreen*>(component)->SetVersion(GetScreenVersion(*node));

    const int32_t priority = GetScreenPriority(*component);
    uint32_t index = 0;
    bool inserted = false;
    for (ComponentChildIterator it(*root); !it.IsDone(); it.Next(), ++index)
    {
        if (GetScreenPriority(*it.Get()) > priority)
        {
            root->InsertChild(component, index);
            inserted = true;
            break;
        }
    }
    if (!inserted)
        root->AddChild(component);

    const Pelvane::AsciiString table = GetStringValue(*component, "stringtable");
    if (!table.IsEmpty())
        LoadStringTable(table.CStr());
    return component;
}

Pelvane::VersionNumber UIManager::GetScreenVersion(const ComponentDescription& node) const
{
    Pelvane::VersionNumber version;
    if (node.GetVersion().IsEmpty() || !Pelvane::VersionNumber::Parse(node.GetVersion().CStr(), version))
        return defaultScreenVersion;
    return version;
}

Component* UIManager::CreateComponentTree(Component* parent, ComponentDescription* node)
{
    Component* component = CreateFromDescription(parent, node);
    if (component != nullptr && component->IsOfType(&ComponentTypes::ComponentScreen))
        return component;
    // Not a screen: an attached component stays with its parent; an
    // unattached one would be lost, so it goes.
    if (component != nullptr && parent == nullptr)
        delete component;
    return nullptr;
}

} // namespace KestUI
