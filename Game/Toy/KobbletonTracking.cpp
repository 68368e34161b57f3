// The toy's input: its pattern registered with the recogniser, every touch
// event handed over, the recogniser stepped once a frame and the toy's pose
// turned into the game's virtual space.
#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/TouchSet.h"
#include "Core/Time/Clock.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Toy/MiDInterface.h"

#include <cstdio>
#include <cstring>

namespace
{

// The toy's size unit in view pixels; the smaller tablet's screen needs
// more of them for the same toy.
constexpr float kToyUnit = 36.378f;
constexpr float kToyUnitSmallTablet = 44.66665f;
constexpr const char* kSmallTablet = "iPad Mini";
// The recogniser's angle of an unturned toy.
constexpr float kUnturnedAngle = 2.1994f;

bool zeroBoundsLogged = false;

double TickSeconds()
{
    return Pelvane::TicksToNanoseconds(Pelvane::GetTicks()) * 1e-9;
}

void UpdateFromHub(float dt)
{
    UpdateKobbletonTracking(dt);
}

void ResetFromHub()
{
    MiDReset();
}

} // namespace

float GetKobbletonToyUnit()
{
    const char* platform = Pelvane::Device::GetPlatformString();
    return platform != nullptr && std::strcmp(platform, kSmallTablet) == 0 ? kToyUnitSmallTablet : kToyUnit;
}

void InitKobbletonTracking()
{
    const float u = GetKobbletonToyUnit();
    const float feet[6] = {2 * u, 3 * u, 0.0f, 3 * u, 3 * u, 0.0f};
    const float centre[2] = {1.5f * u, u};
    MiDAddTouchPatternData(3, feet, 0, nullptr, 0);
    MiDSetTouchPatternCenterPos(0, centre);

    // Once only, however often the game initialises.
    Pelvane::ApplicationEvents& hub = Pelvane::ApplicationEvents::GetInstance();
    hub.PreUpdateEvent.UnRegister(&UpdateFromHub);
    hub.PreUpdateEvent.Register(&UpdateFromHub);
    hub.TouchesEvent.UnRegister(&OnKobbletonTouches);
    hub.TouchesEvent.Register(&OnKobbletonTouches);
    hub.BecomeActiveEvent.UnRegister(&ResetFromHub);
    hub.BecomeActiveEvent.Register(&ResetFromHub);
}

void OnKobbletonTouches(void* touches, void*, int32_t kind)
{
    if (touches == nullptr)
        return;
    const Pelvane::TouchSet& set = *static_cast<const Pelvane::TouchSet*>(touches);
    // A view without a size has no place to put a touch in.
    if (!(set.viewWidth > 0.0f) || !(set.viewHeight > 0.0f))
    {
        if (!zeroBoundsLogged)
        {
            zeroBoundsLogged = true;
            PELVANE_LOG_WARNING("touches of a view sized %gx%g are left out of the toy's tracking", set.viewWidth,
                                set.viewHeight);
        }
        return;
    }
    KobbletonToyState& state = GetKobbletonToyState();
    for (int32_t i = 0; i < set.count && i < Pelvane::TouchSet::MaxTouches; ++i)
    {
        const Pelvane::TouchPoint& touch = set.touches[i];
        state.inverseWidth = 1.0f / set.viewWidth;
        state.inverseHeight = 1.0f / set.viewHeight;
        MiDAddTouch(touch.x, touch.y, touch.time, touch.phase == Pelvane::ApplicationEvents::TouchPhaseBegan,
                    touch.phase == Pelvane::ApplicationEvents::TouchPhaseEnded);
    }
    MiDCacheTouches(set.time);
    // Every finger lifted together: nothing is left to track.
    if (kind == Pelvane::ApplicationEvents::TouchPhaseEnded && set.count == 1)
        MiDReset();
}

void UpdateKobbletonTracking(float)
{
    MiDUpdateStateByTime(TickSeconds());
    KobbletonToyState& state = GetKobbletonToyState();
    const bool wasDetected = state.detected;
    if (MiDNumIdsDetected() == 0)
    {
        state.detected = false;
        if (wasDetected)
            TraceSessionLine("toy off");
        return;
    }
    state.detected = true;
    const int32_t id = MiDGetId(0) & 0xFF;
    state.angle = kUnturnedAngle - MiDGetAngle(id);
    state.position = Pelvane::Vector3{(MiDGetX(id) * state.inverseWidth - 0.5f) * GetVirtualScreenWidth(),
                                      -(MiDGetY(id) * state.inverseHeight - 0.5f) * GetVirtualScreenHeight(),
                                      0.0f};
    if (!wasDetected)
    {
        char line[96];
        std::snprintf(line, sizeof line, "toy on %.2f %.2f %.2f", static_cast<double>(state.position.x),
                      static_cast<double>(state.position.y), static_cast<double>(state.angle));
        TraceSessionLine(line);
    }
}

void ShutdownKobbletonTracking()
{
    Pelvane::ApplicationEvents& hub = Pelvane::ApplicationEvents::GetInstance();
    hub.PreUpdateEvent.UnRegister(&UpdateFromHub);
    hub.TouchesEvent.UnRegister(&OnKobbletonTouches);
    hub.BecomeActiveEvent.UnRegister(&ResetFromHub);
    zeroBoundsLogged = false;
}
