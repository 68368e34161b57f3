// The layout of a component's children by their dock modes inside a layout
// rectangle (the parent's own rectangle less its margins).
//
// Children carry no dock mode yet: every child is "None", which is not laid
// out, so a layout run leaves every child where it is, at its own position
// and size. Screens call it from their layout operation all the same, so
// that docked children take their places once dock modes exist.
#pragma once

#include "UI/UIRect.h"

#include <cstdint>

namespace KestUI
{

class Component;

// The dock modes of children.
enum DockMode : int32_t
{
    DockModeInvalid = -1,
    DockModeNone = 0,
    DockModeTop = 1,
    DockModeFill = 9,
};

// The dock mode of a child: None for every child for now.
DockMode GetDockMode(const Component* child);
// One layout run over the component's children inside the rectangle; a
// child whose mode is None (or Invalid) is not touched. Nothing for null.
void DockLayout(Component* component, const UIRect& layoutRect);

} // namespace KestUI
