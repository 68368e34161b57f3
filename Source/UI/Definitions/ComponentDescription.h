// The loaded, not yet instantiated form of one UI component: its type, its
// name, the property values it sets (per SKU), its animations (per SKU), the
// command lists of its events and its children.
//
// Trees come from the XML "screen" and "component" elements of component
// definition files (ComponentDescriptionXml.cpp) and from binary screen
// files; the UI manager turns a tree into live components. A node owns its
// children, its property values, its animation definitions and its command
// lists; it never owns its definition. A node is not detached from its parent
// by its destruction: callers detach first when the parent lives on.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Animation/UIAnimationDefinition.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Scripts/UICommandCall.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TiXmlElement;

namespace KestUI
{

class ComponentDefinition;
class UIScreenFile;
template <typename T>
class TypedPropertyDefinition;

// The type name that makes a description a screen.
inline constexpr char kScreenTypeName[] = "ComponentScreen";

class ComponentDescription
{
public:
    // SKU name -> the animation's variant for that SKU. Keys hash without
    // regard to case and compare byte for byte.
    using AnimationSkuMap = std::unordered_map<Pelvane::AsciiString, UIAnimationDefinition>;
    // Animation name -> its SKU variants.
    using AnimationMap = std::unordered_map<Pelvane::AsciiString, AnimationSkuMap>;
    // Event name -> the command list the event runs.
    using EventMap = std::unordered_map<Pelvane::AsciiString, std::vector<UICommandCall>>;

    // A fresh node: no links, empty names, empty maps, flags 0, serialisable
    // 1, no definition, file change indices 0.
    ComponentDescription();
    ~ComponentDescription();

    ComponentDescription(const ComponentDescription&) = delete;
    ComponentDescription& operator=(const ComponentDescription&) = delete;

    // A fresh node of type "ComponentScreen" (screen flag set, definition
    // looked up).
    static ComponentDescription* CreateScreen();

    // Stores the type name, then RefreshType.
    void SetTypeName(const Pelvane::AsciiString& typeName);
    const Pelvane::AsciiString& GetTypeName() const { return typeName; }

    // Looks the type's definition up (loading its file on first use) and sets
    // the screen flag: set exactly when the type name is "ComponentScreen",
    // letter case included. An empty type name clears both.
    void RefreshType();

    void SetName(const Pelvane::AsciiString& value) { name = value; }
    const Pelvane::AsciiString& GetName() const { return name; }

    // Tree links.
    ComponentDescription* GetParent() const { return parent; }
    ComponentDescription* GetPreviousSibling() const { return previousSibling; }
    ComponentDescription* GetNextSibling() const { return nextSibling; }
    ComponentDescription* GetFirstChild() const { return firstChild; }
    ComponentDescription* GetLastChild() const { return lastChild; }
    uint32_t GetChildCount() const;

    // Links child as parent's last child. The child must not be linked.
    static void AppendChild(ComponentDescription* parent, ComponentDescription* child);
    static void AppendChild(ComponentDescription& parent, ComponentDescription& child);
    // Unlinks this node from its parent and siblings; it and its subtree stay
    // alive and owned by the caller.
    void Detach();
    // Deletes the children from the first to the last, each with its subtree.
    void DeleteChildren();

    // A new node holding this node's own data (see CopyFrom): no children,
    // file change indices 0.
    ComponentDescription* Copy() const;
    // Detaches (does not delete) this node's children, then copies the type
    // name, name, property values (cloned), animations, events, flags,
    // version and definition of source. Children and file change indices are
    // not copied.
    void CopyFrom(const ComponentDescription& source);
    // Copy of this node with a Clone of every child, in order.
    ComponentDescription* Clone() const;

    // The type id of the definition's property of that name (case ignored);
    // 255 when there is no definition or no such property.
    uint32_t GetPropertyType(const Pelvane::AsciiString& propertyName) const;

    // Animations.
    // Adds an empty definition under (animation, SKU) unless one exists.
    void AddAnimation(const Pelvane::AsciiString& animationName, const Pelvane::AsciiString& skuName);
    // The SKU map of the animation name, or null.
    AnimationSkuMap* FindAnimationSet(const Pelvane::AsciiString& animationName);
    // The definition stored under exactly that SKU name, or null.
    UIAnimationDefinition* FindAnimation(const Pelvane::AsciiString& animationName,
                                         const Pelvane::AsciiString& skuName);
    // The variant of the current SKU or of its nearest fallback; the walk
    // stops before the root SKU, so a variant stored only for the root is
    // found only when the current SKU is the root itself. Null when none.
    UIAnimationDefinition* FindAnimationForCurrentSku(const Pelvane::AsciiString& animationName);
    AnimationMap& GetAnimations() { return animations; }
    const AnimationMap& GetAnimations() const { return animations; }

    // Events.
    EventMap& GetEvents() { return events; }
    const EventMap& GetEvents() const { return events; }
    // The command list of the event, or null.
    const std::vector<UICommandCall>* FindEvent(const Pelvane::AsciiString& eventName) const;

    // Property values.
    PropertyValueMap& GetPropertyValues() { return propertyValues; }
    const PropertyValueMap& GetPropertyValues() const { return propertyValues; }
    // Store value for sku: a new bool/float value when the name holds none,
    // the SKU's value set when it holds one of that type, nothing when it
    // holds one of another type.
    void SetBoolValue(const Pelvane::AsciiString& propertyName, bool value, const SkuRecord* sku);
    void SetFloatValue(const Pelvane::AsciiString& propertyName, float value, const SkuRecord* sku);

    // Flags and the rest.
    uint32_t GetBuiltIn() const { return builtIn; }
    bool IsBuiltIn() const { return builtIn != 0; }
    void SetBuiltIn(bool value) { builtIn = value ? 1 : 0; }
    bool IsScreen() const { return screen != 0; }
    const Pelvane::AsciiString& GetVersion() const { return version; }
    void SetVersion(const Pelvane::AsciiString& value) { version = value; }
    bool IsSerialisable() const { return serialisable != 0; }
    void SetSerialisable(bool value) { serialisable = value ? 1 : 0; }
    ComponentDefinition* GetDefinition() const { return definition; }

    // File change indices. ApplyFileChangeIndex finds the nearest screen node
    // from this node up (itself included) and hands it its loaded index.
    void ApplyFileChangeIndex();
    // On a screen node current := loaded := index; on any other node
    // current := -1.
    void SetFileChangeIndex(int32_t index);
    int32_t GetCurrentFileChangeIndex() const { return currentFileChangeIndex; }
    int32_t GetLoadedFileChangeIndex() const { return loadedFileChangeIndex; }

    // Reads one "screen" or "component" element with everything in it;
    // 0 when the node's type cannot be determined or there is no element
    // (ComponentDescriptionXml.cpp).
    int ReadXml(const TiXmlElement* element, uint32_t builtInFlag);
    // Typed readers of one "property" element, one per value type; they
    // store the property only when at least one SKU value was read.
    void ReadXmlProperty(const Pelvane::AsciiString& propertyName, const TiXmlElement* element,
                         uint32_t typeId);

    // Fills this node, the root that CreateScreen made, from a screen file
    // that UIScreenFile::Read read whole, and makes, fills and links the
    // other nodes (ScreenFileConversion.cpp). Values and animation variants
    // of SKUs the UI does not know are dropped. A file whose parent, type or
    // SKU indices fall outside their tables, whose root names a parent, or
    // whose parents form a cycle is refused with a log naming source: false,
    // and this node is left as it was. Records whose parent index is
    // negative (other than the root) and their subtrees are not kept.
    bool ReadScreenFile(const UIScreenFile& file, const char* source = nullptr);
    // Fills this node from the component record of that index; the indices
    // in it must have been checked.
    void ReadComponentRecord(const UIScreenFile& file, uint32_t index);

private:
    template <typename T>
    void SetTypedValue(const Pelvane::AsciiString& propertyName, const T& value, const SkuRecord* sku);
    template <typename T>
    void ReadTypedXmlProperty(const Pelvane::AsciiString& propertyName, const TiXmlElement* element,
                              const TypedPropertyDefinition<T>* typed);
    void ReadXmlAnimation(const TiXmlElement* element);
    void ReadXmlSkuAnimations(const TiXmlElement* element);
    void ReadXmlEvent(const TiXmlElement* element);

    ComponentDescription* parent = nullptr;
    ComponentDescription* previousSibling = nullptr;
    ComponentDescription* nextSibling = nullptr;
    ComponentDescription* firstChild = nullptr;
    ComponentDescription* lastChild = nullptr;
    Pelvane::AsciiString typeName;
    Pelvane::AsciiString name;
    PropertyValueMap propertyValues;
    AnimationMap animations;
    EventMap events;
    uint32_t builtIn = 0;
    uint32_t screen = 0;
    Pelvane::AsciiString version;
    uint32_t serialisable = 1;
    ComponentDefinition* definition = nullptr;
    int32_t currentFileChangeIndex = 0;
    int32_t loadedFileChangeIndex = 0;
};

// Finds a node by a dotted path among nodes (the first segment) and then
// down through children. Segments compare without regard to ASCII case; when
// several nodes match a segment the last one wins. One leading "." of the
// path and of each later segment is skipped. Null when a segment matches
// nothing.
ComponentDescription* FindDescriptionByPath(const char* path, const std::vector<ComponentDescription*>& nodes);

} // namespace KestUI
