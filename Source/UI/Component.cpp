// The component base: construction, the base behaviour of the virtual
// operations, the tree with paths and names, properties, hierarchical flags,
// loading, reset, change stamps, focus, references and the text dumps.
// Input handling lives in ComponentInput.cpp, animations in
// ComponentAnimations.cpp.
//
// Sections: construction and destruction; virtual operations (slot order);
// tree; paths and names; properties; hierarchical flags; lifecycle and
// update; events; focus and references; transforms; text dumps;
// definitions, descriptions and cloning.
#include "UI/Component.h"

#include "Core/Log.h"
#include "Core/StringHash.h"
#include "UI/ComponentDefinition.h"
#include "UI/ComponentDescription.h"
#include "UI/ComponentRef.h"
#include "UI/ComponentType.h"
#include "UI/PropertyDefinition.h"
#include "UI/PropertyValueMap.h"
#include "UI/SkuPropertyValue.h"
#include "UI/UIAnimation.h"
#include "UI/UIAnimationDefinition.h"
#include "UI/UIManager.h"
#include "UI/UIPolygon.h"
#include "UI/UITransform.h"
#include "UI/UIValue.h"
#include "UI/UIValueVisit.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace KestUI
{

namespace
{

// The path separators and the lookup mode each sets for the next segment.
enum PathMode : int
{
    // Set by '.', and also the mode of a path's first segment: the name is looked up among the
    // direct children.
    PathModeChild = 0,
    // Set by '@': the name is searched at any depth below the current component.
    PathModeDescendant = 1,
    // Set by '^': the search climbs, starting at the parent of the current component.
    PathModeAncestor = 2,
    // Set by ':': the start moves to the enclosing screen, and the name is then looked up among
    // that screen's children.
    PathModeScreen = 3,
};

bool SameNameNoCase(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b)
{
    return Pelvane::AsciiString::CompareNoCase(a, b) == 0;
}

// Compares without regard to ASCII case, but folds only the segment, so the keyword must be given
// in lower case. The length is passed because the segment is a slice of a longer path and does not
// end in a zero.
bool SegmentIs(const char* segment, unsigned length, const char* keyword)
{
    if (std::strlen(keyword) != length)
    {
        return false;
    }
    for (unsigned i = 0; i < length; ++i)
    {
        char c = segment[i];
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != keyword[i])
        {
            return false;
        }
    }
    return true;
}

Component* GetRoot()
{
    return UIManager::GetInstance().GetRoot();
}

// A list for type ids outside 1..8: it has no type, so it holds nothing and
// refuses to add.
ComponentPropertyList& InvalidList()
{
    static ComponentPropertyList list;
    return list;
}

// Sets dst (a property of the same type as src, or a new one of src's name in
// list) to the value at the end of src's chain.
template <typename T>
void CopyTypedValue(const ComponentProperty& src, ComponentPropertyList& list, ComponentProperty* dst)
{
    const T& value = static_cast<const TypedComponentProperty<T>&>(src).GetValue();
    if (dst != nullptr)
    {
        static_cast<TypedComponentProperty<T>*>(dst)->SetValue(value);
    }
    else
    {
        list.GetOrAdd<T>(src.GetName().CStr(), value);
    }
}

// Turns the runtime type id into the template argument, so that the casts in CopyTypedValue match
// the real objects. The callers take dst from the list of src's own type id; a dst of another type
// would be cast wrongly.
void CopyValue(const ComponentProperty& src, ComponentPropertyList& list, ComponentProperty* dst)
{
    switch (src.GetType())
    {
    case UIPT_bool:
        CopyTypedValue<bool>(src, list, dst);
        break;
    case UIPT_string:
        CopyTypedValue<Pelvane::AsciiString>(src, list, dst);
        break;
    case UIPT_vector3:
        CopyTypedValue<Pelvane::Vector3>(src, list, dst);
        break;
    case UIPT_vector2:
        CopyTypedValue<Pelvane::Vector2>(src, list, dst);
        break;
    case UIPT_float:
        CopyTypedValue<float>(src, list, dst);
        break;
    case UIPT_rotation:
        CopyTypedValue<UIRotation>(src, list, dst);
        break;
    case UIPT_int:
        CopyTypedValue<int32_t>(src, list, dst);
        break;
    case UIPT_colour:
        CopyTypedValue<Pelvane::Colour>(src, list, dst);
        break;
    default:
        break;
    }
}

} // namespace

// ----- Construction and destruction -----

Component::Component()
{
    componentType = &ComponentTypes::Component;
    // Type ids start at 1, so list i holds type i + 1, and GetPropertyList takes the 1 off again.
    // This must come before the properties below are added, since a list without a type refuses
    // them.
    for (uint32_t i = 0; i < kPropertyTypeCount; ++i)
    {
        propertyLists[i].SetOwner(this);
        propertyLists[i].SetType(i + 1);
    }
    // The pointers are kept so that the getters need no lookup by name and OnPropertyChanged can
    // tell by address which property changed. The getters use them without a null check, so these
    // properties must exist for as long as the component does.
    enabledProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("enabled", true);
    visibleProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("visible", true);
    inputEnabledProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("inputEnabled", false);
    layerProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("layer", -1);
    layerOffsetProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("layerOffset", 0);
    // -1 has all bits set, which PrepareUpdate reads as "take the parent's mask". The same holds
    // for the animation mask below.
    updateMaskProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("updateMask", -1);
    animationUpdateMaskProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("animationUpdateMask", -1);
    layerNameProperty =
        GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("layerName", Pelvane::AsciiString());

    // Room for the sixteen named events entered below, so that entering them does not reallocate;
    // events added later through AddEvent can still grow the list.
    events.reserve(16);
    // The name is the key under which ApplyDescription and CopyEventsTo find an event to add
    // command calls to, so renaming one cuts off the descriptions that use it.
    EnterEvent("OnPropertyChangedEvent", &onPropertyChangedEvent);
    EnterEvent("OnAnimationFinishedEvent", &onAnimationFinishedEvent);
    EnterEvent("OnFinishedLoadingEvent", &onFinishedLoadingEvent);
    EnterEvent("OnBeforeResetEvent", &onBeforeResetEvent);
    EnterEvent("OnResetEvent", &onResetEvent);
    EnterEvent("OnTouchDownEvent", &onTouchDownEvent);
    EnterEvent("OnTouchDownObscuredEvent", &onTouchDownObscuredEvent);
    EnterEvent("OnTouchDownOutsideEvent", &onTouchDownOutsideEvent);
    EnterEvent("OnTouchUpEvent", &onTouchUpEvent);
    EnterEvent("OnTouchUpHeldOutsideEvent", &onTouchUpHeldOutsideEvent);
    EnterEvent("OnTouchMovedEvent", &onTouchMovedEvent);
    EnterEvent("OnTouchMovedOutsideEvent", &onTouchMovedOutsideEvent);
    EnterEvent("OnFocusLostEvent", &onFocusLostEvent);
    EnterEvent("OnFocusGainedEvent", &onFocusGainedEvent);
    EnterEvent("OnFirstUpdate", &onFirstUpdateEvent);
    EnterEvent("OnEnabledFirstUpdate", &onEnabledFirstUpdateEvent);
    // The input event has no name: scripts cannot attach to it.
    onInputEventEvent.SetOwner(this);
}

Component::~Component()
{
    // Set before anything else, so that code reached from the calls below can see that the
    // component is going; SetName, for one, does nothing from here on.
    destroyed = 1;

    std::vector<ComponentRef*> handles;
    // The list is moved out before the walk, so a handle that calls RemoveReference in answer
    // finds an empty list and does not disturb the loop.
    handles.swap(references);
    for (ComponentRef* handle : handles)
    {
        handle->OnComponentDestroyed(this);
    }

    // Focus is given up while the object can still be compared by address. Derived parts are
    // already destroyed at this point, so virtual calls on this object run the versions of this
    // class.
    ReleaseFocus();
    UIManager::GetInstance().ForgetComponent(this);

    // The subtree goes first; each child unlinks itself from this component.
    std::vector<Component*> doomed = children;
    // A copy is walked because deleting a child erases its entry from `children`.
    for (Component* child : doomed)
    {
        delete child;
    }

    // Always unlinked, even while the manager walks the tree: a component
    // freed while still linked would leave its parent pointing at freed
    // memory. Destruction during a walk should go through RequestDestroy.
    Unlink();

    // Deleted after Unlink, which still asks the node for its parent and may detach it. The
    // component owns its node.
    delete description;
    description = nullptr;
}

// ----- Virtual operations, in slot order -----

void Component::SetLabel(const Pelvane::AsciiString& text)
{
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    // "text" is preferred and "texture" is the fallback; a component with neither ignores the
    // call. Both are looked up in the string list, which is what makes the cast below valid.
    ComponentProperty* target = strings.Find("text");
    if (target == nullptr)
    {
        target = strings.Find("texture");
    }
    if (target != nullptr)
    {
        static_cast<StringProperty*>(target)->SetValue(text);
    }
}

int32_t Component::GetLayer() const
{
    return layerProperty->GetValue();
}

bool Component::WantsInputEvent(const Pelvane::InputEvent&)
{
    return false;
}

void Component::GetAbsoluteBounds(UIRect& out)
{
    out = UIRect{};
}

void Component::GetLocalRect(UIRect& out)
{
    out = UIRect{};
}

void Component::GetLayoutRect(UIRect& out)
{
    // Passes the question up until a class that overrides it answers; with no such ancestor the
    // rectangle is empty.
    if (parent != nullptr)
    {
        parent->GetLayoutRect(out);
        return;
    }
    out = UIRect{};
}

void Component::GetLayoutMargins(float& left, float& top, float& right, float& bottom)
{
    if (parent != nullptr)
    {
        parent->GetLayoutMargins(left, top, right, bottom);
        return;
    }
    left = top = right = bottom = 0.0f;
}

const UIPolygon& Component::GetClipPolygon()
{
    // Inherited like the layout rectangle. The reference belongs to whichever component answers,
    // or to the shared empty polygon.
    return parent != nullptr ? parent->GetClipPolygon() : UIPolygon::GetEmpty();
}

const UIPolygon& Component::GetOwnClipPolygon()
{
    return UIPolygon::GetEmpty();
}

void Component::Hook11()
{
}

void Component::DrawBounds(const Pelvane::Colour&, UIDrawBatch)
{
    // Bounds are outlined only for a UI editor watching the component, and
    // no editor link exists here.
}

void Component::DrawOrigin(const Pelvane::Colour&, UIDrawBatch)
{
}

void Component::Update(float)
{
    // A component without a parent has no stamps to compare. For the others, the parent's stamps
    // are checked against the values remembered from the last update: if the parent went from 5 to
    // 6, the 6 is remembered, this component is marked dirty and its own stamp moves on, which its
    // children then notice in the same way. Parents must therefore be updated before their
    // children.
    if (parent == nullptr)
    {
        return;
    }
    const Component& p = *parent;
    // Stamp 1 never counts as a match, even when both sides hold 1, so writing 1 to a stamp forces
    // a refresh.
    if (parentTransformStamp != 1 && p.transformStamp != 1 && parentTransformStamp == p.transformStamp)
    {
        if (parentClipStamp != 1 && p.clipStamp != 1 && parentClipStamp == p.clipStamp)
        {
            return;
        }
        // Reached when the parent's transform is unchanged but its clip is not: the transform
        // stays valid and only the clip is refreshed.
        clipDirty = 1;
        parentClipStamp = p.clipStamp;
        clipStamp = BumpStamp(clipStamp);
        return;
    }
    // A changed parent transform moves the clip as well, so both are marked and both stamps
    // advance.
    transformDirty = 1;
    parentTransformStamp = p.transformStamp;
    transformStamp = BumpStamp(transformStamp);
    clipDirty = 1;
    parentClipStamp = p.clipStamp;
    clipStamp = BumpStamp(clipStamp);
}

void Component::Draw(UIDrawBatch)
{
}

void Component::UpdateLayout()
{
}

Component* Component::Clone()
{
    UIManager& manager = UIManager::GetInstance();
    // The definition picks the creator when there is one, otherwise the type name does. The copy
    // comes back without a parent, so the caller has to attach or delete it; null means it could
    // not be made.
    ComponentCreator* creator = definition != nullptr ? manager.GetCreatorForDefinition(definition)
                                                      : manager.GetCreatorForDefinition(componentType->GetName().CStr());
    if (creator == nullptr)
    {
        PELVANE_LOG_ERROR("UI: cannot clone \"%s\": no creator for type \"%s\"", m_id.CStr(),
                          componentType->GetName().CStr());
        return nullptr;
    }
    Component* copy = creator->Create();
    if (copy == nullptr)
    {
        return nullptr;
    }
    // Set before the copying steps because ApplyAliases at the end reads the definition and
    // returns at once without one.
    copy->definition = definition;
    copy->m_id = m_id;
    // The copy has no parent yet, so its path is its bare name.
    copy->fullPath = m_id;
    copy->nameHash = nameHash;
    copy->drawn = drawn;
    copy->animationSpeed = animationSpeed;
    CopyDescriptionTo(this, copy);
    CopyPropertiesTo(this, copy);
    // The children must be in place before ApplyAliases, which looks up alias targets by path
    // below the copy.
    CopyChildrenTo(this, copy);
    CopyAnimationsTo(this, copy);
    CopyEventsTo(this, copy);
    // Ties the alias properties to the copy's own children. The definition's defaults are left
    // out, since they would overwrite the values just copied.
    copy->ApplyAliases(false);
    return copy;
}

const UITransform& Component::GetLocalTransform()
{
    return UITransform::GetIdentity();
}

const UITransform& Component::GetAbsoluteTransform()
{
    return parent != nullptr ? parent->GetAbsoluteTransform() : UITransform::GetIdentity();
}

bool Component::IsAbsoluteTransformInvertible()
{
    // True without a parent, to match the identity that GetInverseAbsoluteTransform gives in that
    // case.
    return parent != nullptr ? parent->IsAbsoluteTransformInvertible() : true;
}

const UITransform& Component::GetInverseAbsoluteTransform()
{
    return parent != nullptr ? parent->GetInverseAbsoluteTransform() : UITransform::GetIdentity();
}

void Component::ComputeAbsoluteTransform(UITransform& out)
{
    if (parent == nullptr)
    {
        out = GetLocalTransform();
        return;
    }
    // Built afresh by recursion from the top of the tree, from local transforms alone, so the
    // result does not depend on what GetAbsoluteTransform returns.
    UITransform parentTransform;
    parent->ComputeAbsoluteTransform(parentTransform);
    UITransform::Multiply(out, GetLocalTransform(), parentTransform);
}

Pelvane::Colour Component::GetAbsoluteColour()
{
    if (parent != nullptr)
    {
        return parent->GetAbsoluteColour();
    }
    return Pelvane::Colour{255, 255, 255, 255};
}

bool Component::TakesHits()
{
    return false;
}

void Component::OnDescriptionApplied()
{
}

// Appends to out without clearing it. Properties come in the order of GetPropertyAt, then the
// children recursively.
void Component::DebugDump(Pelvane::AsciiString& out)
{
    out.Append(componentType->GetName());
    out.Append("\n{\n");
    out.Append("  id: \"");
    out.Append(m_id);
    out.Append("\",\n");
    out.Append("  Properties:\n");
    out.Append("  {\n");
    Pelvane::AsciiString value;
    const uint32_t count = GetPropertyCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const ComponentProperty* property = GetPropertyAt(i);
        property->ToString(value);
        out.Append("    \"");
        out.Append(property->GetName());
        out.Append("\"<");
        out.Append(UIValue::TypeName(property->GetType()));
        out.Append("> = ");
        out.Append(value);
        out.Append(",\n");
    }
    out.Append("  },\n");
    out.Append("  Children:\n");
    out.Append("  {\n");
    for (uint32_t i = 0; i < children.size(); ++i)
    {
        // Each child is written to a string of its own so that the indent can be laid over it as
        // one block; a grandchild is therefore indented once per level.
        Pelvane::AsciiString childDump;
        children[i]->DebugDump(childDump);
        out.Append("    ");
        out.Append(m_id);
        out.AppendChar('[');
        out.AppendUnsigned(i);
        out.Append("] = ");
        // Indented after every newline, not before the first line.
        out.Append(childDump.PrefixLines("    ", 2));
        out.Append(", // ");
        out.Append(m_id);
        out.AppendChar('[');
        out.AppendUnsigned(i);
        out.Append("]\n");
    }
    out.Append("  },\n");
    out.Append("}");
}

void Component::DumpState(Pelvane::AsciiString& out)
{
    out.Append("\n");
    out.Append("m_id = ");
    out.Append(m_id);
    out.Append("\n");
    out.Append("m_bHasFocus = ");
    out.Append(m_bHasFocus != 0 ? "true" : "false");
}

void Component::LocalToScreen(Pelvane::Vector2& out, const Pelvane::Vector2& point)
{
    out = UITransform::TransformPoint2D(GetAbsoluteTransform(), point);
}

void Component::ScreenToLocal(Pelvane::Vector2& out, const Pelvane::Vector2& point)
{
    if (IsAbsoluteTransformInvertible())
    {
        out = UITransform::TransformPoint2D(GetInverseAbsoluteTransform(), point);
        return;
    }
    // Without an inverse both coordinates get the fixed value kUnmappablePoint, so callers have to
    // expect it.
    out = Pelvane::Vector2{kUnmappablePoint, kUnmappablePoint};
}

uintptr_t Component::Hook33(uintptr_t a, uintptr_t b, uintptr_t c)
{
    return parent != nullptr ? parent->Hook33(a, b, c) : 0;
}

void Component::GetBuiltInAnimationNames(std::vector<Pelvane::AsciiString>&)
{
}

void Component::OnDescendantDataChanged(Component* component)
{
    // Hands on the component that changed, not this one, so an ancestor that overrides this learns
    // where the change happened.
    if (parent != nullptr)
    {
        parent->OnDescendantDataChanged(component);
    }
}

void Component::InvalidateLayout()
{
}

void Component::CollectLoadedValues(PropertyValueMap& values)
{
    values.Clear();
}

void Component::OnLoaded()
{
    // Looked up once, at loading; it stays null when there is no such property, and
    // OnPropertyChanged then skips its data name step.
    dataNameProperty = GetPropertyList(UIPT_string).Find("dataname");
    // Resolved before the event, so that its handlers see the final layer number.
    ResolveLayerName();
    RaiseResultEvent(onFinishedLoadingEvent);
}

void Component::OnPropertyChanged(ComponentProperty* property)
{
    // Before loading has finished these two steps are left out, as values are still being filled
    // in; OnLoaded resolves the layer name once they are there.
    if (loaded != 0)
    {
        // A UI editor watching the component would receive the new value
        // here; no editor link exists in this system.
        if (property == layerNameProperty)
        {
            ResolveLayerName();
        }
        if (dataNameProperty != nullptr && property == dataNameProperty)
        {
            OnDescendantDataChanged(this);
            if (parent != nullptr)
            {
                // The parent is told directly as well, so it hears of the change even when an
                // override in this component does not pass the call on.
                parent->OnDescendantDataChanged(this);
            }
        }
    }
    // Children are walked by index: a handler may change the child list.
    if (property == enabledProperty)
    {
        // Stamp 1 matches nothing in Update, so the next update of a component with a parent
        // refreshes both transform and clip, whatever the parent's stamps are.
        transformStamp = 1;
        parentTransformStamp = 1;
        clipStamp = 1;
        parentClipStamp = 1;
        // Armed on a change to false as well as to true, and also when an ancestor's change alters
        // the effective state; RunPendingUpdates clears it.
        enabledFirstUpdatePending = 1;
        for (size_t i = 0; i < children.size(); ++i)
        {
            // A child calls OnPropertyChanged in turn only if its own effective state changed, so
            // the walk goes down the tree and stops below components that are switched off
            // themselves.
            children[i]->RefreshHierarchyEnabled();
        }
    }
    else if (property == visibleProperty)
    {
        for (size_t i = 0; i < children.size(); ++i)
        {
            children[i]->RefreshHierarchyVisible();
        }
    }
    else if (property == inputEnabledProperty)
    {
        for (size_t i = 0; i < children.size(); ++i)
        {
            children[i]->RefreshHierarchyInputEnabled();
        }
    }
    // Raised last, when the flags of the subtree are up to date, so handlers can ask any
    // descendant for its state. The handlers' result is not used.
    bool result = false;
    onPropertyChangedEvent.Raise(this, property, result);
}

void Component::Hook42()
{
}

void Component::Hook43()
{
}

void Component::OnBeforeReset()
{
    RaiseResultEvent(onBeforeResetEvent);
}

void Component::OnReset()
{
    RaiseResultEvent(onResetEvent);
}

void Component::OnFirstUpdate()
{
}

void Component::OnEnabledFirstUpdate()
{
}

void Component::OnChildAdded(Component*)
{
}

void Component::OnChildRemoved(Component*)
{
}

void Component::OnTouchDown(const Pelvane::Vector2& local, bool& handled)
{
    onTouchDownEvent.Raise(this, local, handled);
}

void Component::OnTouchDownObscured(const Pelvane::Vector2& local, bool& handled)
{
    onTouchDownObscuredEvent.Raise(this, local, handled);
}

void Component::OnTouchDownOutside(const Pelvane::Vector2& local, bool& handled)
{
    onTouchDownOutsideEvent.Raise(this, local, handled);
}

void Component::OnTouchUp(const Pelvane::Vector2& local, bool& handled)
{
    onTouchUpEvent.Raise(this, local, handled);
}

void Component::OnTouchUpHeldOutside(const Pelvane::Vector2& local, bool& handled)
{
    onTouchUpHeldOutsideEvent.Raise(this, local, handled);
}

void Component::OnTouchMoved(const Pelvane::Vector2& local, bool& handled)
{
    onTouchMovedEvent.Raise(this, local, handled);
}

void Component::OnTouchMovedOutside(const Pelvane::Vector2& local, bool& handled)
{
    onTouchMovedOutsideEvent.Raise(this, local, handled);
}

void Component::OnInputEvent(const Pelvane::InputEvent& event, bool& handled)
{
    onInputEventEvent.Raise(this, event, handled);
}

// ----- Tree -----

void Component::AddChild(Component* child)
{
    AttachChild(child, kAppend);
}

uint32_t Component::InsertChild(Component* child, uint32_t index)
{
    return AttachChild(child, index);
}

// Moves the child here from wherever it was and returns the position it took. 0 is also returned
// when the move is refused, so a caller that must know has to check the child's parent.
uint32_t Component::AttachChild(Component* child, uint32_t index)
{
    if (child == nullptr)
    {
        return 0;
    }
    // Climbs from this component to the top. A child found on that chain would close a loop in the
    // tree, and the recursive walks up and down would not end.
    for (const Component* c = this; c != nullptr; c = c->parent)
    {
        if (c == child)
        {
            PELVANE_LOG_ERROR("UI: \"%s\" cannot become a child of itself or of its own subtree", child->m_id.CStr());
            return 0;
        }
    }
    // Done before the index is read, so for a move within one parent the index counts the list
    // without the child: with A, B, C, inserting A at 2 leaves B, C and then appends, giving B, C,
    // A.
    child->RemoveFromParent();
    if (child->parent != nullptr)
    {
        // Refused during a walk: linking it here too would corrupt both
        // parents' child lists.
        PELVANE_LOG_ERROR("UI: \"%s\" cannot move to \"%s\" while the tree is walked", child->m_id.CStr(),
                          m_id.CStr());
        return 0;
    }
    // The new parent's stamps could happen to equal those remembered from the old one; 1 makes
    // sure the next Update does not take them as a match.
    child->parentTransformStamp = 1;
    child->parentClipStamp = 1;

    // A node that already hangs below this component's node is left alone, which keeps its place
    // among its siblings.
    const bool relinkNodes = description != nullptr && child->description != nullptr &&
                             child->description->GetParent() != description;

    const uint32_t count = GetChildCount();
    // An index past the end means append, and `before` is then null. Otherwise `before` is the
    // child that will follow the new one.
    const uint32_t position = std::min(index, count);
    Component* before = position < count ? children[position] : nullptr;
    // Set before the flags are refreshed below, since those are worked out from the parent.
    child->parent = this;
    LinkChild(child, before, position);

    if (relinkNodes)
    {
        // The node can still have a parent at this point, because Unlink leaves the nodes of
        // screens attached.
        if (child->description->GetParent() != nullptr)
        {
            child->description->Detach();
        }
        ComponentDescription::AppendChild(*description, *child->description);
    }

    // The child takes on its new ancestors' state before OnChildAdded runs. This may call the
    // child's OnPropertyChanged, so its handlers can run inside this method.
    child->RefreshHierarchyEnabled();
    child->RefreshHierarchyVisible();
    child->RefreshHierarchyInputEnabled();

    InvalidateLayout();
    OnChildAdded(child);
    return position;
}

// Enters the child in two structures that must keep the same order: the chain of sibling pointers
// and the `children` vector. `before` must be the entry at `position`, or null to append;
// otherwise the two would disagree.
void Component::LinkChild(Component* child, Component* before, uint32_t position)
{
    child->listOwner = this;
    if (before == nullptr)
    {
        child->previousSibling = lastChild;
        child->nextSibling = nullptr;
        if (lastChild != nullptr)
        {
            lastChild->nextSibling = child;
        }
        else
        {
            firstChild = child;
        }
        lastChild = child;
        children.push_back(child);
        return;
    }
    child->previousSibling = before->previousSibling;
    child->nextSibling = before;
    if (before->previousSibling != nullptr)
    {
        // The former neighbour is relinked through before->previousSibling, so this has to happen
        // before that pointer is overwritten below.
        before->previousSibling->nextSibling = child;
    }
    else
    {
        firstChild = child;
    }
    before->previousSibling = child;
    children.insert(children.begin() + position, child);
}

void Component::RemoveFromParent()
{
    // Does nothing, and reports nothing, while the manager walks the tree. AttachChild therefore
    // checks the parent afterwards to see whether the removal took place.
    if (parent == nullptr || UIManager::GetInstance().IsWalking())
    {
        return;
    }
    Unlink();
}

// Undoes the parent link and the sibling chain separately, each under its own check, so a second
// call finds nothing to do. It does not ask whether the tree is being walked; RemoveFromParent
// does that.
void Component::Unlink()
{
    if (parent != nullptr)
    {
        // The node leaves the parent's description together with the component, except for a
        // screen, whose node keeps its parent.
        if (description != nullptr && description->GetParent() != nullptr && !description->IsScreen())
        {
            description->Detach();
        }
        Component* oldParent = parent;
        auto it = std::find(oldParent->children.begin(), oldParent->children.end(), this);
        if (it != oldParent->children.end())
        {
            oldParent->children.erase(it);
        }
        // Cleared before the two calls below, so they see the component as removed. Its sibling
        // links are still in place during those calls, so an override should walk `children` and
        // not the chain.
        parent = nullptr;
        oldParent->InvalidateLayout();
        oldParent->OnChildRemoved(this);
    }
    if (listOwner != nullptr)
    {
        if (previousSibling != nullptr)
        {
            previousSibling->nextSibling = nextSibling;
        }
        else
        {
            // With no previous sibling this was the first in the chain, so the owner's head moves
            // on; the tail is handled the same way below.
            listOwner->firstChild = nextSibling;
        }
        if (nextSibling != nullptr)
        {
            nextSibling->previousSibling = previousSibling;
        }
        else
        {
            listOwner->lastChild = previousSibling;
        }
        listOwner = nullptr;
        previousSibling = nullptr;
        nextSibling = nullptr;
        // GetFullPath returns the stored path unchecked for a component directly below the root,
        // so it must be the bare name again. Clearing the cached parent path makes it rebuild
        // under any other parent with a path.
        fullPath = m_id;
        cachedParentPath = Pelvane::AsciiString();
    }
}

Component* Component::FindChild(const Pelvane::AsciiString& name) const
{
    // Names need not be unique: the first match in child order is taken.
    for (Component* child : children)
    {
        if (SameNameNoCase(child->m_id, name))
        {
            return child;
        }
    }
    return nullptr;
}

Component* Component::FindDescendant(const Pelvane::AsciiString& name) const
{
    // Direct children are checked before going deeper, and then each child's subtree is searched
    // in full before the next. With children A and X, where A also holds an X, the outer X is
    // found.
    Component* found = FindChild(name);
    for (size_t i = 0; found == nullptr && i < children.size(); ++i)
    {
        found = children[i]->FindDescendant(name);
    }
    return found;
}

void Component::BringToFront()
{
    UIManager::GetInstance().QueueBringToFront(this);
}

bool Component::RequestDestroy()
{
    UIManager& manager = UIManager::GetInstance();
    if (manager.IsWalking())
    {
        // During a walk a component already marked destroyed, or one that is not deletable, is
        // refused. Outside a walk neither is asked.
        if (destroyed != 0 || deletable == 0)
        {
            return false;
        }
        manager.QueueDestroy(this);
        // Reports whether queueing has marked the component destroyed, so the object must still
        // exist after the call above.
        return destroyed != 0;
    }
    // Nothing may touch a member after this, and the caller's pointer is dead once true comes back
    // from here.
    delete this;
    return true;
}

// ----- Paths and names -----

Component* Component::FindComponent(const Pelvane::AsciiString& path)
{
    if (path.IsEmpty())
    {
        return nullptr;
    }
    const char* text = path.CStr();
    const unsigned length = path.Length();
    Component* current = this;
    int mode = PathModeChild;
    unsigned start = 0;
    // Runs one step past the last character so that the end of the text closes the last segment as
    // a separator would. For "panel.list@item", the '.' resolves "panel" as a child, the '@'
    // resolves "list" as a child of that, and the end resolves "item" as a descendant of "list".
    for (unsigned i = 0; i <= length; ++i)
    {
        int nextMode = -1;
        if (i < length)
        {
            switch (text[i])
            {
            case '.':
                nextMode = PathModeChild;
                break;
            case '@':
                nextMode = PathModeDescendant;
                break;
            case '^':
                nextMode = PathModeAncestor;
                break;
            case ':':
                nextMode = PathModeScreen;
                break;
            default:
                // An ordinary character: this continues the for loop, so the segment grows and
                // nothing is resolved yet.
                continue;
            }
        }
        // A separator closes the segment before it but sets the mode for the one after it, so the
        // old mode is used here and replaced below. A leading separator gives an empty segment,
        // which resolves to the current component: "^name" starts climbing from this one.
        current = ResolvePathSegment(current, text + start, i - start, mode);
        if (current == nullptr)
        {
            return nullptr;
        }
        mode = nextMode;
        start = i + 1;
    }
    return current;
}

Component* Component::ResolvePathSegment(Component* from, const char* segment, unsigned length, int mode)
{
    Component* root = GetRoot();
    Component* start = from;
    if (mode == PathModeAncestor)
    {
        // Directly below the root the start stays where it is, because the root is kept out of
        // paths.
        start = from->parent == root ? from : from->parent;
    }
    else if (mode == PathModeScreen)
    {
        start = from->GetParentScreen();
    }
    if (start == nullptr)
    {
        return nullptr;
    }
    // An empty segment stands for the start that the mode has picked, so a path of just "^" gives
    // the parent and ":" the enclosing screen.
    if (length == 0 || SegmentIs(segment, length, "this"))
    {
        return start;
    }
    if (SegmentIs(segment, length, "parent"))
    {
        // Counted from the start, which '^' has already moved up one level, so "^parent" climbs
        // two.
        return start->parent == root ? nullptr : start->parent;
    }
    if (SegmentIs(segment, length, "parentscreen"))
    {
        return start->GetParentScreen();
    }
    // Copied because the segment has no terminating zero. The keywords are tested first, so a
    // component named "parent" cannot be reached by that name.
    const Pelvane::AsciiString name(segment, length);
    switch (mode)
    {
    case PathModeAncestor:
        // Checks the start itself and then its ancestors, stopping short of the root.
        for (Component* c = start; c != nullptr && c != root; c = c->parent)
        {
            if (SameNameNoCase(c->m_id, name))
            {
                return c;
            }
        }
        return nullptr;
    case PathModeDescendant:
        return start->FindDescendant(name);
    default:
        // Serves the screen mode too: the start is then the screen, so ":name" finds a direct
        // child of it.
        return start->FindChild(name);
    }
}

Component* Component::GetParentScreen()
{
    for (Component* c = this; c != nullptr; c = c->parent)
    {
        // Starts at this component, so a screen is its own parent screen. The namespace is spelled
        // out because the member function IsOfType hides the free one.
        if (KestUI::IsOfType(c->componentType, ComponentTypeIdScreen))
        {
            return c;
        }
    }
    return nullptr;
}

const Pelvane::AsciiString& Component::GetFullPath()
{
    if (parent == nullptr)
    {
        if (!(fullPath == m_id))
        {
            fullPath = m_id;
        }
        return fullPath;
    }
    // The root does not appear in paths. SetName and Unlink keep the stored path at the bare name,
    // so nothing has to be rebuilt here.
    if (parent == GetRoot())
    {
        return fullPath;
    }
    const Pelvane::AsciiString& parentPath = parent->GetFullPath();
    // Rebuilt only when the parent's path differs from the one last used: parent "hud.panel" and
    // name "icon" give "hud.panel.icon". The call above goes up the whole chain, so a renamed
    // ancestor is noticed on the next request.
    if (!(parentPath == cachedParentPath))
    {
        cachedParentPath = parentPath;
        fullPath = parentPath;
        fullPath.AppendChar('.');
        fullPath.Append(m_id);
    }
    return fullPath;
}

void Component::SetName(const Pelvane::AsciiString& name)
{
    // An equal name, a component that may not be renamed and one being destroyed are all ignored
    // without a message.
    if (name == m_id || renamable == 0 || destroyed != 0)
    {
        return;
    }
    m_id = name;
    // The hash has to follow the name; whoever changes m_id must also recompute it.
    nameHash = Pelvane::HashString(name.CStr(), name.Length());
    if (description != nullptr)
    {
        description->SetName(name.CStr());
    }
    fullPath = name;
    // Forces the next GetFullPath to put the parent's path in front again. The children need no
    // notice, as they compare against this component's path when asked for theirs.
    cachedParentPath = Pelvane::AsciiString();
}

bool Component::IsOfType(const ComponentType* type) const
{
    return type != nullptr && componentType != nullptr && componentType->IsA(*type);
}

// ----- Properties -----

ComponentPropertyList& Component::GetPropertyList(uint32_t typeId)
{
    return typeId >= 1 && typeId <= kPropertyTypeCount ? propertyLists[typeId - 1] : InvalidList();
}

const ComponentPropertyList& Component::GetPropertyList(uint32_t typeId) const
{
    return typeId >= 1 && typeId <= kPropertyTypeCount ? propertyLists[typeId - 1] : InvalidList();
}

uint32_t Component::GetPropertyType(const Pelvane::AsciiString& name) const
{
    // The definition's type first; a property it does not declare (one a
    // class adds by itself) is found in the lists.
    if (definition != nullptr)
    {
        // The declared type wins over what the lists hold. FindProperty then looks in that one
        // list, so it gives null for a declared property that has not been added.
        const uint32_t declared = definition->GetPropertyType(name);
        if (declared != kNoPropertyType)
        {
            return declared;
        }
    }
    uint32_t index = 0;
    for (uint32_t i = 0; i < kPropertyTypeCount; ++i)
    {
        if (propertyLists[i].FindIndex(name.CStr(), index))
        {
            return i + 1;
        }
    }
    return kNoPropertyType;
}

ComponentProperty* Component::FindProperty(const Pelvane::AsciiString& name) const
{
    const uint32_t type = GetPropertyType(name);
    if (type == kNoPropertyType)
    {
        return nullptr;
    }
    return GetPropertyList(type).Find(name.CStr());
}

uint32_t Component::GetPropertyCount() const
{
    uint32_t count = 0;
    for (const ComponentPropertyList& list : propertyLists)
    {
        count += list.GetCount();
    }
    return count;
}

ComponentProperty* Component::GetPropertyAt(uint32_t index) const
{
    for (const ComponentPropertyList& list : propertyLists)
    {
        if (index < list.GetCount())
        {
            return list.At(index);
        }
        // The index runs through the lists as if they were joined in type order. With 3 entries in
        // the first list, index 4 becomes 1 in the second. Adding a property therefore shifts the
        // index of those in later lists.
        index -= list.GetCount();
    }
    return nullptr;
}

bool Component::ResetProperty(const Pelvane::AsciiString& name)
{
    ComponentProperty* property = FindProperty(name);
    if (property == nullptr)
    {
        return false;
    }
    property->RestoreResetValue();
    return true;
}

void Component::StoreResetValues()
{
    for (const ComponentPropertyList& list : propertyLists)
    {
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            list.At(i)->StoreResetValue();
        }
    }
}

void Component::RestoreResetValues()
{
    for (const ComponentPropertyList& list : propertyLists)
    {
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            list.At(i)->RestoreResetValue();
        }
    }
}

bool Component::GetEnabledValue() const
{
    return enabledProperty->GetValue();
}

bool Component::GetVisibleValue() const
{
    return visibleProperty->GetValue();
}

bool Component::GetInputEnabledValue() const
{
    return inputEnabledProperty->GetValue();
}

bool Component::IsEnabled() const
{
    // hierarchyEnabled speaks for the ancestors alone, so the component's own value has to be
    // joined to it. Visibility and input work the same way.
    return hierarchyEnabled != 0 && enabledProperty->GetValue();
}

bool Component::IsVisible() const
{
    return hierarchyVisible != 0 && visibleProperty->GetValue();
}

bool Component::IsInputEnabled() const
{
    return hierarchyInputEnabled != 0 && inputEnabledProperty->GetValue();
}

void Component::SetEnabled(bool enabled)
{
    enabledProperty->SetValue(enabled);
}

void Component::SetVisible(bool visible)
{
    visibleProperty->SetValue(visible);
}

void Component::SetInputEnabled(bool enabled)
{
    inputEnabledProperty->SetValue(enabled);
}

void Component::SetLayer(int32_t layer)
{
    layerProperty->SetValue(layer);
}

void Component::ResolveLayerName()
{
    const Pelvane::AsciiString& name = layerNameProperty->GetValue();
    // An empty name leaves the layer number as it is; any other name overwrites it with the
    // manager's number for that name.
    if (!name.IsEmpty())
    {
        layerProperty->SetValue(UIManager::GetInstance().GetLayerNumber(name.CStr()));
    }
}

// ----- Hierarchical flags -----

void Component::RefreshHierarchyEnabled()
{
    // Pointers to members let one method serve the three flags, each paired with the property it
    // belongs to.
    RefreshHierarchyFlag(&Component::hierarchyEnabled, &Component::enabledProperty);
}

void Component::RefreshHierarchyVisible()
{
    RefreshHierarchyFlag(&Component::hierarchyVisible, &Component::visibleProperty);
}

void Component::RefreshHierarchyInputEnabled()
{
    RefreshHierarchyFlag(&Component::hierarchyInputEnabled, &Component::inputEnabledProperty);
}

void Component::RefreshHierarchyFlag(uint32_t Component::*flag, BoolProperty* Component::*property)
{
    // A component without a parent keeps the flag it has.
    if (parent == nullptr)
    {
        return;
    }
    BoolProperty* own = this->*property;
    // The effective state is compared, not the flag. A component switched off itself stays off
    // either way, and its children already have a cleared flag because of it, so there is no need
    // to go further down.
    const bool before = this->*flag != 0 && own->GetValue();
    // Takes the parent's flag and the parent's own value together, so an ancestor switched off
    // higher up clears the flag here even when the parent's own value is true.
    this->*flag = parent->*flag != 0 && (parent->*property)->GetValue() ? 1 : 0;
    const bool after = this->*flag != 0 && own->GetValue();
    if (before != after)
    {
        // Notified with its own property, although that value did not change.
        OnPropertyChanged(own);
    }
}

// ----- Lifecycle and update -----

void Component::FinishLoading()
{
    if (loaded != 0)
    {
        return;
    }
    // Set before OnLoaded, so a nested call returns at once and property changes made during
    // OnLoaded get the full handling in OnPropertyChanged.
    loaded = 1;
    OnLoaded();
    // Comes after OnLoaded so that what it sets, such as the resolved layer number, belongs to the
    // values a reset brings back.
    StoreResetValues();
    for (size_t i = 0; i < children.size(); ++i)
    {
        // The children finish after this component, so its finished-loading event can run while
        // they are not loaded yet.
        children[i]->FinishLoading();
    }
}

void Component::PrepareUpdate()
{
    const uint32_t mask = static_cast<uint32_t>(updateMaskProperty->GetValue());
    // A mask of -1 takes the parent's effective mask, so parents must be prepared before their
    // children. Without a parent -1 stays as it is, with all bits set.
    effectiveUpdateMask = mask == 0xFFFFFFFFu && parent != nullptr ? parent->effectiveUpdateMask : mask;
    const uint32_t animationMask = static_cast<uint32_t>(animationUpdateMaskProperty->GetValue());
    effectiveAnimationUpdateMask =
        animationMask == 0xFFFFFFFFu && parent != nullptr ? parent->effectiveAnimationUpdateMask : animationMask;
    if (parent != nullptr)
    {
        // Leaves out this component's own speed. With a parent at 0.5 below a grandparent at 2,
        // and 1 inherited at the top, the parent inherits 2 and this component 0.5 * 2 = 1.
        inheritedAnimationSpeed = parent->animationSpeed * parent->inheritedAnimationSpeed;
    }
    subtreeTakesHits = 0;
    const UIPolygon& own = GetOwnClipPolygon();
    if (!own.IsEmpty())
    {
        bounds = own.GetBoundingRect();
        boundsValid = 1;
    }
    else
    {
        boundsValid = 0;
    }
}

void Component::RunPendingUpdates()
{
    // Loading always comes before the first update, so the handlers below can count on finished
    // properties.
    if (loaded == 0)
    {
        FinishLoading();
    }
    if (firstUpdatePending != 0)
    {
        firstUpdatePending = 0;
        OnFirstUpdate();
        onFirstUpdateEvent.Raise(this);
    }
    if (enabledFirstUpdatePending != 0)
    {
        // Cleared before the calls, so that a handler which changes the enabled state arms it
        // again for the next run instead of having that request wiped out.
        enabledFirstUpdatePending = 0;
        OnEnabledFirstUpdate();
        onEnabledFirstUpdateEvent.Raise(this);
    }
}

void Component::Reset()
{
    // Animations stop first, so they do not write over the values restored below.
    StopAllAnimations();
    OnBeforeReset();
    RestoreResetValues();
    for (size_t i = 0; i < children.size(); ++i)
    {
        children[i]->Reset();
    }
    // Called after the children are reset, so an override sees the whole subtree at its reset
    // values; OnBeforeReset still sees the old ones.
    OnReset();
}

// Gives the next stamp: 5 becomes 6, and 0xFFFFFFFE wraps to 1. The result is never 0, and the
// wrap lands on 1 because Update takes that as changed, so an old remembered stamp cannot match by
// chance at that point.
uint32_t Component::BumpStamp(uint32_t stamp)
{
    if (stamp == 1)
    {
        return 2;
    }
    if (stamp == 0 || stamp >= 0xFFFFFFFEu)
    {
        return 1;
    }
    return stamp + 1;
}

void Component::MarkTransformChanged()
{
    transformDirty = 1;
    transformStamp = BumpStamp(transformStamp);
    // The clip depends on the transform, so it changes too; MarkClipChanged alone leaves the
    // transform valid.
    MarkClipChanged();
}

void Component::MarkClipChanged()
{
    clipDirty = 1;
    clipStamp = BumpStamp(clipStamp);
}

// ----- Events -----

void Component::EnterEvent(const char* name, ComponentEventBase* event)
{
    event->SetOwner(this);
    // Keeps the bare pointer, so the event must live as long as the component's list is used.
    // Duplicate names are not checked here; AddEvent does that.
    events.emplace_back(Pelvane::AsciiString(name), event);
}

void Component::AddEvent(const Pelvane::AsciiString& name, ComponentEventBase* event)
{
    // The first event of a name stays, compared without regard to case; a later one is dropped and
    // gets no owner.
    if (event == nullptr || FindEvent(name) != nullptr)
    {
        return;
    }
    EnterEvent(name.CStr(), event);
}

ComponentEventBase* Component::FindEvent(const Pelvane::AsciiString& name) const
{
    for (const auto& entry : events)
    {
        if (SameNameNoCase(entry.first, name))
        {
            return entry.second;
        }
    }
    return nullptr;
}

void Component::RaiseResultEvent(ComponentResultEvent& event)
{
    bool result = false;
    // The result is thrown away: these events tell handlers something but take no answer.
    event.Raise(this, result);
}

// ----- Focus and references -----

void Component::RequestFocus()
{
    UIManager::GetInstance().SetFocus(this, false);
}

void Component::ReleaseFocus()
{
    if (HasFocus())
    {
        UIManager::GetInstance().ClearFocus(this);
    }
}

bool Component::HasFocus() const
{
    // Asks the manager, which decides who has the focus. m_bHasFocus is this component's own
    // record and changes only in OnFocusGained and OnFocusLost.
    return UIManager::GetInstance().GetFocusedComponent() == this;
}

bool Component::ContainsFocus() const
{
    // Climbs from the focused component, so the cost is the depth of the focus and not the size of
    // this subtree. The component counts as containing itself.
    for (const Component* c = UIManager::GetInstance().GetFocusedComponent(); c != nullptr; c = c->parent)
    {
        if (c == this)
        {
            return true;
        }
    }
    return false;
}

void Component::OnFocusGained()
{
    // Set before the event, so a handler that reads the state finds it current.
    m_bHasFocus = 1;
    RaiseResultEvent(onFocusGainedEvent);
}

void Component::OnFocusLost()
{
    m_bHasFocus = 0;
    RaiseResultEvent(onFocusLostEvent);
}

void Component::AddReference(ComponentRef* reference)
{
    references.push_back(reference);
}

void Component::RemoveReference(ComponentRef* reference)
{
    // Takes out one entry. A handle that was added twice must be removed twice, and one that is
    // not in the list is ignored.
    auto it = std::find(references.begin(), references.end(), reference);
    if (it != references.end())
    {
        references.erase(it);
    }
}

// ----- Transforms -----

const UITransform& Component::GetParentAbsoluteTransform()
{
    return parent != nullptr ? parent->GetAbsoluteTransform() : UITransform::GetIdentity();
}

void Component::ScreenToLocal3D(Pelvane::Vector3& out, const Pelvane::Vector3& point)
{
    UITransform absolute;
    ComputeAbsoluteTransform(absolute);
    if (IsAbsoluteTransformInvertible())
    {
        out = UITransform::TransformPoint(GetInverseAbsoluteTransform(), point);
        return;
    }
    // Without an inverse the point comes back unchanged, where ScreenToLocal gives its fixed value
    // instead.
    out = point;
}

// ----- Text dumps -----

void Component::DescribeState(Pelvane::AsciiString& out)
{
    Pelvane::AsciiString state;
    // DumpState begins its text with a newline, which puts the first line below the brace written
    // further down.
    DumpState(state);
    out.Append(componentType->GetName());
    out.Append("\n");
    out.Append("{");
    out.Append(state.PrefixLines("  ", 0));
    out.Append("\n");
    out.Append("}");
}

// ----- Definitions, descriptions and cloning -----

void Component::SetDefinition(ComponentDefinition* newDefinition)
{
    if (newDefinition == nullptr)
    {
        return;
    }
    // The deepest base first; each level then walks its whole chain, so where
    // a definition and its base both give a default, the base's stays.
    if (newDefinition->GetBase() != nullptr)
    {
        SetDefinition(newDefinition->GetBase());
    }
    // Assigned again at each level on the way back from the recursion, so the most derived
    // definition is the one that stays.
    definition = newDefinition;
    for (PropertyDefinitionCursor cursor(newDefinition); !cursor.AtEnd(); cursor.Advance())
    {
        SetPropertyFromDefinition(*cursor.GetProperty());
    }
    UIManager& manager = UIManager::GetInstance();
    for (ComponentDescription* nested : newDefinition->GetNestedComponents())
    {
        // The base's nested components are created first, because the recursive call above has
        // already gone through this loop for them.
        manager.CreateFromDescription(this, nested);
    }
}

void Component::ApplyDefinition(ComponentDefinition* newDefinition)
{
    SetDefinition(newDefinition);
    // Aliases come last because their targets are found by path, often among the nested components
    // that SetDefinition has just created.
    ApplyAliases(true);
}

void Component::SetPropertyFromDefinition(const PropertyDefinition& propertyDefinition)
{
    ComponentPropertyList& list = GetPropertyList(propertyDefinition.GetType());
    const char* name = propertyDefinition.GetName().CStr();
    VisitValueType(propertyDefinition.GetType(), [&]<typename T>() {
        const T& value = static_cast<const TypedPropertyDefinition<T>&>(propertyDefinition).GetDefault();
        // An existing property is set in place, which keeps pointers and bindings to it valid;
        // only a missing one is added.
        if (ComponentProperty* property = list.Find(name))
        {
            static_cast<TypedComponentProperty<T>*>(property)->SetValue(value);
        }
        else
        {
            list.GetOrAdd<T>(name, value);
        }
    });
}

void Component::ApplyAliases(bool applyDefaults)
{
    if (definition == nullptr)
    {
        return;
    }
    // Aliases come from two places: the target lists on the property definitions here, and the
    // list collected from the definition below, whose entries name their property and are skipped
    // when it is unknown.
    for (PropertyDefinitionCursor cursor(definition); !cursor.AtEnd(); cursor.Advance())
    {
        const PropertyDefinition& property = *cursor.GetProperty();
        for (const PropertyAliasTarget& target : property.GetAliasTargets())
        {
            BindAlias(property, target, applyDefaults);
        }
    }
    std::vector<const PropertyAlias*> aliases;
    definition->CollectPropertyAliases(aliases);
    for (const PropertyAlias* alias : aliases)
    {
        if (const PropertyDefinition* property = definition->FindPropertyDefinition(alias->propertyName, nullptr))
        {
            BindAlias(*property, alias->target, applyDefaults);
        }
    }
}

void Component::BindAlias(const PropertyDefinition& propertyDefinition, const PropertyAliasTarget& target,
                          bool applyDefaults)
{
    if (target.path.IsEmpty())
    {
        return;
    }
    Component* targetComponent = FindComponent(target.path);
    // A path that leads nowhere, or back to this component, leaves the property unbound.
    if (targetComponent == nullptr || targetComponent == this)
    {
        return;
    }
    // Makes the target follow this component's property. For a property "title" aliased to the
    // "text" of child "label" holding "Play", title first becomes "Play"; if title has a default
    // "OK" and defaults are applied, that is set afterwards and the label follows it.
    BindPropertyTo(targetComponent, propertyDefinition.GetType(), target.property, this,
                   propertyDefinition.GetName());
    if (applyDefaults && propertyDefinition.HasDefault())
    {
        SetPropertyFromDefinition(propertyDefinition);
    }
}

void Component::SetDescription(ComponentDescription* node)
{
    // The component deletes this node when it is destroyed, so the caller must not delete it or
    // give it to a second component.
    description = node;
}

void Component::ApplyDescription(bool useDefinitionDefaults, bool withEvents)
{
    // Without a node nothing is applied. Otherwise the values come first, then the animations,
    // then the event calls.
    if (description == nullptr)
    {
        return;
    }
    for (const auto& entry : description->GetPropertyValues())
    {
        SetPropertyFromValue(entry.first, *entry.second, useDefinitionDefaults);
    }
    // The current SKU's definition of each animation is kept and built into
    // a running animation.
    for (auto& entry : description->GetAnimations())
    {
        if (const UIAnimationDefinition* animation = description->FindAnimationForCurrentSku(entry.first))
        {
            SetAnimationDefinition(entry.first, *animation);
            // Built after the definition has been stored. An animation with no definition for the
            // current SKU is neither stored nor built.
            animation->CreateAnimation(this);
        }
    }
    if (withEvents)
    {
        for (const auto& entry : description->GetEvents())
        {
            ComponentEventBase* event = FindEvent(entry.first);
            if (event == nullptr)
            {
                continue;
            }
            for (const UICommandCall& call : entry.second)
            {
                // Calls are added to those the event already has, so applying one description
                // twice with events makes its commands run twice.
                event->AddCall(call);
            }
        }
    }
}

bool Component::SetPropertyFromValue(const Pelvane::AsciiString& name, const SkuPropertyValue& value,
                                     bool useDefinitionDefaults)
{
    bool set = false;
    VisitValueType(value.GetType(), [&]<typename T>() {
        // The current SKU's value comes first; the definition's default is used only when the
        // caller asks for it and there is a definition.
        const T* found = static_cast<const TypedSkuPropertyValue<T>&>(value).FindValueForSku(GetCurrentSku());
        if (found == nullptr)
        {
            if (!useDefinitionDefaults || definition == nullptr)
            {
                return;
            }
            found = definition->GetDefault<T>(name, nullptr);
        }
        // A name that is neither declared nor already in a list creates nothing. This return
        // leaves just the lambda, so the method then gives false.
        if (GetPropertyType(name) == kNoPropertyType)
        {
            return;
        }
        ComponentPropertyList& list = GetPropertyList(UIValueTraits<T>::kTypeId);
        if (ComponentProperty* property = list.Find(name.CStr()))
        {
            static_cast<TypedComponentProperty<T>*>(property)->SetValue(*found);
        }
        else
        {
            // Reached for a property that is declared but not yet in the list, so it is added with
            // the value found.
            list.GetOrAdd<T>(name.CStr(), *found);
        }
        set = true;
    });
    return set;
}

void Component::SetSerialisable(bool serialisable)
{
    if (description != nullptr)
    {
        description->SetSerialisable(serialisable);
    }
}

bool Component::GetLoadedPropertyValue(const Pelvane::AsciiString& name, PropertyValueMap& values)
{
    if (description == nullptr)
    {
        return false;
    }
    // A stored value is copied whole, with whatever SKU values it carries. False comes back only
    // when there is no description or the name is unknown to both description and definition.
    if (const SkuPropertyValue* stored = description->GetPropertyValues().Find(name.CStr()))
    {
        values.InsertCopy(*stored);
        return true;
    }
    const PropertyDefinition* property =
        definition != nullptr ? definition->FindPropertyDefinition(name, nullptr) : nullptr;
    if (property == nullptr)
    {
        return false;
    }
    // An empty value of the declared name and type: no SKU value and not the
    // definition's default.
    std::unique_ptr<SkuPropertyValue> empty(property->CreateValue());
    if (empty != nullptr)
    {
        values.InsertCopy(*empty);
    }
    return true;
}

void Component::BindPropertyTo(Component* target, uint32_t typeId, const Pelvane::AsciiString& targetName,
                               Component* owner, const Pelvane::AsciiString& ownerName)
{
    if (target == nullptr || owner == nullptr || typeId < 1 || typeId > kPropertyTypeCount)
    {
        return;
    }
    // Both properties must already exist in the lists of this one type; a pair of different types
    // is not bound.
    ComponentProperty* targetProperty = target->GetPropertyList(typeId).Find(targetName.CStr());
    ComponentPropertyList& ownerList = owner->GetPropertyList(typeId);
    ComponentProperty* ownerProperty = ownerList.Find(ownerName.CStr());
    if (targetProperty == nullptr || ownerProperty == nullptr)
    {
        return;
    }
    // A binding that would close a cycle (an alias onto an ancestor whose
    // property already follows this one) is refused by BindTo with a log;
    // the owner then keeps its value too.
    bool closesCycle = false;
    // Follows the chain of sources from the owner's property. If the target is on it, copying
    // would change the owner for a binding that is then refused.
    for (const ComponentProperty* p = ownerProperty; p != nullptr && !closesCycle; p = p->GetSource())
    {
        closesCycle = p == targetProperty;
    }
    if (!closesCycle)
    {
        // The owner takes the target's present value before the target starts to follow it, so
        // what the target shows does not jump when the binding is made.
        CopyValue(*targetProperty, ownerList, ownerProperty);
    }
    targetProperty->BindTo(owner, ownerProperty);
}

void Component::CopyDescriptionTo(Component* source, Component* destination)
{
    if (source->description == nullptr)
    {
        return;
    }
    // A node the destination already has is filled in place, so its address and links stay valid;
    // otherwise the destination gets a new node, which it then owns.
    if (destination->description == nullptr)
    {
        destination->description = source->description->Copy();
    }
    else
    {
        destination->description->CopyFrom(*source->description);
    }
}

void Component::CopyPropertiesTo(Component* source, Component* destination)
{
    for (uint32_t type = 1; type <= kPropertyTypeCount; ++type)
    {
        const ComponentPropertyList& from = source->GetPropertyList(type);
        ComponentPropertyList& to = destination->GetPropertyList(type);
        for (uint32_t i = 0; i < from.GetCount(); ++i)
        {
            const ComponentProperty* property = from.At(i);
            // Takes the value at the end of a binding chain, not the binding itself, so a copied
            // property does not follow the source's properties. Find gives null for one the
            // destination lacks, and CopyValue then adds it.
            CopyValue(*property, to, to.Find(property->GetName().CStr()));
        }
    }
}

void Component::CopyChildrenTo(Component* source, Component* destination)
{
    for (size_t i = 0; i < source->children.size(); ++i)
    {
        Component* child = source->children[i];
        // The creator may already have made children from the definition's nested components;
        // these are filled by name instead of being added a second time. Since names decide the
        // match, a second source child of the same name goes onto the first one's copy.
        Component* existing = destination->FindChild(child->m_id);
        if (existing != nullptr)
        {
            CopyDescriptionTo(child, existing);
            CopyPropertiesTo(child, existing);
            // An existing child gets the description, the property values and the children;
            // animations and event calls are copied only on the Clone path below.
            CopyChildrenTo(child, existing);
            continue;
        }
        Component* copy = child->Clone();
        if (copy != nullptr)
        {
            destination->AddChild(copy);
        }
    }
}

void Component::CopyEventsTo(Component* source, Component* destination)
{
    // The command calls only: delegates belong to whoever registered them.
    for (const auto& entry : source->events)
    {
        ComponentEventBase* event = destination->FindEvent(entry.first);
        // An event the destination does not have is passed over, so its calls are not copied.
        if (event == nullptr)
        {
            continue;
        }
        for (uint32_t i = 0; i < entry.second->GetCallCount(); ++i)
        {
            event->AddCall(entry.second->GetCall(i));
        }
    }
}

const UIAnimationDefinition* Component::FindAnimationDefinition(const Pelvane::AsciiString& name) const
{
    for (const auto& entry : animationDefinitions)
    {
        // Names are compared with ==, not with the case-blind comparison used for children and
        // events. The pointer returned points into the vector, so adding another definition can
        // leave it dangling.
        if (entry.first == name)
        {
            return &entry.second;
        }
    }
    return nullptr;
}

void Component::SetAnimationDefinition(const Pelvane::AsciiString& name, const UIAnimationDefinition& animation)
{
    for (auto& entry : animationDefinitions)
    {
        if (entry.first == name)
        {
            // Replaced in place, so a name appears once in the list and keeps its position.
            entry.second = animation;
            return;
        }
    }
    animationDefinitions.emplace_back(name, animation);
}

} // namespace KestUI
