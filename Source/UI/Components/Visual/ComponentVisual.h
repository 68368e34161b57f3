// The base class of every UI component that occupies a rectangle on screen.
//
// Adds the 2-D geometry to a component: a position (where the origin sits in
// the parent's space), an origin and a scale, a rotation about z, a width and
// a height, a colour multiplied down the tree, and the clip polygon its
// children are cut to. A plain visual draws nothing; it groups and places
// its children.
//
// The caches keep a static tree free of matrix work: the local transform is
// rebuilt only after "position", "rotation" or "scale" changed, the absolute
// transform only when the component's or its parent's transform moved (the
// change stamps of Component), the inverse only when asked for after a
// change, and the clip polygon only while the draw state is dirty.
//
// Children with a dock mode are laid out inside the child area (the local
// rectangle less the layout margins) on the first update after the layout
// was invalidated; see DockLayout.h. A parent scaled unevenly stretches its
// children unless they turn that off per axis ("allowStretchX",
// "allowStretchY").
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/DockLayout.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UIRect.h"
#include "UI/Values/UITransform.h"

namespace KestUI
{

class ComponentVisual : public Component, public DockLayoutChild
{
public:
    ComponentVisual();
    ~ComponentVisual() override;

    // ----- Component operations -----

    // The local rectangle through the absolute transform.
    void GetAbsoluteBounds(UIRect& out) override;
    // {-ox, -oy, width - ox, height - oy} with (ox, oy) the effective origin.
    void GetLocalRect(UIRect& out) override;
    // The child area: the same rectangle as GetLocalRect, which the dock
    // layout divides among the docked children.
    void GetLayoutRect(UIRect& out) override;
    void GetLayoutMargins(float& left, float& top, float& right, float& bottom) override;
    // The own clip polygon when "clipsChildren" is true, else the parent's.
    const UIPolygon& GetClipPolygon() override;
    const UIPolygon& GetOwnClipPolygon() override;
    // The bounds outline of Component, then outlineVertices in colour as a
    // line strip.
    void DrawBounds(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& lines) override;
    // A cross of +-5 units in colour at the absolute transform's translation.
    void DrawOrigin(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& lines) override;
    // The per-frame refresh: stamps, transforms, on-screen test, inherited
    // colour, layout and clip polygon.
    void Update(float dt) override;
    // Lays the children out when the layout was invalidated.
    void UpdateLayout() override;
    // The base clone, then the cached transforms and inherited colour.
    Component* Clone() override;
    const UITransform& GetLocalTransform() override;
    // The cache once loaded; computed afresh on every call before that.
    const UITransform& GetAbsoluteTransform() override;
    bool IsAbsoluteTransformInvertible() override;
    const UITransform& GetInverseAbsoluteTransform() override;
    // The local transform applied first, then the parent's absolute one;
    // stored when there is a parent.
    void ComputeAbsoluteTransform(UITransform& out) override;
    // The inherited colour.
    Pelvane::Colour GetAbsoluteColour() override;
    // "blocksinputfromgame".
    bool TakesHits() override;
    // The base dump with the absolute position after the id.
    void DebugDump(Pelvane::AsciiString& out) override;
    // The loaded values of "origin", "originFromCenter", "colour",
    // "holdsInput", "blocksinputfromgame", the stretch flags,
    // "clipsChildren", "alphaBlendEnabled" and the four margins.
    void CollectLoadedValues(PropertyValueMap& values) override;
    void InvalidateLayout() override;
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;

    // ----- Operations of visuals -----

    // The local rectangle through the local transform: the bounds in the
    // parent's space.
    void GetTransformedBounds(UIRect& out) override;
    // Moves and resizes the component so that its transformed bounds become
    // rect (parent space, 0.1 tolerance); a rotated component that cannot
    // match it, or one whose local transform is singular, stays as it is.
    void SetLayoutRect(const UIRect& rect) override;
    // Lays the children out by their dock modes.
    virtual void Layout();
    // Rebuilds the own clip polygon: the local polygon in absolute space cut
    // by the parent's clip polygon.
    virtual void UpdateClipPolygon();
    // The local rectangle as a polygon.
    virtual void GetLocalPolygon(UIPolygon& out);

    // The area docked children divide (GetLayoutRect under its layout name).
    void GetChildArea(UIRect& out) { GetLayoutRect(out); }

    // Any value outside None..Fill becomes Invalid. A change sets "dock" to
    // the mode's name; once loaded, "width", "height" and "position" return
    // to their values at the end of loading, and the parent lays out again.
    void SetDockMode(DockMode mode);
    DockMode GetDockMode() const override { return dockMode; }

    // "origin", plus half the size when "originFromCenter" is true.
    Pelvane::Vector3 GetOrigin() const;
    // The absolute position of the component's corner (minus the origin).
    Pelvane::Vector3 GetAbsolutePosition();
    // Sets "position" so that the corner lands on the absolute point.
    void SetAbsolutePosition(const Pelvane::Vector3& point);
    // The absolute scale at the last refresh; (1, 1, 1) until changed.
    const Pelvane::Vector3& GetScaleVector() const { return cachedScale; }
    float GetAbsoluteRotation() const { return cachedRotation; }
    Pelvane::Colour GetInheritedColour() const { return inheritedColour; }
    // The result of the last on-screen test.
    bool IsOnScreen() const { return onScreen; }
    bool IsLayoutDone() const { return layoutDone; }
    // Whether the clip polygon still has to be rebuilt.
    bool IsDrawStateDirty() const { return ownDrawDirty || IsClipDirty(); }

    // Property values.
    Pelvane::Vector3 GetPosition() const { return positionProperty->GetValue(); }
    void SetPosition(const Pelvane::Vector3& position) { positionProperty->SetValue(position); }
    float GetWidth() const { return widthProperty->GetValue(); }
    float GetHeight() const { return heightProperty->GetValue(); }
    void SetSize(float width, float height);
    Pelvane::Colour GetColour() const { return colourProperty->GetValue(); }
    void SetColour(const Pelvane::Colour& colour) { colourProperty->SetValue(colour); }
    bool GetClipsChildren() const { return clipsChildrenProperty->GetValue(); }
    bool GetHoldsInput() const { return holdsInputProperty->GetValue(); }
    bool GetBlocksInputFromGame() const { return blocksInputProperty->GetValue(); }
    bool GetAllowStretchX() const { return allowStretchXProperty->GetValue(); }
    bool GetAllowStretchY() const { return allowStretchYProperty->GetValue(); }
    bool GetAlphaBlendEnabled() const { return alphaBlendProperty->GetValue(); }
    void SetOrigin(const Pelvane::Vector3& origin) { originProperty->SetValue(origin); }
    // "scale" and the z of "rotation" (degrees), the component's own.
    Pelvane::Vector3 GetLocalScale() const { return scaleProperty->GetValue(); }
    void SetScale(const Pelvane::Vector3& scale) { scaleProperty->SetValue(scale); }
    float GetLocalRotation() const { return rotationProperty->GetValue().z; }
    // "rotation" on all three axes, in degrees.
    UIRotation GetRotationAngles() const { return rotationProperty->GetValue(); }
    void SetRotation(float degrees) { rotationProperty->SetValue(UIRotation{0, 0, degrees}); }

protected:
    // Set by subclasses that draw their clipped rectangle: the clip polygon
    // is computed even when "clipsChildren" is false.
    void SetForceClipPolygon(bool force) { forceClipPolygon = force; }

    // Asks the next update to rebuild the clip polygon (and so what the
    // component draws).
    void MarkDrawStateDirty() { ownDrawDirty = true; }

    // The clip polygon as it is, whatever "clipsChildren" says.
    const UIPolygon& GetClipPolygonField() const { return clipPolygon; }

    // Points a subclass wants joined by a debug line strip in DrawBounds
    // (screen space); empty unless a subclass fills it.
    std::vector<Pelvane::MeshVertex>& GetOutlineVertices() { return outlineVertices; }

private:
    // The absolute transform from the parent's and the local one, with the
    // stretch correction when an axis may not stretch.
    void CombineWithParent(UITransform& out, const UITransform& parentTransform);
    void CorrectStretch(UITransform& absolute, const UITransform& parentTransform);
    void RefreshTransforms();
    void RefreshOnScreen();
    void RefreshInheritedColour();
    // The clip polygon the own polygon is cut by: the parent's.
    const UIPolygon& GetInheritedClipPolygon();
    void MarkTransformAndDrawDirty()
    {
        ownTransformDirty = true;
        ownDrawDirty = true;
    }
    void BumpOwnTransformStamp();
    void BumpOwnDrawStamp();

    Vector3Property* positionProperty = nullptr;
    Vector3Property* originProperty = nullptr;
    BoolProperty* originFromCenterProperty = nullptr;
    Vector3Property* scaleProperty = nullptr;
    ColourProperty* colourProperty = nullptr;
    FloatProperty* widthProperty = nullptr;
    FloatProperty* heightProperty = nullptr;
    BoolProperty* holdsInputProperty = nullptr;
    BoolProperty* blocksInputProperty = nullptr;
    BoolProperty* allowStretchXProperty = nullptr;
    BoolProperty* allowStretchYProperty = nullptr;
    RotationProperty* rotationProperty = nullptr;
    BoolProperty* clipsChildrenProperty = nullptr;
    BoolProperty* alphaBlendProperty = nullptr;
    StringProperty* dockProperty = nullptr;
    FloatProperty* marginTopProperty = nullptr;
    FloatProperty* marginLeftProperty = nullptr;
    FloatProperty* marginRightProperty = nullptr;
    FloatProperty* marginBottomProperty = nullptr;

    UITransform absoluteTransform;
    bool inverseDirty = false;
    bool invertible = true;
    UITransform inverseAbsoluteTransform;
    Pelvane::Vector3 cachedPosition{0, 0, 0};
    float cachedRotation = 0.0f;
    Pelvane::Vector3 cachedScale{1, 1, 1};
    Pelvane::Vector3 cachedAbsolutePosition{0, 0, 0};
    Pelvane::Colour inheritedColour = Pelvane::Colour::White;
    UIPolygon localPolygon{4};
    UIPolygon clipPolygon{4};
    UIPolygon scratchPolygon{4};
    bool forceClipPolygon = false;
    bool layoutDone = false;
    bool onScreen = false;
    DockMode dockMode = DockModeNone;
    bool localTransformValid = false;
    UITransform localTransform;
    // Set while the refresh tells listeners that the absolute placement
    // moved: the own reactions to "position", "rotation" and "scale" are
    // not due then.
    bool notifyingPlacement = false;
    // Own changes, on top of the dirty flags the stamps of Component raise.
    bool ownTransformDirty = true;
    bool ownDrawDirty = true;
    std::vector<Pelvane::MeshVertex> outlineVertices;
};

} // namespace KestUI

namespace KestUI
{

// What the factory makes for "ComponentVisual": a plain visual that can also
// tell the union of its children's local rectangles.
class PlainVisual final : public ComponentVisual
{
public:
    // The union of the children's GetLocalRect (each in the child's own
    // space); children without width are skipped; no such child gives the
    // zero rectangle.
    void GetChildrenBounds(UIRect& out);
};

} // namespace KestUI
