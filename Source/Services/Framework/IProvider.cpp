/*
 * Flips a provider's enabled flag, storing it before OnEnabled or OnDisabled runs.
 */
#include "Services/Framework/IProvider.h"

namespace Pelvane
{

void IProvider::SetEnabled(bool value)
{
    if (enabled == value)
    {
        return;
    }
    enabled = value;
    if (value)
    {
        OnEnabled();
    }
    else
    {
        OnDisabled();
    }
}

} // namespace Pelvane
