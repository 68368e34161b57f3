// ComponentDefinition: loading and reading a definition file, the lookups
// down the base chain, nested definitions and default resolution.
#include "UI/Definitions/ComponentDefinition.h"

#include "Core/Log.h"
#include "Core/Strings/StringUtils.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/File.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIXmlUtil.h"

namespace KestUI
{

namespace
{

// Whether a node of the tree is of a type whose definition is being read
// right now: such a node leads back into a definition still on the loading
// chain, and every instance built from it would build itself again.
const ComponentDescription* FindLoadingType(const ComponentDescription* node)
{
    // The node is tested before its children, so a hit is the outermost loading type on its
    // branch. A node without a definition is passed over, but its children are still searched.
    if (node->GetDefinition() != nullptr && node->GetDefinition()->IsLoading())
        return node;
    for (const ComponentDescription* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (const ComponentDescription* found = FindLoadingType(child))
            return found;
    return nullptr;
}

} // namespace

ComponentDefinition::ComponentDefinition() = default;

ComponentDefinition::ComponentDefinition(const char* name) : typeName(name) {}

// The property definitions and both component lists are owned here. The base is only referenced,
// because the UI manager owns the definitions.
ComponentDefinition::~ComponentDefinition()
{
    for (PropertyDefinition* property : propertyDefinitions)
        delete property;
    for (ComponentDescription* node : nestedComponents)
        delete node;
    for (ComponentDescription* node : editorPrefabs)
        delete node;
}

Pelvane::AsciiString ComponentDefinition::GetFilePath(const char* folder) const
{
    // No separator is added, so the folder must end with one: "UI/Components/" and type "Button"
    // give "ui/components/button.xml".
    Pelvane::AsciiString path = folder != nullptr ? Pelvane::AsciiString(folder)
                                                  : UIManager::GetInstance().GetComponentsFolder();
    path.Append(typeName);
    path.Append(".xml");
    return path.ToLower();
}

bool ComponentDefinition::Load(const char* folder)
{
    // False on a repeated call means that nothing was read now, not that the definition is
    // unusable. Only a call made during the reading is logged.
    if (loaded)
    {
        if (loading)
            PELVANE_LOG_WARNING("UI definition of \"%s\" asked for while it is being read: a cycle, refused",
                                typeName.CStr());
        return false;
    }
    // Marked before reading: whatever the file leads to meets the mark
    // instead of reading the file again.
    loaded = true;
    loading = true;
    const Pelvane::AsciiString path = GetFilePath(folder);
    bool read = false;
    if (Pelvane::File::Exists(path.CStr()))
    {
        TiXmlDocument document;
        read = Pelvane::XmlFile::Load(document, path.CStr());
        // The document is gone at the end of this block, so whatever ReadXml keeps must not point
        // into it.
        if (read)
            ReadXml(document.FirstChildElement());
    }
    // Reached whether or not the file was read. A mark left standing would make FindLoadingType
    // refuse this type wherever it is nested later.
    loading = false;
    return read;
}

void ComponentDefinition::ReadXml(const TiXmlElement* element)
{
    if (!XmlNameIs(element, "componentDefinition"))
        return;
    // The base is set before any child element is read, so it is already in place while the nested
    // components are built.
    ReadBase(element);
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (XmlNameIs(child, "propertyDefinition"))
        {
            ReadPropertyDefinition(child);
        }
        else if (XmlNameIs(child, "propertyAlias"))
        {
            const char* propertyName = XmlNonEmptyAttribute(child, "propertyName");
            const char* target = XmlNonEmptyAttribute(child, "target");
            // An alias lacking either attribute is skipped without a log.
            if (propertyName != nullptr && target != nullptr)
                propertyAliases.push_back({propertyName, PropertyAliasTarget::Parse(target)});
        }
        else if (XmlNameIs(child, "component"))
        {
            // The flag 1 marks the children as built in and turns on the cycle check in
            // ReadNestedComponent; the prefabs below pass 0 and go without it.
            ReadNestedComponent(child, nestedComponents, 1);
        }
        else if (XmlNameIs(child, "editorPrefabs"))
        {
            for (const TiXmlElement* prefab = child->FirstChildElement(); prefab != nullptr;
                 prefab = prefab->NextSiblingElement())
                if (XmlNameIs(prefab, "component"))
                    ReadNestedComponent(prefab, editorPrefabs, 0);
        }
    }
}

void ComponentDefinition::ReadBase(const TiXmlElement* element)
{
    const char* baseName = XmlNonEmptyAttribute(element, "baseDefinition");
    if (baseName == nullptr)
        return;
    // The manager loads a type on its first request, so this call may read the base's whole file,
    // and its bases in turn, before it returns.
    ComponentDefinition* candidate = UIManager::GetInstance().GetComponentDefinition(baseName);
    if (LeadsBackHere(candidate))
    {
        XmlWarning(element, "base definition \"%s\" of \"%s\" leads back to it: a cycle, not set", baseName,
                   typeName.CStr());
        return;
    }
    base = candidate;
}

// Follows the base links from definition until it meets this object or the end. With A extending
// B, B.SetBase(A) visits A, then B, and is refused; a type C outside that chain visits A and B,
// reaches null and is accepted. ReadBase and SetBase both ask here before assigning base, which
// keeps every chain free of cycles and lets the walks over it end.
bool ComponentDefinition::LeadsBackHere(const ComponentDefinition* definition) const
{
    for (const ComponentDefinition* link = definition; link != nullptr; link = link->base)
        if (link == this)
            return true;
    return false;
}

bool ComponentDefinition::SetBase(ComponentDefinition* definition)
{
    if (LeadsBackHere(definition))
    {
        // definition is not null here: LeadsBackHere is false for null, so a null argument goes on
        // to clear the base.
        PELVANE_LOG_WARNING("UI definition \"%s\": the base chain through \"%s\" leads back to it, refused",
                            typeName.CStr(), definition->typeName.CStr());
        return false;
    }
    base = definition;
    return true;
}

void ComponentDefinition::ReadNestedComponent(const TiXmlElement* element, std::vector<ComponentDescription*>& list,
                                              uint32_t builtInFlag)
{
    // The node belongs to this function until it is pushed onto the list, whose destructor loop
    // then frees it.
    ComponentDescription* node = new ComponentDescription();
    node->ReadXml(element, builtInFlag);
    // Editor prefabs are never built into instances, so only built-in
    // children can close a cycle.
    const ComponentDescription* loop = builtInFlag != 0 ? FindLoadingType(node) : nullptr;
    // The cycle is cut where it closes. If reading A leads to reading B, and B nests an A, that
    // node finds A still loading and is dropped from B; back in A, B has finished loading and its
    // node is kept.
    if (loop != nullptr)
    {
        XmlWarning(element, "nested component of \"%s\" leads back to type \"%s\": a cycle, refused", typeName.CStr(),
                   loop->GetTypeName().CStr());
        // Deleted only after the warning, since loop points into this node's tree.
        delete node;
        return;
    }
    list.push_back(node);
}

void ComponentDefinition::ReadPropertyDefinition(const TiXmlElement* element)
{
    const char* name = XmlNonEmptyAttribute(element, "name");
    // A property without a name, or named "id" in any letter case, is ignored, as is one for which
    // Create returns null.
    if (name == nullptr || Pelvane::StrCompareNoCase(name, "id") == 0)
        return;
    const uint32_t typeId = UIValue::PropertyTypeFromName(XmlNonEmptyAttribute(element, "type"));
    PropertyDefinition* property = PropertyDefinition::Create(name, typeId);
    if (property == nullptr)
        return;

    // The default is parsed before the items are read, because the item loop asks HasDefault to
    // decide whether an item matches it. The raw text is kept for that comparison.
    const char* defaultText = XmlNonEmptyAttribute(element, "default");
    if (defaultText != nullptr)
        property->ParseDefault(defaultText);
    property->SetCategory(XmlAttributeOrEmpty(element, "category"));
    property->SetDropDownSource(XmlAttributeOrEmpty(element, "dropDownSource"));

    // Whether the default is one of the items. Under "fontnames" any default
    // the definition has counts as one.
    bool defaultIsItem = false;
    if (Pelvane::StrCompareNoCase(property->GetDropDownSource().CStr(), "fontnames") == 0)
    {
        property->FillFontNames();
        defaultIsItem = property->HasDefault();
    }

    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (XmlNameIs(child, "item"))
        {
            const char* text = child->GetText();
            if (text == nullptr || text[0] == '\0')
                continue;
            property->AddItemFromText(text);
            // Texts are compared, not values: "3" is not the item "3.0".
            if (property->HasDefault() && defaultText != nullptr && Pelvane::StrCompareNoCase(text, defaultText) == 0)
                defaultIsItem = true;
        }
        else if (XmlNameIs(child, "alias"))
        {
            if (const char* target = XmlNonEmptyAttribute(child, "target"))
                property->AddAliasTarget(PropertyAliasTarget::Parse(target));
        }
    }
    // A default that matches no item gives way to the first item: default "5" with items "1" and
    // "2" becomes "1", while items "1" and "5" leave it at "5". A property with items and no
    // default also gets the first item. Without items the default stays as parsed.
    if (!defaultIsItem && property->GetItemCount() != 0)
        property->UseFirstItemAsDefault();
    // A repeated name is appended, not merged. Lookups walk from the last property back, so the
    // later definition wins.
    propertyDefinitions.push_back(property);
}

// The cursor's order makes a type's own property hide one of the same name in its base. With
// "width", "height" and "Width" declared in that order, asking for "WIDTH" returns the third.
PropertyDefinition* ComponentDefinition::FindPropertyDefinition(const Pelvane::AsciiString& name,
                                                                ComponentDefinition** owner) const
{
    for (PropertyDefinitionCursor cursor(this); !cursor.AtEnd(); cursor.Advance())
    {
        PropertyDefinition* property = cursor.GetProperty();
        if (Pelvane::AsciiString::CompareNoCase(property->GetName(), name) == 0)
        {
            if (owner != nullptr)
                *owner = cursor.GetOwner();
            return property;
        }
    }
    if (owner != nullptr)
        *owner = nullptr;
    return nullptr;
}

bool ComponentDefinition::HasProperty(const Pelvane::AsciiString& name) const
{
    return FindPropertyDefinition(name, nullptr) != nullptr;
}

uint32_t ComponentDefinition::GetPropertyType(const Pelvane::AsciiString& name) const
{
    const PropertyDefinition* property = FindPropertyDefinition(name, nullptr);
    return property != nullptr ? property->GetType() : static_cast<uint32_t>(UIPT_Invalid);
}

ComponentDefinition* ComponentDefinition::FindNestedDefinition(const Pelvane::AsciiString& path) const
{
    for (const ComponentDefinition* definition = this; definition != nullptr; definition = definition->base)
    {
        // The first node that matches ends the search, even if its definition is null, so a type's
        // own child hides a base's child at the same path.
        if (const ComponentDescription* node = FindDescriptionByPath(path.CStr(), definition->nestedComponents))
            return node->GetDefinition();
    }
    return nullptr;
}

// out is not cleared first, and aliases of the same property are all kept, those of the most
// derived type ahead. The pointers lead into the definitions' own vectors and are good only while
// those vectors stay unchanged.
void ComponentDefinition::CollectPropertyAliases(std::vector<const PropertyAlias*>& out) const
{
    for (const ComponentDefinition* definition = this; definition != nullptr; definition = definition->base)
        for (const PropertyAlias& alias : definition->propertyAliases)
            out.push_back(&alias);
}

// Finds the property whose default answers for name, going through child components when the
// property has none itself. If "color" has no default but an alias target with path "header" and
// property "tint", the nested definition at "header" is asked for "tint" in the same way. visiting
// holds the steps that led here, so that aliases running in a circle end the search.
const PropertyDefinition* ComponentDefinition::FindDefaultOwner(const Pelvane::AsciiString& name, uint32_t typeId,
                                                                DefaultWalk& visiting) const
{
    for (const auto& step : visiting)
    {
        // Both the definition and the name must match: one type may be passed twice for two
        // different properties.
        if (step.first == this && Pelvane::AsciiString::CompareNoCase(step.second, name) == 0)
        {
            PELVANE_LOG_WARNING("UI definition \"%s\": the default of \"%s\" leads back to itself through its "
                                "aliases; no default",
                                typeName.CStr(), name.CStr());
            return nullptr;
        }
    }
    const PropertyDefinition* property = FindPropertyDefinition(name, nullptr);
    // The type must agree at every step, because GetDefault casts the result to the typed
    // definition without checking again.
    if (property == nullptr || property->GetType() != typeId)
        return nullptr;
    if (property->HasDefault())
        return property;
    visiting.emplace_back(this, name);
    for (const PropertyAliasTarget& target : property->GetAliasTargets())
    {
        // A target with an empty path names no child component, so there is no nested definition
        // to ask.
        if (target.path.IsEmpty())
            continue;
        const ComponentDefinition* child = FindNestedDefinition(target.path);
        if (child == nullptr)
            continue;
        if (const PropertyDefinition* found = child->FindDefaultOwner(target.property, typeId, visiting))
            return found;
    }
    // Removed on the way back, so visiting holds the current route only. Two aliases that reach
    // the same property by separate routes are not taken for a cycle.
    visiting.pop_back();
    return nullptr;
}

PropertyDefinitionCursor::PropertyDefinitionCursor(const ComponentDefinition* definition)
{
    Settle(definition);
}

// Skips definitions without properties, so a non-null owner comes with a valid index. A type with
// no properties whose base has three settles on the base at index 2; when no definition in the
// chain has properties, the result is the end, (null, -1).
void PropertyDefinitionCursor::Settle(const ComponentDefinition* definition)
{
    while (definition != nullptr && definition->GetPropertyDefinitions().empty())
        definition = definition->GetBase();
    owner = definition;
    index = definition != nullptr ? static_cast<int32_t>(definition->GetPropertyDefinitions().size()) - 1 : -1;
}

void PropertyDefinitionCursor::Advance()
{
    if (owner == nullptr)
        return;
    // Stepping below index 0 leaves this definition and settles on the next base that has
    // properties, or on the end.
    --index;
    if (index < 0)
        Settle(owner->GetBase());
}

PropertyDefinition* PropertyDefinitionCursor::GetProperty() const
{
    return owner != nullptr ? owner->GetPropertyDefinitions()[static_cast<size_t>(index)] : nullptr;
}

} // namespace KestUI
