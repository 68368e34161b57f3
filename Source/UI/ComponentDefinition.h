// What the factory knows about one component type beyond its class: its type
// name, the definition it derives from, and whether it has been loaded.
//
// Definition files are not read yet: loading a definition only marks it
// loaded, so every type keeps an empty definition with no base and is made by
// the creator registered under its own name.
#pragma once

#include "Core/AsciiString.h"

namespace KestUI
{

class ComponentDefinition
{
public:
    explicit ComponentDefinition(const char* typeName) : name(typeName) {}

    ComponentDefinition(const ComponentDefinition&) = delete;
    ComponentDefinition& operator=(const ComponentDefinition&) = delete;

    const Pelvane::AsciiString& GetName() const { return name; }
    void SetName(const char* typeName) { name = typeName; }

    // The definition this type derives from; null for none. Not owned.
    ComponentDefinition* GetBase() const { return base; }
    void SetBase(ComponentDefinition* definition) { base = definition; }

    bool IsLoaded() const { return loaded; }
    // Reads the type's definition file from folder + type name + ".xml".
    // Until definition files are read this only marks the definition loaded.
    bool Load(const char* folder);

private:
    Pelvane::AsciiString name;
    ComponentDefinition* base = nullptr;
    bool loaded = false;
};

} // namespace KestUI
