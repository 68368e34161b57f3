// The loaded, not yet built form of one component: its type name, its name,
// its flags, a screen's version text and its children. The UI manager turns a
// tree of these into components (UIManager::CreateFromDescription).
//
// A node owns its children: deleting it deletes its subtree. It is not
// detached from its parent by its destruction; detach it first when the
// parent lives on.
#pragma once

#include "Core/AsciiString.h"

#include <cstdint>

namespace KestUI
{

class ComponentDefinition;

class ComponentDescription
{
public:
    ComponentDescription() = default;
    ~ComponentDescription();

    ComponentDescription(const ComponentDescription&) = delete;
    ComponentDescription& operator=(const ComponentDescription&) = delete;

    // A fresh node of type "ComponentScreen".
    static ComponentDescription* CreateScreen();

    const Pelvane::AsciiString& GetTypeName() const { return typeName; }
    // Stores the name, then RefreshType.
    void SetTypeName(const char* name);
    // The screen flag and the definition follow the type name; an empty name
    // has no definition.
    void RefreshType();

    const Pelvane::AsciiString& GetName() const { return name; }
    void SetName(const char* text) { name = text; }

    const Pelvane::AsciiString& GetVersion() const { return version; }
    void SetVersion(const char* text) { version = text; }

    bool IsBuiltIn() const { return builtIn != 0; }
    void SetBuiltIn(bool value) { builtIn = value ? 1 : 0; }
    bool IsScreen() const { return screen != 0; }
    bool IsSerialisable() const { return serialisable != 0; }
    void SetSerialisable(bool value) { serialisable = value ? 1 : 0; }

    // The type's definition, not owned; null while the type name is empty.
    ComponentDefinition* GetDefinition() const { return definition; }

    ComponentDescription* GetParent() const { return parent; }
    ComponentDescription* GetFirstChild() const { return firstChild; }
    ComponentDescription* GetLastChild() const { return lastChild; }
    ComponentDescription* GetNextSibling() const { return next; }
    ComponentDescription* GetPreviousSibling() const { return previous; }

    // Appends child (which must not be linked elsewhere) to parent's children.
    static void AppendChild(ComponentDescription& parent, ComponentDescription& child);
    // Unlinks this node from its parent and siblings; it stays alive.
    void Detach();
    // Deletes every child, first to last.
    void DeleteChildren();

private:
    ComponentDescription* parent = nullptr;
    ComponentDescription* previous = nullptr;
    ComponentDescription* next = nullptr;
    ComponentDescription* firstChild = nullptr;
    ComponentDescription* lastChild = nullptr;
    Pelvane::AsciiString typeName;
    Pelvane::AsciiString name;
    uint32_t builtIn = 0;
    uint32_t screen = 0;
    Pelvane::AsciiString version;
    uint32_t serialisable = 1;
    ComponentDefinition* definition = nullptr;
};

} // namespace KestUI
