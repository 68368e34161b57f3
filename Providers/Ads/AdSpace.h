// An ad space of a provider's configuration: the unit id the network knows
// it by and, for banners, its size in ad-space units (0 when not given).
// Every ad service of the program keys its spaces by their alias.
#pragma once

#include "Core/Strings/AsciiString.h"

namespace Pelvane
{

struct AdSpace
{
    AsciiString unitId;
    int width = 0;
    int height = 0;
};

// A banner's size, and the game's viewport by its edges.
struct AdSize
{
    int m_width = 0;
    int m_height = 0;
};

struct AdViewportBounds
{
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};

} // namespace Pelvane
