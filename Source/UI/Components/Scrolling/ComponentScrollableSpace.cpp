/*
 * Tags a plain visual with its component type, by which a pane accepts it as its space.
 */
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"

#include "UI/Definitions/ComponentType.h"

namespace KestUI
{

ComponentScrollableSpace::ComponentScrollableSpace()
{
    SetComponentType(&ComponentTypes::ComponentScrollableSpace);
}

ComponentScrollableSpace::~ComponentScrollableSpace() = default;

} // namespace KestUI
