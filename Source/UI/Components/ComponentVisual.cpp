/*
 * Turns the position, size, colour and clipping properties of a component into the absolute
 * transform, colour and clip polygon used on screen. Property changes only mark state as stale;
 * Update then refreshes it in a fixed order: transform, on-screen test, colour, layout and clip
 * polygon, where the last builds on the first two. The transform, colour and clip region are
 * combined with what the parent reports. Until the component is loaded, the absolute transform and
 * position are worked out afresh on request instead of read from the cache.
 */
#include "UI/Components/ComponentVisual.h"

#include "UI/ComponentType.h"
#include "UI/UIManager.h"

#include <cmath>

namespace KestUI
{

using Pelvane::Colour;
using Pelvane::Vector3;

namespace
{

// Differences below this in position or scale are not announced as changes.
constexpr float kChangeTolerance = 0.0001f;

// Written as the negation of "all three are close", so a NaN in either vector counts as a
// difference.
bool Differs(const Vector3& a, const Vector3& b)
{
    return !(std::fabs(a.x - b.x) < kChangeTolerance && std::fabs(a.y - b.y) < kChangeTolerance &&
             std::fabs(a.z - b.z) < kChangeTolerance);
}

bool IsVisual(const Component* component)
{
    return component != nullptr && IsOfType(component->GetComponentType(), ComponentTypeIdVisual);
}

// Whether the property is p; the reactions compare handles, never names.
bool Is(const ComponentProperty* property, const ComponentProperty* p)
{
    return property == p;
}

} // namespace

// The returned handles are kept because OnPropertyChanged recognises a property by comparing
// pointers. A property added here without a stored handle would get no reaction there.
ComponentVisual::ComponentVisual()
{
    SetComponentType(&ComponentTypes::ComponentVisual);
    ComponentPropertyList& vectors = GetPropertyList(UIPT_vector3);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    positionProperty = vectors.GetOrAdd<Vector3>("position", Vector3{0, 0, 0});
    originProperty = vectors.GetOrAdd<Vector3>("origin", Vector3{0, 0, 0});
    originFromCenterProperty = bools.GetOrAdd<bool>("originFromCenter", false);
    scaleProperty = vectors.GetOrAdd<Vector3>("scale", Vector3{1, 1, 1});
    colourProperty = GetPropertyList(UIPT_colour).GetOrAdd<Colour>("colour", Colour::White);
    widthProperty = floats.GetOrAdd<float>("width", 100.0f);
    heightProperty = floats.GetOrAdd<float>("height", 100.0f);
    holdsInputProperty = bools.GetOrAdd<bool>("holdsInput", false);
    blocksInputProperty = bools.GetOrAdd<bool>("blocksinputfromgame", false);
    rotationProperty = GetPropertyList(UIPT_rotation).GetOrAdd<UIRotation>("rotation", UIRotation{0, 0, 0});
    clipsChildrenProperty = bools.GetOrAdd<bool>("clipsChildren", true);
    marginTopProperty = floats.GetOrAdd<float>("layoutMarginsTop", 0.0f);
    marginLeftProperty = floats.GetOrAdd<float>("layoutMarginsLeft", 0.0f);
    marginRightProperty = floats.GetOrAdd<float>("layoutMarginsRight", 0.0f);
    marginBottomProperty = floats.GetOrAdd<float>("layoutMarginsBottom", 0.0f);
}

ComponentVisual::~ComponentVisual() = default;

// ---------------------------------------------------------------------------
// Rectangles and polygons

Vector3 ComponentVisual::GetOrigin() const
{
    Vector3 origin = originProperty->GetValue();
    // With originFromCenter set, the origin property is an offset from the middle: a 100 by 100
    // component with origin (10, 0) gets (60, 50).
    if (originFromCenterProperty->GetValue())
    {
        origin.x += GetWidth() * 0.5f;
        origin.y += GetHeight() * 0.5f;
    }
    return origin;
}

// The origin is the zero point of local space, so the rectangle is shifted back by it. Size 100 by
// 100 with origin (60, 50) gives left -60, top -50, right 40, bottom 50.
void ComponentVisual::GetLocalRect(UIRect& out)
{
    const Vector3 origin = GetOrigin();
    out = UIRect{-origin.x, -origin.y, GetWidth() - origin.x, GetHeight() - origin.y};
}

void ComponentVisual::GetAbsoluteBounds(UIRect& out)
{
    UIRect local;
    GetLocalRect(local);
    out = UITransform::TransformRectBounds(GetAbsoluteTransform(), local);
}

// Uses the local transform alone, so the bounds are in the parent's space, while GetAbsoluteBounds
// gives them with the whole parent chain applied.
void ComponentVisual::GetTransformedBounds(UIRect& out)
{
    UIRect local;
    GetLocalRect(local);
    out = UITransform::TransformRectBounds(GetLocalTransform(), local);
}

void ComponentVisual::GetLayoutMargins(float& left, float& top, float& right, float& bottom)
{
    left = marginLeftProperty->GetValue();
    top = marginTopProperty->GetValue();
    right = marginRightProperty->GetValue();
    bottom = marginBottomProperty->GetValue();
}

void ComponentVisual::GetLocalPolygon(UIPolygon& out)
{
    UIRect local;
    GetLocalRect(local);
    UIPolygon::SetRect(local, out);
}

// A component that does not clip passes the question up, so its children are clipped by the
// nearest ancestor that has a region of its own. Without a parent the answer is the empty polygon.
const UIPolygon& ComponentVisual::GetClipPolygon()
{
    if (GetClipsChildren())
        return clipPolygon;
    return GetParent() != nullptr ? GetParent()->GetClipPolygon() : UIPolygon::GetEmpty();
}

const UIPolygon& ComponentVisual::GetOwnClipPolygon()
{
    return clipPolygon;
}

const UIPolygon& ComponentVisual::GetInheritedClipPolygon()
{
    Component* parent = GetParent();
    if (parent == nullptr)
        return UIPolygon::GetEmpty();
    // Screens and clipping visuals hand their own region down. Until screens
    // exist, a tree with no such ancestor is clipped to the viewport, which
    // is the region a screen would give it.
    for (Component* a = parent; a != nullptr; a = a->GetParent())
    {
        if (KestUI::IsOfType(a->GetComponentType(), ComponentTypeIdScreen) ||
            (IsVisual(a) && static_cast<ComponentVisual*>(a)->GetClipsChildren()))
            return parent->GetClipPolygon();
    }
    // Static because the caller gets a reference that must outlive the call. The polygon is shared
    // by all visuals and rebuilt when the viewport size no longer matches it.
    static UIPolygon viewport;
    float width = 0.0f, height = 0.0f;
    UIManager::GetInstance().GetViewportSize(width, height);
    const UIRect wanted{0.0f, 0.0f, width, height};
    if (viewport.GetVertexCount() != 4 || !(viewport.GetBoundingRect() == wanted))
        UIPolygon::SetRect(wanted, viewport);
    return viewport;
}

// ---------------------------------------------------------------------------
// Transforms

const UITransform& ComponentVisual::GetLocalTransform()
{
    if (!localTransformValid)
    {
        const Vector3 scale = scaleProperty->GetValue();
        // Only the z rotation enters the matrix, with its sign turned, and the z scale is pinned
        // to 1 whatever the property says.
        UITransform::Build(localTransform, positionProperty->GetValue(), -rotationProperty->GetValue().z,
                           Vector3{scale.x, scale.y, 1.0f});
        localTransformValid = true;
    }
    return localTransform;
}

// The operand order matters: the local transform comes first and the parent's second, and matrix
// products do not commute.
void ComponentVisual::CombineWithParent(UITransform& out, const UITransform& parentTransform)
{
    UITransform::Multiply(out, GetLocalTransform(), parentTransform);
}

// Walks up through the parents instead of reading their cached transforms, so it is right even
// before any refresh has run. With a parent the result is also cached; without one,
// GetAbsoluteTransform stores it.
void ComponentVisual::ComputeAbsoluteTransform(UITransform& out)
{
    Component* parent = GetParent();
    if (parent == nullptr)
    {
        out = GetLocalTransform();
        return;
    }
    UITransform parentTransform;
    parent->ComputeAbsoluteTransform(parentTransform);
    CombineWithParent(out, parentTransform);
    absoluteTransform = out;
    inverseDirty = true;
}

// Once loaded, this returns what the last RefreshTransforms stored, so a property changed since
// then does not show until the next Update. Before loading, each call recomputes it.
const UITransform& ComponentVisual::GetAbsoluteTransform()
{
    if (!IsLoaded())
    {
        UITransform fresh;
        ComputeAbsoluteTransform(fresh);
        if (GetParent() == nullptr)
        {
            absoluteTransform = fresh;
            inverseDirty = true;
        }
    }
    return absoluteTransform;
}

// The inverse is requested first because the flag is only brought up to date while inverting.
bool ComponentVisual::IsAbsoluteTransformInvertible()
{
    GetInverseAbsoluteTransform();
    return invertible;
}

// Inverts on demand and keeps the result until the absolute transform changes. Ask
// IsAbsoluteTransformInvertible before relying on the matrix, since the inversion can fail.
const UITransform& ComponentVisual::GetInverseAbsoluteTransform()
{
    const UITransform& transform = GetAbsoluteTransform(); // may mark the inverse dirty
    if (inverseDirty)
    {
        invertible = UITransform::Invert(inverseAbsoluteTransform, transform);
        inverseDirty = false;
    }
    return inverseAbsoluteTransform;
}

// This is where the top left corner of the local rectangle lands, not the origin point; the two
// differ whenever the origin is not zero.
Vector3 ComponentVisual::GetAbsolutePosition()
{
    if (!IsLoaded())
    {
        UITransform fresh;
        ComputeAbsoluteTransform(fresh);
        const Vector3 origin = GetOrigin();
        cachedAbsolutePosition = UITransform::TransformPoint(fresh, Vector3{-origin.x, -origin.y, -origin.z});
    }
    return cachedAbsolutePosition;
}

// Solves for the position that puts the top left corner at the point, by adding the turned and
// scaled origin. Without a parent, rotation or scaling, origin (60, 50) and point (200, 100) give
// position (260, 150). If the parent's transform cannot be inverted, the point is taken as already
// being in the parent's space.
void ComponentVisual::SetAbsolutePosition(const Vector3& point)
{
    Vector3 inParent = point;
    if (Component* parent = GetParent(); parent != nullptr && parent->IsAbsoluteTransformInvertible())
        inParent = UITransform::TransformPoint(parent->GetInverseAbsoluteTransform(), point);
    const Vector3 offset = UITransform::TransformVector(GetLocalTransform(), GetOrigin());
    positionProperty->SetValue(Vector3{inParent.x + offset.x, inParent.y + offset.y, inParent.z + offset.z});
    cachedAbsolutePosition = point;
}

void ComponentVisual::SetSize(float width, float height)
{
    widthProperty->SetValue(width);
    heightProperty->SetValue(height);
}

// ---------------------------------------------------------------------------
// The per-frame refresh

void ComponentVisual::BumpOwnTransformStamp()
{
    SetTransformStamp(BumpStamp(GetTransformStamp()));
}

void ComponentVisual::BumpOwnDrawStamp()
{
    SetClipStamp(BumpStamp(GetClipStamp()));
}

// While hidden, everything after the base update is skipped and the dirty flags stay set, so the
// refresh happens once the component is visible again.
void ComponentVisual::Update(float dt)
{
    Component::Update(dt);
    if (!IsVisible())
        return;
    if (ownTransformDirty || IsTransformDirty())
        RefreshTransforms();
    RefreshOnScreen();
    RefreshInheritedColour();
    if (!layoutDone)
    {
        Layout();
        // Set after Layout, not before: moving or resizing children there invalidates this
        // component's layout again, and that must not cause another pass every frame.
        layoutDone = true;
    }
    if (IsDrawStateDirty())
        UpdateClipPolygon();
}

void ComponentVisual::RefreshTransforms()
{
    const Vector3 oldPosition = cachedPosition;
    const float oldRotation = cachedRotation;
    const Vector3 oldScale = cachedScale;
    const Vector3 oldAbsolutePosition = cachedAbsolutePosition;

    Component* parent = GetParent();
    CombineWithParent(absoluteTransform,
                      parent != nullptr ? parent->GetAbsoluteTransform() : UITransform::GetIdentity());
    inverseDirty = true;

    Vector3 position, scale;
    float rotation = 0.0f;
    // An identity local transform adds nothing, so the parent's already extracted values are
    // copied instead of being taken out of the matrix again.
    if (GetLocalTransform().kind == UITransformKind::Identity && IsVisual(parent))
    {
        const auto* visualParent = static_cast<const ComponentVisual*>(parent);
        position = visualParent->cachedPosition;
        rotation = visualParent->cachedRotation;
        scale = visualParent->cachedScale;
    }
    else
    {
        position = Vector3{absoluteTransform.matrix.m[12], absoluteTransform.matrix.m[13],
                           absoluteTransform.matrix.m[14]};
        rotation = UITransform::GetRotationDegrees(absoluteTransform);
        scale = UITransform::GetScale(absoluteTransform);
    }
    const Vector3 origin = GetOrigin();
    const Vector3 absolutePosition =
        UITransform::TransformPoint(absoluteTransform, Vector3{-origin.x, -origin.y, -origin.z});

    // The cached values move only when a difference is found, so slow drift adds up against the
    // last announced value. Steps of 0.00004 pass unnoticed twice, and the third, at 0.00012, is
    // announced. Rotation is compared exactly.
    if (Differs(position, oldPosition) || Differs(scale, oldScale) ||
        Differs(absolutePosition, oldAbsolutePosition) || rotation != oldRotation)
    {
        cachedPosition = position;
        cachedRotation = rotation;
        cachedScale = scale;
        cachedAbsolutePosition = absolutePosition;
        // The property values themselves have not changed; these calls announce that the absolute
        // result has, for instance because a parent moved.
        OnPropertyChanged(positionProperty);
        OnPropertyChanged(scaleProperty);
        OnPropertyChanged(rotationProperty);
        BumpOwnTransformStamp();
    }
    // The flags are cleared after the notifications, because those mark the transform dirty again.
    // Clearing earlier would leave it dirty for every following frame.
    ownTransformDirty = false;
    ClearTransformDirty();
    // The clip polygon is built from the absolute transform, so it has to be rebuilt as well.
    ownDrawDirty = true;
    BumpOwnDrawStamp();
}

// On screen means at least one unit wide and high and overlapping the viewport. Merely touching an
// edge does not count: a left edge equal to the viewport width is off screen.
void ComponentVisual::RefreshOnScreen()
{
    UIRect b;
    GetAbsoluteBounds(b);
    float width = 0.0f, height = 0.0f;
    UIManager::GetInstance().GetViewportSize(width, height);
    onScreen = std::fabs(b.right - b.left) >= 1.0f && std::fabs(b.bottom - b.top) >= 1.0f && b.right > 0.0f &&
               b.left < width && b.bottom > 0.0f && b.top < height;
}

void ComponentVisual::RefreshInheritedColour()
{
    const Colour parentColour = GetParent() != nullptr ? GetParent()->GetAbsoluteColour() : Colour::White;
    const Colour own = GetColour();
    // Scales the parent's channel by the own one as a share of 255 and drops the fraction: parent
    // 200 and own 128 give 100. An own value of 255 leaves the parent's value as it is.
    const auto channel = [](uint8_t parentValue, uint8_t ownValue) {
        return static_cast<uint8_t>(static_cast<float>(parentValue) * (static_cast<float>(ownValue) / 255.0f));
    };
    Colour next;
    next.r = channel(parentColour.r, own.r);
    next.g = channel(parentColour.g, own.g);
    next.b = channel(parentColour.b, own.b);
    next.a = channel(parentColour.a, own.a);
    // Announced only on a real change, since this runs on every visible update.
    if (!(next == inheritedColour))
    {
        inheritedColour = next;
        OnPropertyChanged(colourProperty);
    }
}

// Nothing to arrange at this level; a component that places its children, such as
// ComponentDebugger, overrides it.
void ComponentVisual::Layout()
{
}

// The returns for a component that does not clip, is off screen or is hidden come before the dirty
// flags are cleared, so the rebuild stays due and happens when the condition ends.
void ComponentVisual::UpdateClipPolygon()
{
    if (!GetClipsChildren() && !forceClipPolygon)
    {
        clipPolygon.Clear();
        return;
    }
    if (!onScreen)
    {
        clipPolygon.Clear();
        return;
    }
    if (!IsVisible())
        return;

    const UIPolygon& inherited = GetInheritedClipPolygon();
    // Cleared before the validity test, so an invalid inherited region counts as handled and
    // leaves nothing to draw into.
    ownDrawDirty = false;
    ClearClipDirty();
    if (!inherited.IsValid())
    {
        clipPolygon.Clear();
        return;
    }
    // The rectangle must be brought into absolute space first, since the inherited region is
    // already there. The transform works in place on localPolygon, which therefore holds absolute
    // points afterwards.
    GetLocalPolygon(localPolygon);
    UITransform::TransformPolygon(GetAbsoluteTransform(), localPolygon, localPolygon);
    UIPolygon::Intersect(inherited, localPolygon, clipPolygon, scratchPolygon);
    BumpOwnDrawStamp();
}

// ---------------------------------------------------------------------------
// Colour, hits, loading and property reactions

Colour ComponentVisual::GetAbsoluteColour()
{
    // The value of the last refresh, so a child that asks before this component has updated gets
    // the earlier colour.
    return inheritedColour;
}

bool ComponentVisual::TakesHits()
{
    return GetBlocksInputFromGame();
}

void ComponentVisual::InvalidateLayout()
{
    layoutDone = false;
}

void ComponentVisual::OnLoaded()
{
    Component::OnLoaded();
    // Size and clipping changes made before loading return early from OnPropertyChanged without
    // marking anything; this makes up for them.
    ownDrawDirty = true;
    InvalidateLayout();
}

// The derived state is copied too, so the clone has a usable transform and colour before its own
// first refresh. IsVisual also covers a null copy.
Component* ComponentVisual::Clone()
{
    Component* copy = Component::Clone();
    if (IsVisual(copy))
    {
        auto* visual = static_cast<ComponentVisual*>(copy);
        visual->absoluteTransform = absoluteTransform;
        visual->inverseAbsoluteTransform = inverseAbsoluteTransform;
        visual->invertible = invertible;
        visual->inverseDirty = inverseDirty;
        visual->inheritedColour = inheritedColour;
    }
    return copy;
}

void ComponentVisual::OnPropertyChanged(ComponentProperty* property)
{
    Component::OnPropertyChanged(property);
    if (Is(property, positionProperty) || Is(property, rotationProperty) || Is(property, scaleProperty))
    {
        MarkTransformAndDrawDirty();
        localTransformValid = false;
    }
    else if (Is(property, originProperty) || Is(property, originFromCenterProperty))
    {
        // The origin is not part of the local matrix, so that cache stays valid; only the results
        // that depend on the origin need a refresh.
        MarkTransformAndDrawDirty();
    }
    // Transform marks above are needed even while loading. The layout reactions below are not,
    // because OnLoaded invalidates the layout anyway.
    if (!IsLoaded())
        return;

    if (Is(property, widthProperty) || Is(property, heightProperty))
    {
        ownDrawDirty = true;
        InvalidateLayout();
    }
    else if (Is(property, clipsChildrenProperty))
    {
        ownDrawDirty = true;
    }
    else if (Is(property, originProperty) || Is(property, originFromCenterProperty) ||
             Is(property, marginTopProperty) || Is(property, marginLeftProperty) ||
             Is(property, marginRightProperty) || Is(property, marginBottomProperty))
    {
        InvalidateLayout();
    }

    // A parent may arrange itself around its children, so a change to a child's place or extent
    // makes it lay out again.
    const bool geometry = Is(property, positionProperty) || Is(property, rotationProperty) ||
                          Is(property, scaleProperty) || Is(property, widthProperty) ||
                          Is(property, heightProperty) || Is(property, originProperty) ||
                          Is(property, originFromCenterProperty);
    if (geometry && GetParent() != nullptr)
        GetParent()->InvalidateLayout();
}

} // namespace KestUI
