// A point of the toy recogniser: touch-input units (screen points).
#pragma once

struct SGPoint
{
    float x = 0.0f;
    float y = 0.0f;
};
