/*
 * Gives the component its own type; all other behaviour comes from the base class.
 */
#include "UI/Components/ComponentScrollableSpace.h"

#include "UI/ComponentType.h"

namespace KestUI
{

ComponentScrollableSpace::ComponentScrollableSpace()
{
    SetComponentType(&ComponentTypes::ComponentScrollableSpace);
}

ComponentScrollableSpace::~ComponentScrollableSpace() = default;

} // namespace KestUI
