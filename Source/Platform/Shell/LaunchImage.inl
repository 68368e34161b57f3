// The launch-image choice of ApplicationShellSDL.h.
#pragma once

namespace Pelvane
{

template <typename Exists>
const char* ChooseLaunchImage(float ratio, bool portrait, bool tablet, bool retina, Exists&& exists)
{
    const char* chosen = nullptr;
    if (tablet)
    {
        chosen = portrait ? "Default-iPad-Portrait~ipad" : "Default-iPad-Landscape~ipad";
        if (!exists(chosen))
            chosen = portrait ? "Default-Portrait~ipad" : "Default-Landscape~ipad";
    }
    else if (retina && IsTallPhoneRatio(ratio))
    {
        chosen = "Default-568h@2x";
        if (!exists(chosen))
            chosen = portrait ? "Default-Portrait-568h@2x" : "Default-Landscape-568h@2x";
        if (!exists(chosen))
            chosen = portrait ? "Default-Portrait@2x" : "Default-Landscape@2x";
    }
    else if (retina)
        chosen = portrait ? "Default-Portrait@2x" : "Default-Landscape@2x";
    else
        chosen = "Default";
    if (!exists(chosen))
        chosen = portrait ? "Default-Portrait" : "Default-Landscape";
    if (!exists(chosen))
        chosen = "Default";
    return chosen;
}

} // namespace Pelvane
