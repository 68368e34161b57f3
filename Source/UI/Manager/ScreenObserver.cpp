/*
 * Ties an observer to a screen by name, whether or not that screen is loaded yet. While it has no
 * screen it listens for loads, and once attached it listens for removal instead; SetScreen makes
 * that switch and then calls the attach or detach hook. A static registry of the live observers
 * lets the Notify functions reach those of a given screen.
 */
#include "UI/Manager/ScreenObserver.h"

#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>

namespace KestUI
{

std::vector<ScreenObserver*>& ScreenObserver::Registry()
{
    // Never freed: the UI manager, a singleton, deletes its observer at exit,
    // after function statics made later than it are gone.
    static auto* observers = new std::vector<ScreenObserver*>;
    return *observers;
}

// A screen that is already loaded is attached during construction, when overrides in a derived
// class cannot be reached yet.
ScreenObserver::ScreenObserver(const char* name) : screenName(name != nullptr ? name : "")
{
    Registry().push_back(this);
    Attach();
}

ScreenObserver::~ScreenObserver()
{
    if (screen != nullptr)
    {
        // Cleared directly, not through SetScreen(nullptr), which would register this dying object
        // for loads again and call the detach hook.
        screen = nullptr;
        StopListeningForRemoval();
    }
    else
    {
        StopListeningForLoad();
    }
    std::vector<ScreenObserver*>& observers = Registry();
    observers.erase(std::remove(observers.begin(), observers.end(), this), observers.end());
}

void ScreenObserver::OnScreenUpdate(float) {}

void ScreenObserver::OnScreenAttached() {}

void ScreenObserver::OnScreenDetached() {}

void ScreenObserver::Attach()
{
    Component* found = UIManager::GetInstance().FindScreen(screenName.CStr());
    if (found == nullptr)
    {
        ListenForLoad();
        return;
    }
    SetScreen(found);
}

// The hooks run last, when the pointer and registrations are already up to date. Going straight
// from one screen to another calls OnScreenAttached without OnScreenDetached.
void ScreenObserver::SetScreen(Component* next)
{
    if (next == screen)
        return;
    if (screen != nullptr)
        StopListeningForRemoval();
    else
        StopListeningForLoad();
    screen = next;
    if (screen != nullptr)
    {
        StopListeningForLoad();
        ListenForRemoval();
        OnScreenAttached();
    }
    else
    {
        StopListeningForRemoval();
        ListenForLoad();
        OnScreenDetached();
    }
}

bool ScreenObserver::IsScreenShown() const
{
    return screen != nullptr && screen->IsEnabled();
}

// Reached from both the removal event and NotifyScreenDestroyed. The first call clears the
// pointer, so a second one for the same screen does nothing.
void ScreenObserver::OnScreenDestroyed(Component* destroyed)
{
    if (screen != nullptr && screen == destroyed)
        SetScreen(nullptr);
}

void ScreenObserver::OnAnyScreenLoaded(Component* loaded)
{
    // The first match is kept: a later screen of the same name is ignored while one is attached.
    if (screen != nullptr || loaded == nullptr)
        return;
    if (Pelvane::AsciiString::CompareNoCase(loaded->GetName(), screenName) == 0)
        SetScreen(loaded);
}

void ScreenObserver::OnAnyScreenRemoved(Component* removed)
{
    OnScreenDestroyed(removed);
}

void ScreenObserver::ListenForLoad()
{
    // The flag keeps this to one registration, so a single UnRegister is enough to undo it.
    if (listeningForLoad != 0)
        return;
    UIManager::GetInstance().screenLoaded.Register({this, &ScreenObserver::OnAnyScreenLoaded});
    listeningForLoad = 1;
}

void ScreenObserver::StopListeningForLoad()
{
    if (listeningForLoad == 0)
        return;
    // No handle is kept; the registration is named again by the same object and method.
    UIManager::GetInstance().screenLoaded.UnRegister({this, &ScreenObserver::OnAnyScreenLoaded});
    listeningForLoad = 0;
}

void ScreenObserver::ListenForRemoval()
{
    if (listeningForRemoval != 0)
        return;
    UIManager::GetInstance().screenRemoved.Register({this, &ScreenObserver::OnAnyScreenRemoved});
    listeningForRemoval = 1;
}

void ScreenObserver::StopListeningForRemoval()
{
    if (listeningForRemoval == 0)
        return;
    UIManager::GetInstance().screenRemoved.UnRegister({this, &ScreenObserver::OnAnyScreenRemoved});
    listeningForRemoval = 0;
}

void ScreenObserver::NotifyScreenUpdate(Component* updated, float dt)
{
    // By index with the size read each step: an observer's update may create
    // or delete observers.
    std::vector<ScreenObserver*>& observers = Registry();
    for (size_t i = 0; i < observers.size(); ++i)
    {
        // Unattached observers hold null, so a null argument would otherwise match them all.
        if (observers[i]->screen == updated && updated != nullptr)
            observers[i]->OnScreenUpdate(dt);
    }
}

void ScreenObserver::NotifyScreenDestroyed(Component* destroyed)
{
    if (destroyed == nullptr)
        return;
    // Also walked by index, since a detach hook may create or delete observers and so invalidate
    // iterators.
    std::vector<ScreenObserver*>& observers = Registry();
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnScreenDestroyed(destroyed);
}

size_t ScreenObserver::CountObservers(const Component* observed)
{
    // Null would count the observers that are waiting for a screen.
    if (observed == nullptr)
        return 0;
    const std::vector<ScreenObserver*>& observers = Registry();
    return static_cast<size_t>(std::count_if(observers.begin(), observers.end(),
        [observed](const ScreenObserver* o) { return o->screen == observed; }));
}

} // namespace KestUI
