// Where the GL view delivers touches: the touch device installs itself here.
//
// identity: the SDL finger id, or GLViewSDL::MouseTouchId for the mouse; it
// stays the same from a touch's start to its end. state: 1 began or moved,
// 0 ended or cancelled. x, y: 0 to 1 across the view.
#pragma once

#include <cstdint>

namespace Pelvane
{

class ITouchSink
{
public:
    virtual ~ITouchSink() = default;
    virtual void TouchInput(uint64_t identity, int32_t state, float x, float y) = 0;
};

} // namespace Pelvane
