// Something a sound channel follows for positional sound: it says where a
// sound at an offset from it is heard, and announces when it moves.
#pragma once

#include "Core/Event.h"
#include "Core/Memory/ReferenceCounterData.h"

namespace Pelvane
{

class ISoundEmitter : public virtual __ReferenceCounterData
{
public:
    ~ISoundEmitter() override = default;

    // The direction (radians) and volume (0 to 1) of a sound at offset.
    virtual void GetPan(const float offset[3], float& angle, float& volume) = 0;

    // Fired with the emitter itself whenever it moves.
    Event1<ISoundEmitter*> moved;
};

} // namespace Pelvane
