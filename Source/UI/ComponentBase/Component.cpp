// The component base: construction, the base behaviour of the virtual
// operations, loading, reset, change stamps and transforms. The rest of the
// class is in files of its own: the tree with paths and names in
// ComponentTree.cpp; properties, definitions, descriptions, bindings and
// cloning in ComponentBinding.cpp; the enabled, visible and input flags in
// ComponentFlags.cpp; events, focus and references in ComponentEvents.cpp;
// the text dumps in ComponentDump.cpp; input handling in ComponentInput.cpp;
// animations in ComponentAnimations.cpp.
//
// Sections: construction and destruction; virtual operations (slot order);
// lifecycle and update; transforms.
#include "UI/ComponentBase/Component.h"

#include "Core/Log.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Debug/DebugLines.h"
#include "UI/Debug/EditorLink.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UITransform.h"

namespace KestUI
{

// ----- Construction and destruction -----

Component::Component()
{
    // Subclass constructors run after this one and replace the record through SetComponentType.
    componentType = &ComponentTypes::Component;
    // Type ids start at 1 while the array starts at 0, so index 0 holds type 1 and index 7 holds
    // type 8. Owner and type are set before the first property is added below.
    for (uint32_t i = 0; i < kPropertyTypeCount; ++i)
    {
        propertyLists[i].SetOwner(this);
        propertyLists[i].SetType(i + 1);
    }
    // The returned pointers are kept so that OnPropertyChanged can tell the base properties apart
    // by address instead of by name.
    enabledProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("enabled", true);
    visibleProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("visible", true);
    inputEnabledProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("inputEnabled", false);
    layerProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("layer", -1);
    layerOffsetProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("layerOffset", 0);
    // -1 reads as 0xFFFFFFFF in PrepareUpdate, which takes it as "use the parent's mask"; the
    // animation mask works the same way.
    updateMaskProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("updateMask", -1);
    animationUpdateMaskProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("animationUpdateMask", -1);
    layerNameProperty =
        GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("layerName", Pelvane::AsciiString());

    // Room for the sixteen named events entered below, so the base set causes no regrowth;
    // subclass events come on top.
    events.reserve(16);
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
    // This name and the next carry no "Event" suffix, unlike the fourteen above. FindEvent has to
    // be given them exactly so, apart from case.
    EnterEvent("OnFirstUpdate", &onFirstUpdateEvent);
    EnterEvent("OnEnabledFirstUpdate", &onEnabledFirstUpdateEvent);
    // The input event has no name: scripts cannot attach to it.
    onInputEventEvent.SetOwner(this);
}

// The order matters: handles, focus and manager are told while the subtree still exists, then the
// children go, then the link to the parent, and the description node last.
Component::~Component()
{
    // Set before anything else, so code reached from the steps below sees IsDestroyed and SetName
    // refuses to rename.
    destroyed = 1;

    std::vector<ComponentRef*> handles;
    // The list is emptied before the handles are told, so a handle that removes its reference in
    // response cannot disturb the vector being walked.
    handles.swap(references);
    for (ComponentRef* handle : handles)
    {
        handle->OnComponentDestroyed(this);
    }

    ReleaseFocus();
    UIManager::GetInstance().ForgetComponent(this);

    // The subtree goes first; each child unlinks itself from this component.
    std::vector<Component*> doomed = children;
    // The walk uses the copy because each delete takes an entry out of children, which would
    // invalidate iterators into it.
    for (Component* child : doomed)
    {
        delete child;
    }

    // Always unlinked, even while the manager walks the tree: a component
    // freed while still linked would leave its parent pointing at freed
    // memory. Destruction during a walk should go through RequestDestroy.
    Unlink();

    delete description;
    description = nullptr;
}

// ----- Virtual operations, in slot order -----

void Component::SetLabel(const Pelvane::AsciiString& text)
{
    // "text" wins when both properties exist. With neither, the call does nothing. The cast below
    // relies on the string list holding only string properties.
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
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
    // The component's own value, with neither "layerOffset" nor effectiveLayer taken into account.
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
    // The request climbs until an ancestor overrides this method; if none does, the root answers
    // with the zero rectangle.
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
    return parent != nullptr ? parent->GetClipPolygon() : UIPolygon::GetEmpty();
}

const UIPolygon& Component::GetOwnClipPolygon()
{
    return UIPolygon::GetEmpty();
}

void Component::Hook11()
{
}

void Component::DrawBounds(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& lines)
{
    // bounds keeps its old contents when it becomes invalid, so the flag has to be tested before
    // the rectangle is used.
    if (boundsValid == 0)
        return;
    const UIManager& manager = UIManager::GetInstance();
    // The editor test comes first, so a watched component is outlined even while the manager's
    // outlines are off.
    if (manager.IsEditorWatching(this))
        AppendRectOutline(bounds, Pelvane::Colour::Cyan, lines);
    else if (manager.AreOutlinesEnabled())
        AppendRectOutline(bounds, colour, lines);
}

void Component::DrawOrigin(const Pelvane::Colour&, std::vector<Pelvane::MeshVertex>&)
{
}

// Compares the stamps noted from the parent with its current ones and sets the dirty flags on a
// difference. Bumping the own stamps passes the change on: the children compare against them in
// their own Update, so parents must be updated before children.
void Component::Update(float)
{
    if (parent == nullptr)
    {
        return;
    }
    const Component& p = *parent;
    // Stamp 1 means "unknown" and never counts as a match, even against another 1. While either
    // side holds 1, the component is marked dirty on every call.
    if (parentTransformStamp != 1 && p.transformStamp != 1 && parentTransformStamp == p.transformStamp)
    {
        if (parentClipStamp != 1 && p.clipStamp != 1 && parentClipStamp == p.clipStamp)
        {
            return;
        }
        // Only the clip differs. With a noted clip stamp of 3, a parent at 4 and an own stamp of
        // 7, the component notes 4 and moves to 8; its transform stays valid.
        clipDirty = 1;
        parentClipStamp = p.clipStamp;
        clipStamp = BumpStamp(clipStamp);
        return;
    }
    // A changed transform also moves the clip polygon on screen, so both are marked without
    // comparing the clip stamps.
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
    // The definition picks the creator when there is one; otherwise the type's name does.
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
    // Assigned directly instead of through SetDefinition, which would apply the property defaults;
    // the values come from CopyPropertiesTo.
    copy->definition = definition;
    copy->m_id = m_id;
    // The copy has no parent yet, so its path is just its name.
    copy->fullPath = m_id;
    copy->nameHash = nameHash;
    copy->drawn = drawn;
    copy->animationSpeed = animationSpeed;
    CopyDescriptionTo(this, copy);
    CopyPropertiesTo(this, copy);
    CopyChildrenTo(this, copy);
    CopyAnimationsTo(this, copy);
    CopyEventsTo(this, copy);
    // Runs last because aliases bind properties of descendants, which exist only after
    // CopyChildrenTo. With false, the defaults are not set again over the copied values.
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
    // The root answers true because its absolute transform here is the identity. A subclass that
    // overrides GetAbsoluteTransform needs matching overrides of this and of the inverse.
    return parent != nullptr ? parent->IsAbsoluteTransformInvertible() : true;
}

const UITransform& Component::GetInverseAbsoluteTransform()
{
    return parent != nullptr ? parent->GetInverseAbsoluteTransform() : UITransform::GetIdentity();
}

// Builds the result by recursion up to the root instead of asking for GetAbsoluteTransform. For
// root A, child B and grandchild C it computes Multiply(B, A) first, then Multiply(C, that
// result).
void Component::ComputeAbsoluteTransform(UITransform& out)
{
    if (parent == nullptr)
    {
        out = GetLocalTransform();
        return;
    }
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
    // Opaque white, the neutral colour for multiplying.
    return Pelvane::Colour{255, 255, 255, 255};
}

bool Component::TakesHits()
{
    return false;
}

void Component::OnDescriptionApplied()
{
}

// DebugDump and DumpState: ComponentDump.cpp.

void Component::LocalToScreen(Pelvane::Vector2& out, const Pelvane::Vector2& point)
{
    out = UITransform::TransformPoint2D(GetAbsoluteTransform(), point);
}

void Component::ScreenToLocal(Pelvane::Vector2& out, const Pelvane::Vector2& point)
{
    // The inverse is asked for only after this test. Without one, both coordinates become
    // kUnmappablePoint, far outside ordinary rectangles, so a later containment test fails.
    if (IsAbsoluteTransformInvertible())
    {
        out = UITransform::TransformPoint2D(GetInverseAbsoluteTransform(), point);
        return;
    }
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
    // An override has to call the base before adding its own values, or they are wiped.
    values.Clear();
}

void Component::OnLoaded()
{
    // Looked up once, at loading: the pointer is null before that, and a "dataname" property added
    // later is not noticed.
    dataNameProperty = GetPropertyList(UIPT_string).Find("dataname");
    // Comes before the event so that its handlers already see the layer that belongs to the name.
    ResolveLayerName();
    RaiseResultEvent(onFinishedLoadingEvent);
}

void Component::OnPropertyChanged(ComponentProperty* property)
{
    // Values set while the component is being built skip the editor, layer name and data name
    // reactions. The flag refresh and the event below happen regardless.
    if (loaded != 0)
    {
        // A UI editor watching the component receives the new value.
        UIManager& manager = UIManager::GetInstance();
        if (manager.IsEditorWatching(this))
        {
            Pelvane::AsciiString value;
            property->ToString(value);
            EditorLink::SendPropertyChanged(*UIManager::GetEditorLink(), GetFullPath(), property->GetName(),
                Pelvane::AsciiString(manager.GetCurrentSkuName()), value);
        }
        if (property == layerNameProperty)
        {
            ResolveLayerName();
        }
        if (dataNameProperty != nullptr && property == dataNameProperty)
        {
            OnDescendantDataChanged(this);
            if (parent != nullptr)
            {
                parent->OnDescendantDataChanged(this);
            }
        }
    }
    // Children are walked by index: a handler may change the child list.
    if (property == enabledProperty)
    {
        // Stamp 1 forces a mismatch: this component's next Update marks transform and clip dirty
        // whatever the parent holds, and bumps its own stamps for the children.
        transformStamp = 1;
        parentTransformStamp = 1;
        clipStamp = 1;
        parentClipStamp = 1;
        // Armed on a change in either direction, so OnEnabledFirstUpdate can run many times in a
        // component's life, unlike OnFirstUpdate.
        enabledFirstUpdatePending = 1;
        for (size_t i = 0; i < children.size(); ++i)
        {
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
    // Raised last, so handlers find the children's hierarchy flags already refreshed. The result
    // they set is not used.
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
    // handled goes to the delegates by reference and back to the caller. An override that does not
    // call the base keeps the event from being raised; the same holds for the handlers below.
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

// ----- Lifecycle and update -----

void Component::FinishLoading()
{
    // Returns before the children are visited, so an unloaded child added to a loaded component is
    // not reached from here; its own RunPendingUpdates loads it.
    if (loaded != 0)
    {
        return;
    }
    // Set before OnLoaded, so property changes made there get the full reaction and a nested call
    // returns at once.
    loaded = 1;
    OnLoaded();
    // Stored after OnLoaded, so Reset returns to the values as loading left them, including what
    // OnLoaded and its handlers changed.
    StoreResetValues();
    for (size_t i = 0; i < children.size(); ++i)
    {
        children[i]->FinishLoading();
    }
}

// Reads the parent's effective masks and inherited speed, so the parent has to be prepared first
// in the same walk.
void Component::PrepareUpdate()
{
    const uint32_t mask = static_cast<uint32_t>(updateMaskProperty->GetValue());
    // An own mask replaces the inherited one and is not combined with it: under a parent at 6, -1
    // gives 6 and 2 gives 2. At the root, -1 stays as all bits.
    effectiveUpdateMask = mask == 0xFFFFFFFFu && parent != nullptr ? parent->effectiveUpdateMask : mask;
    const uint32_t animationMask = static_cast<uint32_t>(animationUpdateMaskProperty->GetValue());
    effectiveAnimationUpdateMask =
        animationMask == 0xFFFFFFFFu && parent != nullptr ? parent->effectiveAnimationUpdateMask : animationMask;
    if (parent != nullptr)
    {
        // The own speed is left out, since UpdateAnimations applies it separately. A parent with
        // speed 2 and inherited speed 0.5 gives 1 here.
        inheritedAnimationSpeed = parent->animationSpeed * parent->inheritedAnimationSpeed;
    }
    subtreeTakesHits = 0;
    const UIPolygon& own = GetOwnClipPolygon();
    // The base's own polygon is empty, so bounds become invalid here on each walk unless a
    // subclass supplies a polygon or SetBounds is called afterwards.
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
    // Loading comes first, so the first-update handlers find the layer name resolved and the reset
    // values stored.
    if (loaded == 0)
    {
        FinishLoading();
    }
    if (firstUpdatePending != 0)
    {
        // Cleared before the calls, so a nested run does not repeat them.
        firstUpdatePending = 0;
        OnFirstUpdate();
        onFirstUpdateEvent.Raise(this);
    }
    if (enabledFirstUpdatePending != 0)
    {
        // Cleared first for a further reason: a handler that changes "enabled" arms the flag
        // again, and clearing it afterwards would lose that.
        enabledFirstUpdatePending = 0;
        OnEnabledFirstUpdate();
        onEnabledFirstUpdateEvent.Raise(this);
    }
}

void Component::Reset()
{
    // Stops only this component's animations, before the values are restored; each child stops its
    // own in its Reset below.
    StopAllAnimations();
    OnBeforeReset();
    RestoreResetValues();
    for (size_t i = 0; i < children.size(); ++i)
    {
        children[i]->Reset();
    }
    // The children are reset by now, so handlers see the whole subtree restored, whereas
    // OnBeforeReset still saw the old values.
    OnReset();
}

uint32_t Component::BumpStamp(uint32_t stamp)
{
    // 0 and 0xFFFFFFFF are never produced: 0xFFFFFFFD gives 0xFFFFFFFE, which gives 1. Wrapping to
    // 1 makes the children treat the stamp as a mismatch, so a wrap cannot hide a change.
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
    // The clip polygon depends on the transform, so it is marked as well; MarkClipChanged alone
    // leaves the transform valid.
    MarkClipChanged();
}

void Component::MarkClipChanged()
{
    clipDirty = 1;
    clipStamp = BumpStamp(clipStamp);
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
    // Without an inverse the point comes back unchanged, unlike ScreenToLocal, so a caller cannot
    // tell failure from the result.
    if (IsAbsoluteTransformInvertible())
    {
        out = UITransform::TransformPoint(GetInverseAbsoluteTransform(), point);
        return;
    }
    out = point;
}

} // namespace KestUI
