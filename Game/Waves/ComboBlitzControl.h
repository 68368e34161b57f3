// The HUD control of the arcade combo blitz (added as "speedControl"): it
// holds the displayed heat and the meter the wave manager gives it each
// step. Its drawing comes with the HUD's own issue; until then it draws
// nothing.
#pragma once

#include "Game/Session/Hud/HudControlBase.h"

class ComboBlitzControl : public HudControlBase
{
public:
    int GetKind() override { return KindComboBlitz; }

    void SetValues(float heatValue, float meterValue)
    {
        heat = heatValue;
        meter = meterValue;
    }

    float heat = 0.0f;
    float meter = 0.0f;
};
