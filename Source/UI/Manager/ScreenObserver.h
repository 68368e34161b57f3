// A screen observer follows one UI screen by name: it attaches to the screen
// when a screen of that name is loaded (or at once when one is loaded
// already), is called every frame while the screen updates, and detaches
// when the screen is removed or destroyed, then waits for the next screen of
// that name.
//
// Any number of observers may follow the same screen: each is attached,
// updated, told of the screen's removal and of its destruction on its own,
// so none is left holding a screen that is gone.
//
// Rules for callers: main thread only. An observer registers delegates on
// the UI manager's screenLoaded and screenRemoved events, so it must not
// outlive the manager's events (the manager is a singleton that lives until
// exit). Screens tell the observers through NotifyScreenUpdate and
// NotifyScreenDestroyed.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <vector>

namespace KestUI
{

class Component;

class ScreenObserver
{
public:
    // Stores the name and attaches (see Attach).
    explicit ScreenObserver(const char* screenName);
    virtual ~ScreenObserver();

    ScreenObserver(const ScreenObserver&) = delete;
    ScreenObserver& operator=(const ScreenObserver&) = delete;

    // Called by the observed screen's update; empty here.
    virtual void OnScreenUpdate(float dt);
    // Called after the observer got its screen; empty here.
    virtual void OnScreenAttached();
    // Called after the observer lost its screen; empty here.
    virtual void OnScreenDetached();

    // Observes the loaded screen of the name when there is one, else waits
    // for it to load.
    void Attach();
    // Moves to the screen (null: to waiting), calling the attach or detach
    // hook; nothing when it is the current one.
    void SetScreen(Component* screen);
    Component* GetScreen() const { return screen; }
    const Pelvane::AsciiString& GetScreenName() const { return screenName; }
    // A screen is observed, and it is enabled (both flags).
    bool IsScreenShown() const;

    // The screen's destruction: when it is the observed one, detaches.
    void OnScreenDestroyed(Component* destroyed);

    void ListenForLoad();
    void StopListeningForLoad();
    void ListenForRemoval();
    void StopListeningForRemoval();
    bool IsListeningForLoad() const { return listeningForLoad != 0; }
    bool IsListeningForRemoval() const { return listeningForRemoval != 0; }

    // Calls OnScreenUpdate of every observer of the screen.
    static void NotifyScreenUpdate(Component* screen, float dt);
    // Tells every observer of the screen that it is destroyed.
    static void NotifyScreenDestroyed(Component* screen);
    // How many observers follow the screen.
    static size_t CountObservers(const Component* screen);

private:
    void OnAnyScreenLoaded(Component* loaded);
    void OnAnyScreenRemoved(Component* removed);

    // Every live observer, in creation order.
    static std::vector<ScreenObserver*>& Registry();

    Pelvane::AsciiString screenName;
    // Not owned; null while waiting.
    Component* screen = nullptr;
    int32_t listeningForLoad = 0;
    int32_t listeningForRemoval = 0;
};

} // namespace KestUI
