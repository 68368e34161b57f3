/*
 * Computes rectangles for a component's dockable children and hands each to its SetLayoutRect. A
 * run insets the area by the component's margins, builds a DockLayoutState from it and passes that
 * state through every placement, so each child's rectangle depends on those placed before it.
 * Corner children trim the spans that edge children will stretch over, edge children advance their
 * own cursor and shrink the free rectangle, and Fill children read what is left. The passes must
 * keep that order, because nothing is placed twice.
 */
#include "UI/ComponentBase/DockLayout.h"

#include "UI/ComponentBase/Component.h"

#include <algorithm>
#include <cstring>

namespace KestUI
{

namespace
{

// Indexed by DockMode from None (0) to Fill (9), so the order here must follow the enum.
constexpr const char* kModeNames[] = {"None",     "Top",        "Left",        "Right",       "Bottom",
                                      "TopLeft",  "TopRight",   "BottomLeft",  "BottomRight", "Fill"};

// The range tests here and in IsEdge rely on the enum keeping the edges at 1 to 4 and the corners
// at 5 to 8 without gaps.
bool IsCorner(DockMode mode)
{
    return mode >= DockModeTopLeft && mode <= DockModeBottomRight;
}

bool IsEdge(DockMode mode)
{
    return mode >= DockModeTop && mode <= DockModeBottom;
}

} // namespace

DockLayoutChild* AsDockLayoutChild(Component* component)
{
    return dynamic_cast<DockLayoutChild*>(component);
}

const char* GetDockModeName(DockMode mode)
{
    if (mode < DockModeNone || mode > DockModeFill)
        return "Invalid";
    return kModeNames[mode];
}

DockMode GetDockModeFromName(const char* name)
{
    if (name == nullptr)
        return DockModeInvalid;
    for (int32_t i = DockModeNone; i <= DockModeFill; ++i)
    {
        if (std::strcmp(name, kModeNames[i]) == 0)
            return static_cast<DockMode>(i);
    }
    return DockModeInvalid;
}

DockLayoutState DockLayoutState::From(const UIRect& r)
{
    // Each edge starts with the full side of the rectangle as its span and its outer line as its
    // cursor.
    DockLayoutState s;
    s.outer = r;
    s.free = r;
    s.topStart = r.left;
    s.topEnd = r.right;
    s.topY = r.top;
    s.leftStart = r.top;
    s.leftEnd = r.bottom;
    s.leftX = r.left;
    s.rightStart = r.top;
    s.rightEnd = r.bottom;
    s.rightX = r.right;
    s.bottomStart = r.left;
    s.bottomEnd = r.right;
    s.bottomY = r.bottom;
    return s;
}

DockMode GetDockMode(const Component* child)
{
    const DockLayoutChild* dockable = dynamic_cast<const DockLayoutChild*>(child);
    return dockable != nullptr ? dockable->GetDockMode() : DockModeNone;
}

void PlaceDockedChild(DockLayoutChild* child, DockMode mode, DockLayoutState& s)
{
    if (child == nullptr || mode < DockModeTop || mode > DockModeFill)
        return;
    UIRect c;
    child->GetTransformedBounds(c);
    const float cw = c.right - c.left;
    const float ch = c.bottom - c.top;
    const float L = s.outer.left, T = s.outer.top, R = s.outer.right, B = s.outer.bottom;
    UIRect r{};
    switch (mode)
    {
    case DockModeTop:
        // The max calls keep a rectangle from turning inside out: if corners leave topStart at 80
        // and topEnd at 60, the child gets left and right both 80, a width of zero. The other
        // cases guard their sides in the same way.
        r = UIRect{s.topStart, s.topY, std::max(s.topStart, s.topEnd), std::max(s.topY, s.topY + ch)};
        // In an area from 0,0 to 100,50, a Top child 10 high takes y 0 to 10. The next one then
        // starts at 10, and so does the free rectangle.
        s.topY += ch;
        s.free.top = s.topY;
        break;
    case DockModeLeft:
        r = UIRect{s.leftX, s.leftStart, std::max(s.leftX, s.leftX + cw), std::max(s.leftStart, s.leftEnd)};
        s.leftX += cw;
        s.free.left = s.leftX;
        break;
    case DockModeRight:
        r = UIRect{s.rightX - cw, s.rightStart, std::max(s.rightX - cw, s.rightX), std::max(s.rightStart, s.rightEnd)};
        s.rightX -= cw;
        s.free.right = s.rightX;
        break;
    case DockModeBottom:
        r = UIRect{s.bottomStart, s.bottomY - ch, std::max(s.bottomStart, s.bottomEnd),
                   std::max(s.bottomY - ch, s.bottomY)};
        s.bottomY -= ch;
        s.free.bottom = s.bottomY;
        break;
    case DockModeTopLeft:
        r = UIRect{L, T, std::max(L, L + cw), std::max(T, T + ch)};
        // A 20 by 10 child in the corner of an area starting at 0,0 makes Top children start at x
        // 20 and Left children at y 10. Using max lets the largest child in a corner decide.
        // Corners leave the free rectangle alone.
        s.topStart = std::max(s.topStart, L + cw);
        s.leftStart = std::max(s.leftStart, T + ch);
        break;
    case DockModeTopRight:
        r = UIRect{R - cw, T, std::max(R - cw, R), std::max(T, T + ch)};
        s.rightStart = std::max(s.rightStart, T + ch);
        s.topEnd = std::min(s.topEnd, R - cw);
        break;
    case DockModeBottomLeft:
        r = UIRect{L, B - ch, std::max(L, L + cw), std::max(B - ch, B)};
        s.bottomStart = std::max(s.bottomStart, L + cw);
        s.leftEnd = std::min(s.leftEnd, B - ch);
        break;
    case DockModeBottomRight:
        r = UIRect{R - cw, B - ch, std::max(R - cw, R), std::max(B - ch, B)};
        s.bottomEnd = std::min(s.bottomEnd, R - cw);
        s.rightEnd = std::min(s.rightEnd, B - ch);
        break;
    case DockModeFill:
        // The state does not advance, so several Fill children all receive the same rectangle.
        r = UIRect{s.free.left, s.free.top, std::max(s.free.left, s.free.right), std::max(s.free.top, s.free.bottom)};
        break;
    default:
        return;
    }
    child->SetLayoutRect(r);
}

void DockLayout(Component* component, const UIRect& childArea)
{
    if (component == nullptr)
        return;
    float ml = 0.0f, mt = 0.0f, mr = 0.0f, mb = 0.0f;
    component->GetLayoutMargins(ml, mt, mr, mb);
    // The margins are taken off before the state is built, so corners and edges both measure from
    // the inset rectangle.
    DockLayoutState state = DockLayoutState::From(
        UIRect{childArea.left + ml, childArea.top + mt, childArea.right - mr, childArea.bottom - mb});

    // Corners first, then edges, then Fill; child order within a pass.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (Component* child : component->GetChildren())
        {
            DockLayoutChild* visual = AsDockLayoutChild(child);
            if (visual == nullptr)
                continue;
            const DockMode mode = visual->GetDockMode();
            const bool wanted = pass == 0 ? IsCorner(mode) : pass == 1 ? IsEdge(mode) : mode == DockModeFill;
            if (wanted)
                PlaceDockedChild(visual, mode, state);
        }
    }
}

void DockLayout(Component* component)
{
    if (component == nullptr)
        return;
    UIRect area;
    component->GetLayoutRect(area);
    DockLayout(component, area);
}

} // namespace KestUI
