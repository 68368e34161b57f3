// The application event hub: where life-cycle, frame and input notifications
// from the platform shell are published to the rest of the program.
//
// The shell raises the lists through the Raise/Run operations below; everyone
// else registers handlers on the public lists. Handlers see only engine types
// and opaque platform pointers, which stay valid for the raise only. Three
// flags let a handler veto what the shell does next: set `skipUpdate` from a
// pre-update handler, `skipRender` from a pre-render handler, `refuseURL` from
// an open-URL handler. Raised from the main thread only.
//
// Orientations are the engine's: 0 portrait, 1 portrait upside down,
// 2 landscape left, 3 landscape right.
#pragma once

#include "Core/Event.h"

#include <cstdint>

namespace Pelvane
{

class ApplicationEvents
{
public:
    // The program's hub, built on first use and destroyed at exit.
    static ApplicationEvents& GetInstance();

    // A hub of its own, all lists empty and flags clear; the program uses
    // GetInstance.
    ApplicationEvents() = default;
    ApplicationEvents(const ApplicationEvents&) = delete;
    ApplicationEvents& operator=(const ApplicationEvents&) = delete;

    Event0 BackgroundEvent;
    Event0 ForegroundEvent;
    Event0 ResignActiveEvent;
    Event0 BecomeActiveEvent;
    Event0 TerminateEvent;
    // (orientation, allow): a handler may set allow to false, never to true.
    Event2<int32_t, bool&> OrientationVoteEvent;
    // (newOrientation, currentOrientation, duration in seconds)
    Event3<int32_t, int32_t, float> WillRotateEvent;
    // (currentOrientation, previousOrientation)
    Event2<int32_t, int32_t> DidRotateEvent;
    bool skipUpdate = false;
    // (dt of the update sub-step)
    Event1<float> PreUpdateEvent;
    Event1<float> PostUpdateEvent;
    bool skipRender = false;
    Event0 PreRenderEvent;
    Event0 PostRenderEvent;
    // The frame's last step, after presenting (the profiler's end of frame).
    Event0 ProfilerEndFrameEvent;
    // (level, always 1)
    Event1<int32_t> MemoryWarningEvent;
    bool refuseURL = false;
    // (url, sourceApplication or null)
    Event2<const char*, const char*> OpenURLEvent;
    // (platform token data)
    Event1<void*> PushTokenEvent;
    // (platform notification dictionary)
    Event1<void*> PushNotificationEvent;
    // (platform local-notification object)
    Event1<void*> LocalNotificationEvent;
    // (platform error object)
    Event1<void*> PushFailedEvent;
    // (touch set (a TouchSet), platform event or null, phase of the changed
    // touch)
    Event3<void*, void*, int32_t> TouchesEvent;

    // Touch phases passed with TouchesEvent.
    enum : int32_t
    {
        TouchPhaseBegan = 0,
        TouchPhaseMoved = 1,
        TouchPhaseEnded = 2, // ended or cancelled
        // Only inside a touch set: a touch of the event that did not change.
        TouchPhaseStationary = 3,
    };

    // Level passed with MemoryWarningEvent.
    static constexpr int32_t MemoryWarningLevel = 1;

    // ---- Raised by the shell ----

    void RaiseBackground();
    void RaiseForeground();
    void RaiseResignActive();
    void RaiseBecomeActive();

    // The program is ending: raises TerminateEvent so that handlers can save
    // and let go of what they hold. Only the first call raises; a shell that
    // reaches its exit path twice does not tell handlers twice.
    void Shutdown();
    bool HasShutDown() const;

    // Asks every handler whether the orientation is allowed; true unless one
    // of them vetoed it.
    bool VoteOrientation(int32_t orientation);
    void RaiseWillRotate(int32_t newOrientation, int32_t currentOrientation, float duration);
    void RaiseDidRotate(int32_t currentOrientation, int32_t previousOrientation);

    // Clears skipUpdate, raises PreUpdateEvent; true when the update may run.
    bool RaisePreUpdate(float dt);
    void RaisePostUpdate(float dt);
    // Clears skipRender, raises PreRenderEvent; true when the render may run.
    bool RaisePreRender();
    void RaisePostRender();
    // Once a frame, after the frame was presented.
    void RaiseProfilerEndFrame();

    void RaiseMemoryWarning();

    // Clears refuseURL, raises OpenURLEvent; true when the URL counts as
    // handled (no handler refused it). sourceApplication may be null.
    bool RaiseOpenURL(const char* url, const char* sourceApplication);

    void RaisePushToken(void* tokenData);
    void RaisePushNotification(void* notification);
    void RaiseLocalNotification(void* notification);
    void RaisePushFailed(void* error);
    void RaiseTouches(void* touches, void* platformEvent, int32_t phase);

    // One update sub-step: pre-update, the update unless vetoed, post-update
    // in any case. Returns whether the update ran.
    template <typename Update>
    bool RunUpdateSubStep(float dt, Update&& update)
    {
        const bool run = RaisePreUpdate(dt);
        if (run)
        {
            update(dt);
        }
        RaisePostUpdate(dt);
        return run;
    }

    // One render: pre-render, the render unless vetoed, post-render in any
    // case. Returns whether the render ran.
    template <typename Render>
    bool RunRenderStep(Render&& render)
    {
        const bool run = RaisePreRender();
        if (run)
        {
            render();
        }
        RaisePostRender();
        return run;
    }

private:
    bool shutDown = false;
};

} // namespace Pelvane
