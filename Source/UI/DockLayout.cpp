#include "UI/DockLayout.h"

#include "UI/Component.h"

namespace KestUI
{

DockMode GetDockMode(const Component*)
{
    return DockModeNone;
}

void DockLayout(Component*, const UIRect&)
{
    // Every child's mode is None (see GetDockMode): none is laid out, and
    // each keeps its position and size.
}

} // namespace KestUI
