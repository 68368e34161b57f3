/*
 * Loading a definition ignores the folder, sets the loaded flag and reports success.
 */
#include "UI/ComponentDefinition.h"

namespace KestUI
{

bool ComponentDefinition::Load(const char*)
{
    loaded = true;
    return true;
}

} // namespace KestUI
