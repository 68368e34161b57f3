/*
 * Passes each notification from the platform shell on to the handlers registered on the matching
 * event list. Where handlers have a say, the method resets a flag, fires the list and turns what
 * the flag then holds into its result. Shutdown differs in that its flag is never reset, so it
 * fires once per hub.
 */
#include "Core/Shell/ApplicationEvents.h"

namespace Pelvane
{

ApplicationEvents& ApplicationEvents::GetInstance()
{
    static ApplicationEvents instance;
    return instance;
}

void ApplicationEvents::RaiseBackground()
{
    BackgroundEvent.Fire();
}

void ApplicationEvents::RaiseForeground()
{
    ForegroundEvent.Fire();
}

void ApplicationEvents::RaiseResignActive()
{
    ResignActiveEvent.Fire();
}

void ApplicationEvents::RaiseBecomeActive()
{
    BecomeActiveEvent.Fire();
}

void ApplicationEvents::Shutdown()
{
    // HasShutDown already answers true while the terminate handlers run, since the flag is set
    // before they are called.
    if (shutDown)
    {
        return;
    }
    // Set first: a handler that ends up back here must not raise again.
    shutDown = true;
    TerminateEvent.Fire();
}

bool ApplicationEvents::HasShutDown() const
{
    return shutDown;
}

bool ApplicationEvents::VoteOrientation(int32_t orientation)
{
    // All handlers share this one variable by reference. With no handlers it stays true; a handler
    // that wrote true would erase the veto of one called before it.
    bool allow = true;
    OrientationVoteEvent.Fire(orientation, allow);
    return allow;
}

void ApplicationEvents::RaiseWillRotate(int32_t newOrientation, int32_t currentOrientation, float duration)
{
    WillRotateEvent.Fire(newOrientation, currentOrientation, duration);
}

void ApplicationEvents::RaiseDidRotate(int32_t currentOrientation, int32_t previousOrientation)
{
    DidRotateEvent.Fire(currentOrientation, previousOrientation);
}

bool ApplicationEvents::RaisePreUpdate(float dt)
{
    // Clearing here limits a veto to one sub-step: if a handler sets the flag now, this call
    // returns false, and the next starts from false again. A flag set before this call has no
    // effect.
    skipUpdate = false;
    PreUpdateEvent.Fire(dt);
    return !skipUpdate;
}

void ApplicationEvents::RaisePostUpdate(float dt)
{
    PostUpdateEvent.Fire(dt);
}

bool ApplicationEvents::RaisePreRender()
{
    skipRender = false;
    PreRenderEvent.Fire();
    return !skipRender;
}

void ApplicationEvents::RaisePostRender()
{
    PostRenderEvent.Fire();
}

void ApplicationEvents::RaiseProfilerEndFrame()
{
    ProfilerEndFrameEvent.Fire();
}

void ApplicationEvents::RaiseMemoryWarning()
{
    MemoryWarningEvent.Fire(MemoryWarningLevel);
}

bool ApplicationEvents::RaiseOpenURL(const char* url, const char* sourceApplication)
{
    // Cleared per URL, so that refusing one does not refuse the next. With no handler registered
    // the result is true.
    refuseURL = false;
    OpenURLEvent.Fire(url, sourceApplication);
    return !refuseURL;
}

void ApplicationEvents::RaisePushToken(void* tokenData)
{
    PushTokenEvent.Fire(tokenData);
}

void ApplicationEvents::RaisePushNotification(void* notification)
{
    PushNotificationEvent.Fire(notification);
}

void ApplicationEvents::RaiseLocalNotification(void* notification)
{
    LocalNotificationEvent.Fire(notification);
}

void ApplicationEvents::RaisePushFailed(void* error)
{
    PushFailedEvent.Fire(error);
}

void ApplicationEvents::RaiseTouches(void* touches, void* platformEvent, int32_t phase)
{
    TouchesEvent.Fire(touches, platformEvent, phase);
}

} // namespace Pelvane
