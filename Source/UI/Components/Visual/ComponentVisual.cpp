/*
 * Keeps a component's placement, size, colour and clip region up to date in a tree of components.
 * Property writes mostly just set dirty flags, in OnPropertyChanged. The work waits for Update,
 * which goes from transforms to the on-screen test, the inherited colour, the layout and at last
 * the clip polygon, since the later steps read what the earlier ones cached. Once loaded, the
 * absolute getters return those caches, so they show the last refresh rather than the latest
 * property write. Before loading, the absolute transform and position are worked out afresh on
 * every call.
 */
#include "UI/Components/Visual/ComponentVisual.h"

#include "UI/Debug/DebugLines.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KestUI
{

using Pelvane::Colour;
using Pelvane::Vector3;

namespace
{

// Also the limit under which CorrectStretch takes a parent's scale for flat.
constexpr float kChangeTolerance = 0.0001f;
// Layout moves smaller than this are not applied.
constexpr float kLayoutTolerance = 0.1f;

bool Differs(const Vector3& a, const Vector3& b)
{
    // Written as a negated "less than" so that a NaN in either vector counts as a difference.
    return !(std::fabs(a.x - b.x) < kChangeTolerance && std::fabs(a.y - b.y) < kChangeTolerance &&
             std::fabs(a.z - b.z) < kChangeTolerance);
}

bool Same(const Vector3& a, const Vector3& b)
{
    // Exact on purpose: RefreshTransforms uses it to find out whether a listener wrote a value,
    // and even a tiny write must count.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool Within(float a, float b, float tolerance)
{
    return std::fabs(a - b) < tolerance;
}

bool RectsWithin(const UIRect& a, const UIRect& b, float tolerance)
{
    return Within(a.left, b.left, tolerance) && Within(a.top, b.top, tolerance) &&
           Within(a.right, b.right, tolerance) && Within(a.bottom, b.bottom, tolerance);
}

// Accepts null, so callers can test a parent or a fresh copy directly before the static_cast that
// relies on the answer.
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

// The handles fetched here are kept for the component's life. The getters read through them
// without a null check, and OnPropertyChanged recognises a property by comparing against them, so
// a new property that needs a reaction needs its own handle.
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
    allowStretchXProperty = bools.GetOrAdd<bool>("allowStretchX", true);
    allowStretchYProperty = bools.GetOrAdd<bool>("allowStretchY", true);
    rotationProperty = GetPropertyList(UIPT_rotation).GetOrAdd<UIRotation>("rotation", UIRotation{0, 0, 0});
    clipsChildrenProperty = bools.GetOrAdd<bool>("clipsChildren", true);
    alphaBlendProperty = bools.GetOrAdd<bool>("alphaBlendEnabled", true);
    dockProperty = GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("dock", Pelvane::AsciiString("None"));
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
    // The centre is added to "origin", not put in its place: a 100 by 50 component with origin
    // (10, 0) gets (60, 25).
    if (originFromCenterProperty->GetValue())
    {
        origin.x += GetWidth() * 0.5f;
        origin.y += GetHeight() * 0.5f;
    }
    return origin;
}

void ComponentVisual::GetLocalRect(UIRect& out)
{
    // The origin is the zero point of local space, so the rectangle starts at minus the origin. A
    // 100 by 100 component with its origin in the centre spans -50 to 50 on both axes.
    const Vector3 origin = GetOrigin();
    out = UIRect{-origin.x, -origin.y, GetWidth() - origin.x, GetHeight() - origin.y};
}

void ComponentVisual::GetAbsoluteBounds(UIRect& out)
{
    UIRect local;
    GetLocalRect(local);
    out = UITransform::TransformRectBounds(GetAbsoluteTransform(), local);
}

// Bounds in the parent's space, which is the space SetLayoutRect takes its rectangle in;
// GetAbsoluteBounds gives them in screen space.
void ComponentVisual::GetTransformedBounds(UIRect& out)
{
    UIRect local;
    GetLocalRect(local);
    out = UITransform::TransformRectBounds(GetLocalTransform(), local);
}

void ComponentVisual::GetLayoutRect(UIRect& out)
{
    GetLocalRect(out);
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

// The region children are clipped to. A visual that does not clip passes its parent's region
// through, even when forceClipPolygon has given it a polygon of its own; that one is reached with
// GetOwnClipPolygon.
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
    // Starts at the parent because this is the region that the component's own rectangle is cut by
    // in UpdateClipPolygon.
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
    // One polygon shared by all visuals and rewritten when the viewport size changes, so callers
    // should use the reference at once and not keep it.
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
    // OnPropertyChanged drops the valid flag for position, rotation and scale, the only properties
    // that enter the matrix. The origin is not part of it; it is applied through the local
    // rectangle instead.
    if (!localTransformValid)
    {
        const Vector3 scale = scaleProperty->GetValue();
        // The angle is negated and only its z part is used; the z scale is fixed at 1 whatever the
        // property holds.
        UITransform::Build(localTransform, positionProperty->GetValue(), -rotationProperty->GetValue().z,
                           Vector3{scale.x, scale.y, 1.0f});
        localTransformValid = true;
    }
    return localTransform;
}

void ComponentVisual::CombineWithParent(UITransform& out, const UITransform& parentTransform)
{
    // The local transform comes first and the parent's second. Swapping them would apply the
    // parent's scale and rotation before the component's own offset.
    UITransform::Multiply(out, GetLocalTransform(), parentTransform);
    if (!GetAllowStretchX() || !GetAllowStretchY())
        CorrectStretch(out, parentTransform);
}

// Replaces the scale of the combined transform so that a parent scaled unevenly does not distort
// the component. The parent's scale is split into a base common to all axes and a ratio per axis,
// and the ratio is kept only on an axis that may stretch.
void ComponentVisual::CorrectStretch(UITransform& absolute, const UITransform& parentTransform)
{
    const Vector3 sL = UITransform::GetScale(GetLocalTransform());
    const Vector3 sP = UITransform::GetScale(parentTransform);
    const Vector3 sA = UITransform::GetScale(absolute);

    // The screen may keep the viewport's height or width; without a screen
    // above, the smaller parent axis is the base.
    bool keepHeight = false, keepWidth = false;
    // If the screen sets both flags, the height wins, because it is tested first below.
    if (Component* screen = GetParentScreen(); screen != nullptr)
    {
        const ComponentPropertyList& bools = screen->GetPropertyList(UIPT_bool);
        if (const auto* p = static_cast<const BoolProperty*>(bools.Find("maintainViewportHeight")))
            keepHeight = p->GetValue();
        if (const auto* p = static_cast<const BoolProperty*>(bools.Find("maintainViewportWidth")))
            keepWidth = p->GetValue();
    }
    // A parent squashed flat on the base axis gives no ratio: the ratios
    // become 0 rather than infinite, so the scale stays a number.
    float base = 0.0f, rx = 0.0f, ry = 0.0f;
    if (keepHeight)
    {
        base = sP.y;
        rx = sP.x / base;
        ry = 1.0f;
    }
    else if (keepWidth)
    {
        base = sP.x;
        rx = 1.0f;
        ry = sP.y / base;
    }
    else
    {
        // With a parent scale of (2, 1) and an own scale of 1, the base is 1, rx is 2 and ry is 1.
        // Allowing only x gives (2, 1), while allowing only y or neither gives (1, 1).
        base = std::min(sP.x, sP.y);
        if (sP.x > sP.y)
        {
            rx = sP.x / base;
            ry = 1.0f;
        }
        else
        {
            rx = 1.0f;
            ry = sP.y / base;
        }
    }
    // Comes after the divisions because it has to overwrite the infinities or NaNs that a zero
    // base leaves in the ratios.
    if (std::fabs(base) < kChangeTolerance)
        rx = ry = 0.0f;

    Vector3 n;
    if (GetAllowStretchX())
        n = Vector3{rx * base * sL.x, base * sL.y, base * sL.z};
    else if (GetAllowStretchY())
        n = Vector3{base * sL.x, ry * base * sL.y, base * sL.z};
    else
        n = Vector3{base * sL.x, base * sL.y, base * sL.z};
    // A scale that already fits is left alone, which spares the matrix a needless rewrite and its
    // rounding.
    if (Differs(n, sA))
        UITransform::SetScale(absolute, n);
}

// Walks up to the root and multiplies on the way back, using none of the cached absolute
// transforms. That makes it right before the first update, at a cost that grows with the depth of
// the tree.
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
    // The result is cached as well as returned, so the inverse must be marked stale with it. The
    // root branch above returns without doing this.
    absoluteTransform = out;
    inverseDirty = true;
}

const UITransform& ComponentVisual::GetAbsoluteTransform()
{
    if (!IsLoaded())
    {
        UITransform fresh;
        ComputeAbsoluteTransform(fresh);
        // With a parent, ComputeAbsoluteTransform has already stored the result; only the root
        // still has to be stored here.
        if (GetParent() == nullptr)
        {
            absoluteTransform = fresh;
            inverseDirty = true;
        }
    }
    return absoluteTransform;
}

bool ComponentVisual::IsAbsoluteTransformInvertible()
{
    // Called for its side effect: it refreshes the invertible flag along with the inverse.
    GetInverseAbsoluteTransform();
    return invertible;
}

// Inverted on demand and kept until the absolute transform changes. When the transform cannot be
// inverted the matrix has no useful meaning, so ask IsAbsoluteTransformInvertible first, as
// SetAbsolutePosition does.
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

Vector3 ComponentVisual::GetAbsolutePosition()
{
    if (!IsLoaded())
    {
        UITransform fresh;
        ComputeAbsoluteTransform(fresh);
        const Vector3 origin = GetOrigin();
        // This is where the top left corner of the local rectangle lands, not where the origin
        // does.
        cachedAbsolutePosition = UITransform::TransformPoint(fresh, Vector3{-origin.x, -origin.y, -origin.z});
    }
    return cachedAbsolutePosition;
}

// Takes the wanted screen position of the top left corner and writes the "position" that puts it
// there. Without a parent, or with one that cannot be inverted, the point is taken as already in
// parent space.
void ComponentVisual::SetAbsolutePosition(const Vector3& point)
{
    Vector3 inParent = point;
    if (Component* parent = GetParent(); parent != nullptr && parent->IsAbsoluteTransformInvertible())
        inParent = UITransform::TransformPoint(parent->GetInverseAbsoluteTransform(), point);
    // "position" places the origin, so the way from corner to origin is added, scaled and turned
    // by the local transform. With origin (10, 0), scale 2, no rotation and an unscaled parent at
    // zero, the point (100, 50) gives position (120, 50).
    const Vector3 offset = UITransform::TransformVector(GetLocalTransform(), GetOrigin());
    positionProperty->SetValue(Vector3{inParent.x + offset.x, inParent.y + offset.y, inParent.z + offset.z});
    // Lets GetAbsolutePosition return the new point before the next update has refreshed the
    // cache.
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

void ComponentVisual::DrawBounds(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& lines)
{
    Component::DrawBounds(colour, lines);
    if (outlineVertices.empty())
        return;
    // The kept outline is recoloured in place, so its vertices hold the colour of the latest call.
    for (Pelvane::MeshVertex& vertex : outlineVertices)
    {
        vertex.colour[0] = colour.r;
        vertex.colour[1] = colour.g;
        vertex.colour[2] = colour.b;
        vertex.colour[3] = colour.a;
    }
    AppendLineStrip(outlineVertices.data(), outlineVertices.size(), lines);
}

void ComponentVisual::DrawOrigin(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& lines)
{
    const UITransform& absolute = GetAbsoluteTransform();
    // Elements 12 and 13 are the translation, which is the screen point of local zero and so of
    // the origin.
    const float x = absolute.matrix.m[12];
    const float y = absolute.matrix.m[13];
    const Pelvane::MeshVertex cross[4] = {MakeLineVertex(x - 5.0f, y, colour), MakeLineVertex(x + 5.0f, y, colour),
                                          MakeLineVertex(x, y - 5.0f, colour), MakeLineVertex(x, y + 5.0f, colour)};
    AppendLines(cross, 4, lines);
}

void ComponentVisual::Update(float dt)
{
    Component::Update(dt);
    // A hidden component leaves its dirty flags set and catches up in the first update after it is
    // shown.
    if (!IsVisible())
        return;
    if (ownTransformDirty || IsTransformDirty())
        RefreshTransforms();
    RefreshOnScreen();
    RefreshInheritedColour();
    UpdateLayout();
    if (IsDrawStateDirty())
        UpdateClipPolygon();
}

void ComponentVisual::RefreshTransforms()
{
    // The caches hold the placement last reported to listeners, so they serve as the old state to
    // compare with.
    const Vector3 oldPosition = cachedPosition;
    const float oldRotation = cachedRotation;
    const Vector3 oldScale = cachedScale;
    const Vector3 oldAbsolutePosition = cachedAbsolutePosition;
    bool movedByListener = false;

    Component* parent = GetParent();
    CombineWithParent(absoluteTransform,
                      parent != nullptr ? parent->GetAbsoluteTransform() : UITransform::GetIdentity());
    inverseDirty = true;

    Vector3 position, scale;
    float rotation = 0.0f;
    // An identity local transform leaves the parent's placement as it is, so its cached values are
    // copied instead of being taken out of the matrix again.
    if (GetAllowStretchX() && GetAllowStretchY() && GetLocalTransform().kind == UITransformKind::Identity &&
        IsVisual(parent))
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

    // The caches move only when a change is reported, so small drifts add up instead of being
    // lost: steps of 0.00002 go unreported until their sum passes 0.0001. Rotation is compared
    // exactly.
    if (Differs(position, oldPosition) || Differs(scale, oldScale) ||
        Differs(absolutePosition, oldAbsolutePosition) || rotation != oldRotation)
    {
        cachedPosition = position;
        cachedRotation = rotation;
        cachedScale = scale;
        cachedAbsolutePosition = absolutePosition;
        // Listeners and subclasses hear of the moved placement; the
        // component's own "position", "rotation" and "scale" are as they
        // were, so its local transform stays valid and its parent need not
        // lay out again: a moving parent costs its children no rebuild.
        const Vector3 ownPosition = GetPosition();
        const UIRotation ownRotation = rotationProperty->GetValue();
        const Vector3 ownScale = scaleProperty->GetValue();
        // While this is set, OnPropertyChanged stops after the base class part. That also skips
        // the dirty marks for a position, rotation or scale that a listener writes, so those are
        // found by comparing values afterwards.
        notifyingPlacement = true;
        OnPropertyChanged(positionProperty);
        OnPropertyChanged(scaleProperty);
        OnPropertyChanged(rotationProperty);
        notifyingPlacement = false;
        movedByListener = !Same(GetPosition(), ownPosition) || !(rotationProperty->GetValue() == ownRotation) ||
                          !Same(scaleProperty->GetValue(), ownScale);
        BumpOwnTransformStamp();
    }
    // The flags are cleared before the listener case below sets them again; the other way round,
    // the listener's move would be lost. The draw state is marked so that the clip polygon follows
    // in the same update.
    ownTransformDirty = false;
    ClearTransformDirty();
    ownDrawDirty = true;
    BumpOwnDrawStamp();
    if (movedByListener)
    {
        // A listener moved the component meanwhile: its change is applied
        // on the next update, as any other.
        MarkTransformAndDrawDirty();
        localTransformValid = false;
        if (IsLoaded() && GetParent() != nullptr)
            GetParent()->InvalidateLayout();
    }
}

// Worked out on every visible update, moved or not, since the viewport can change size too. Bounds
// thinner than one unit on either axis count as off screen, and so do bounds that only touch an
// edge: with a width of 1920, a left side at 1920 is outside.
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
    const auto channel = [](uint8_t parentValue, uint8_t ownValue) {
        // An own value of 255 keeps the parent's value exactly, and fractions are cut off: parent
        // 200 with own 128 gives 100.39, stored as 100.
        return static_cast<uint8_t>(static_cast<float>(parentValue) * (static_cast<float>(ownValue) / 255.0f));
    };
    Colour next;
    next.r = channel(parentColour.r, own.r);
    next.g = channel(parentColour.g, own.g);
    next.b = channel(parentColour.b, own.b);
    next.a = channel(parentColour.a, own.a);
    if (!(next == inheritedColour))
    {
        inheritedColour = next;
        // The "colour" property itself has not changed here. It is reported so that subclasses and
        // listeners also react to a new colour from above.
        OnPropertyChanged(colourProperty);
    }
}

void ComponentVisual::UpdateLayout()
{
    if (!layoutDone)
    {
        Layout();
        // Set after Layout so that an InvalidateLayout raised during it, as when a child's
        // position is written, does not cause another layout on each update.
        layoutDone = true;
    }
}

void ComponentVisual::Layout()
{
    DockLayout(this);
}

// Fits the component into r, given in the parent's space, by changing its size and position but
// never its rotation or scale. A local transform that cannot be inverted, such as one with zero
// scale, leaves it unchanged.
void ComponentVisual::SetLayoutRect(const UIRect& r)
{
    const UITransform& local = GetLocalTransform();
    UITransform inverse;
    if (!UITransform::Invert(inverse, local))
        return;
    UIRect current;
    GetTransformedBounds(current);
    // Undoing the local transform turns r into the size needed before scaling. At scale 2, a
    // rectangle 300 by 100 asks for a size of 150 by 50.
    const UIRect t = UITransform::TransformRectBounds(inverse, r);
    const float w = t.right - t.left;
    const float h = t.bottom - t.top;

    const Vector3 origin = GetOrigin();
    // A trial run: the bounds the new size would have, shifted by the planned move, must match r
    // before anything is written. At position (10, 10) with origin zero and scale 2, r from (20,
    // 10) to (320, 110) gives 150 by 50 and a move of (10, 0), which matches.
    UIRect b = UITransform::TransformRectBounds(local, UIRect{-origin.x, -origin.y, w - origin.x, h - origin.y});
    const float dx = r.left - current.left;
    const float dy = r.top - current.top;
    b = UIRect{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
    // A turned component whose bounds cannot take the rectangle stays put.
    if (!RectsWithin(b, r, kLayoutTolerance))
        return;

    const Vector3 position = GetPosition();
    // Writing a size or position invalidates layouts here and in the parent, so differences below
    // the tolerance are dropped to let a settled layout stay settled.
    if (!(Within(w, GetWidth(), kLayoutTolerance) && Within(h, GetHeight(), kLayoutTolerance)))
        SetSize(w, h);
    const Vector3 moved{position.x + dx, position.y + dy, position.z};
    if (!(Within(moved.x, position.x, kLayoutTolerance) && Within(moved.y, position.y, kLayoutTolerance)))
        SetPosition(moved);
}

void ComponentVisual::SetDockMode(DockMode mode)
{
    // Values outside the known range all become DockModeInvalid, so the comparison below sees them
    // as one mode.
    if (mode < DockModeNone || mode > DockModeFill)
        mode = DockModeInvalid;
    if (mode == dockMode)
        return;
    // Stored before the property is written: the write can come back through OnPropertyChanged
    // into this method, and the equality test above then ends the loop.
    dockMode = mode;
    dockProperty->SetValue(Pelvane::AsciiString(GetDockModeName(mode)));
    if (IsLoaded())
    {
        // Back to the size and place the description gave it.
        widthProperty->RestoreResetValue();
        heightProperty->RestoreResetValue();
        positionProperty->RestoreResetValue();
    }
    if (GetParent() != nullptr)
        GetParent()->InvalidateLayout();
}

// Cuts the component's rectangle, in screen space, by the region inherited from above. Subclasses
// extend it to refresh what they draw, as the triangle list does, so it is also their signal that
// the draw state is dirty.
void ComponentVisual::UpdateClipPolygon()
{
    if ((!GetClipsChildren() && !forceClipPolygon) || !onScreen)
    {
        // The draw state stays dirty and the work is retried next update.
        // Children clipped to the region that goes away clip again.
        if (!clipPolygon.IsEmpty())
        {
            clipPolygon.Clear();
            BumpOwnDrawStamp();
        }
        return;
    }
    if (!IsVisible())
        return;

    const UIPolygon& inherited = GetInheritedClipPolygon();
    // Cleared only past the early returns, so a component that is hidden or off screen still has
    // this work waiting when it comes into view.
    ownDrawDirty = false;
    ClearClipDirty();
    if (!inherited.IsValid())
    {
        clipPolygon.Clear();
        return;
    }
    GetLocalPolygon(localPolygon);
    // Transformed in place: from here on localPolygon holds screen coordinates, which the
    // inherited region already uses.
    UITransform::TransformPolygon(GetAbsoluteTransform(), localPolygon, localPolygon);
    UIPolygon::Intersect(inherited, localPolygon, clipPolygon, scratchPolygon);
    BumpOwnDrawStamp();
}

// ---------------------------------------------------------------------------
// Colour, hits, loading and property reactions

Colour ComponentVisual::GetAbsoluteColour()
{
    // The product from the last RefreshInheritedColour, so a new "colour" shows here only after
    // the next visible update.
    return inheritedColour;
}

bool ComponentVisual::TakesHits()
{
    return GetBlocksInputFromGame();
}

void ComponentVisual::InvalidateLayout()
{
    // Only drops the flag. However many changes arrive between two updates, they cost a single
    // layout.
    layoutDone = false;
}

void ComponentVisual::OnLoaded()
{
    Component::OnLoaded();
    // OnPropertyChanged ignores size, clipping and margin changes until the component is loaded,
    // so everything is marked once here to make up for them.
    ownDrawDirty = true;
    InvalidateLayout();
}

void ComponentVisual::DebugDump(Pelvane::AsciiString& out)
{
    Pelvane::AsciiString dump;
    Component::DebugDump(dump);
    // The absolute position goes right after the id line.
    const char* text = dump.CStr();
    // The base dump is searched for its id line; if the line or its line break is not found, the
    // dump goes out unchanged.
    const char* idLine = std::strstr(text, "  id: \"");
    const char* idEnd = idLine != nullptr ? std::strstr(idLine, "\n") : nullptr;
    if (idEnd == nullptr)
    {
        out.Append(dump);
        return;
    }
    Pelvane::AsciiString position;
    UIValue::FormatVector3(position, GetAbsolutePosition());
    // One past the line break, so the id line stays whole. The text pointer belongs to dump, which
    // must not change until both halves are appended.
    const size_t split = static_cast<size_t>(idEnd - text) + 1;
    out.Append(Pelvane::AsciiString(text, static_cast<unsigned>(split)));
    out.Append("  AbsolutePosition: ");
    out.Append(position);
    out.Append(",\n");
    out.Append(text + split);
}

void ComponentVisual::CollectLoadedValues(PropertyValueMap& values)
{
    Component::CollectLoadedValues(values);
    // Properties are looked up by name here, so the spelling must match the constructor's,
    // including the all lower case "blocksinputfromgame".
    static const char* const kNames[] = {"origin",         "originFromCenter",   "colour",
                                         "holdsInput",     "blocksinputfromgame", "allowStretchX",
                                         "allowStretchY",  "clipsChildren",      "alphaBlendEnabled",
                                         "layoutMarginsTop", "layoutMarginsLeft", "layoutMarginsRight",
                                         "layoutMarginsBottom"};
    for (const char* name : kNames)
        GetLoadedPropertyValue(Pelvane::AsciiString(name), values);
}

Component* ComponentVisual::Clone()
{
    Component* copy = Component::Clone();
    if (IsVisual(copy))
    {
        auto* visual = static_cast<ComponentVisual*>(copy);
        // These are derived values rather than properties. With them the copy has a usable
        // transform and colour before its own first refresh, and the inverse travels with its two
        // flags so that they still agree.
        visual->absoluteTransform = absoluteTransform;
        visual->inverseAbsoluteTransform = inverseAbsoluteTransform;
        visual->invertible = invertible;
        visual->inverseDirty = inverseDirty;
        visual->inheritedColour = inheritedColour;
    }
    return copy;
}

// Works in two stages: transform marks and the dock mode are handled at any time, while layout and
// size reactions wait until the component is loaded.
void ComponentVisual::OnPropertyChanged(ComponentProperty* property)
{
    Component::OnPropertyChanged(property);
    if (notifyingPlacement)
        return;
    if (Is(property, positionProperty) || Is(property, rotationProperty) || Is(property, scaleProperty))
    {
        MarkTransformAndDrawDirty();
        localTransformValid = false;
    }
    else if (Is(property, originProperty) || Is(property, originFromCenterProperty) ||
             Is(property, allowStretchXProperty) || Is(property, allowStretchYProperty))
    {
        // The local matrix does not contain these values, so it stays valid; only the absolute
        // placement has to be worked out again.
        MarkTransformAndDrawDirty();
    }
    else if (Is(property, dockProperty))
    {
        SetDockMode(GetDockModeFromName(dockProperty->GetValue().CStr()));
    }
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
        // Margins affect this component's own layout alone. The origin is also among the geometry
        // properties below, so it reaches the parent's layout as well.
        InvalidateLayout();
    }

    const bool geometry = Is(property, positionProperty) || Is(property, rotationProperty) ||
                          Is(property, scaleProperty) || Is(property, widthProperty) ||
                          Is(property, heightProperty) || Is(property, originProperty) ||
                          Is(property, originFromCenterProperty) || Is(property, allowStretchXProperty) ||
                          Is(property, allowStretchYProperty);
    // A parent may have placed this component by its bounds, so a change to them makes the parent
    // lay out again on its next update.
    if (geometry && GetParent() != nullptr)
        GetParent()->InvalidateLayout();
}

void PlainVisual::GetChildrenBounds(UIRect& out)
{
    out = UIRect{};
    bool started = false;
    for (Component* child : GetChildren())
    {
        UIRect rect;
        child->GetLocalRect(rect);
        // Children without width are left out, whatever their height; with no others, the result
        // is the default rectangle.
        if (rect.GetWidth() == 0.0f)
            continue;
        // The first counted child replaces the default rectangle instead of joining it, so a
        // single child spanning 50 to 150 gives just that and is not stretched to include zero.
        if (!started)
        {
            out = rect;
            started = true;
        }
        else
            UIRect::Union(out, rect);
    }
}

} // namespace KestUI
