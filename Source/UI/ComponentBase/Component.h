// The base class of every UI element.
//
// A component is a node of the UI manager's tree: it owns its children (kept
// both as a sibling list and as an array, always in the same order), carries
// named typed properties in eight per-type lists, a set of named events, the
// hierarchical enabled / visible / input-enabled flags, and change stamps that
// tell subclasses when to rebuild cached transforms and clip polygons.
//
// Sections, in the order of this header:
//   construction and the virtual operations (in their fixed slot order)
//   tree, paths and names
//   properties
//   lifecycle and update (the update walk's per-component steps)
//   animations
//   events
//   focus and references
//   transforms and text dumps
//   input handling (candidates, hit tests, delivery)
//   building from definitions and descriptions, cloning
//   fields and state read by the passes
//
// Where the bodies live: Component.cpp holds construction, the virtual
// operations, lifecycle and update and the transforms; ComponentTree.cpp the
// tree, paths and names; ComponentBinding.cpp the properties, building from
// definitions and descriptions, the bindings and cloning; ComponentFlags.cpp
// the enabled / visible / input-enabled flags and the layer;
// ComponentEvents.cpp events, focus and references; ComponentDump.cpp the
// text dumps (DebugDump, DumpState, DescribeState); ComponentInput.cpp the
// input handling members (TakesHitsOrSubtree, BoundsContain, ContainsPoint,
// HitTest, FindLastHitChild, CollectTouchTargets, CollectInputTargets,
// InsertByLayer, IsActiveForInput and the Dispatch* members);
// ComponentAnimations.cpp the animation members. The per-component steps of
// the update walk (PrepareUpdate, RunPendingUpdates, Update) are in
// Component.cpp; helpers that only the passes need go to ComponentPasses.cpp.
//
// Rules for callers: main thread only. While the UI manager walks the tree in
// its update or draw pass, the tree is not restructured: RemoveFromParent is
// refused, reordering goes through BringToFront and destruction through
// RequestDestroy (both applied after the walk). Deleting a component directly
// always unlinks it from its parent first.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Animation/UIAnimationDefinition.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Values/UIRect.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Pelvane
{
struct InputEvent;
}

namespace KestUI
{

class Component;
class ComponentDefinition;
class ComponentDescription;
class ComponentRef;
class ComponentType;
class PropertyDefinition;
class PropertyValueMap;
struct PropertyAliasTarget;
class SkuPropertyValue;
class UIAnimation;
class UICommandCall;
class UIManager;
class UIPolygon;
struct UITransform;

// The draw pass's batch argument (UIManager::DrawLayer's), handed on
// unchanged to every Draw.
using UIDrawBatch = int32_t;

// The named events' delegate signatures.
using PropertyChangedEvent = ComponentEvent<Component*, ComponentProperty*, bool&>;
using AnimationFinishedEvent = ComponentEvent<Component*, const Pelvane::AsciiString&, bool&>;
using ComponentResultEvent = ComponentEvent<Component*, bool&>;
using ComponentNotifyEvent = ComponentEvent<Component*>;
using TouchEvent = ComponentEvent<Component*, const Pelvane::Vector2&, bool&>;
using InputEventEvent = ComponentEvent<Component*, const Pelvane::InputEvent&, bool&>;

class Component
{
public:
    // The number of property value types, hence of property lists.
    static constexpr uint32_t kPropertyTypeCount = 8;
    // The answer of GetPropertyType for a name no list holds.
    static constexpr uint32_t kNoPropertyType = 255;
    // What ScreenToLocal answers when the absolute transform has no inverse.
    static constexpr float kUnmappablePoint = 4294967296.0f;

    Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // ----- Virtual operations, in slot order -----

    // Slots 0, 1. Destroys the subtree first, then always unlinks from the
    // parent (even during a walk), then frees what the component owns.
    virtual ~Component();
    // Slot 2. The string property "text", else "texture", := text.
    virtual void SetLabel(const Pelvane::AsciiString& text);
    // Slot 3. The "layer" value.
    virtual int32_t GetLayer() const;
    // Slot 4.
    virtual bool WantsInputEvent(const Pelvane::InputEvent& event);
    // Slots 5-8. Base: zero rectangles; layout rect and margins are the
    // parent's (zero at the root).
    virtual void GetAbsoluteBounds(UIRect& out);
    virtual void GetLocalRect(UIRect& out);
    virtual void GetLayoutRect(UIRect& out);
    virtual void GetLayoutMargins(float& left, float& top, float& right, float& bottom);
    // Slot 9. The parent's clip polygon; the shared empty polygon at the root.
    virtual const UIPolygon& GetClipPolygon();
    // Slot 10. The shared empty polygon.
    virtual const UIPolygon& GetOwnClipPolygon();
    // Slot 11. A hook for subclasses; the framework never calls it.
    virtual void Hook11();
    // Slot 12. Appends to lines the outline of the cached screen bounds,
    // when they are valid and the UI manager asks for it: in opaque cyan
    // while a UI editor watches the component, else in colour while the
    // manager's outlines are on.
    virtual void DrawBounds(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& lines);
    // Slot 13. Appends a mark of the component's origin; nothing here.
    virtual void DrawOrigin(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& lines);
    // Slot 14. Takes over the parent's change stamps.
    virtual void Update(float dt);
    // Slot 15. Called by the draw pass for enabled, visible components.
    virtual void Draw(UIDrawBatch batch);
    // Slot 16. Called by the layout walk for enabled components.
    virtual void UpdateLayout();
    // Slot 17. A new unloaded component with this one's name, values and
    // subtree.
    virtual Component* Clone();
    // Slots 18, 19. The duration of the started animation in seconds.
    virtual float PlayAnimation(const Pelvane::AsciiString& name, bool recursive);
    virtual float PlayAnimationDelayed(const Pelvane::AsciiString& name, uint32_t delayMs, bool recursive);
    // Slots 20-25.
    virtual const UITransform& GetLocalTransform();
    virtual const UITransform& GetAbsoluteTransform();
    virtual bool IsAbsoluteTransformInvertible();
    virtual const UITransform& GetInverseAbsoluteTransform();
    virtual void ComputeAbsoluteTransform(UITransform& out);
    virtual Pelvane::Colour GetAbsoluteColour();
    // Slot 26. Whether this subtree takes the screen point; target (when not
    // null) receives the component hit.
    virtual bool HitTest(const Pelvane::Vector2& point, Component** target);
    // Slot 27.
    virtual bool TakesHits();
    // Slot 28. Called by the UI manager after building from a description.
    virtual void OnDescriptionApplied();
    // Slots 29, 30. Text dumps, appended to out.
    virtual void DebugDump(Pelvane::AsciiString& out);
    virtual void DumpState(Pelvane::AsciiString& out);
    // Slots 31, 32.
    virtual void LocalToScreen(Pelvane::Vector2& out, const Pelvane::Vector2& point);
    virtual void ScreenToLocal(Pelvane::Vector2& out, const Pelvane::Vector2& point);
    // Slot 33. A hook for subclasses: the parent's answer, 0 at the root.
    virtual uintptr_t Hook33(uintptr_t a, uintptr_t b, uintptr_t c);
    // Slot 34. Appends the names of animations the class plays by itself.
    virtual void GetBuiltInAnimationNames(std::vector<Pelvane::AsciiString>& names);
    // Slot 35. Passed up to the parent.
    virtual void OnDescendantDataChanged(Component* component);
    // Slots 36-38.
    virtual void InvalidateLayout();
    virtual void OnAnimationStarted(UIAnimation* animation);
    virtual void OnAnimationFinished(UIAnimation* animation);
    // Slot 39. Clears the map; subclasses add their loaded values.
    virtual void CollectLoadedValues(PropertyValueMap& values);
    // Slot 40. Looks up "dataname", resolves the layer name, raises
    // OnFinishedLoadingEvent.
    virtual void OnLoaded();
    // Slot 41. Reacts to a property change and raises OnPropertyChangedEvent.
    virtual void OnPropertyChanged(ComponentProperty* property);
    // Slots 42, 43. Hooks for subclasses; the framework never calls them.
    virtual void Hook42();
    virtual void Hook43();
    // Slots 44-49.
    virtual void OnBeforeReset();
    virtual void OnReset();
    virtual void OnFirstUpdate();
    virtual void OnEnabledFirstUpdate();
    virtual void OnChildAdded(Component* child);
    virtual void OnChildRemoved(Component* child);
    // Slots 50-57. Each base handler raises its event; a delegate sets handled
    // to consume the input.
    virtual void OnTouchDown(const Pelvane::Vector2& local, bool& handled);
    virtual void OnTouchDownObscured(const Pelvane::Vector2& local, bool& handled);
    virtual void OnTouchDownOutside(const Pelvane::Vector2& local, bool& handled);
    virtual void OnTouchUp(const Pelvane::Vector2& local, bool& handled);
    virtual void OnTouchUpHeldOutside(const Pelvane::Vector2& local, bool& handled);
    virtual void OnTouchMoved(const Pelvane::Vector2& local, bool& handled);
    virtual void OnTouchMovedOutside(const Pelvane::Vector2& local, bool& handled);
    virtual void OnInputEvent(const Pelvane::InputEvent& event, bool& handled);

    // ----- Tree, paths and names -----

    Component* GetParent() const { return parent; }
    bool HasParent() const { return parent != nullptr; }
    Component* GetFirstChild() const { return firstChild; }
    Component* GetLastChild() const { return lastChild; }
    Component* GetNextSibling() const { return nextSibling; }
    Component* GetPreviousSibling() const { return previousSibling; }
    uint32_t GetChildCount() const { return static_cast<uint32_t>(children.size()); }
    Component* GetChildAt(uint32_t index) const { return index < children.size() ? children[index] : nullptr; }
    const std::vector<Component*>& GetChildren() const { return children; }

    // Detaches child from its parent and appends it here.
    void AddChild(Component* child);
    // Puts child before the child at index (appends when index is at or past
    // the end); answers min(index, the child count before).
    uint32_t InsertChild(Component* child, uint32_t index);
    // Detaches from the parent; refused (a no-op) during a walk.
    void RemoveFromParent();

    // The first direct child of that name (ASCII case ignored), or null.
    Component* FindChild(const Pelvane::AsciiString& name) const;
    // FindChild here, then depth-first in each child in turn.
    Component* FindDescendant(const Pelvane::AsciiString& name) const;
    // Looks a path up from here: segments separated by "." (child), "@"
    // (descendant), "^" (ancestor) and ":" (child of the parent screen); the
    // segments "this", "parent" and "parentscreen" are understood. Names and
    // these words match without regard to ASCII case. Null for an empty path
    // or any segment that resolves to nothing.
    Component* FindComponent(const Pelvane::AsciiString& path);
    // This component or its nearest ancestor that is a screen, else null.
    Component* GetParentScreen();
    // The dotted path from the child of the root down to this component.
    const Pelvane::AsciiString& GetFullPath();

    const Pelvane::AsciiString& GetName() const { return m_id; }
    uint32_t GetNameHash() const { return nameHash; }
    // Renames, unless renamable is 0 or the component is being destroyed.
    void SetName(const Pelvane::AsciiString& name);
    const ComponentType* GetComponentType() const { return componentType; }
    // Whether the type record is type or derives from it.
    bool IsOfType(const ComponentType* type) const;

    // Queues this component to become its parent's last child after the
    // current update pass.
    void BringToFront();
    // Destroys the component now, or, while the UI manager walks the tree,
    // queues it for destruction after the walk. False when it could not be
    // queued (not deletable, or already destroyed).
    bool RequestDestroy();

    // ----- Properties -----

    // The type id of the named property (from the definition when there is
    // one), or kNoPropertyType.
    uint32_t GetPropertyType(const Pelvane::AsciiString& name) const;
    ComponentProperty* FindProperty(const Pelvane::AsciiString& name) const;
    uint32_t GetPropertyCount() const;
    // Counting through the lists in type order; null past the end.
    ComponentProperty* GetPropertyAt(uint32_t index) const;
    // The list of one value type (type ids 1 to 8).
    ComponentPropertyList& GetPropertyList(uint32_t typeId);
    const ComponentPropertyList& GetPropertyList(uint32_t typeId) const;
    bool ResetProperty(const Pelvane::AsciiString& name);
    void StoreResetValues();
    void RestoreResetValues();

    // The base properties, reached without a name lookup.
    TypedComponentProperty<bool>* GetEnabledProperty() const { return enabledProperty; }
    TypedComponentProperty<bool>* GetVisibleProperty() const { return visibleProperty; }
    TypedComponentProperty<bool>* GetInputEnabledProperty() const { return inputEnabledProperty; }
    TypedComponentProperty<int32_t>* GetLayerProperty() const { return layerProperty; }
    TypedComponentProperty<int32_t>* GetLayerOffsetProperty() const { return layerOffsetProperty; }
    TypedComponentProperty<int32_t>* GetUpdateMaskProperty() const { return updateMaskProperty; }
    TypedComponentProperty<int32_t>* GetAnimationUpdateMaskProperty() const { return animationUpdateMaskProperty; }
    TypedComponentProperty<Pelvane::AsciiString>* GetLayerNameProperty() const { return layerNameProperty; }

    // The own values of the flag properties.
    bool GetEnabledValue() const;
    bool GetVisibleValue() const;
    bool GetInputEnabledValue() const;
    // Own value and every ancestor's: enabled, visible, input-enabled.
    bool IsEnabled() const;
    bool IsVisible() const;
    bool IsInputEnabled() const;
    void SetEnabled(bool enabled);
    void SetVisible(bool visible);
    void SetInputEnabled(bool enabled);
    void SetLayer(int32_t layer);
    // "layer" := the UI manager's index of "layerName" when that is set.
    void ResolveLayerName();

    // ----- Lifecycle and update -----

    // Once: loaded := 1, OnLoaded, StoreResetValues, then each child.
    void FinishLoading();
    bool IsLoaded() const { return loaded != 0; }
    // The update walk's first step: effective masks, inherited animation
    // speed, own bounds, subtreeTakesHits cleared.
    void PrepareUpdate();
    // Pending loading, OnFirstUpdate and OnEnabledFirstUpdate.
    void RunPendingUpdates();
    // Stops animations, OnBeforeReset, restores values, resets each child,
    // OnReset.
    void Reset();
    void RefreshHierarchyEnabled();
    void RefreshHierarchyVisible();
    void RefreshHierarchyInputEnabled();

    // The next value of a change stamp: 2, 3, ... up to 2^32 - 2, then 1.
    static uint32_t BumpStamp(uint32_t stamp);

    // ----- Animations (bodies in ComponentAnimations.cpp) -----
    //
    // A component owns its animations by name (ASCII case ignored) and keeps
    // the started ones in a playing list, in start order. A disabled
    // component (hierarchy or own "enabled" off) neither starts, advances nor
    // reports animations; stopping works on it all the same.

    UIAnimation* FindAnimation(const Pelvane::AsciiString& name) const;
    bool HasAnimation(const Pelvane::AsciiString& name) const { return FindAnimation(name) != nullptr; }
    uint32_t GetAnimationCount() const { return static_cast<uint32_t>(animations.size()); }
    // In the order the names were first added; null past the end.
    UIAnimation* GetAnimationAt(uint32_t index) const;
    // A new animation under the name, replacing (and stopping) one of the
    // same name, with the loop count and next animation set.
    UIAnimation* AddAnimation(const Pelvane::AsciiString& name, int32_t loopCount,
                              const Pelvane::AsciiString& nextAnimation);
    // The named animation; when missing, added (no loops, no next) here and
    // to the description node when there is one.
    UIAnimation* GetOrCreateAnimation(const Pelvane::AsciiString& name);
    // An event keyframe at the seconds on the named animation (created when
    // missing) running the calls.
    void AddAnimationEvent(const Pelvane::AsciiString& name, float seconds, const std::vector<UICommandCall>& calls);
    // Whether the named animation (any animation for an empty name) plays
    // here, or, when recursive, in a descendant.
    bool IsAnimationPlaying(const Pelvane::AsciiString& name, bool recursive) const;
    // Any animation of this component plays.
    bool IsAnimationPlaying() const { return !playingAnimations.empty(); }
    // Stops the named animation here and, when recursive, in every
    // descendant.
    void StopAnimation(const Pelvane::AsciiString& name, bool recursive);
    // Stops every playing animation here and, when recursive, below.
    void StopAllAnimations(bool recursive = false);
    // Duration minus clock of the named playing animation (-1 when it does
    // not play or is missing); when recursive the largest over the subtree.
    float GetAnimationTimeRemaining(const Pelvane::AsciiString& name, bool recursive) const;
    // Advances the playing animations by dt x the own and inherited speeds,
    // applies their tracks, and finishes those that reached their end.
    void UpdateAnimations(float dt);
    // Moves the animation to the end of the playing list, then
    // OnAnimationStarted.
    void AddPlayingAnimation(UIAnimation* animation);
    // Removes its first entry from the playing list.
    void RemovePlayingAnimation(UIAnimation* animation);
    // Out of the playing list; its "OnAnimationFinishedEvent" is queued for
    // after the pass; OnAnimationFinished; its next animation starts at once,
    // recursively.
    void FinishAnimation(UIAnimation* animation);
    const std::vector<UIAnimation*>& GetPlayingAnimations() const { return playingAnimations; }
    float GetAnimationSpeed() const { return animationSpeed; }
    void SetAnimationSpeed(float speed) { animationSpeed = speed; }
    float GetInheritedAnimationSpeed() const { return inheritedAnimationSpeed; }
    // The name whose finished event is being raised; empty otherwise.
    const Pelvane::AsciiString& GetFinishedAnimationName() const { return finishedAnimationName; }
    // Raises "OnAnimationFinishedEvent" for the name, with the name readable
    // through GetFinishedAnimationName meanwhile.
    void RaiseAnimationFinished(const Pelvane::AsciiString& name);

    // ----- Events -----

    // The named event (ASCII case ignored), or null.
    ComponentEventBase* FindEvent(const Pelvane::AsciiString& name) const;
    const Pelvane::AsciiString& GetEventName(uint32_t index) const { return events[index].first; }
    // Subclasses enter their own events; the event stays owned by the caller
    // (normally a field of the subclass).
    void AddEvent(const Pelvane::AsciiString& name, ComponentEventBase* event);
    uint32_t GetEventCount() const { return static_cast<uint32_t>(events.size()); }

    PropertyChangedEvent onPropertyChangedEvent;
    AnimationFinishedEvent onAnimationFinishedEvent;
    ComponentResultEvent onFinishedLoadingEvent;
    ComponentResultEvent onBeforeResetEvent;
    ComponentResultEvent onResetEvent;
    ComponentNotifyEvent onFirstUpdateEvent;
    ComponentNotifyEvent onEnabledFirstUpdateEvent;
    TouchEvent onTouchDownEvent;
    TouchEvent onTouchDownObscuredEvent;
    TouchEvent onTouchDownOutsideEvent;
    TouchEvent onTouchUpEvent;
    TouchEvent onTouchUpHeldOutsideEvent;
    TouchEvent onTouchMovedEvent;
    TouchEvent onTouchMovedOutsideEvent;
    InputEventEvent onInputEventEvent;
    ComponentResultEvent onFocusLostEvent;
    ComponentResultEvent onFocusGainedEvent;

    // ----- Focus and references -----

    // Asks the UI manager for the focus (not locked).
    void RequestFocus();
    // Gives the focus up when this component holds it.
    void ReleaseFocus();
    bool HasFocus() const;
    // Whether this component or a descendant holds the focus.
    bool ContainsFocus() const;
    // Called by the UI manager.
    void OnFocusGained();
    void OnFocusLost();
    bool GetHasFocusFlag() const { return m_bHasFocus != 0; }

    void AddReference(ComponentRef* reference);
    void RemoveReference(ComponentRef* reference);
    uint32_t GetReferenceCount() const { return static_cast<uint32_t>(references.size()); }

    // ----- Transforms and text -----

    // The parent's absolute transform; the identity at the root.
    const UITransform& GetParentAbsoluteTransform();
    void ScreenToLocal3D(Pelvane::Vector3& out, const Pelvane::Vector3& point);

    // The type name, then DumpState indented in braces.
    void DescribeState(Pelvane::AsciiString& out);
    // The named animation's dump, or the list of animations for an empty name.
    void DumpAnimations(Pelvane::AsciiString& out, const Pelvane::AsciiString& name);

    // ----- Input handling (bodies in ComponentInput.cpp) -----

    // subtreeTakesHits, or TakesHits.
    bool TakesHitsOrSubtree();
    // Inside bounds, edges included; false while bounds are not valid.
    bool BoundsContain(const Pelvane::Vector2& point) const;
    // Inside bounds, the inherited clip polygon and the local rectangle.
    bool ContainsPoint(const Pelvane::Vector2& point);
    // The last direct child that contains the point.
    bool FindLastHitChild(const Pelvane::Vector2& point, Component** child);
    bool CollectTouchTargets(const Pelvane::Vector2& point, std::vector<Component*>& candidates);
    bool CollectInputTargets(const Pelvane::InputEvent& event, std::vector<Component*>& candidates);
    // Inserts before the first entry on a greater effective layer.
    static void InsertByLayer(std::vector<Component*>& candidates, Component* component);
    // Enabled, input-enabled and sharing a bit with the manager's active mask.
    bool IsActiveForInput() const;
    bool DispatchTouchDown(const Pelvane::Vector2& point, bool obscured);
    bool DispatchTouchDownOutside(const Pelvane::Vector2& point);
    bool DispatchTouchMoved(const Pelvane::Vector2& point);
    bool DispatchTouchUp(const Pelvane::Vector2& point);
    bool DispatchInputEvent(const Pelvane::InputEvent& event);

    // ----- Definitions, descriptions and cloning -----

    ComponentDefinition* GetDefinition() const { return definition; }
    // Applies a definition and its bases (their property defaults).
    void SetDefinition(ComponentDefinition* newDefinition);
    // SetDefinition, then the aliases with their defaults.
    void ApplyDefinition(ComponentDefinition* newDefinition);
    // The property of the definition's name and type := its default (added
    // when missing).
    void SetPropertyFromDefinition(const PropertyDefinition& propertyDefinition);
    // Binds the descendants' properties that the definition's aliases name to
    // this component's; with applyDefaults, the aliased defaults are set
    // again so that they reach the descendants.
    void ApplyAliases(bool applyDefaults);
    // One alias: the property at target (a path from here, not this component
    // itself) follows this component's property of the definition.
    void BindAlias(const PropertyDefinition& propertyDefinition, const PropertyAliasTarget& target,
                   bool applyDefaults);
    ComponentDescription* GetDescription() const { return description; }
    // description := node. The component deletes the node it holds when it is
    // destroyed; setting another node (or null) does not delete the old one.
    void SetDescription(ComponentDescription* node);
    // The node's values for the current SKU (missing ones from the
    // definition's defaults when asked), its animations for the current SKU
    // and, withEvents, its events' command calls appended to the events.
    void ApplyDescription(bool useDefinitionDefaults, bool withEvents);
    bool SetPropertyFromValue(const Pelvane::AsciiString& name, const SkuPropertyValue& value,
                              bool useDefinitionDefaults);
    void SetSerialisable(bool serialisable);
    // Puts the loaded value of the property into values: the node's stored
    // value, else an empty value of the definition's type. False without a
    // node or when neither knows the name.
    bool GetLoadedPropertyValue(const Pelvane::AsciiString& name, PropertyValueMap& values);
    // Binds the target's property to the owner's of the same type.
    static void BindPropertyTo(Component* target, uint32_t typeId, const Pelvane::AsciiString& targetName,
                               Component* owner, const Pelvane::AsciiString& ownerName);
    // The animation definitions taken from descriptions, by name (exact);
    // playback builds animations from them.
    const UIAnimationDefinition* FindAnimationDefinition(const Pelvane::AsciiString& name) const;
    void SetAnimationDefinition(const Pelvane::AsciiString& name, const UIAnimationDefinition& animation);
    uint32_t GetAnimationDefinitionCount() const { return static_cast<uint32_t>(animationDefinitions.size()); }
    // The parts of Clone, each from source to destination.
    static void CopyDescriptionTo(Component* source, Component* destination);
    static void CopyPropertiesTo(Component* source, Component* destination);
    static void CopyChildrenTo(Component* source, Component* destination);
    static void CopyAnimationsTo(Component* source, Component* destination);
    static void CopyEventsTo(Component* source, Component* destination);

    // ----- State read and written by the passes and the manager -----

    bool IsDestroyed() const { return destroyed != 0; }
    // Set by the UI manager's deferred destroy.
    void MarkDestroyed() { destroyed = 1; }
    bool IsDeletable() const { return deletable != 0; }
    void SetDeletable(bool value) { deletable = value ? 1 : 0; }
    bool IsRenamable() const { return renamable != 0; }
    void SetRenamable(bool value) { renamable = value ? 1 : 0; }

    bool GetDrawn() const { return drawn != 0; }
    void SetDrawn(bool value) { drawn = value ? 1 : 0; }
    bool GetEffectiveDrawn() const { return effectiveDrawn != 0; }
    void SetEffectiveDrawn(bool value) { effectiveDrawn = value ? 1 : 0; }
    int32_t GetEffectiveLayer() const { return effectiveLayer; }
    void SetEffectiveLayer(int32_t layer) { effectiveLayer = layer; }
    uint32_t GetEffectiveUpdateMask() const { return effectiveUpdateMask; }
    uint32_t GetEffectiveAnimationUpdateMask() const { return effectiveAnimationUpdateMask; }

    bool GetHierarchyEnabled() const { return hierarchyEnabled != 0; }
    bool GetHierarchyVisible() const { return hierarchyVisible != 0; }
    bool GetHierarchyInputEnabled() const { return hierarchyInputEnabled != 0; }

    bool IsBoundsValid() const { return boundsValid != 0; }
    const UIRect& GetBounds() const { return bounds; }
    void SetBounds(const UIRect& rect)
    {
        bounds = rect;
        boundsValid = 1;
    }
    void InvalidateBounds() { boundsValid = 0; }
    bool GetSubtreeTakesHits() const { return subtreeTakesHits != 0; }
    void SetSubtreeTakesHits(bool value) { subtreeTakesHits = value ? 1 : 0; }

    bool GetHandlesTouchMovedWhenObscured() const { return handlesTouchMovedWhenObscured != 0; }
    bool GetHandlesTouchDownWhenObscured() const { return handlesTouchDownWhenObscured != 0; }
    bool GetHandlesInputWhenObscured() const { return handlesInputWhenObscured != 0; }
    void SetHandlesTouchMovedWhenObscured(bool value) { handlesTouchMovedWhenObscured = value ? 1 : 0; }
    void SetHandlesTouchDownWhenObscured(bool value) { handlesTouchDownWhenObscured = value ? 1 : 0; }
    void SetHandlesInputWhenObscured(bool value) { handlesInputWhenObscured = value ? 1 : 0; }

    bool IsFirstUpdatePending() const { return firstUpdatePending != 0; }
    bool IsEnabledFirstUpdatePending() const { return enabledFirstUpdatePending != 0; }

    // Change stamps: subclasses rebuild cached transforms and clip polygons
    // while their dirty flag is set, and clear it.
    bool IsTransformDirty() const { return transformDirty != 0; }
    void ClearTransformDirty() { transformDirty = 0; }
    bool IsClipDirty() const { return clipDirty != 0; }
    void ClearClipDirty() { clipDirty = 0; }
    uint32_t GetTransformStamp() const { return transformStamp; }
    uint32_t GetParentTransformStamp() const { return parentTransformStamp; }
    uint32_t GetClipStamp() const { return clipStamp; }
    uint32_t GetParentClipStamp() const { return parentClipStamp; }
    void SetTransformStamp(uint32_t stamp) { transformStamp = stamp; }
    void SetClipStamp(uint32_t stamp) { clipStamp = stamp; }
    // Marks the own transform (and with it the clip) as changed for the
    // children's next update.
    void MarkTransformChanged();
    void MarkClipChanged();

protected:
    // Set by each subclass's constructor.
    void SetComponentType(const ComponentType* type) { componentType = type; }

    // Raise the base events with a fresh result flag.
    void RaiseResultEvent(ComponentResultEvent& event);

private:
    friend class UIManager;

    // The named events in the order they were entered; not owned.
    using EventMap = std::vector<std::pair<Pelvane::AsciiString, ComponentEventBase*>>;

    // Detaches from the parent without the walking guard.
    void Unlink();
    // Puts child into both child lists before `before` (null appends), at
    // position in the array.
    void LinkChild(Component* child, Component* before, uint32_t position);
    // AddChild and InsertChild: the position the child took.
    uint32_t AttachChild(Component* child, uint32_t index);
    static constexpr uint32_t kAppend = 0xFFFFFFFFu;
    // Recomputes one hierarchy flag from the parent's flag and own value,
    // and notifies when the effective state changed.
    void RefreshHierarchyFlag(uint32_t Component::*flag, BoolProperty* Component::*property);
    // The mode-driven resolution of one path segment.
    Component* ResolvePathSegment(Component* from, const char* segment, unsigned length, int mode);
    void EnterEvent(const char* name, ComponentEventBase* event);

    // Child-list links.
    Component* listOwner = nullptr;
    Component* previousSibling = nullptr;
    Component* nextSibling = nullptr;
    Component* firstChild = nullptr;
    Component* lastChild = nullptr;

    Pelvane::AsciiString m_id;
    const ComponentType* componentType = nullptr;
    uint32_t drawn = 1;
    uint32_t hierarchyEnabled = 1;
    uint32_t hierarchyVisible = 1;
    uint32_t hierarchyInputEnabled = 1;
    float inheritedAnimationSpeed = 1.0f;
    uint32_t boundsValid = 0;
    UIRect bounds{};
    uint32_t loaded = 0;
    ComponentDefinition* definition = nullptr;
    ComponentDescription* description = nullptr;
    // Index = type id - 1.
    ComponentPropertyList propertyLists[kPropertyTypeCount];

    TypedComponentProperty<bool>* enabledProperty = nullptr;
    TypedComponentProperty<bool>* visibleProperty = nullptr;
    TypedComponentProperty<bool>* inputEnabledProperty = nullptr;
    TypedComponentProperty<int32_t>* layerProperty = nullptr;
    TypedComponentProperty<int32_t>* layerOffsetProperty = nullptr;
    TypedComponentProperty<int32_t>* updateMaskProperty = nullptr;
    TypedComponentProperty<int32_t>* animationUpdateMaskProperty = nullptr;
    TypedComponentProperty<Pelvane::AsciiString>* layerNameProperty = nullptr;
    ComponentProperty* dataNameProperty = nullptr;

    EventMap events;
    std::vector<UIAnimation*> playingAnimations;
    // Owned; looked up by name.
    std::vector<std::unique_ptr<UIAnimation>> animations;
    std::vector<std::pair<Pelvane::AsciiString, UIAnimationDefinition>> animationDefinitions;
    float animationSpeed = 1.0f;
    uint32_t nameHash = 0;
    uint32_t transformDirty = 1;
    uint32_t transformStamp = 1;
    uint32_t parentTransformStamp = 1;
    uint32_t clipDirty = 1;
    uint32_t clipStamp = 1;
    uint32_t parentClipStamp = 1;
    uint32_t m_bHasFocus = 0;
    uint32_t handlesTouchMovedWhenObscured = 0;
    uint32_t handlesTouchDownWhenObscured = 0;
    uint32_t handlesInputWhenObscured = 0;
    uint32_t deletable = 1;
    uint32_t renamable = 1;
    uint32_t effectiveUpdateMask = 0xFFFFFFFFu;
    uint32_t effectiveAnimationUpdateMask = 0xFFFFFFFFu;
    int32_t effectiveLayer = -1;
    uint32_t destroyed = 0;
    uint32_t effectiveDrawn = 0;
    Pelvane::AsciiString fullPath;
    Pelvane::AsciiString cachedParentPath;
    Pelvane::AsciiString finishedAnimationName;
    uint32_t firstUpdatePending = 1;
    uint32_t enabledFirstUpdatePending = 1;
    std::vector<ComponentRef*> references;
    Component* parent = nullptr;
    std::vector<Component*> children;
    uint32_t subtreeTakesHits = 0;
};

// Walks a component's children first to last by the sibling links.
class ComponentChildIterator
{
public:
    explicit ComponentChildIterator(const Component& parent) : current(parent.GetFirstChild()) {}
    bool IsDone() const { return current == nullptr; }
    Component* Get() const { return current; }
    void Next() { current = current->GetNextSibling(); }

private:
    Component* current;
};

// Walks a component's children last to first.
class ComponentChildReverseIterator
{
public:
    explicit ComponentChildReverseIterator(const Component& parent) : current(parent.GetLastChild()) {}
    bool IsDone() const { return current == nullptr; }
    Component* Get() const { return current; }
    void Next() { current = current->GetPreviousSibling(); }

private:
    Component* current;
};

} // namespace KestUI
