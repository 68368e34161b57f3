#include "Game/Session/Hud/HudControlBase.h"

#include "Game/Session/Core/ScreenLayout.h"

void IgnoreHudClosed(HudControlBase*)
{
}

HudControlBase::HudControlBase() : onClosed(&IgnoreHudClosed)
{
    // Not virtual dispatch here: a subclass is not built yet, and its own
    // constructor resets what it tracks.
    HudControlBase::ResetTouch();
}

HudControlBase::~HudControlBase() = default;

void HudControlBase::DrawBack(const float tint[3], uint32_t mask)
{
    RenderBack(tint, mask);
}

void HudControlBase::DrawFront(const float tint[3], uint32_t mask)
{
    RenderFront(tint, mask);
}

int HudControlBase::Close(int)
{
    if (persistent != 0)
    {
        return 0;
    }
    keep = 0;
    closing = 1;
    return 1;
}

void HudControlBase::GetScreenPosition(float out[3])
{
    out[0] = GetVirtualScreenWidth() * anchor[0] + offset[0];
    out[1] = GetVirtualScreenHeight() * anchor[1] + offset[1];
    out[2] = offset[2]; // the depth has no anchor
}

void HudControlBase::ResetTouch()
{
    touchId = -1;
    lastTouch[0] = kNoTouch;
    lastTouch[1] = kNoTouch;
}
