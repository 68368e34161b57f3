// ComponentDescription: the tree, copying, lookups, animations and values.
// The XML reader is in ComponentDescriptionXml.cpp.
#include "UI/Definitions/ComponentDescription.h"

#include "Core/Strings/StringHash.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Definitions/SkuRecord.h"
#include "UI/Manager/UIManager.h"

#include <cstring>

namespace KestUI
{

ComponentDescription::ComponentDescription() = default;

// Deleting a node deletes its whole subtree: DeleteChildren runs this destructor for each child,
// so the recursion goes as deep as the tree. Pointers to descendants held elsewhere dangle
// afterwards.
ComponentDescription::~ComponentDescription()
{
    propertyValues.Clear();
    animations.clear();
    events.clear();
    DeleteChildren();
}

ComponentDescription* ComponentDescription::CreateScreen()
{
    ComponentDescription* node = new ComponentDescription();
    node->typeName = kScreenTypeName;
    node->RefreshType();
    return node;
}

void ComponentDescription::SetTypeName(const Pelvane::AsciiString& value)
{
    typeName = value;
    RefreshType();
}

// The definition and the screen flag are cached from the type name. Code that assigns typeName
// directly must call this afterwards, or GetPropertyType and IsScreen keep answering for the old
// type.
void ComponentDescription::RefreshType()
{
    if (typeName.IsEmpty())
    {
        definition = nullptr;
        screen = 0;
        return;
    }
    definition = UIManager::GetInstance().GetComponentDefinition(typeName.CStr());
    screen = typeName == kScreenTypeName ? 1 : 0;
}

// No count is stored, so each call walks the whole sibling list.
uint32_t ComponentDescription::GetChildCount() const
{
    uint32_t count = 0;
    for (const ComponentDescription* child = firstChild; child != nullptr; child = child->nextSibling)
        ++count;
    return count;
}

void ComponentDescription::AppendChild(ComponentDescription* parent, ComponentDescription* child)
{
    child->parent = parent;
    // The old last child is read here and in the branch below, so lastChild may only be
    // overwritten at the end. Appending C to A, B makes C's previous sibling B, B's next sibling C
    // and C the last child; under an empty parent the child becomes both first and last.
    child->previousSibling = parent->lastChild;
    child->nextSibling = nullptr;
    if (parent->lastChild != nullptr)
        parent->lastChild->nextSibling = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
}

void ComponentDescription::AppendChild(ComponentDescription& parent, ComponentDescription& child)
{
    AppendChild(&parent, &child);
}

void ComponentDescription::Detach()
{
    // A node without a previous sibling is its parent's first child, so the parent's link moves
    // instead of a sibling's. Detaching A from A, B leaves B as both first and last child. On an
    // unlinked node nothing changes.
    if (previousSibling != nullptr)
        previousSibling->nextSibling = nextSibling;
    else if (parent != nullptr)
        parent->firstChild = nextSibling;
    if (nextSibling != nullptr)
        nextSibling->previousSibling = previousSibling;
    else if (parent != nullptr)
        parent->lastChild = previousSibling;
    // The node's own links are cleared last because the branches above still read them.
    parent = nullptr;
    previousSibling = nullptr;
    nextSibling = nullptr;
}

void ComponentDescription::DeleteChildren()
{
    // The list is taken over in a local and the parent's links are cleared first, so this node
    // already reads as childless while the children's destructors run.
    ComponentDescription* child = firstChild;
    firstChild = nullptr;
    lastChild = nullptr;
    while (child != nullptr)
    {
        // The next pointer must be saved now: the child's link is cleared and the child freed
        // before the loop moves on.
        ComponentDescription* next = child->nextSibling;
        child->parent = nullptr;
        child->previousSibling = nullptr;
        child->nextSibling = nullptr;
        delete child;
        child = next;
    }
}

ComponentDescription* ComponentDescription::Copy() const
{
    ComponentDescription* node = new ComponentDescription();
    node->CopyFrom(*this);
    return node;
}

void ComponentDescription::CopyFrom(const ComponentDescription& source)
{
    // Each Detach advances firstChild, which ends the loop. Callers must hold their own pointers
    // to the old children, since this node no longer reaches them. On the fresh node made by Copy
    // the loop does nothing.
    while (firstChild != nullptr)
        firstChild->Detach();
    if (&source == this)
        return;
    typeName = source.typeName;
    name = source.name;
    propertyValues.CopyFrom(source.propertyValues);
    animations = source.animations;
    events = source.events;
    builtIn = source.builtIn;
    // The flag and the definition pointer are copied along with the type name they derive from, so
    // RefreshType is not needed. Both nodes then refer to the same definition.
    screen = source.screen;
    version = source.version;
    serialisable = source.serialisable;
    definition = source.definition;
}

ComponentDescription* ComponentDescription::Clone() const
{
    ComponentDescription* node = Copy();
    // Each recursive Clone returns an unlinked node, as AppendChild requires. The returned root
    // has no parent, even when this node has one.
    for (const ComponentDescription* child = firstChild; child != nullptr; child = child->nextSibling)
        AppendChild(node, child->Clone());
    return node;
}

uint32_t ComponentDescription::GetPropertyType(const Pelvane::AsciiString& propertyName) const
{
    if (definition == nullptr)
        return UIPT_Invalid;
    const PropertyDefinition* property = definition->FindPropertyDefinition(propertyName, nullptr);
    return property != nullptr ? property->GetType() : UIPT_Invalid;
}

void ComponentDescription::AddAnimation(const Pelvane::AsciiString& animationName, const Pelvane::AsciiString& skuName)
{
    // The index operator creates the SKU map when the animation name is new. An existing variant
    // is left untouched, so adding the same pair twice keeps its contents.
    AnimationSkuMap& variants = animations[animationName];
    if (variants.find(skuName) != variants.end())
        return;
    UIAnimationDefinition& added = variants.emplace(skuName, UIAnimationDefinition(definition)).first->second;
    added.name = animationName;
    added.skuName = skuName;
}

ComponentDescription::AnimationSkuMap* ComponentDescription::FindAnimationSet(const Pelvane::AsciiString& animationName)
{
    // A lookup through find, unlike the index operator, adds no empty set for an unknown name.
    auto found = animations.find(animationName);
    return found != animations.end() ? &found->second : nullptr;
}

UIAnimationDefinition* ComponentDescription::FindAnimation(const Pelvane::AsciiString& animationName,
                                                           const Pelvane::AsciiString& skuName)
{
    AnimationSkuMap* variants = FindAnimationSet(animationName);
    if (variants == nullptr)
        return nullptr;
    auto found = variants->find(skuName);
    return found != variants->end() ? &found->second : nullptr;
}

UIAnimationDefinition* ComponentDescription::FindAnimationForCurrentSku(const Pelvane::AsciiString& animationName)
{
    AnimationSkuMap* variants = FindAnimationSet(animationName);
    if (variants == nullptr || variants->empty())
        return nullptr;
    UIManager& manager = UIManager::GetInstance();
    const SkuRecord* sku = manager.GetCurrentSku();
    if (sku == nullptr)
        return nullptr;
    // The current SKU is tried before any comparison with the root.
    auto found = variants->find(sku->name);
    if (found != variants->end())
        return &found->second;
    const uint32_t recordCount = static_cast<uint32_t>(manager.GetConfig().skuTable.size());
    const SkuRecord* root = manager.GetRootSku();
    // At most one step per record: a chain of fallbacks that comes back on
    // itself ends here instead of walking for ever.
    for (uint32_t step = 0; step < recordCount; ++step)
    {
        const SkuRecord* fallback = sku->fallback;
        // The root test comes before the lookup. With A falling back to B and B to root R, a
        // variant only for B is found on the first step, while one only for R gives null on the
        // second. A record that falls back to itself also ends the walk.
        if (fallback == nullptr || fallback == sku || fallback == root)
            return nullptr;
        found = variants->find(fallback->name);
        if (found != variants->end())
            return &found->second;
        sku = fallback;
    }
    return nullptr;
}

const std::vector<UICommandCall>* ComponentDescription::FindEvent(const Pelvane::AsciiString& eventName) const
{
    auto found = events.find(eventName);
    // An event stored without commands gives a pointer to an empty list, not null.
    return found != events.end() ? &found->second : nullptr;
}

// The template body is visible only in this file, so setting a value of another type from
// elsewhere needs a wrapper here like SetBoolValue.
template <typename T>
void ComponentDescription::SetTypedValue(const Pelvane::AsciiString& propertyName, const T& value, const SkuRecord* sku)
{
    SkuPropertyValue* existing = propertyValues.Find(propertyName.CStr());
    if (existing == nullptr)
    {
        TypedSkuPropertyValue<T> added(propertyName);
        added.SetSkuValue(sku) = value;
        propertyValues.InsertCopy(added);
        return;
    }
    // This check is what makes the cast below valid. The component definition is not consulted, so
    // a name it lacks is stored as well.
    if (existing->GetType() != TypedSkuPropertyValue<T>::kTypeId)
        return;
    static_cast<TypedSkuPropertyValue<T>*>(existing)->SetSkuValue(sku) = value;
}

void ComponentDescription::SetBoolValue(const Pelvane::AsciiString& propertyName, bool value, const SkuRecord* sku)
{
    SetTypedValue<bool>(propertyName, value, sku);
}

void ComponentDescription::SetFloatValue(const Pelvane::AsciiString& propertyName, float value, const SkuRecord* sku)
{
    SetTypedValue<float>(propertyName, value, sku);
}

void ComponentDescription::ApplyFileChangeIndex()
{
    for (ComponentDescription* node = this; node != nullptr; node = node->parent)
    {
        if (node->screen != 0)
        {
            // The current index returns to the loaded one: current 3 with loaded 7 becomes 7 and
            // 7. Without a screen on the way up, nothing changes.
            node->SetFileChangeIndex(node->loadedFileChangeIndex);
            return;
        }
    }
}

void ComponentDescription::SetFileChangeIndex(int32_t index)
{
    if (screen != 0)
    {
        currentFileChangeIndex = index;
        loadedFileChangeIndex = index;
        // The manager's screen revision hook does nothing in this program.
        return;
    }
    // The loaded index of a non-screen node stays as it was.
    currentFileChangeIndex = -1;
}

namespace
{

// Whether the node's name equals the segment, ASCII case ignored: length,
// then the case-insensitive hash, then the folded bytes.
bool NameMatches(const ComponentDescription* node, const char* segment, unsigned length, uint32_t hash)
{
    return node->GetName().EqualsNoCase(segment, length, hash);
}

// Searches the vector when one is given, otherwise the sibling chain starting at first. Neither
// loop stops at a hit, because a later match replaces an earlier one.
ComponentDescription* LastMatch(ComponentDescription* first, const std::vector<ComponentDescription*>* nodes,
                                const char* segment, unsigned length)
{
    const uint32_t hash = Pelvane::HashString(segment, length);
    ComponentDescription* match = nullptr;
    if (nodes != nullptr)
    {
        for (ComponentDescription* node : *nodes)
            if (node != nullptr && NameMatches(node, segment, length, hash))
                match = node;
        return match;
    }
    for (ComponentDescription* node = first; node != nullptr; node = node->GetNextSibling())
        if (NameMatches(node, segment, length, hash))
            match = node;
    return match;
}

} // namespace

// Each segment narrows the search: "Menu.List" first matches the 4 characters "Menu" among nodes,
// then "List" among that node's children.
ComponentDescription* FindDescriptionByPath(const char* path, const std::vector<ComponentDescription*>& nodes)
{
    if (path == nullptr)
        return nullptr;
    const char* cursor = path;
    ComponentDescription* current = nullptr;
    bool first = true;
    while (true)
    {
        // Only one dot is skipped, so "A..B" acts like "A.B", while "A...B" has an empty segment
        // in between. A trailing dot also leaves an empty segment to match.
        if (*cursor == '.')
            ++cursor;
        const char* end = std::strchr(cursor, '.');
        const unsigned length = static_cast<unsigned>(end != nullptr ? end - cursor : std::strlen(cursor));
        current = first ? LastMatch(nullptr, &nodes, cursor, length)
                        : LastMatch(current->GetFirstChild(), nullptr, cursor, length);
        first = false;
        // Returning on null here protects the GetFirstChild call of the next round.
        if (current == nullptr || end == nullptr)
            return current;
        cursor = end + 1;
    }
}

} // namespace KestUI
